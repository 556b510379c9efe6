// The per-message lines on standard output, written as one group when several threads print at
// once (see GroupWriter); nothing when standard output is switched off (TARNEL_STDOUT=0).
#pragma once

#include <string_view>

namespace tarnel {

// Prints the line followed by a newline; returns once it has been handed to the operating system.
void ShowLine(std::string_view line);

}  // namespace tarnel
