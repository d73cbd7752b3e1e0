/*
 * Drives the paint game's screen from two sources: events of the hub and the game logic, and
 * values polled in LateUpdate. State changes switch the hider and hunter controls and the phase
 * banners, while the timer text and the cooldown ring are refreshed from current values. Handlers
 * are registered in Start under the component's own pointer and removed with it in OnDisable;
 * subscribed_ keeps a repeated Start from registering them twice.
 */
#include "games/paint_hide/ui_manager.h"

#include <cmath>

#include "core/room/in_game_user_data_container.h"
#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/text.h"
#include "engine/tween.h"
#include "engine/tween_transform.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "games/paint_hide/hunter_input_collector.h"
#include "games/paint_hide/paint_event_manager.h"
#include "games/paint_hide/paint_tools.h"
#include "ui/lobby/player_picture_ui.h"

namespace game::PaintAndSeek::UI {

// --- PlayerInfoPicture

void PlayerInfoPicture::Config(const InGameUserDataContainer& r) {
  if (PlayerName) {
    // With rich text off, markup typed into a nickname shows as plain characters.
    PlayerName->richText = false;
    PlayerName->text = r.nickName;
  }
  if (picture) picture->ConfigCard(r.avatarIndex, false, false, r.serverIndex);
  // A picture configured again for another player must not keep the earlier player's mark.
  SetEliminatedIndicator(false);
}

void PlayerInfoPicture::SetEliminatedIndicator(bool active) {
  if (eliminatedIndicator) eliminatedIndicator->SetActive(active);
}

// --- StateInfoUIHandler

void StateInfoUIHandler::Start() {
  ShowText("Prepare for hiding!", 2);
  if (subscribed_) return;
  subscribed_ = true;
  if (EventManager* hub = EventManager::I())
    hub->OnHidersDisappear.Add(this, [this] { ShowText("Start hiding!", 2); });
  if (GameLogic* logic = GameLogic::I())
    logic->OnGameStateChanged.Add(this, [this](GameLogic::GameState s) {
      if (s == GameLogic::GameState::Hunting) ShowText("Hunt other players!", 2);
    });
}

void StateInfoUIHandler::OnDisable() {
  if (EventManager* hub = EventManager::I()) hub->RemoveAll(this);
  if (GameLogic* logic = GameLogic::I()) logic->OnGameStateChanged.RemoveAll(this);
  subscribed_ = false;
}

void StateInfoUIHandler::ShowText(const std::string& text, float hideTime) {
  if (!stateInfoText) return;
  engine::SceneObject& label = stateInfoText->GetObject();
  stateInfoText->text = text;
  label.SetActive(true);
  engine::Transform& t = label.GetTransform();
  // A banner still animating on this transform would compete for the scale and, on completing,
  // hide the new text.
  GetApp().Tweens().KillTarget(&t);
  t.localScale = glm::vec3(0.01f);
  engine::Sequence s = GetApp().Tweens().NewSequence();
  s.Append(engine::TweenLocalScale(t, 1.0f, 0.5f).SetEase(engine::Ease::OutBack));
  // The grow and shrink steps take half a second each, so a hideTime of 2 keeps the label on
  // screen for about 3 seconds.
  s.AppendInterval(hideTime);
  s.Append(engine::TweenLocalScale(t, 0.01f, 0.5f).SetEase(engine::Ease::InBack));
  s.SetTarget(&t);
  s.OnComplete([&label] { label.SetActive(false); });
}

// --- HunterUIHandler

void HunterUIHandler::LateUpdate() {
  // Looked up again each frame until a collector exists; until then the button keeps its current
  // look.
  if (!inputCollector) inputCollector = HunterInputCollector::I();
  if (!inputCollector) return;
  if (inputCollector->canShoot) {
    if (fillUI) fillUI->fillAmount = 0;
    if (shootBG) shootBG->color = canShootColor;
    return;
  }
  const float cd = inputCollector->shootingCooldown;
  // The ring fills as the timer advances: a cooldown of 2 with the timer at 0.5 gives 1 - 1.5 / 2
  // = 0.25. The max stops the fill at 1 once the timer passes the cooldown, and a cooldown of 0
  // shows a full ring instead of dividing by zero.
  if (fillUI)
    fillUI->fillAmount =
        cd > 0 ? 1 - std::max(cd - inputCollector->_shootingTimer, 0.0f) / cd : 1.0f;
  if (shootBG) shootBG->color = defaultColor;
}

// --- UIManager

UIManager* UIManager::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<UIManager>() : nullptr;
}

void UIManager::Awake() {
  GetApp().SetSingleton<UIManager>(this);
}

