#pragma once

#include <string>

#include "engine/component.h"
#include "engine/log.h"
#include "services/log_forwarding.h"

namespace game::SDK {

// Starts the analytics SDK, lets it collect the adverts' impression revenue, and forwards the
// engine's warnings and errors to it as error events (see LogForwarding). It never forwards
// what is logged while it forwards a line.
class AnalyticsSdkManager : public engine::Component {
 public:
  static constexpr const char* PlayedWithFriends = "PlayedWithFriends";
  static constexpr const char* NotPlayedWithFriends = "NotPlayedWithFriends";

  // The first one created.
  static AnalyticsSdkManager* I();

  void SetPlayedWithFriendsDimensionEvent(bool playedWithFriends);

  const LogForwarding& Forwarding() const { return forwarding_; }

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

 private:
  void OnLogLine(engine::LogLevel level, const std::string& text);
  void Send(const LogForwarding::ErrorEvent& event);
  double Now() const;

  LogForwarding forwarding_;
  int listener_ = 0;
  bool forwarding_line_ = false;
};

}  // namespace game::SDK
