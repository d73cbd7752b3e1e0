#pragma once

// A child process for end-to-end tests, with a pipe to its standard input and its output
// (stdout and stderr) read line by line with time-outs. Killed when the handle goes away, so a
// failing test leaves nothing running.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

class ChildProcess {
 public:
  ChildProcess(const std::string& path, const std::vector<std::string>& args) {
    int out[2], in[2];
    if (pipe(out) != 0) return;
    if (pipe(in) != 0) {
      close(out[0]);
      close(out[1]);
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      dup2(out[1], STDERR_FILENO);
      close(in[0]);
      close(in[1]);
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
    close(in[0]);
    fd_ = out[0];
    stdin_ = in[1];
    fcntl(fd_, F_SETFL, O_NONBLOCK);
  }
  ~ChildProcess() {
    if (pid_ > 0 && !exited_) ::kill(pid_, SIGKILL);
    Wait(2.0);
    if (fd_ >= 0) close(fd_);
    if (stdin_ >= 0) close(stdin_);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }

  // Writes one line to the child's standard input.
  void Send(const std::string& line) {
    std::string data = line + "\n";
    if (stdin_ >= 0) (void)!::write(stdin_, data.data(), data.size());
  }
  pid_t Pid() const { return pid_; }
  // Resident memory (VmRSS) in kB, or -1 when it cannot be read.
  long ResidentKb() const { return StatusKb("VmRSS:"); }
  // Peak resident memory (VmHWM) in kB, or -1.
  long PeakResidentKb() const { return StatusKb("VmHWM:"); }
  void Kill(int signal) {
    if (pid_ > 0 && !exited_) ::kill(pid_, signal);
  }
  void Stop() { Kill(SIGTERM); }
  bool Wait(double seconds) {
    if (pid_ <= 0) return false;
    auto until = Now() + std::chrono::duration<double>(seconds);
    while (!exited_) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (Now() > until) return false;
      Read(10);
    }
    Read(0);
    return true;
  }
  // Valid once Wait has seen the exit: the exit status, or 128 + the signal.
  int ExitCode() const { return exitCode_; }

  // The first line (seen so far or later) that contains `fragment`, or "" on time-out.
  std::string WaitFor(const std::string& fragment, double seconds = 20) {
    auto until = Now() + std::chrono::duration<double>(seconds);
    while (true) {
      for (auto& l : lines_)
        if (l.find(fragment) != std::string::npos) return l;
      if (Now() > until) return "";
      if (!Read(20) && eof_) {
        for (auto& l : lines_)
          if (l.find(fragment) != std::string::npos) return l;
        return "";
      }
    }
  }
  // Waits until the last line that starts with `prefix` is `line`.
  bool WaitForLast(const std::string& prefix, const std::string& line, double seconds = 20) {
    auto until = Now() + std::chrono::duration<double>(seconds);
    while (true) {
      auto seen = LinesStartingWith(prefix);
      if (!seen.empty() && seen.back() == line) return true;
      if (Now() > until || (eof_ && !Read(0))) return false;
      Read(20);
    }
  }
  bool Saw(const std::string& fragment) {
    Read(0);
    for (auto& l : lines_)
      if (l.find(fragment) != std::string::npos) return true;
    return false;
  }
  // Lines that start with `prefix`, in order.
  std::vector<std::string> LinesStartingWith(const std::string& prefix) {
    Read(0);
    std::vector<std::string> out;
    for (auto& l : lines_)
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
  std::string Output() {
    Read(0);
    std::string all;
    for (auto& l : lines_) all += l + "\n";
    return all;
  }

 private:
  static std::chrono::steady_clock::time_point Now() { return std::chrono::steady_clock::now(); }
  long StatusKb(const std::string& key) const {
    if (pid_ <= 0) return -1;
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(in, line))
      if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    return -1;
  }
  bool Read(int waitMs) {
    if (fd_ < 0 || eof_) return false;
    bool any = false;
    pollfd p{fd_, POLLIN, 0};
    while (::poll(&p, 1, any ? 0 : waitMs) > 0) {
      char buf[4096];
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) {
        if (n == 0) eof_ = true;
        break;
      }
      any = true;
      partial_.append(buf, static_cast<size_t>(n));
      size_t nl;
      while ((nl = partial_.find('\n')) != std::string::npos) {
        lines_.push_back(partial_.substr(0, nl));
        partial_.erase(0, nl + 1);
      }
    }
    return any;
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  int stdin_ = -1;
  int exitCode_ = -1;
  bool exited_ = false;
  bool eof_ = false;
  std::string partial_;
  std::vector<std::string> lines_;
};

}  // namespace testsupport
