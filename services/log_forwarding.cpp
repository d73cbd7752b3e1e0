/*
 * Turns log lines into analytics error events, with a limit on how many go out in one time window.
 * Accept checks the severity, opens or keeps the window, then either counts the line as refused or
 * returns its cleaned and shortened text. Refused lines hold the window open until
 * TakeDroppedReport closes it, so the caller has to keep polling that method.
 */
#include "services/log_forwarding.h"

#include "engine/text.h"

namespace game::SDK {

std::optional<engine::ErrorSeverity> LogForwarding::SeverityOf(engine::LogLevel level) {
  switch (level) {
    case engine::LogLevel::Info:
      return std::nullopt;  // a plain line: debug
    case engine::LogLevel::Warning:
      return engine::ErrorSeverity::Warning;
    case engine::LogLevel::Error:
      return engine::ErrorSeverity::Error;
  }
  return std::nullopt;
}

std::string LogForwarding::CutToCharacters(std::string_view text, size_t maxCharacters) {
  std::string out;
  size_t pos = 0, kept = 0;
  while (pos < text.size() && kept < maxCharacters) {
    char32_t c = 0;
    engine::text::DecodeNext(text, pos, c);
    engine::text::AppendUtf8(out, c);
    ++kept;
  }
  return out;
}

std::string LogForwarding::WithoutNames(std::string text, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    // Very short names would match inside ordinary words. The length is in UTF-16 units, so a
    // single emoji outside the basic plane counts as 2 and is still replaced.
    if (engine::text::Utf16Length(name) < 2) continue;
    size_t at = 0;
    while ((at = text.find(name, at)) != std::string::npos) {
      text.replace(at, name.size(), NicknameMark);
      // The search goes on behind the mark. Otherwise a name such as "nick", which the mark itself
      // contains, would be found again without end.
      at += std::char_traits<char>::length(NicknameMark);
    }
  }
  return text;
}

void LogForwarding::Roll(double now) {
  if (windowOpen_ && now - windowStart_ < WindowSeconds) return;
  windowOpen_ = true;
  windowStart_ = now;
  sent_ = 0;
}

std::optional<LogForwarding::ErrorEvent> LogForwarding::Accept(
    engine::LogLevel level, std::string_view text, double now,
    const std::vector<std::string>& names, std::string_view prefix) {
  std::optional<engine::ErrorSeverity> severity = SeverityOf(level);
  if (!severity) return std::nullopt;
  // A window with refused lines stays until its report is taken.
  if (dropped_ == 0) Roll(now);
  // The 21st line in a window is the first one refused.
  if (sent_ >= MaxEventsPerWindow) {
    ++dropped_;
    return std::nullopt;
  }
  ++sent_;
  // Names go before the cut: a nickname cut in half at the limit would no longer match and would
  // stay in the text.
  std::string body = WithoutNames(std::string(prefix) + std::string(text), names);
  return ErrorEvent{*severity, CutToCharacters(body, MaxTextCharacters)};
}

std::optional<LogForwarding::ErrorEvent> LogForwarding::TakeDroppedReport(double now) {
  if (dropped_ == 0 || now - windowStart_ < WindowSeconds) return std::nullopt;
  ErrorEvent report{engine::ErrorSeverity::Warning, "dropped " + std::to_string(dropped_)};
  dropped_ = 0;
  // Makes the next Accept open a fresh window that starts at its own time, with the sent count
  // back at 0.
  windowOpen_ = false;
  return report;
}

}  // namespace game::SDK
