/*
 * Lets the player type a nickname, with a particle burst for each edit and a button colour that
 * tells whether Next would go on. Opening first makes sure that some nickname is stored and shows
 * it as the placeholder; edits arrive through OnInputValueChanged, and Next either stores the text
 * or shows why it was refused. NextPhase is the one way out, both for an empty field and for an
 * accepted name.
 */
#include "ui/menu/on_boarding_name_selection.h"

#include <string>

#include "core/app/game_manager.h"
#include "core/app/user_data.h"
#include "core/room/event_manager.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "engine/app.h"
#include "engine/particle_system.h"
#include "engine/platform.h"
#include "engine/random.h"
#include "engine/scene_object.h"
#include "engine/text.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tweens.h"
#include "net/network_runner.h"
#include "ui/menu/on_boarding_character_selection.h"
#include "ui/menu/on_boarding_manager.h"

namespace game {

bool OnBoarding_NameSelection::IsReady(const std::string& text) {
  std::string error;
  // An empty field counts as ready because Next then keeps the stored name. The error text is
  // needed for the call and dropped here.
  return text.empty() || UserData::IsValidNickname(text, error);
}

void OnBoarding_NameSelection::Start() {
  previousTextLength = 0;
}

int OnBoarding_NameSelection::TextLength() const {
  // Measures the decoded text, not its bytes: "é" takes two bytes in UTF-8 but counts as one, so
  // deleting it is seen as one step back.
  return inputField ? static_cast<int>(engine::text::DecodeUtf8Lossy(inputField->GetText()).size())
                    : 0;
}

void OnBoarding_NameSelection::OpenNameSelection() {
  engine::App::Scope scope(GetApp());
  if (inputGroup) {
    inputGroup->alpha = 0;
    engine::ui::TweenAlpha(*inputGroup, 1, 0.5f);
  }
  if (holder) {
    // Starts 100 units to the left and eases to the centre. The position is set before the object
    // is activated, so it does not show at its old place.
    holder->SetAnchoredPosition({-100, 0});
    engine::ui::TweenAnchorPos(*holder, {0, 0}, 0.5f).SetEase(openMoveEase);
    holder->GetObject().SetActive(true);
  }
  if (bgGlow) engine::ui::TweenAlpha(*bgGlow, 1, 0.3f);
  // Must run before the placeholder is filled, which reads the stored name. The number has two
  // digits, giving for example "Player42".
  if (!UserData::HasNickname()) {
    std::string error;
    UserData::TrySetNickname("Player" + std::to_string(GetApp().GetRandom().Range(10, 99)), error);
  }
  if (placeholderText) placeholderText->text = UserData::Nickname();
  ApplyButtonColor();
  if (bgParticle) {
    bgParticle->Play();
    if (auto* rect = engine::ui::RectOf(bgParticle->GetObject()))
      engine::ui::TweenScale(*rect, 1.0f, 3).SetEase(engine::Ease::OutBack);
  }
}

void OnBoarding_NameSelection::ApplyButtonColor() {
  if (!buttonImage) return;
  const bool ready = IsReady(inputField ? inputField->GetText() : std::string());
  engine::ui::TweenColor(*buttonImage, ready ? buttonReadyColor : buttonNotReadyColor, 0.4f);
}

void OnBoarding_NameSelection::OnInputValueChanged() {
  const int length = TextLength();
  // The comparison needs the old length, so previousTextLength is updated afterwards. Going from 5
  // to 4 characters plays the delete burst; typing, or replacing text with the same length, plays
  // the other one.
  StartRoutine(LetterBurst(length < previousTextLength));
  previousTextLength = length;
  ApplyButtonColor();
}

engine::Routine OnBoarding_NameSelection::LetterBurst(bool deleting) {
  co_await engine::NextFrame();
  // Checked after the one-frame wait, so the burst works from the field as it is now; a field that
  // has been emptied gets none, even when the last letter was just deleted.
  if (!inputField || inputField->GetText().empty() || !inputField->textComponent) co_return;
  engine::ui::Text& text = *inputField->textComponent;
  std::optional<engine::ui::Rect> box;
  // Walks back from the last character and stops at the first one that has a box, since a
  // character may have none.
  for (int i = text.CharacterCount() - 1; i >= 0 && !box; --i) box = text.CharacterBox(i);
  if (!box) co_return;
  engine::ParticleSystem* emitter = deleting ? deleteParticle : typeParticle;
  if (!emitter) co_return;
  auto* emitterRect = engine::ui::RectOf(emitter->GetObject());
  auto* textRect = engine::ui::RectOf(text.GetObject());
  if (emitterRect && textRect) {
    // A deletion bursts from the middle of the box and takes on its size below; typing bursts from
    // the middle of the box's minimum-y edge. The point is in the text's local space, hence the
    // conversion to world space before the emitter is moved.
    glm::vec2 local = deleting ? box->Center() : glm::vec2(box->Center().x, box->Min().y);
    glm::vec3 world = textRect->TransformPoint(glm::vec3(local, 0));
    emitterRect->SetWorldPosition(world);
    if (deleting) emitterRect->sizeDelta = box->Size();
  }
  emitter->Play();
}

void OnBoarding_NameSelection::OnClickNext() {
  engine::App::Scope scope(GetApp());
  // Clears the message of an earlier attempt, so an error is visible only if this attempt fails.
  if (errorText) errorText->GetObject().SetActive(false);
  const std::string text = inputField ? inputField->GetText() : std::string();
  if (text.empty()) {
    NextPhase();
    return;
  }
  std::string error;
  // A refused name leaves the step open with the rule's message; the player can edit and press
  // Next again.
  if (!UserData::TrySetNickname(text, error)) {
    if (errorText) {
      errorText->text = error;
      errorText->GetObject().SetActive(true);
    }
    GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::Warning);
    return;
  }
  GameManager* gm = GameManager::I();
  net::NetworkRunner* runner = PlayerRegistry::CurrentRunner();
  // Other players are told right away only in the lobby phase, and only if a runner and a local
  // player object exist. The nickname is read back from UserData, so what is sent is the stored
  // one.
  if (runner && gm && gm->currentGamePhase == GamePhase::Lobby)
    if (PlayerObject* local = PlayerRegistry::GetPlayer(runner->LocalPlayer()))
      local->Rpc_SetNickname(UserData::Nickname(), false);
  if (EventManager* events = EventManager::I()) events->InvokePlayerUpdated();
  NextPhase();
}

void OnBoarding_NameSelection::NextPhase() {
  GetApp().GetPlatform().Haptics().Play(engine::HapticPreset::Success);
  isOpen = false;
  if (inputField) inputField->DeactivateInputField();
  if (holder) {
    engine::ui::RectTransform* h = holder;
    // The holder takes 1.5 seconds to slide out and is switched off at the end, while the
    // character selection below opens at once; the two overlap on purpose of the transition.
    engine::ui::TweenAnchorPos(*holder, {2000, 0}, 1.5f).OnComplete([h] {
      h->GetObject().SetActive(false);
    });
  }
  if (bgGlow) engine::ui::TweenAlpha(*bgGlow, 0, 0.1f);
  if (manager && manager->charSelectionScreen) manager->charSelectionScreen->OpenSelection();
}

}  // namespace game
