/*
 * Reads command lines from standard input on a detached thread and queues them under a mutex for
 * the serving loop to drain with Take. Reading starts only when standard input is a terminal or a
 * FIFO, or on POSIX also a socket. The thread holds its own shared_ptr to the queue, so the queue
 * outlives the Control if the read never returns.
 */
#include "control.h"

#include <sys/stat.h>

#include <cstdio>
#include <iostream>
#include <thread>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace counterpart {
namespace {

// Regular files and character devices that are not terminals, such as /dev/null, give false.
bool Interactive() {
#ifdef _WIN32
  struct _stat st {};
  return _isatty(_fileno(stdin)) || (_fstat(_fileno(stdin), &st) == 0 && (st.st_mode & _S_IFIFO) != 0);
#else
  struct stat st {};
  return isatty(STDIN_FILENO) || (fstat(STDIN_FILENO, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)));
#endif
}

}  // namespace

Control::Control() {
  if (!Interactive()) return;
  reading_ = true;
  // Detached: a read that never returns (a terminal left open) must not hold up the exit.
  std::thread([lines = lines_] {
    std::string line;
    while (std::getline(std::cin, line)) {
      // A trailing CR is dropped so a line sent with a Windows line end compares the same as one
      // without.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::lock_guard<std::mutex> lock(lines->mutex);
      lines->queue.push_back(std::move(line));
    }
  }).detach();
}

std::vector<std::string> Control::Take() {
  const std::lock_guard<std::mutex> lock(lines_->mutex);
  // Copying and clearing under one lock means a line pushed meanwhile is neither lost nor taken
  // twice; with nothing queued the result is empty.
  std::vector<std::string> out(lines_->queue.begin(), lines_->queue.end());
  lines_->queue.clear();
  return out;
}

const char* Control::Help() {
  return "commands on standard input (a terminal or a pipe), one a line:\n"
         "  push USER FUNC KIND BODY   publish a push to USER (BODY: the fields joined by :#:)\n"
         "  users                      list the users listening and the rows kept for each\n"
         "  dump FILE                  write the kept state to FILE (the --state format)\n"
         "  reload                     read the --script and --lifecycle files again (a bad file\n"
         "                             keeps the rules in force and says why)\n"
         "  families                   list the kept families: query id, record, requests kept\n"
         "  help                       this list\n";
}

}  // namespace counterpart
