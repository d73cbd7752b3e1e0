#pragma once

#include "core/room/service_hooks.h"
#include "engine/component.h"

namespace game::SDK {

// Starts the social platform SDK and sends, once per install, the content-view app event that
// marks the first game played with friends.
class SocialEventsManager : public engine::Component, public ISocialEventsManager {
 public:
  static constexpr const char* KeyTutorialCompletedSent = "multiplayer_content_viewed_v1";
  // The social SDK's standard content-view event.
  static constexpr const char* ContentViewEvent = "content_view";

  // Set when the first one is created.
  static SocialEventsManager* I();

  void LogMultiplayerContentViewed() override;

 protected:
  void Awake() override;
};

}  // namespace game::SDK
