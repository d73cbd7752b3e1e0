/*
 * Keeps a row of player pictures in step with the seats of the match. Start subscribes to two
 * GameLogic events: one rebuilds the row once the players have spawned, the other takes out the
 * picture of a seat that empties. The rebuild also gives each spawned player a pointer to its
 * picture. OnDisable drops both subscriptions.
 */
#include "games/trap_platformer/top_pictures.h"

#include "core/room/in_game_user_data_container.h"
#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/ui/text.h"
#include "games/trap_platformer/game_logic.h"
#include "games/trap_platformer/player_controller.h"
#include "ui/lobby/invite_popup_animation_controller.h"
#include "ui/lobby/player_picture_ui.h"

namespace game::ZivuZazarave {

void TopPlayerPicture::ConfigThis(const InGameUserDataContainer& record) {
  if (playerNameText) {
    playerNameText->richText = false;
    playerNameText->text = record.nickName;
  }
  if (playerPictureUI)
    playerPictureUI->ConfigCard(record.avatarIndex, record.isAi, true, record.playerRef.PlayerId());
}

void TopPlayerPicture::OnPlayerDead() {
  ++deaths_;
  for (UiDotBurst* burst : particleImages)
    if (burst) burst->Play();
}

void TopPlayerPicture::OnPlayerFinished() {
  if (finishParticle) finishParticle->Play();
  if (finishTick) finishTick->SetActive(true);
}

void TopPicturesManager::Start() {
  // The flag keeps a second Start from subscribing twice, which would rebuild the row twice per
  // event.
  if (!gl || subscribed_) return;
  spawnedHandle_ = gl->OnConfigDoneAndPlayersSpawned.Add([this] { OnPlayersSpawned(); });
  leftHandle_ = gl->onPlayerLeft.Add([this](int index) { OnPlayerLeft(index); });
  subscribed_ = true;
}

void TopPicturesManager::OnDisable() {
  if (!subscribed_ || !gl || gl->IsDestroyed()) return;
  gl->OnConfigDoneAndPlayersSpawned.Remove(spawnedHandle_);
  gl->onPlayerLeft.Remove(leftHandle_);
  subscribed_ = false;
}

void TopPicturesManager::OnPlayersSpawned() {
  // The old row goes first, so a new level never adds to it; a picture already destroyed elsewhere
  // is passed over.
  for (TopPlayerPicture* picture : topPictures)
    if (picture && !picture->IsDestroyed()) GetApp().Destroy(picture->GetObject());
  topPictures.clear();
  if (!gl || !pictureTemplate || !topPictureHolder) return;
  for (size_t i = 0; i < gl->allPlayerInGameData.size(); ++i) {
    const InGameUserDataContainer* record = gl->allPlayerInGameData[i];
    if (!record) continue;
    TopPlayerPicture& picture = pictureTemplate(*topPictureHolder);
    picture.ConfigThis(*record);
    // A record without a spawned player still gets a picture, but no player is linked to it.
    if (i < gl->spawnedPlayers.size() && gl->spawnedPlayers[i])
      gl->spawnedPlayers[i]->topPlayerPicture = &picture;
    topPictures.push_back(&picture);
  }
}

void TopPicturesManager::OnPlayerLeft(int index) {
  if (index < 0 || index >= static_cast<int>(topPictures.size())) return;
  // The picture goes with its seat, so the row stays in line with the seats still here.
  TopPlayerPicture* picture = topPictures[static_cast<size_t>(index)];
  // Later pictures move down one place: when index 1 of three leaves, the third picture becomes
  // index 1.
  topPictures.erase(topPictures.begin() + index);
  if (picture && !picture->IsDestroyed()) {
    picture->GetObject().SetActive(false);
    GetApp().Destroy(picture->GetObject());
  }
}

}  // namespace game::ZivuZazarave
