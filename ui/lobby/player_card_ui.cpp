/*
 * Puts one player's data on a party card and forwards taps to the inspectors. ConfigPlayerCard
 * also keeps the values in the card's fields, because SetReadyState and the tap handler read them
 * from there.
 */
#include "ui/lobby/player_card_ui.h"

#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "core/session/match_maker.h"
#include "engine/scene_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "ui/lobby/player_card_inspector_controller.h"
#include "ui/lobby/player_picture_ui.h"

namespace game {

void PlayerCardUI::ConfigPlayerCard(const PlayerCardConfig& config, bool isOnline) {
  playerNickName = config.NickName;
  avatarPictureIndex = config.AvatarPictureIndex;
  isHost = config.IsHostCard;
  isReadyToPlay = config.IsReadyToPlay;
  playerIndex = config.PlayerIndex;
  playerRef = config.PlayerRef;
  if (nickName) nickName->text = config.NickName;
  if (playerPicture)
    playerPicture->ConfigCard(config.AvatarPictureIndex, false, isOnline,
                              config.PlayerRef.PlayerId());
  // Must come after the isHost assignment above, which SetReadyState reads.
  SetReadyState(config.IsReadyToPlay);
  if (hostCrownImage) hostCrownImage->GetObject().SetActive(config.IsHostCard);
  if (!inGameIndicator) return;
  MatchMaker* mm = MatchMaker::I();
  bool inGame = false;
  // The playing flag comes from the live player record, not from the config. With no runner or no
  // player reference, as in the menu, the mark stays off.
  if (mm && mm->Runner() && !config.PlayerRef.IsNone())
    if (PlayerObject* player = PlayerRegistry::GetPlayer(config.PlayerRef))
      inGame = player->isPlaying;
  inGameIndicator->SetActive(inGame);
}

void PlayerCardUI::SetReadyState(bool ready) {
  isReadyToPlay = ready;
  if (ReadyImage) ReadyImage->SetActive(ready && !isHost);
}

void PlayerCardUI::OnClickedPlayerCard() {
  PlayerCardInspectorController* inspectors = PlayerCardInspectorController::I();
  if (!inspectors) return;
  if (playerIndex == -1)
    inspectors->OnClickedInspectPlayerCardButton_Me();
  else
    inspectors->OnClickedInspectPlayerCardButton_Other(playerIndex);
}

}  // namespace game
