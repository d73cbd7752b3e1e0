/*
 * Floats a name and a picture over the characters while the game runs. The manager waits for the
 * game logic's set-up event, makes a label for a seat that has a record, and files it in active
 * under the transform it follows. Update then hides and scales the labels by their distance from
 * the local player, while a label's own LateUpdate ties its tag to the game phase. That transform
 * is the interpolationTarget or, without one, the controller's own; a lookup that chose
 * differently would miss the label.
 */
#include "games/bomb_maze/hud/player_name_indicator.h"

#include <algorithm>

#include "core/app/game_manager.h"
#include "core/app/global_visual_settings.h"
#include "core/room/in_game_user_data_container.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/render/camera.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/world/name_tag.h"
#include "games/bomb_maze/game_logic.h"
#include "games/bomb_maze/player_controller.h"
#include "ui/lobby/player_picture_ui.h"

namespace game::Vadiduriz {

namespace {
constexpr float kPictureSize = 84;
}

PlayerNameIndicator& PlayerNameIndicator::Create(engine::ui::RectTransform& canvasRoot) {
  engine::NameTag& tag = engine::NameTag::Create(canvasRoot, "");
  auto& label = tag.GetObject().AddComponent<PlayerNameIndicator>();
  label.tag = &tag;
  // Names come from players, so markup is turned off: with rich text on, tags typed into a
  // nickname could be read as formatting.
  if (tag.onScreenText) tag.onScreenText->richText = false;
  if (tag.offScreenText) tag.offScreenText->richText = false;
  PlayerPictureUI& picture =
      CreatePlayerPicture(*tag.onScreenRoot, "Picture", kPictureSize, {0, 60}, true);
  label.playerPicture = &picture;
  label.pictureRect = picture.GetObject().GetComponent<engine::ui::RectTransform>();
  // The tag starts switched off. LateUpdate turns it on once SetName has set isEnabled, a target
  // is there and the phase is Game.
  tag.isEnabled = false;
  return label;
}

void PlayerNameIndicator::SetName(const std::string& name, bool isLocalUser,
                                  const InGameUserDataContainer* data) {
  if (!tag) return;
  if (isLocalUser)
    if (auto* visuals = GlobalVisualSettings::I()) tag->SetColor(visuals->playerTextColor);
  tag->SetName(name);
  isEnabled = true;
  if (playerPicture && data)
    playerPicture->ConfigCard(data->avatarIndex, data->isAi, true, data->playerRef.PlayerId());
}

void PlayerNameIndicator::ConfigSize(float size) {
  size_ = std::clamp(size, 0.0f, 1.0f);
  // With minSize at 0.5 the scale runs from 0.5 at size 0 to 1 at size 1, so the 84-unit picture
  // shows at 42 to 84 units.
  if (pictureRect) pictureRect->GetTransform().localScale = minSize * (1 + size_);
}

void PlayerNameIndicator::DisableIndicator() {
  engine::LogInfo("Disabling indicator for " +
                  (tag && tag->onScreenText ? tag->onScreenText->text : std::string()));
  isEnabled = false;
  if (tag) tag->Hide();
  GetObject().SetActive(false);
}

void PlayerNameIndicator::LateUpdate() {
  // Labels move only while the game runs.
  GameManager* phases = GameManager::I();
  if (tag)
    tag->isEnabled =
        isEnabled && tag->target && phases && phases->currentGamePhase == GamePhase::Game;
}

// --- The manager

void PlayerNameIndicatorManager::Start() {
  // The flag keeps a second Start from adding the handlers twice; OnDisable clears it again.
  if (!logic || subscribed_) return;
  subscribed_ = true;
  logic->OnConfigDoneAndPlayersSpawned.Add(this, [this] { OnConfigDone(); });
  logic->onPlayerLeft.Add(this, [this](int index) { OnPlayerLeft(index); });
  // If the set-up finished before this Start, its event has already gone by, so the labels are
  // made here directly.
  if (logic->configDone) OnConfigDone();
}

void PlayerNameIndicatorManager::OnDisable() {
  if (!logic || !subscribed_) return;
  subscribed_ = false;
  logic->OnConfigDoneAndPlayersSpawned.RemoveAll(this);
  logic->onPlayerLeft.RemoveAll(this);
}

void PlayerNameIndicatorManager::OnConfigDone() {
  if (!uiCamera) uiCamera = engine::Camera::Main(GetApp());
  const auto& seats = logic->spawnedPlayers;
  const auto& records = logic->allPlayerInGameData;
  // Seats and records are matched by index, so both lists must be in the same order; the loop
  // stops at the shorter one.
  for (size_t i = 0; i < seats.size() && i < records.size(); ++i) {
    VadidurizPlayerController* p = seats[i];
    if (!p || !records[i]) continue;
    engine::Transform* target =
        p->interpolationTarget ? p->interpolationTarget : &p->GetTransform();
    p->nameIndicator =
        AddOrUpdate(target, records[i]->nickName, p == logic->localController, records[i]);
  }
}

PlayerNameIndicator* PlayerNameIndicatorManager::AddOrUpdate(engine::Transform* target,
                                                             const std::string& name, bool isUser,
                                                             const InGameUserDataContainer* data) {
  if (!target || !canvasRoot) return nullptr;
  PlayerNameIndicator* label = nullptr;
  // A transform that already has a label keeps it and only gets fresh settings, so running the
  // set-up handler again makes no duplicates.
  if (auto it = active.find(target); it != active.end()) {
    label = it->second;
  } else {
    label = &PlayerNameIndicator::Create(*canvasRoot);
    active[target] = label;
  }
  label->tag->target = target;
  label->tag->camera = uiCamera;
  label->tag->worldOffset = defaultWorldOffset;
  label->tag->edgePaddingPercent = defaultEdgePadding;
  label->SetName(name, isUser, data);
  return label;
}

void PlayerNameIndicatorManager::RemoveIndicator(engine::Transform* target) {
  auto it = active.find(target);
  if (it == active.end()) return;
  if (it->second) GetApp().Destroy(it->second->GetObject());
  active.erase(it);
}

void PlayerNameIndicatorManager::ClearAll() {
  for (auto& [target, label] : active)
    if (label) GetApp().Destroy(label->GetObject());
  active.clear();
}

// The index is looked up in spawnedPlayers, so the event has to be raised while the leaving seat
// is still in the list. An index out of range is ignored.
void PlayerNameIndicatorManager::OnPlayerLeft(int index) {
  if (!logic || index < 0 || static_cast<size_t>(index) >= logic->spawnedPlayers.size()) return;
  VadidurizPlayerController* p = logic->spawnedPlayers[static_cast<size_t>(index)];
  if (!p) return;
  RemoveIndicator(p->interpolationTarget ? p->interpolationTarget : &p->GetTransform());
  p->nameIndicator = nullptr;
}

float PlayerNameIndicatorManager::SizeForDistance(float distance) const {
  // Keeps the divisor at 0.001 or more, even when maxDistanceForFullSize is not above
  // hideDistance. With the defaults of 2 and 10, a distance of 4 gives (4 - 2) / 8 = 0.25, and 10
  // or more gives 1.
  const float m = std::max(maxDistanceForFullSize, hideDistance + 0.001f);
  return std::clamp((distance - hideDistance) / (m - hideDistance), 0.0f, 1.0f);
}

// Handles the other characters' labels first, because the local player's own label depends on
// whether one of them is near. When somebody is, both labels are hidden, which keeps them from
// overlapping at close range.
void PlayerNameIndicatorManager::Update() {
  if (!logic || !logic->localController) return;
  engine::Transform* mine = logic->localController->interpolationTarget
                                ? logic->localController->interpolationTarget
                                : &logic->localController->GetTransform();
  const glm::vec3 me = mine->Position();
  bool anyoneNear = false;
  for (auto& [target, label] : active) {
    if (target == mine || !label || !label->isEnabled) continue;
    const float d = glm::distance(target->Position(), me);
    // The test is strict: at exactly hideDistance the label shows, at size 0, and grows from
    // there.
    const bool near = d < hideDistance;
    anyoneNear = anyoneNear || near;
    // A hidden label stays in active, so this loop still reaches it and can show it again once the
    // character moves off.
    label->GetObject().SetActive(!near);
    if (!near) label->ConfigSize(SizeForDistance(d));
  }
  if (auto it = active.find(mine); it != active.end() && it->second && it->second->isEnabled) {
    it->second->GetObject().SetActive(!anyoneNear);
    // The own label stays at the smallest picture, since its distance to the local player is zero.
    it->second->ConfigSize(0);
  }
}

void PlayerNameIndicatorManager::LateUpdate() {
  // erase returns the next entry, which keeps the walk valid while labels destroyed elsewhere are
  // dropped from the map.
  for (auto it = active.begin(); it != active.end();) {
    PlayerNameIndicator* label = it->second;
    // Characters take their labels away when they leave (OnPlayerLeft).
    if (!label || label->IsDestroyed()) {
      it = active.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace game::Vadiduriz
