/*
 * Fills the row of seat cards once the seats are known and marks a card when its seat drops out.
 * Deaths arrive through the game logic's event and departures through the EventManager's, and both
 * end in MarkOut. A card is found again by the controller pointer that InitPlayerStatusUIs stored
 * in it, so marking works only after that has run.
 */
#include "games/bomb_maze/hud/player_status_ui.h"

#include "core/room/event_manager.h"
#include "core/room/player_object.h"
#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/ui/text.h"
#include "games/bomb_maze/ai_controller.h"
#include "games/bomb_maze/game_logic.h"
#include "games/bomb_maze/player_controller.h"
#include "ui/lobby/player_picture_ui.h"

namespace game::Vadiduriz::UI {

void PlayerStatusUIHandler::SetNickname(const std::string& text) {
  if (nicknameText) nicknameText->text = text;
}

void PlayerStatusUIHandler::SetPlayerPicture(int avatarIndex) {
  if (playerPictureUI) playerPictureUI->ConfigCard(avatarIndex, false, false, 0);
}

void PlayerStatusUIHandler::SetDeadIndicator(bool dead) {
  if (deadIndicator) deadIndicator->SetActive(dead);
}

void VadidurizPlayerStatusUI::Start() {
  if (!gameLogic || subscribed_) return;
  subscribed_ = true;
  gameLogic->OnConfigDoneAndPlayersSpawned.Add(this, [this] { InitPlayerStatusUIs(); });
  gameLogic->OnPlayerDied.Add(this, [this](VadidurizPlayerController* p) { MarkOut(p); });
  if (auto* events = GetApp().Singleton<EventManager>())
    events->OnPlayerControllerDespawned.Add(this,
                                            [this](NetworkPlayerController* c) { MarkOut(c); });
  // Catches up when the set-up was done before this Start, since the event will not come again for
  // it.
  if (gameLogic->configDone) InitPlayerStatusUIs();
}

void VadidurizPlayerStatusUI::OnDisable() {
  if (!subscribed_) return;
  subscribed_ = false;
  if (gameLogic) {
    gameLogic->OnConfigDoneAndPlayersSpawned.RemoveAll(this);
    gameLogic->OnPlayerDied.RemoveAll(this);
  }
  if (auto* events = GetApp().Singleton<EventManager>())
    events->OnPlayerControllerDespawned.RemoveAll(this);
}

void VadidurizPlayerStatusUI::InitPlayerStatusUIs() {
  const auto& seats = gameLogic->spawnedPlayers;
  // Walks the cards, not the seats: with four seats and eight cards, cards 4 to 7 are hidden and
  // lose their controller.
  for (size_t i = 0; i < playerStatusUIs.size(); ++i) {
    PlayerStatusUIHandler* card = playerStatusUIs[i];
    if (!card) continue;
    VadidurizPlayerController* p = i < seats.size() ? seats[i] : nullptr;
    card->GetObject().SetActive(p != nullptr);
    card->playerController = p;
    if (!p) continue;
    if (p->IsAI) {
      // A bot without its AI controller is named after its place in the row, for example "[Ai]2"
      // on the third card.
      card->SetNickname(p->aiController ? p->aiController->aiName : "[Ai]" + std::to_string(i));
      card->SetPlayerPicture(-1);
    } else if (p->playerObject) {
      card->SetNickname(p->playerObject->Nickname->Value());
      card->SetPlayerPicture(p->playerObject->AvatarIndex);
    }
    // Read from the seat's present state, so a refill neither loses the mark of a dead seat nor
    // leaves an old one on a living seat.
    card->SetDeadIndicator(p->isPlayerDead);
  }
}

// Serves both events. A seat that has died already has isPlayerDead set, so its card keeps the
// controller; one that leaves alive has its card marked and the pointer cleared. A controller that
// no card holds changes nothing.
void VadidurizPlayerStatusUI::MarkOut(const NetworkPlayerController* controller) {
  if (!controller) return;
  for (PlayerStatusUIHandler* card : playerStatusUIs)
    if (card && card->playerController == controller) {
      card->SetDeadIndicator(true);
      // A seat that left leaves no controller to point at.
      if (!dynamic_cast<const VadidurizPlayerController*>(controller) ||
          !static_cast<const VadidurizPlayerController*>(controller)->isPlayerDead)
        card->playerController = nullptr;
    }
}

}  // namespace game::Vadiduriz::UI
