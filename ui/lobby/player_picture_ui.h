#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "call/call_picture_state.h"
#include "call/player_picture_video_preview_keeper.h"
#include "engine/component.h"

namespace engine {
class SceneObject;
struct Sprite;
}  // namespace engine
namespace engine::ui {
class Image;
class RectTransform;
}  // namespace engine::ui

namespace game {

class LocalVideoCallController;

// The round avatar picture of a player (the bot picture for a bot). Pictures marked for it also
// show the player's voice-call state: a call icon (green in the call, red out of it), a
// closed-microphone mark and a pulse behind the picture that grows while the player talks.
// A video preview keeper may show a clip in it instead of the avatar.
class PlayerPictureUI : public engine::Component, public VideoPreviewPicture {
 public:
  int avatarIndex = 0;
  engine::ui::Image* playerPictureImage = nullptr;
  engine::ui::Image* outlineImage = nullptr;
  // Entry 0 the bot picture, entry 1 + n avatar n.
  std::vector<std::shared_ptr<engine::Sprite>> sprites;
  bool isAi = false;
  int currentPlayerID = 0;
  bool isVideoCallEnabledForThisElement = false;
  bool isVideoCallSupported = false;
  bool didAttemptForConnection = false;
  engine::ui::RectTransform* voicePulseTarget = nullptr;
  float notTalkingScale = 0.6f;
  float justTalkingScale = 0.68f;
  float talkingMaxScale = 0.7f;
  float threshold = 0.1f;
  engine::SceneObject* micClosedImage = nullptr;
  engine::ui::Image* callIcon = nullptr;
  glm::vec4 green{0.16f, 0.80f, 0.40f, 1};
  glm::vec4 red{0.92f, 0.26f, 0.30f, 1};
  glm::vec4 lastColor{0};

  // The one call every screen makes; `playerID` 0 where no call overlay is wanted.
  void ConfigCard(int avatarIndex, bool isAi, bool isVideoCallSupported, int playerID);
  // Refreshes the call overlay from the live call.
  void OnCallStateChanged();
  // The overlay for a given call state.
  void ApplyCallState(const CallPictureState& state);
  // The pulse's scale for a voice level.
  float TargetPulseScale(float level) const;

  void HideAvatarImage() override;
  void SetAvatarIndex(int index) override;
  // Outline colour number n is the shirt colour of avatar n.
  void SetOutlineColorIndex(int index) override;

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void SetPulseScale(float scale);
  void OnPlayerLeftTheCall(int playerId);
  void OnLobbyDisbanded();

  LocalVideoCallController* call_ = nullptr;
};

// A picture of `size` centred in `parent` ("<name>" with "Pulse", "Picture", "Outline", "CallIcon"
// and "MicClosed" below); `withCallOverlay` marks it for the call state.
PlayerPictureUI& CreatePlayerPicture(engine::SceneObject& parent, const char* name, float size,
                                     glm::vec2 offset = {0, 0}, bool withCallOverlay = false);

}  // namespace game
