/*
 * Appends events to a file as one JSON object a line and moves the file aside when the next line
 * would pass the size limit. Write builds the whole line first, opens the file on first use,
 * rotates if needed, then writes and flushes. Failures go through Fail, whose flag turns later
 * writes into no-ops.
 */
#include "engine/platform_event_file.h"

#include <cstdio>
#include <ctime>

#include "engine/json_util.h"
#include "engine/log.h"

namespace engine {

EventFile::EventFile(std::filesystem::path file, uintmax_t maxBytes)
    : file_(std::move(file)), maxBytes_(maxBytes) {}

std::string EventFile::FormatTime(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count();
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  int millis = static_cast<int>(ms % 1000);
  // Division truncates toward zero, so a time before 1970 leaves a negative remainder: -250 ms
  // gives second 0 and -250, corrected here to second -1 and 750 ms.
  if (millis < 0) {
    millis += 1000;
    --seconds;
  }
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
  return buf;
}

void EventFile::Fail(const std::string& why) {
  if (failed_) return;
  failed_ = true;
  LogWarning("[EventFile] " + file_.string() + ": " + why + "; events are no longer written");
}

bool EventFile::Open() {
  if (out_.is_open()) return true;
  std::error_code ec;
  if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
  // What an earlier run left in the file counts toward the limit, since the stream appends to it.
  bytes_ = std::filesystem::exists(file_, ec) ? std::filesystem::file_size(file_, ec) : 0;
  if (ec) bytes_ = 0;
  out_.open(file_, std::ios::app | std::ios::binary);
  if (!out_) {
    Fail("cannot be opened");
    return false;
  }
  return true;
}

void EventFile::Write(std::string_view event, const nlohmann::ordered_json& fields,
                      std::chrono::system_clock::time_point now) {
  if (failed_) return;
  nlohmann::ordered_json line;
  line["time"] = FormatTime(now);
  line["event"] = std::string(event);
  if (fields.is_object())
    for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
  std::string text = DumpCompact(line) + "\n";
  if (!Open()) return;
  // An empty file is not moved, so a line longer than the limit is still written. With a limit of
  // 100 and 90 bytes present, a 20-byte line rotates first.
  if (bytes_ + text.size() > maxBytes_ && bytes_ > 0) {
    // Open returns early while the stream is open, so it must be closed here for the second Open
    // to start a new file and recount bytes_.
    out_.close();
    std::error_code ec;
    std::filesystem::path old = file_;
    old += ".1";
    std::filesystem::rename(file_, old, ec);
    if (ec) {
      Fail("cannot be moved aside (" + ec.message() + ")");
      return;
    }
    if (!Open()) return;
  }
  out_ << text;
  out_.flush();
  if (!out_) {
    Fail("cannot be written");
    return;
  }
  bytes_ += text.size();
}

}  // namespace engine
