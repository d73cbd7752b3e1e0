#pragma once

#include <string>

namespace engine {

// Opens a web address with the desktop's handler: runs `xdg-open` with the
// address as its one argument (no shell) and does not wait for it. Only
// http and https addresses are opened; false with `error` set otherwise or
// when the program cannot be started.
bool OpenWithDesktop(const std::string& url, std::string* error);

// The check OpenWithDesktop applies.
bool IsWebAddress(const std::string& url);

}  // namespace engine
