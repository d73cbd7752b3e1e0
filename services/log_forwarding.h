#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log.h"
#include "engine/platform_analytics.h"

namespace game::SDK {

// Which engine log lines become analytics error events, and how. Plain lines are debug level
// and stay local; warnings and errors go out with their severity, cut to 256 characters (never
// inside a character), with the nicknames it is given replaced, at most 20 a minute; the lines
// refused in a minute are reported once, as "dropped N", when the minute is over.
class LogForwarding {
 public:
  static constexpr size_t MaxTextCharacters = 256;
  static constexpr int MaxEventsPerWindow = 20;
  static constexpr double WindowSeconds = 60;
  // Stands in for a nickname in forwarded texts.
  static constexpr const char* NicknameMark = "<nickname>";

  struct ErrorEvent {
    engine::ErrorSeverity severity;
    std::string text;
  };

  // The analytics severity of a log level; none for levels that are not forwarded.
  static std::optional<engine::ErrorSeverity> SeverityOf(engine::LogLevel level);
  // At most `maxCharacters` code points of `text`; ill-formed bytes become U+FFFD.
  static std::string CutToCharacters(std::string_view text, size_t maxCharacters);
  // Every occurrence of each name (two characters or more) replaced by NicknameMark.
  static std::string WithoutNames(std::string text, const std::vector<std::string>& names);

  // The event for a line logged at `now` (unscaled seconds), or none when it is not forwarded
  // or over the rate. `prefix` goes before the text (the game index of errors in a game).
  std::optional<ErrorEvent> Accept(engine::LogLevel level, std::string_view text, double now,
                                   const std::vector<std::string>& names,
                                   std::string_view prefix = {});
  // The "dropped N" event once the minute in which lines were refused is over.
  std::optional<ErrorEvent> TakeDroppedReport(double now);

  int DroppedInWindow() const { return dropped_; }

 private:
  void Roll(double now);

  bool windowOpen_ = false;
  double windowStart_ = 0;
  int sent_ = 0;
  int dropped_ = 0;
};

}  // namespace game::SDK
