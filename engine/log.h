#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

// One peer's log. Keeps its lines (tests read them) and calls listeners.
class Log {
 public:
  using Listener = std::function<void(LogLevel, const std::string&)>;

  void Write(LogLevel level, std::string_view text);
  void Info(std::string_view text) { Write(LogLevel::Info, text); }
  void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
  void Error(std::string_view text) { Write(LogLevel::Error, text); }

  int AddListener(Listener listener);
  void RemoveListener(int id);

  // Lines kept in memory; capped so a long run does not grow without end (0 keeps none).
  std::vector<LogLine> Lines() const;
  bool Contains(std::string_view fragment) const;
  size_t Count(std::string_view fragment) const;
  void Clear();

  // Echo lines to stderr (the program turns this on; tests leave it off).
  void SetEcho(bool echo) { echo_ = echo; }
  void SetMaxLines(size_t max) { maxLines_ = max; }

 private:
  mutable std::mutex mutex_;
  std::vector<LogLine> lines_;
  std::vector<std::pair<int, Listener>> listeners_;
  int nextListener_ = 1;
  bool echo_ = false;
  size_t maxLines_ = 10000;
};

// The current App's log, or a process-wide fallback when no App is current.
Log& CurrentLog();
// The App sets its log here whenever it becomes current (null: none is); returns the previous.
Log* SetCurrentLog(Log* log);

void LogInfo(std::string_view text);
void LogWarning(std::string_view text);
void LogError(std::string_view text);

}  // namespace engine
