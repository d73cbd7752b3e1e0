#include "engine/desktop_launcher.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

bool IsWebAddress(const std::string& url) {
  auto starts = [&](const char* prefix) { return url.rfind(prefix, 0) == 0; };
  if (!starts("https://") && !starts("http://")) return false;
  for (unsigned char c : url)
    if (c < 0x21 || c == 0x7f) return false;  // no spaces or control characters
  return true;
}

bool OpenWithDesktop(const std::string& url, std::string* error) {
  if (!IsWebAddress(url)) {
    if (error) *error = "not a web address: refused to open it";
    return false;
  }
  // Fork twice so the opener is not left as our child; the middle process
  // is reaped at once.
  pid_t middle = fork();
  if (middle < 0) {
    if (error) *error = std::string("cannot start xdg-open: ") + std::strerror(errno);
    return false;
  }
  if (middle == 0) {
    pid_t opener = fork();
    if (opener == 0) {
      char program[] = "xdg-open";
      char* argv[] = {program, const_cast<char*>(url.c_str()), nullptr};
      execvp(program, argv);
      _exit(127);
    }
    _exit(opener < 0 ? 1 : 0);
  }
  int status = 0;
  while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    if (error) *error = "cannot start xdg-open";
    return false;
  }
  return true;
}

}  // namespace engine
