#pragma once

// An Xvfb of our own for a whole test program (Mesa's software GL), and the
// folder where screenshots are kept as build artefacts.

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace testsupport {

// An Xvfb of our own for the whole test program.
class XServer {
 public:
  static XServer& Get() {
    static XServer server;
    return server;
  }
  bool Ok() const { return ok_; }
  // Why no server runs, with the end of what Xvfb said.
  const std::string& Why() const { return why_; }
  ~XServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  XServer() {
    // Xvfb picks a free display itself and writes its number to the pipe.
    int fds[2];
    if (pipe(fds) != 0) return;
    std::string log = (std::filesystem::temp_directory_path() /
                       ("partygame-xvfb-" + std::to_string(getpid()) + ".log"))
                          .string();
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive the tests
      freopen(log.c_str(), "w", stderr);
      freopen("/dev/null", "w", stdout);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
      close(fds[0]);
      return;
    }
    pid_ = pid;
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    // A loaded machine can take a while to start it.
    while (poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
      why_ = "no X server could be started";
      if (FILE* f = std::fopen(log.c_str(), "r")) {
        std::string said;
        char buf[256];
        while (std::fgets(buf, sizeof buf, f)) said += buf;
        std::fclose(f);
        if (said.size() > 400) said = said.substr(said.size() - 400);
        if (!said.empty()) why_ += ": Xvfb said: " + said;
      }
      std::remove(log.c_str());
      return;
    }
    std::remove(log.c_str());
    setenv("DISPLAY", (":" + number).c_str(), 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    ok_ = true;
  }
  pid_t pid_ = -1;
  bool ok_ = false;
  std::string why_;
};

// Why a test that opens a window cannot run here, or nothing. Under AddressSanitizer the X, D-Bus
// and GL driver libraries' leaks at exit would be reported; without an Xvfb there is no display.
inline std::optional<std::string> WhyNoWindow() {
#if defined(__SANITIZE_ADDRESS__)
  return "not under AddressSanitizer";
#else
  if (!XServer::Get().Ok()) return XServer::Get().Why();
  return std::nullopt;
#endif
}

inline std::filesystem::path ArtefactDir() {
  const char* build = std::getenv("PARTY_BUILD_DIR");
  std::filesystem::path dir =
      build && *build ? std::filesystem::path(build) / "screenshots"
                      : std::filesystem::temp_directory_path() / "partygame-screenshots";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return dir;
}

}  // namespace testsupport
