/*
 * Turns argv into an Options value in one pass: bare flags set a field, every other --flag takes
 * the next argument as its value, and numbers go through Port or Number. Rules that involve more
 * than one flag are checked only once the whole line is read. Any refusal prints the reason and
 * the usage lines on standard error and exits with code 2. --help exits with code 0 the moment it
 * is met.
 */
#include "options.h"

#include <cstdio>
#include <cstdlib>

#include "control.h"

namespace counterpart {
namespace {

// Shown on every refusal, and ahead of the help text.
constexpr const char* kUsage =
    "usage: tarnel-counterpart [--address 127.0.0.1] [--request-port 17001] [--publish-port 17002]\n"
    "                          [--pushes FILE] [--stateful] [--state FILE] [--script FILE] [--lifecycle FILE]\n"
    "                          [--replay RUNLOG [--speed X] [--max-gap S] [--as USER | --as LOGUSER=USER ...]]\n"
    "                          [--drop-when-full] [--quiet | --json] [--help]\n";

constexpr const char* kHelp =
    "A local strategy-server counterpart for front-end development and tests. It authenticates\n"
    "nobody: keep it on 127.0.0.1.\n"
    "\n"
    "  --address A          the address both sockets bind (default 127.0.0.1)\n"
    "  --request-port N     the port requests arrive on, 1..65535 (default 17001)\n"
    "  --publish-port N     the port answers and pushes leave from, 1..65535 (default 17002)\n"
    "  --pushes FILE        pushes to publish when a request arrives, one a line:\n"
    "                         on <request id> <push id> <kind> <body fields joined by :#:>\n"
    "  --stateful           keep what front ends add and answer queries with it\n"
    "  --state FILE         --stateful, kept in FILE across runs: loaded at start (a line that does not\n"
    "                       parse stops the start), saved after every change\n"
    "  --script FILE        rules that refuse, delay, drop or push by request\n"
    "  --lifecycle FILE     --stateful, with what Add, Run, Stop and End set in a kept record and what\n"
    "                       a timer does while an order runs, each change pushed:\n"
    "                         FAMILY add|run|stop|end MEMBER=VALUE ...\n"
    "                         FAMILY every SECONDS MEMBER+=STEP [until MEMBER|NUMBER]\n"
    "                       FAMILY: * or a record name (S13TwapOrderRecord) or a request of the family\n"
    "  --replay RUNLOG      publish the messages a run log received, to the same user, when it\n"
    "                       subscribes; RUNLOG: a run log file, or a folder of them (log/)\n"
    "  --speed X            replay X times as fast (0: no waits; default 1)\n"
    "  --max-gap S          replay: no wait longer than S seconds\n"
    "  --as USER            replay the log's only user to USER; --as LOGUSER=USER for one of several\n"
    "  --drop-when-full     drop what a slow front end cannot take yet, as a production server's\n"
    "                       publisher does (default: keep it and wait, with a note)\n"
    "  --quiet              print only the start and stop lines\n"
    "  --json               every output line one JSON object with a \"time\" member\n"
    "  --help               this text\n";

// Never returns; the exit code is 2, the code for a refused start.
[[noreturn]] void Refuse(const std::string& why) {
  Complain(why);
  std::fputs(kUsage, stderr);
  std::exit(2);
}

int Port(const std::string& flag, const std::string& value) {
  char* end = nullptr;
  const long n = std::strtol(value.c_str(), &end, 10);
  // The value is read in base 10 and must be used whole: "17001" gives 17001, but "0x10" stops at
  // the x and "80 " stops at the space, so both are refused.
  if (value.empty() || *end != '\0' || n < 1 || n > 65535)
    Refuse(flag + ": \"" + value + "\" is not a port (1..65535)");
  return static_cast<int>(n);
}

double Number(const std::string& flag, const std::string& value) {
  char* end = nullptr;
  const double n = std::strtod(value.c_str(), &end);
  // !(n >= 0) also refuses NaN; "1.5" passes, while "-1" and "2e9" do not. Nothing below 0 gets
  // through, and the replay-only check at the end relies on that.
  if (value.empty() || *end != '\0' || !(n >= 0) || n > 1e9)
    Refuse(flag + ": \"" + value + "\" is not a number from 0");
  return n;
}

}  // namespace

Options ParseOptions(int argc, char** argv) {
  Options o;
  bool quiet = false, json = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Help is acted on where it stands: "--request-port 0 --help" is refused at the port, while
    // "--help --request-port 0" prints the help before the port is read. The text ends with what
    // Control::Help returns.
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      std::fputs("\n", stdout);
      std::fputs(kHelp, stdout);
      std::fputs("\n", stdout);
      std::fputs(Control::Help(), stdout);
      std::exit(0);
    }
    if (arg == "--stateful") { o.stateful = true; continue; }
    if (arg == "--quiet") { quiet = true; continue; }
    if (arg == "--json") { json = true; continue; }
    if (arg == "--drop-when-full") { o.drop_when_full = true; continue; }
    // Anything left here must be a --flag that takes a value; a bare word, or a single-dash flag
    // other than -h, is refused.
    if (arg.rfind("--", 0) != 0) Refuse("unexpected \"" + arg + "\"");
    if (i + 1 >= argc) Refuse(arg + " needs a value");
    const std::string value = argv[++i];
    if (arg == "--address") o.address = value;
    else if (arg == "--request-port") o.request_port = Port(arg, value);
    else if (arg == "--publish-port") o.publish_port = Port(arg, value);
    else if (arg == "--pushes") o.pushes_file = value;
    else if (arg == "--state") o.state_file = value, o.stateful = true;
    else if (arg == "--script") o.script_file = value;
    else if (arg == "--lifecycle") o.lifecycle_file = value, o.stateful = true;
    else if (arg == "--replay") o.replay_file = value;
    else if (arg == "--speed") o.speed = Number(arg, value);
    else if (arg == "--max-gap") o.max_gap = Number(arg, value);
    else if (arg == "--as") {
      // "alice" gives {"", "alice"}, which stands for the log's only user; "bob=alice" gives
      // {"bob", "alice"}. "=alice", "bob=" and a target with a space are refused. Each --as adds
      // one pair.
      const std::size_t eq = value.find('=');
      const std::string from = eq == std::string::npos ? std::string() : value.substr(0, eq);
      const std::string to = eq == std::string::npos ? value : value.substr(eq + 1);
      if (to.empty() || to.find(' ') != std::string::npos || (eq != std::string::npos && from.empty()))
        Refuse("--as: \"" + value + "\" is not USER or LOGUSER=USER");
      o.as.emplace_back(from, to);
    } else {
      Refuse("unknown option \"" + arg + "\"");
    }
  }
  // Quiet output has no lines to make JSON of, and the two would disagree on the start line.
  if (quiet && json) Refuse("--quiet and --json exclude each other");
  // Setting both was refused just above, so at most one of the two is true here.
  o.output = json ? Output::kJson : quiet ? Output::kQuiet : Output::kText;
  // Checked on the final values, so --request-port 17002 on its own, which meets the default
  // publish port, is refused.
  if (o.request_port == o.publish_port) Refuse("--request-port and --publish-port are the same port");
  // max_gap below 0 means --max-gap was never given, since Number returns nothing negative;
  // --speed is not checked here.
  if (o.replay_file.empty() && (!o.as.empty() || o.max_gap >= 0))
    Refuse("--as and --max-gap belong to --replay");
  return o;
}

}  // namespace counterpart
