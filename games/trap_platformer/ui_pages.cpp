/*
 * Switches the screen's pages with the game state and animates the next-level banner and the touch
 * buttons. UIManager listens to the game controller and calls ShowUI or HideUI on its pages. The
 * end page waits in a routine before it opens the banner, whose opening and closing share one
 * tween. The button feedback only sets a desired scale on press and release, and Update moves the
 * target towards it.
 */
#include "games/trap_platformer/ui_pages.h"

#include <algorithm>
#include <cmath>

#include "core/app/audio_service.h"
#include "core/room/lobby_info.h"
#include "engine/app.h"
#include "engine/platform.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "games/trap_platformer/gc_zivu_zazarave.h"
#include "ui/hud/button_press_events.h"
#include "ui/lobby/ui_level_selection.h"

namespace game::ZivuZazarave {

// --- UIManager

void UIManager::Start() {
  if (!gameController || subscribed_) return;
  handle_ = gameController->OnGameStateChanged.Add([this](GameState s) { OnGameStateChanged(s); });
  subscribed_ = true;
}

void UIManager::OnDisable() {
  if (subscribed_ && gameController && !gameController->IsDestroyed())
    gameController->OnGameStateChanged.Remove(handle_);
  subscribed_ = false;
}

void UIManager::OnGameStateChanged(GameState state) {
  const int s = static_cast<int>(state);
  const bool host =
      gameController && gameController->Object() && gameController->HasStateAuthority();
  // The state's number picks the page: state 1 shows entry 1 and hides entries 0 and 2. A number
  // outside the array hides them all.
  for (int i = 0; i < static_cast<int>(GameUIControllers.size()); ++i) {
    UIController* page = GameUIControllers[static_cast<size_t>(i)];
    if (!page) continue;
    if (i == s)
      page->ShowUI(host);
    else
      page->HideUI();
  }
}

// --- Level selection

void LevelSelectionUI::HideUI() {
  if (auto* panel = GetApp().FindObjectOfType<Ui_LevelSelection>(true))
    panel->CloseLevelSelectionUI();
}

// --- Banner

void NextLevelAnimUI::OpenPage() {
  if (!holder) return;
  // A closing tween still running must stop here, or its completion would switch off the banner
  // that has just reopened.
  anim_.Kill();
  holder->SetActive(true);
  engine::Transform* t = &holder->GetTransform();
  // Grows from 0.6 and overshoots full size a little before it settles, which is the OutBack
  // curve.
  t->localScale = glm::vec3(0.6f);
  anim_ = GetApp()
              .Tweens()
              .To<glm::vec3>([t] { return t->localScale; }, [t](glm::vec3 v) { t->localScale = v; },
                             glm::vec3(1), 0.35f)
              .SetEase(engine::Ease::OutBack);
}

void NextLevelAnimUI::ClosePage() {
  if (!holder || !holder->ActiveSelf()) return;
  anim_.Kill();
  engine::Transform* t = &holder->GetTransform();
  // The holder stays active while it shrinks; OnCloseEvent switches it off when the tween
  // completes.
  anim_ = GetApp()
              .Tweens()
              .To<glm::vec3>([t] { return t->localScale; }, [t](glm::vec3 v) { t->localScale = v; },
                             glm::vec3(0.01f), 0.2f)
              .SetEase(engine::Ease::InQuad)
              .OnComplete([this] { OnCloseEvent(); });
}

void NextLevelAnimUI::OnCloseEvent() {
  if (holder) holder->SetActive(false);
}

void NextLevelAnimUI::OnDestroy() {
  // The tween's callbacks hold raw pointers to this component and the holder's transform, so it
  // must not run on after them.
  anim_.Kill();
}

bool NextLevelAnimUI::IsOpen() const {
  return holder && holder->ActiveSelf();
}

// --- End page

void EndGameUI::ShowUI(bool) {
  // A wait left from an earlier call is dropped first, so showing the page twice can't open the
  // banner twice.
  if (wait_) StopRoutine(wait_);
  wait_ = 0;
  if (!gameController || gameController->ShouldShowLevelSelection()) return;
  LobbyInfo* lobby = LobbyInfo::I();
  if (!lobby) return;
  const int theme = lobby->currentSelectedThemeIndex;
  const int level = lobby->currentSelectedLevelIndex;
  // Levels count from 0: with 3 templates, level 1 gives 2 < 3 and starts the wait, while level 2
  // gives 3 < 3 and shows no banner.
  if (level + 1 < gameController->TemplateCount(theme)) wait_ = StartRoutine(OpenBannerLater());
}

engine::Routine EndGameUI::OpenBannerLater() {
  co_await engine::WaitSeconds(1);
  if (anim) anim->OpenPage();
  if (auto* audio = Audio::AudioService::I())
    audio->PlaySound(Audio::SoundType::PP_NextLevel, 1, 1, 1);
}

void EndGameUI::HideUI() {
  if (wait_) StopRoutine(wait_);
  wait_ = 0;
  if (anim) anim->ClosePage();
}

// --- Press feedback

void ButtonScaleFeedback::Setup() {
  // The rest scale is read only once; reading it again during a press would take the shrunken size
  // for the normal one.
  if (setUp_) return;
  setUp_ = true;
  events_ = GetObject().GetComponent<ButtonPressEvents>();
  if (!scaleTarget) scaleTarget = &GetTransform();
  startScale = scaleTarget->localScale;
  desired_ = startScale;
}

void ButtonScaleFeedback::Start() {
  Setup();
  // An enable that comes before Start returns early because nothing is set up yet, so Start
  // subscribes here itself.
  OnEnable();
}

void ButtonScaleFeedback::OnEnable() {
  if (!setUp_ || subscribed_ || !events_) return;
  downHandle_ = events_->onPointerDown.Add([this] { OnPressed(); });
  upHandle_ = events_->onPointerUp.Add([this] { OnReleased(); });
  subscribed_ = true;
}

void ButtonScaleFeedback::OnDisable() {
  if (subscribed_ && events_ && !events_->IsDestroyed()) {
    events_->onPointerDown.Remove(downHandle_);
    events_->onPointerUp.Remove(upHandle_);
  }
  subscribed_ = false;
  // After unsubscribing, the release of a held button would go unheard, so the button returns to
  // its rest scale at once.
  if (scaleTarget && setUp_) {
    scaleTarget->localScale = startScale;
    desired_ = startScale;
  }
}

void ButtonScaleFeedback::OnPressed() {
  GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::MediumImpact);
  desired_ = targetScale;
}

void ButtonScaleFeedback::OnReleased() {
  desired_ = startScale;
}

void ButtonScaleFeedback::Update() {
  if (!scaleTarget) return;
  const engine::Time& time = GetApp().GetTime();
  const float dt = useUnscaledTime ? time.unscaledDeltaTime : time.deltaTime;
  // Exponential smoothing closes the same share of the gap per second at any frame rate. At speed
  // 18, a frame of 1/60 s gives 1 - exp(-0.3), about 0.26, and two such frames cover as much as
  // one of 1/30 s.
  const float f = std::clamp(1 - std::exp(-smoothSpeed * dt), 0.0f, 1.0f);
  scaleTarget->localScale += (desired_ - scaleTarget->localScale) * f;
}

}  // namespace game::ZivuZazarave
