/*
 * Keeps a bounded in-memory history of calls for tests to query, and passes events to an optional
 * event file, stamped by the system clock when no App is current.
 */
#include "engine/platform_stand_in.h"

#include <chrono>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/platform_event_file.h"

namespace engine {

size_t PlatformStandIn::CallCount(std::string_view call) const {
  size_t n = 0;
  for (const std::string& c : calls_)
    if (c == call || (c.size() > call.size() && c.starts_with(call) && c[call.size()] == ' ')) ++n;
  return n;
}

void PlatformStandIn::Record(std::string call, bool log) {
  if (log) LogInfo("[" + tag_ + "] " + call);
  // At 4096 entries the oldest 2048 go in one erase, so counts cover recent calls only.
  if (calls_.size() >= kMaxCalls) calls_.erase(calls_.begin(), calls_.begin() + kMaxCalls / 2);
  calls_.push_back(std::move(call));
}

void PlatformStandIn::Emit(std::string_view event, const nlohmann::ordered_json& fields) {
  if (!eventFile_) return;
  App* app = App::CurrentOrNull();
  eventFile_->Write(event, fields,
                    app ? app->GetTime().UtcNow() : std::chrono::system_clock::now());
}

}  // namespace engine
