/*
 * Turns the menu's clicks into MatchMaker requests and shows or hides its controls as the game
 * phase changes. Text typed into the join popup is filtered on each change, which also decides
 * whether the join button is enabled, and the code is validated once more on the click. The phase
 * handler is added in Start, dropped on disable and renewed on enable, with a catch-up call if the
 * phase moved in between.
 */
#include "ui/menu/menu_ui_controller.h"

#include <string_view>

#include "core/app/game_manager.h"
#include "core/room/screen_hooks.h"
#include "core/session/match_maker.h"
#include "core/session/room_code.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/platform_haptics.h"
#include "engine/scene_object.h"
#include "engine/text.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"

namespace game {

namespace {

void Haptic(engine::App& app, engine::HapticPreset preset) {
  app.GetPlatform().Haptics().Play(preset);
}

}  // namespace

std::string MenuUIController::FilterRoomCode(const std::string& text) {
  const std::string_view allowed = RoomCodeCharacters;
  std::string kept;
  int count = 0;
  size_t pos = 0;
  // The limit counts kept characters, not those read: "a-0b1 c2d" gives "AB1C2", and the final d
  // is not reached.
  while (pos < text.size() && count < RoomCodeLength) {
    char32_t c = 0;
    engine::text::DecodeNext(text, pos, c);
    c = engine::text::ToUpperInvariant(c);
    // The range test must come before the cast, because narrowing could turn a foreign letter into
    // an allowed one: U+0141 would become 0x41, an "A".
    if (c > 0x7f || allowed.find(static_cast<char>(c)) == std::string_view::npos) continue;
    kept += static_cast<char>(c);
    ++count;
  }
  return kept;
}

void MenuUIController::Start() {
  started_ = true;
  if (JoinGameCodeInputField)
    JoinGameCodeInputField->onValueChanged.Add(
        this, [this](const std::string& text) { OnPlayerNameInputValueChanged(text); });
  ShowUI();
  if (GameManager* gm = GameManager::I()) {
    subscribedTo_ = gm;
    gm->OnGamePhaseChange.Add(this, [this](GamePhase p) { OnGamePhaseChange(p); });
  } else {
    engine::LogWarning("MenuUIController: no GameManager to follow");
  }
}

void MenuUIController::OnEnable() {
  // A set pointer means the handler is already in place, so it is not added twice.
  if (!started_ || subscribedTo_) return;
  GameManager* gm = GameManager::I();
  if (!gm) return;
  subscribedTo_ = gm;
  gm->OnGamePhaseChange.Add(this, [this](GamePhase p) { OnGamePhaseChange(p); });
  // Hidden with the menu panel, this missed the phase changes since; the one that shows the
  // panel again is being raised now and reaches only the handlers added before it.
  if (missedPhases_ && gm->currentGamePhase != phaseAtDisable_)
    OnGamePhaseChange(gm->currentGamePhase);
  missedPhases_ = false;
}

void MenuUIController::OnDisable() {
  if (subscribedTo_ && subscribedTo_ == GameManager::I()) {
    subscribedTo_->OnGamePhaseChange.RemoveAll(this);
    // Remembered so that a disable and enable within one phase replays nothing and leaves an open
    // popup alone.
    phaseAtDisable_ = subscribedTo_->currentGamePhase;
    missedPhases_ = true;
  }
  // Cleared even when the manager is gone, so the next enable can follow whichever one is live
  // then.
  subscribedTo_ = nullptr;
}

void MenuUIController::OnGamePhaseChange(GamePhase phase) {
  if (phase == GamePhase::Menu)
    ShowUI();
  else
    HideUI();
}

void MenuUIController::ShowUI() {
  if (Host_JoinButtonHolder) Host_JoinButtonHolder->SetActive(true);
  if (joinGamePopUpUI) joinGamePopUpUI->SetActive(false);
}

void MenuUIController::HideUI() {
  if (Host_JoinButtonHolder) Host_JoinButtonHolder->SetActive(false);
  if (joinGamePopUpUI) joinGamePopUpUI->SetActive(false);
}

void MenuUIController::OnClickedHostButton() {
  Haptic(GetApp(), engine::HapticPreset::LightImpact);
  HideUI();
  if (MatchMaker* mm = MatchMaker::I()) mm->TryHostSession();
}

void MenuUIController::OnClickedFindRoomButton() {
  Haptic(GetApp(), engine::HapticPreset::LightImpact);
  // Unlike hosting, this leaves the buttons up. The callback hides the connecting overlay through
  // its hook, so this class holds no pointer to it.
  if (MatchMaker* mm = MatchMaker::I())
    mm->TryFindMatchmakingSession([this] { OnMatchMakingEnd(); });
}

void MenuUIController::OnMatchMakingEnd() {
  if (IConnectingOverlay* overlay = ScreenHook<IConnectingOverlay>()) overlay->HideLoading();
}

void MenuUIController::OnClickedPlaySinglePlayerButton() {
  Haptic(GetApp(), engine::HapticPreset::MediumImpact);
  HideUI();
  if (MatchMaker* mm = MatchMaker::I()) mm->TryPlaySinglePlayer();
}

void MenuUIController::OnClickedOpenJoinGamePopUpButton() {
  Haptic(GetApp(), engine::HapticPreset::LightImpact);
  if (JoinGameCodeInputField) JoinGameCodeInputField->SetText("");
  if (joinGamePopUpUI) joinGamePopUpUI->SetActive(true);
  // The field starts empty, so joining stays off until the input handler has counted a full code.
  if (joinButton) joinButton->SetInteractable(false);
  // Reopening the popup quickly replaces the pending focus request instead of stacking a second
  // one.
  if (focusRoutine_) StopRoutine(focusRoutine_);
  focusRoutine_ = StartRoutine(FocusCodeFieldNextFrame());
}

engine::Routine MenuUIController::FocusCodeFieldNextFrame() {
  co_await engine::NextFrame();
  // The popup may have been closed again during the frame of waiting, and a hidden field must not
  // take the focus.
  if (JoinGameCodeInputField && JoinGameCodeInputField->IsActiveAndEnabled()) {
    JoinGameCodeInputField->Select();
    JoinGameCodeInputField->ActivateInputField();
  }
}

void MenuUIController::OnClickedCloseJoinGamePopUpButton() {
  Haptic(GetApp(), engine::HapticPreset::LightImpact);
  if (joinGamePopUpUI) joinGamePopUpUI->SetActive(false);
}

void MenuUIController::OnClickedJoinGameButton() {
  Haptic(GetApp(), engine::HapticPreset::LightImpact);
  if (!JoinGameCodeInputField) return;
  const std::string text = JoinGameCodeInputField->GetText();
  // A refused code returns before HideUI, so the popup stays open for correction.
  if (!RoomCode::IsThisRoomCodeValid(text)) return;
  HideUI();
  if (MatchMaker* mm = MatchMaker::I()) mm->TryJoinSession(engine::text::ToUpperInvariant(text));
  engine::LogInfo(text);
}

void MenuUIController::OnPlayerNameInputValueChanged(const std::string& /*text*/) {
  if (!JoinGameCodeInputField) return;
  const std::string kept = FilterRoomCode(JoinGameCodeInputField->GetText());
  // Writing only on a difference stops a change event from feeding itself, as filtering a filtered
  // text alters nothing.
  if (kept != JoinGameCodeInputField->GetText()) JoinGameCodeInputField->SetText(kept);
  // The filter keeps at most five ASCII characters, so the byte count is the character count and
  // this means exactly five.
  if (joinButton) joinButton->SetInteractable(static_cast<int>(kept.size()) > RoomCodeLength - 1);
}

}  // namespace game
