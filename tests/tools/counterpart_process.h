// tarnel-counterpart run as a process of its own by the tests: on two free loopback ports, its
// output in files, its standard input a pipe of commands or /dev/null (never the terminal the
// tests run from: it takes commands from a terminal or a pipe).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "counterpart.h"

extern char** environ;

namespace tarnel::test {

inline std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class CounterpartProcess {
 public:
  struct Setup {
    std::string folder;     // its working directory; empty: the tests' own
    bool ports = true;      // the port flags first (a later one in args wins)
    bool commands = false;  // standard input a pipe that Command writes into
  };

  // Standard output goes to `out`, standard error to `out` + ".err".
  CounterpartProcess(const std::string& out, std::vector<std::string> args, const Setup& setup)
      : request_port(UnusedPort()), publish_port(UnusedPort()), out_(out), err_(out + ".err") {
    int in[2] = {-1, -1};
    if (setup.commands && ::pipe(in) != 0) in[0] = in[1] = -1;
    if (setup.ports)
      args.insert(args.begin(), {"--request-port", std::to_string(request_port), "--publish-port",
                                 std::to_string(publish_port)});
    args.insert(args.begin(), TARNEL_COUNTERPART);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (!setup.folder.empty()) posix_spawn_file_actions_addchdir_np(&fa, setup.folder.c_str());
    if (in[0] >= 0) {
      posix_spawn_file_actions_adddup2(&fa, in[0], 0);
      posix_spawn_file_actions_addclose(&fa, in[1]);
    } else {
      posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(&fa, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    if (in[0] >= 0) ::close(in[0]);
    commands_ = in[1];
  }
  ~CounterpartProcess() {
    Stop();
    if (commands_ >= 0) ::close(commands_);
  }
  CounterpartProcess(const CounterpartProcess&) = delete;
  CounterpartProcess& operator=(const CounterpartProcess&) = delete;

  // Ends the process at once, as a crash or kill -9 would.
  void Kill() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    Wait();
  }
  // Asks the process to end (it saves its state then) and returns its exit code.
  int Stop() {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
    return Wait();
  }
  // Waits for a process that ends by itself (a refusal at start).
  int Wait() {
    int status = 0;
    if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
    return code_;
  }
  pid_t pid() const { return pid_; }
  std::string out() const { return Slurp(out_); }
  std::string err() const { return Slurp(err_); }

  void Command(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(::write(commands_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  // Waits until standard output holds `text`, reading only what was added since the last look (an
  // output can be large).
  bool WaitForOut(const std::string& text, std::chrono::milliseconds bound = std::chrono::seconds(30)) {
    const auto until = std::chrono::steady_clock::now() + bound;
    for (;;) {
      std::ifstream f(out_, std::ios::binary);
      f.seekg(static_cast<std::streamoff>(scanned_));
      std::string fresh((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      tail_ += fresh;
      scanned_ += fresh.size();
      if (tail_.find(text) != std::string::npos) return true;
      if (tail_.size() > 65536) tail_.erase(0, tail_.size() - 65536);
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  const int request_port, publish_port;

 private:
  std::string out_, err_;
  pid_t pid_ = -1;
  int code_ = -1;
  int commands_ = -1;
  std::size_t scanned_ = 0;
  std::string tail_;
};

}  // namespace tarnel::test
