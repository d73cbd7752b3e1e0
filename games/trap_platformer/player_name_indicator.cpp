/*
 * Keeps one floating name label per character and decides when it shows. The manager listens to
 * the game logic: once players have spawned it pairs characters with user records and creates or
 * refreshes their labels, and when a player leaves it destroys that label. Labels and characters
 * can vanish independently, so each entry keeps weak tokens beside its raw pointers, and a token
 * is tested before its pointer is followed. The label's own update drops a dead target and works
 * out whether the tag is enabled, while the manager's late update sweeps out stale entries.
 */
#include "games/trap_platformer/player_name_indicator.h"

#include "core/app/game_manager.h"
#include "core/app/global_visual_settings.h"
#include "core/room/in_game_user_data_container.h"
#include "engine/app.h"
#include "engine/render/camera.h"
#include "engine/scene_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/world/name_tag.h"
#include "games/trap_platformer/game_logic.h"
#include "games/trap_platformer/player_controller.h"

namespace game::ZivuZazarave {

// Leaves the label switched on, so calling it again restores the flag that DisableIndicator
// cleared. Without a tag nothing changes, not even isEnabled.
void PlayerNameIndicator::SetName(const std::string& playerName, bool isLocalUser,
                                  const InGameUserDataContainer*) {
  if (!tag) return;
  // Outside text: no rich text.
  if (tag->onScreenText) tag->onScreenText->richText = false;
  if (tag->offScreenText) tag->offScreenText->richText = false;
  if (isLocalUser)
    if (auto* visuals = GlobalVisualSettings::I()) tag->SetColor(visuals->playerTextColor);
  tag->SetName(playerName);
  isEnabled = true;
}

// Clearing the flag as well as hiding the object makes it last: SetVisible(true) keeps the label
// hidden until SetName has run again.
void PlayerNameIndicator::DisableIndicator() {
  isEnabled = false;
  GetObject().SetActive(false);
}

void PlayerNameIndicator::SetVisible(bool visible) {
  GetObject().SetActive(visible && isEnabled);
}

void PlayerNameIndicator::Configure(engine::Camera* camera, const glm::vec3& worldOffset,
                                    float edgePadding) {
  if (!tag) return;
  tag->camera = camera;
  tag->worldOffset = worldOffset;
  tag->edgePaddingPercent = edgePadding;
  // The token is tested before GetTransform() because target is a raw pointer that can outlive its
  // character.
  const bool alive = target && !targetAlive.expired();
  tag->target = alive ? &target->GetTransform() : nullptr;
}

void PlayerNameIndicator::Update() {
  if (!tag) return;
  GameManager* phases = GameManager::I();
  const bool inGame = phases && phases->currentGamePhase == GamePhase::Game;
  // A dead character's label keeps its last place.
  const bool alive = target && !targetAlive.expired() && !target->IsDestroyed();
  // The tag holds a bare transform pointer, so it has to be cleared once the character is gone.
  if (!alive) tag->target = nullptr;
  tag->isEnabled = inGame && isEnabled && alive && target->isAlive;
}

// --- Manager

void PlayerNameIndicatorManager::OnEnable() {
  Subscribe();
}

// The template sets the references after the component is added.
void PlayerNameIndicatorManager::Start() {
  Subscribe();
}

// Runs from both OnEnable and Start, since logic may still be null the first time. subscribed_
// keeps the later call from adding the handlers twice.
void PlayerNameIndicatorManager::Subscribe() {
  if (!uiCamera) uiCamera = engine::Camera::Main(GetApp());
  if (!logic || subscribed_) return;
  spawnedHandle_ = logic->OnConfigDoneAndPlayersSpawned.Add([this] { OnPlayersSpawned(); });
  leftHandle_ = logic->onPlayerLeft.Add([this](int index) { OnPlayerLeft(index); });
  subscribed_ = true;
}

void PlayerNameIndicatorManager::OnDisable() {
  if (subscribed_ && logic && !logic->IsDestroyed()) {
    logic->OnConfigDoneAndPlayersSpawned.Remove(spawnedHandle_);
    logic->onPlayerLeft.Remove(leftHandle_);
  }
  // Cleared even when logic is already gone, so that the next OnEnable can subscribe afresh.
  subscribed_ = false;
}

// Tokens are checked besides the address, because a new character may be allocated where a
// destroyed one was and must not inherit its label.
PlayerNameIndicator* PlayerNameIndicatorManager::Find(PlayerController* player) const {
  for (const Entry& e : indicators_)
    if (e.player == player && !e.playerAlive.expired() && !e.indicatorAlive.expired())
      return e.indicator;
  return nullptr;
}

void PlayerNameIndicatorManager::DestroyLabel(const Entry& e) {
  if (!e.indicatorAlive.expired() && !e.indicator->IsDestroyed())
    GetApp().Destroy(e.indicator->GetObject());
}

void PlayerNameIndicatorManager::OnPlayersSpawned() {
  if (!logic) return;
  // The two lists are matched by index, so the shorter one sets the limit: 4 characters and 3
  // records give at most 3 labels.
  const size_t n = std::min(logic->spawnedPlayers.size(), logic->allPlayerInGameData.size());
  for (size_t i = 0; i < n; ++i) {
    PlayerController* player = logic->spawnedPlayers[i];
    const InGameUserDataContainer* record = logic->allPlayerInGameData[i];
    if (!player || !record) continue;
    player->nameIndicator =
        AddOrUpdate(player, record->nickName, player == logic->localPlayerController, record);
  }
}

PlayerNameIndicator* PlayerNameIndicatorManager::AddOrUpdate(
    PlayerController* player, const std::string& name, bool isUser,
    const InGameUserDataContainer* record) {
  if (!player || !canvasRoot) return nullptr;
  PlayerNameIndicator* indicator = Find(player);
  if (!indicator) {
    engine::NameTag& tag = engine::NameTag::Create(*canvasRoot, name);
    indicator = &tag.GetObject().AddComponent<PlayerNameIndicator>();
    // Set before Configure and SetName below, which both do nothing without a tag.
    indicator->tag = &tag;
    indicator->target = player;
    indicator->targetAlive = player->Token();
    indicators_.push_back({player, player->Token(), indicator,
                           tag.GetObject().GetComponent<engine::ui::RectTransform>()->Token()});
  }
  indicator->Configure(uiCamera, defaultWorldOffset, defaultEdgePadding);
  indicator->SetName(name, isUser, record);
  return indicator;
}

void PlayerNameIndicatorManager::OnPlayerLeft(int index) {
  if (!logic || index < 0 || index >= static_cast<int>(logic->spawnedPlayers.size())) return;
  PlayerController* player = logic->spawnedPlayers[static_cast<size_t>(index)];
  RemoveIndicator(player);
  // The label has just been destroyed, and portals follow this pointer, so the character must not
  // keep it.
  if (player) player->nameIndicator = nullptr;
}

void PlayerNameIndicatorManager::RemoveIndicator(PlayerController* player) {
  std::erase_if(indicators_, [&](const Entry& e) {
    if (e.player != player) return false;
    DestroyLabel(e);
    return true;
  });
}

void PlayerNameIndicatorManager::ClearAll() {
  for (const Entry& e : indicators_) DestroyLabel(e);
  indicators_.clear();
}

void PlayerNameIndicatorManager::LateUpdate() {
  // Labels whose character or label went away.
  std::erase_if(indicators_, [&](const Entry& e) {
    if (!e.playerAlive.expired() && !e.indicatorAlive.expired() && !e.player->IsDestroyed() &&
        !e.indicator->IsDestroyed())
      return false;
    DestroyLabel(e);
    return true;
  });
}

}  // namespace game::ZivuZazarave
