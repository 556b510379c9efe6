// Everything the counterpart prints: the message lines, its remarks, its start and stop lines and
// its refusals. With --json every standard-output line is one JSON object with a "time" member, so a
// tool can read the whole stream; refusals go to standard error as text in every mode.
#pragma once

#include <string>

namespace counterpart {

enum class Output { kText, kQuiet, kJson };

// Chosen once, before the first line.
void SetOutput(Output mode);
Output output();

// One line for a message received ("in") or published ("out").
void Print(const char* dir, const std::string& plain);
// A remark about what the counterpart does (not a message): "   (...)" or a JSON "note" line.
void Note(const std::string& text);
// The line that says where it listens, and the one it ends with.
void Started(const std::string& address, int request_port, int publish_port);
void Stopped();

// "tarnel-counterpart: text" on standard error.
void Complain(const std::string& text);
// Complains and ends the process with `code` (2: a refused start, 1: a failure while running).
[[noreturn]] void Fail(int code, const std::string& text);

// A text as a JSON string; bytes of 0x80 and above travel as \u00XX (the texts are GBK).
std::string JsonText(const std::string& s);

}  // namespace counterpart
