#include "engine/platform_stand_in.h"

#include "engine/log.h"

namespace engine {

size_t PlatformStandIn::CallCount(std::string_view call) const {
  size_t n = 0;
  for (const std::string& c : calls_)
    if (c == call || (c.size() > call.size() && c.starts_with(call) && c[call.size()] == ' ')) ++n;
  return n;
}

void PlatformStandIn::Record(std::string call, bool log) {
  if (log) LogInfo("[" + tag_ + "] " + call);
  if (calls_.size() >= kMaxCalls) calls_.erase(calls_.begin(), calls_.begin() + kMaxCalls / 2);
  calls_.push_back(std::move(call));
}

}  // namespace engine
