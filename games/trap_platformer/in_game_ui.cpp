/*
 * Drives the in-game page and its skip-level vote. ShowUI puts the vote panel away and brings the
 * skip button back; ConfigSkipLevelAvatars deals out the cards, ShowSkipLevelUI opens the panel
 * and OnPlayerVotedSkip marks single cards. Votes, players and cards are matched by index alone,
 * so the three lists must share one order. Scene references may be null, and that piece is then
 * passed over.
 */
#include "games/trap_platformer/in_game_ui.h"

#include <string>

#include "core/room/in_game_user_data_container.h"
#include "core/room/lobby_info.h"
#include "engine/scene_object.h"
#include "engine/ui/text.h"
#include "games/trap_platformer/game_logic.h"
#include "games/trap_platformer/gc_zivu_zazarave.h"
#include "net/network_runner.h"
#include "ui/lobby/player_picture_ui.h"

namespace game::ZivuZazarave {

void PlayerAvatarReadyStateHandler::ConfigPlayerAvatar(int avatarIndex, bool isAi) {
  if (playerPictureUI) playerPictureUI->ConfigCard(avatarIndex, isAi, false, 0);
  SetReadyState(false);
}

void PlayerAvatarReadyStateHandler::SetReadyState(bool isReady) {
  if (readyIndicator) readyIndicator->SetActive(isReady);
}

void InGameUI::ShowUI(bool) {
  if (skipLevelHolder) skipLevelHolder->SetActive(false);
  if (holder) holder->SetActive(true);
  if (inputButtons) inputButtons->SetActive(true);
  ConfigLevelText();
  if (skipLevelButton) skipLevelButton->SetActive(true);
  if (onSkippedIndicator) onSkippedIndicator->SetActive(false);
}

void InGameUI::HideUI() {
  if (holder) holder->SetActive(false);
}

void InGameUI::ConfigLevelText() {
  LobbyInfo* lobby = LobbyInfo::I();
  if (!levelText || !lobby) return;
  // The stored index counts from zero: index 0 reads "Level 1".
  levelText->text = "Level " + std::to_string(lobby->currentSelectedLevelIndex.Get() + 1);
}

void InGameUI::ConfigSkipLevelAvatars(const std::vector<InGameUserDataContainer*>& players,
                                      const std::vector<bool>& skipVotes) {
  for (size_t i = 0; i < skipLevelPlayerCards.size(); ++i) {
    PlayerAvatarReadyStateHandler* card = skipLevelPlayerCards[i];
    if (!card) continue;
    card->SetReadyState(false);
    // The vote list decides how many cards show. With four cards, two votes and one player, cards
    // 0 and 1 show, and card 1 keeps its former picture with its mark cleared.
    const bool shown = i < skipVotes.size();
    card->GetObject().SetActive(shown);
    if (shown && i < players.size() && players[i])
      card->ConfigPlayerAvatar(players[i]->avatarIndex, players[i]->isAi);
  }
}

void InGameUI::ShowSkipLevelUI() {
  if (skipLevelHolder) skipLevelHolder->SetActive(true);
}

void InGameUI::OnPlayerVotedSkip(int playerIndex) {
  if (playerIndex < 0 || playerIndex >= static_cast<int>(skipLevelPlayerCards.size())) return;
  if (auto* card = skipLevelPlayerCards[static_cast<size_t>(playerIndex)])
    card->SetReadyState(true);
}

void InGameUI::OnClickedSkipLevelButton() {
  GameLogic* logic = GCZivuZazarave ? GCZivuZazarave->gameLogic : nullptr;
  // Only a request goes out here. The button gives way to the indicator without waiting for an
  // answer, until ShowUI swaps them back.
  if (logic && logic->Runner()) logic->RPC_RequestSkipLevel(logic->Runner()->LocalPlayer());
  if (skipLevelButton) skipLevelButton->SetActive(false);
  if (onSkippedIndicator) onSkippedIndicator->SetActive(true);
}

}  // namespace game::ZivuZazarave
