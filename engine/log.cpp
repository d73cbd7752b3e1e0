/*
 * Stores log lines, echoes them and passes them to listeners; the free functions route to the log
 * that is current on the calling thread. Write does its work on the stored data under the mutex,
 * then echoes and calls listeners after releasing it.
 */
#include "engine/log.h"

#include <cstddef>
#include <cstdio>

namespace engine {
namespace {
// Each thread has its own pointer, so a log set on one thread is not current on another. It does
// not own the log.
thread_local Log* g_currentLog = nullptr;
}

void Log::Write(LogLevel level, std::string_view text) {
  // Listeners are copied and called unlocked: the mutex is not recursive, so one that logs or
  // removes itself would otherwise deadlock.
  std::vector<Listener> listeners;
  {
    std::lock_guard lock(mutex_);
    if (maxLines_ > 0) {
      // Past the cap the older lines go, keeping the newest half.
      if (lines_.size() >= maxLines_)
        lines_.erase(lines_.begin(), lines_.end() - static_cast<std::ptrdiff_t>(maxLines_ / 2));
      lines_.push_back({level, std::string(text)});
    }
    for (auto& [id, l] : listeners_) listeners.push_back(l);
  }
  if (echo_) {
    const char* tag = level == LogLevel::Info      ? ""
                      : level == LogLevel::Warning ? "warning: "
                                                   : "error: ";
    // A string_view need not end in a null character, so the length is passed along.
    std::fprintf(stderr, "%s%.*s\n", tag, static_cast<int>(text.size()), text.data());
  }
  std::string copy(text);
  for (auto& l : listeners) l(level, copy);
}

int Log::AddListener(Listener listener) {
  std::lock_guard lock(mutex_);
  int id = nextListener_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void Log::RemoveListener(int id) {
  std::lock_guard lock(mutex_);
  std::erase_if(listeners_, [id](auto& p) { return p.first == id; });
}

std::vector<LogLine> Log::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

bool Log::Contains(std::string_view fragment) const {
  return Count(fragment) > 0;
}

// Counts matching lines, not occurrences; an empty fragment matches each line.
size_t Log::Count(std::string_view fragment) const {
  std::lock_guard lock(mutex_);
  size_t n = 0;
  for (auto& l : lines_)
    if (l.text.find(fragment) != std::string::npos) ++n;
  return n;
}

void Log::Clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

Log& CurrentLog() {
  if (g_currentLog) return *g_currentLog;
  static Log fallback;
  return fallback;
}

// Returning the previous log lets a caller restore it afterwards.
Log* SetCurrentLog(Log* log) {
  Log* previous = g_currentLog;
  g_currentLog = log;
  return previous;
}

void LogInfo(std::string_view text) {
  CurrentLog().Info(text);
}
void LogWarning(std::string_view text) {
  CurrentLog().Warning(text);
}
void LogError(std::string_view text) {
  CurrentLog().Error(text);
}

}  // namespace engine