void UIManager::Start() {
  if (subscribed_) return;
  subscribed_ = true;
  if (EventManager* hub = EventManager::I()) {
    // The button and the press-and-hold events change together, so a press counts as a descent
    // only while the player is climbing.
    hub->OnLocalPlayerClimbStateChanged.Add(this, [this](bool climbing) {
      if (descentButton) descentButton->SetInteractable(climbing);
      if (canvasElementPointerEvents) canvasElementPointerEvents->interactable = climbing;
    });
    hub->SizeSliderPointerAction.Add(this, [this](bool p) { isSizeSliderPressed_ = p; });
    hub->ZoomSliderPointerAction.Add(this, [this](bool p) { isZoomSliderPressed_ = p; });
    hub->OnConfigDoneAndPlayersSpawned.Add(this, [this] { BuildPlayerRow(); });
    hub->OnPlayerHiderDead.Add(this, [this](InGameUserDataContainer* r) { OnHiderDead(r); });
  }
  if (GameLogic* logic = GameLogic::I()) {
    logic->OnGameStateChanged.Add(this, [this](GameLogic::GameState s) { OnStateChanged(s); });
    // The configuration may have completed before this subscription, so the row is built now
    // instead of waiting for an event that may already have passed.
    if (logic->IsConfigCompleted()) BuildPlayerRow();
  }
}

void UIManager::OnDisable() {
  if (EventManager* hub = EventManager::I()) hub->RemoveAll(this);
  if (GameLogic* logic = GameLogic::I()) logic->OnGameStateChanged.RemoveAll(this);
  subscribed_ = false;
}

// True while the color picker is open, a screen color is being picked, or either slider is held.
// The slider flags come from the hub's pointer actions, so they change only while this component
// is subscribed.
bool UIManager::IsSwipingElementsOnUI() const {
  return (paintToolBox && paintToolBox->isColorPickerOpen) ||
         (dragScreenColorPicker && dragScreenColorPicker->isPicking) || isSizeSliderPressed_ ||
         isZoomSliderPressed_;
}

void UIManager::OnStateChanged(GameLogic::GameState s) {
  if (hiderUIHolder) hiderUIHolder->SetActive(s == GameLogic::GameState::Hiding);
  if (hunterUIHolder) hunterUIHolder->SetActive(s == GameLogic::GameState::Hunting);
  // Leaving the hiding phase closes an open paint panel through the button's own handler, so
  // listeners on the hub hear of it just as they do for a click.
  if (s != GameLogic::GameState::Hiding && isPaintUIOpen) OnClickedClosePaintUIOpenButton();
}

void UIManager::LateUpdate() {
  GameLogic* logic = GameLogic::I();
  if (timerUIText && logic)
    timerUIText->text = engine::text::Format("{0:F0}", logic->GetRemainingPhaseTime());
}

void UIManager::BuildPlayerRow() {
  GameLogic* logic = GameLogic::I();
  const size_t records = logic ? logic->allPlayerInGameData.size() : 0;
  // Picture i belongs to record i. A missing record hides its picture without shifting the later
  // ones, and records beyond the last picture are not shown.
  for (size_t i = 0; i < playerInfoPictures.size(); ++i) {
    PlayerInfoPicture* p = playerInfoPictures[i];
    if (!p) continue;
    const bool shown = i < records && logic->allPlayerInGameData[i];
    p->GetObject().SetActive(shown);
    if (shown) p->Config(*logic->allPlayerInGameData[i]);
  }
}

void UIManager::OnHiderDead(InGameUserDataContainer* record) {
  // A death with no record behind it marks nobody.
  if (!record) return;
  // Matched by server index, not by position in the row.
  for (PlayerInfoPicture* p : playerInfoPictures)
    if (p && p->picture && p->picture->currentPlayerID == record->serverIndex)
      p->SetEliminatedIndicator(true);
}

void UIManager::OnClickedPaintUIOpenButton() {
  isPaintUIOpen = true;
  if (paintUIOpenButton) paintUIOpenButton->SetActive(false);
  if (paintUIHolder) paintUIHolder->SetActive(true);
  // Raised after the flag and the panel are switched, so a listener that reads them sees the new
  // state.
  if (EventManager* hub = EventManager::I()) hub->InvokeOnLocalPlayerOpenPaintUI(true);
}

void UIManager::OnClickedClosePaintUIOpenButton() {
  isPaintUIOpen = false;
  if (paintUIOpenButton) paintUIOpenButton->SetActive(true);
  if (paintUIHolder) paintUIHolder->SetActive(false);
  if (EventManager* hub = EventManager::I()) hub->InvokeOnLocalPlayerOpenPaintUI(false);
}

}  // namespace game::PaintAndSeek::UI
