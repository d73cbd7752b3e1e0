#pragma once

#include <string>

#include "core/room/screen_hooks.h"
#include "engine/component.h"

namespace engine {
class Animator;
class SceneObject;
}  // namespace engine
namespace engine::ui {
class Button;
class CanvasGroup;
class Text;
}  // namespace engine::ui

namespace game {

class MatchMaker;

// The full-screen overlay shown while a connection is being made. For matchmaking it runs a
// wait clock on unscaled time with a random estimate and offers cancel after 15 s. The first
// one in an App becomes I(); a second one destroys its own object.
class NetworkConnectingUI : public engine::Component, public IConnectingOverlay {
 public:
  static NetworkConnectingUI* I();

  static constexpr float WaitTextFadeDuration = 0.4f;
  static constexpr float MatchmakingCancelDelay = 15;
  // Id of the clock texts' fades.
  static constexpr const char* WaitTextTweenId = "NetworkConnectingUI.Wait";
  // Id of the overlay's hide clip.
  static constexpr const char* HideTweenId = "NetworkConnectingUI.Hide";
  static constexpr float HideClipDuration = 0.25f;

  engine::SceneObject* connectingPanel = nullptr;
  engine::ui::Text* loadingMessage = nullptr;
  engine::Animator* anim = nullptr;
  engine::ui::Button* cancelButton = nullptr;
  engine::SceneObject* matchmakingWaitDetails = nullptr;
  engine::ui::Text* matchmakingWaitInfoText = nullptr;
  engine::ui::Text* estimatedWaitTimeText = nullptr;
  // Faded by the hide clip; optional.
  engine::ui::CanvasGroup* panelGroup = nullptr;

  bool _isShowingMatchmakingWait = false;
  double _matchmakingWaitStartedAt = 0;
  int _estimatedWaitSeconds = 0;
  int _lastDisplayedWaitSeconds = -1;
  bool _isMatchmakingCancelScheduled = false;
  bool _isLobbyRematchWait = false;

  void ShowLoading(const std::string& message) override;
  void ShowLoading(const std::string& message, bool canCancel);
  void HideLoading() override;
  void OnTryMatchmaking();
  void OnMatchmakingResult(bool joined);
  void OnCancelButtonClicked();
  // The clip behind the animator's "disable" trigger: fades the overlay out, then hides it.
  void PlayDisableClip();

  // "{0:00}:{1:00}" of whole seconds.
  static std::string FormatClock(int seconds);

 protected:
  void Awake() override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

 private:
  void StartClock();
  void ApplyCancelRule();
  void WriteClock(int elapsed);
  void KillWaitTextTweens();
  void SetWaitDetails(bool shown);
  void SetCancel(bool shown, bool interactable);
  double Now() const;
  double Elapsed() const;
  void Unsubscribe();

  bool primary_ = false;
  MatchMaker* subscribedTo_ = nullptr;
};

}  // namespace game
