#pragma once

// A child process for end-to-end tests: its output (stdout and stderr) is read line by line
// with time-outs; it is
// killed when the handle goes away, so a failing test leaves nothing running.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace e2e {

class Process {
 public:
  Process(const std::string& path, const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      dup2(out[1], STDERR_FILENO);
      close(out[0]);
      close(out[1]);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(path.c_str()));
      for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(path.c_str(), argv.data());
      _exit(127);
    }
    close(out[1]);
    fd_ = out[0];
    fcntl(fd_, F_SETFL, O_NONBLOCK);
  }
  ~Process() {
    Kill(SIGKILL);
    Wait(2.0);
    if (fd_ >= 0) close(fd_);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  void Kill(int signal) {
    if (pid_ > 0 && !exited_) ::kill(pid_, signal);
  }
  // Waits for the exit; false on time-out. ExitCode() is then valid.
  bool Wait(double seconds) {
    if (pid_ <= 0) return false;
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!exited_) {
      int status = 0;
      pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        exited_ = true;
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (std::chrono::steady_clock::now() > until) return false;
      ReadAvailable(10);
    }
    ReadAvailable(0);
    return true;
  }
  int ExitCode() const { return exitCode_; }

  // Waits for a line (any so far or later) that contains `fragment`; returns it, or "" on
  // time-out.
  std::string WaitFor(const std::string& fragment, double seconds = 10) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
      for (auto& l : lines_)
        if (l.find(fragment) != std::string::npos) return l;
      if (std::chrono::steady_clock::now() > until) return "";
      if (!ReadAvailable(20) && eof_) {
        // Nothing more will come; one last look.
        for (auto& l : lines_)
          if (l.find(fragment) != std::string::npos) return l;
        return "";
      }
    }
  }
  bool Saw(const std::string& fragment) const {
    for (auto& l : lines_)
      if (l.find(fragment) != std::string::npos) return true;
    return false;
  }
  std::string Output() const {
    std::string all;
    for (auto& l : lines_) all += l + "\n";
    return all;
  }

 private:
  // Reads what is there; true when something came.
  bool ReadAvailable(int waitMs) {
    if (fd_ < 0 || eof_) return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0) return false;
    char buf[4096];
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) {
      if (n == 0) eof_ = true;
      return false;
    }
    partial_.append(buf, static_cast<size_t>(n));
    size_t nl;
    while ((nl = partial_.find('\n')) != std::string::npos) {
      lines_.push_back(partial_.substr(0, nl));
      partial_.erase(0, nl + 1);
    }
    return true;
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  bool exited_ = false;
  bool eof_ = false;
  int exitCode_ = -1;
  std::string partial_;
  std::vector<std::string> lines_;
};

}  // namespace e2e
