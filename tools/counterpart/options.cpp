#include "options.h"

#include <cstdio>
#include <cstdlib>

namespace counterpart {
namespace {

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: tarnel-counterpart [--address 127.0.0.1] [--request-port 17001] [--publish-port 17002]\n"
               "                          [--pushes FILE] [--stateful] [--state FILE] [--script FILE]\n"
               "                          [--replay RUNLOG [--speed X]] [--quiet | --json]\n");
  std::exit(2);
}

}  // namespace

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--stateful") { o.stateful = true; continue; }
    if (arg == "--quiet") { o.output = Output::kQuiet; continue; }
    if (arg == "--json") { o.output = Output::kJson; continue; }
    if (i + 1 >= argc) Usage();
    if (arg == "--address") o.address = argv[++i];
    else if (arg == "--request-port") o.request_port = std::atoi(argv[++i]);
    else if (arg == "--publish-port") o.publish_port = std::atoi(argv[++i]);
    else if (arg == "--pushes") o.pushes_file = argv[++i];
    else if (arg == "--state") o.state_file = argv[++i], o.stateful = true;
    else if (arg == "--script") o.script_file = argv[++i];
    else if (arg == "--replay") o.replay_file = argv[++i];
    else if (arg == "--speed") {
      char* end = nullptr;
      o.speed = std::strtod(argv[++i], &end);
      if (*end != '\0' || !(o.speed >= 0)) Usage();
    } else Usage();
  }
  return o;
}

}  // namespace counterpart
