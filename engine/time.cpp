/*
 * Turns the replaceable wall clock into 100 ns ticks and a local date text; both read it through
 * UtcNow, so a test's clock drives them too.
 */
#include "engine/time.h"

#include <ctime>
#include <string>

namespace engine {

int64_t Time::UtcTicks() const {
  // Days from 0001-01-01 to 1970-01-01.
  constexpr int64_t kEpochTicks = 621355968000000000LL;
  auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(UtcNow().time_since_epoch());
  return kEpochTicks + since.count() / 100;
}

std::string Time::LocalDateText() const {
  std::time_t t = std::chrono::system_clock::to_time_t(UtcNow());
  std::tm local{};
  localtime_r(&t, &local);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
  return buf;
}

}  // namespace engine
