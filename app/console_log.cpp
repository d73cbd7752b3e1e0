/*
 * Copies log lines to a file and a console through one shared sink. RouteLog first moves an
 * oversized file aside, then opens it for appending, replays the lines already logged and finally
 * registers the listener for later ones. The listener's lambda owns the sink, while the console is
 * only referenced and must outlive the log's use of it.
 */
#include "app/console_log.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <system_error>

namespace game {

namespace {

const char* Tag(engine::LogLevel level) {
  return level == engine::LogLevel::Info      ? ""
         : level == engine::LogLevel::Warning ? "warning: "
                                              : "error: ";
}

// Kept by the log's listener, so it lives as long as the log does.
struct LogSink {
  LogSink(std::ostream& out, bool all) : console(out), verbose(all) {}

  std::ostream& console;
  bool verbose;
  std::ofstream file;
  std::mutex mutex;

  void Write(engine::LogLevel level, const std::string& text) {
    // One lock covers both outputs, so lines written from different threads cannot mix.
    std::lock_guard lock(mutex);
    if (file.is_open()) file << Tag(level) << text << '\n' << std::flush;
    if (verbose || level != engine::LogLevel::Info) console << Tag(level) << text << std::endl;
  }
};

std::string Now() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  char text[32] = "";
  // If the conversion fails, the text stays empty.
  if (localtime_r(&now, &local)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace

LogRoute RouteLog(engine::Log& log, std::ostream& console, const std::filesystem::path& file,
                  bool verbose) {
  LogRoute route;
  route.file = file;
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  // The error code overloads do not throw. A missing file sets ec, which skips the move, as on a
  // first run.
  if (const auto size = std::filesystem::file_size(file, ec); !ec && size > kMaxLogFileBytes) {
    std::filesystem::path old = file;
    // Appends to the whole name: "run.log" becomes "run.log.old", replacing an earlier one.
    old += ".old";
    std::filesystem::rename(file, old, ec);
  }
  auto sink = std::make_shared<LogSink>(console, verbose);
  sink->file.open(file, std::ios::app);
  route.writing = sink->file.is_open();
  if (route.writing) {
    sink->file << "--- partygame started " << Now() << ", process " << ::getpid() << std::endl;
  } else {
    route.error = "cannot write " + file.string() + ": " + std::strerror(errno);
    sink->verbose = true;
  }
  for (const engine::LogLine& line : log.Lines()) sink->Write(line.level, line.text);
  log.AddListener(
      [sink](engine::LogLevel level, const std::string& text) { sink->Write(level, text); });
  return route;
}

}  // namespace game
