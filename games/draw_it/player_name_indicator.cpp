/*
 * Keeps a name label above each player's controller and decides which labels are visible. The
 * manager listens to the round logic's events, creates or refreshes labels through AddOrUpdate,
 * and drops an entry in its LateUpdate once the controller or the label is gone. Each label
 * projects its controller's world position through the camera in its own LateUpdate and moves its
 * root to that point. Controllers and labels can be destroyed elsewhere, so both are held with
 * life tokens that are tested before use.
 */
#include "games/draw_it/player_name_indicator.h"

#include <algorithm>
#include <cmath>

#include "core/app/game_manager.h"
#include "core/app/global_visual_settings.h"
#include "core/room/in_game_user_data_container.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/render/camera.h"
#include "engine/scene_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "games/draw_it/game_logic.h"
#include "net/network_object.h"
#include "ui/lobby/player_picture_ui.h"

namespace game::DrawIt::UI {

namespace {

// A critically damped step towards `target` (no speed limit), as smooth-damp does it.
glm::vec2 SmoothDamp(glm::vec2 current, glm::vec2 target, glm::vec2& velocity, float smoothTime,
                     float dt) {
  // The floor keeps omega finite when the smooth time is zero.
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * dt;
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  glm::vec2 change = current - target;
  glm::vec2 temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  glm::vec2 out = target + (change + temp) * e;
  // A positive dot product means the step went past the target, so it lands there instead. As out
  // equals target by then, the velocity becomes zero.
  if (glm::dot(target - current, out - target) > 0) {
    out = target;
    velocity = dt > 0 ? (out - target) / dt : glm::vec2(0);
  }
  return out;
}

}  // namespace

void PlayerNameIndicator::SetName(const std::string& nickname, bool isLocal,
                                  const InGameUserDataContainer* record) {
  if (onScreenNameText) {
    if (isLocal)
      if (GlobalVisualSettings* visuals = GlobalVisualSettings::I())
        onScreenNameText->color = visuals->playerTextColor;
    // With rich text off, tag-like characters in a nickname are shown as typed.
    onScreenNameText->richText = false;
    onScreenNameText->text = nickname;
  }
  // LateUpdate leaves the label alone until this is set, so a label without a name is never
  // placed.
  isEnabled = true;
  if (playerPicture && record)
    playerPicture->ConfigCard(record->avatarIndex, record->isAi, true, record->playerRef.id);
}

void PlayerNameIndicator::ConfigSize(float factor) {
  // The factor is added on top of minSize: 0.5 with a factor of 0.25 gives a scale of 0.625.
  if (playerPicture) playerPicture->GetTransform().localScale = minSize + minSize * factor;
  if (onScreenNameText && targetTextPos)
    onScreenNameText->GetTransform().SetPosition(targetTextPos->GetTransform().Position());
}

void PlayerNameIndicator::LateUpdate() {
  auto* phases = GetApp().Singleton<GameManager>();
  if (!phases || phases->currentGamePhase != GamePhase::Game) return;
  PlayerController* t = target.Get();
  if (!isEnabled || !t || !onScreenRoot || !canvasRoot) return;
  // A lost camera is replaced by the round logic's main one, and placement resumes on the next
  // frame.
  if (!cam || !engine::Camera::IsLive(GetApp(), cam)) {
    if (GameLogic* logic = GameLogic::I()) cam = logic->mainCam;
    return;
  }
  glm::vec3 p = cam->WorldToScreenPoint(t->GetTransform().Position() + worldOffset);
  glm::vec2 size = cam->PixelSize();
  // A negative z is a point behind the camera; its x and y could still fall inside the screen, so
  // they are not enough on their own.
  bool onScreen = p.z >= 0 && p.x >= 0 && p.x <= size.x && p.y >= 0 && p.y <= size.y;
  onScreenRoot->GetObject().SetActive(onScreen);
  if (!onScreen) return;
  glm::vec2 local;
  if (!engine::ui::ScreenPointToLocalPointInRectangle(*canvasRoot, {p.x, p.y}, nullptr, local))
    return;
  // The first placement jumps straight to the spot with no velocity, so the label does not slide
  // in from wherever it was created.
  if (!wasOnScreen_ || !smoothMotion) {
    wasOnScreen_ = true;
    velocity_ = glm::vec2(0);
    onScreenRoot->SetAnchoredPosition(local);
    return;
  }
  // Unscaled time keeps the labels following at the same pace when the game's time scale changes.
  // A smoothSpeed of 18 gives a smooth time of about 0.056 seconds.
  float dt = GetApp().GetTime().unscaledDeltaTime;
  onScreenRoot->SetAnchoredPosition(SmoothDamp(onScreenRoot->AnchoredPosition(), local, velocity_,
                                               1.0f / std::max(smoothSpeed, 0.001f), dt));
}

// --- Manager

void PlayerNameIndicatorManager::OnEnable() {
  Subscribe();
}

void PlayerNameIndicatorManager::Start() {
  Subscribe();
}

void PlayerNameIndicatorManager::Subscribe() {
  // OnEnable and Start both call this; whichever first finds the logic set does the work, and
  // subscribedTo_ keeps the handlers from being added twice.
  if (!logic || subscribedTo_) return;
  subscribedTo_ = logic;
  logic->OnConfigDoneAndPlayersSpawned.Add(this, [this] { OnPlayersSpawned(); });
  logic->OnPlayerLeft.Add(this, [this](int areaIndex) {
    // The leaving player is found by its station, not by a position in the list.
    if (PlayerController* c = logic->FindControllerAtArea(areaIndex)) {
      Remove(c);
      c->nameIndicator = nullptr;
    }
  });
  logic->OnCurrentResultRevealChanged.Add(
      this, [this](const DrawItRoundResult&, PlayerController* player, engine::SceneObject*) {
        isResultRevealActive_ = true;
        // The focus is kept as a player reference rather than a controller pointer, so nothing
        // dangles if that controller goes away during the reveal.
        focusedPlayerRef_ =
            player && player->Object() ? player->Object()->InputAuthority() : net::PlayerRef();
        ApplyFocusVisibility();
      });
  logic->OnResultSequenceStageChanged.Add(this, [this](bool, bool, bool resetStage) {
    if (!resetStage) return;
    isResultRevealActive_ = false;
    focusedPlayerRef_ = net::PlayerRef();
    ShowAllIndicators();
  });
  logic->OnInLevelStateChanged.Add(this, [this](DrawItInLevelState s) {
    // Any state other than ResultDisplay ends the reveal, even if no reset stage was announced.
    if (s == DrawItInLevelState::ResultDisplay) return;
    isResultRevealActive_ = false;
    focusedPlayerRef_ = net::PlayerRef();
    ShowAllIndicators();
  });
}

void PlayerNameIndicatorManager::OnDisable() {
  // The stored pointer is dereferenced only while it is still the current logic; one that is gone
  // or replaced is just forgotten.
  if (subscribedTo_ && GameLogic::I() == subscribedTo_) {
    subscribedTo_->OnConfigDoneAndPlayersSpawned.RemoveAll(this);
    subscribedTo_->OnPlayerLeft.RemoveAll(this);
    subscribedTo_->OnCurrentResultRevealChanged.RemoveAll(this);
    subscribedTo_->OnResultSequenceStageChanged.RemoveAll(this);
    subscribedTo_->OnInLevelStateChanged.RemoveAll(this);
  }
  subscribedTo_ = nullptr;
}

bool PlayerNameIndicatorManager::LabelAlive(const Entry& e) const {
  // The token comes before IsDestroyed because the raw pointer may no longer be readable once the
  // token has expired.
  return e.label && !e.labelToken.expired() && !e.label->IsDestroyed();
}

void PlayerNameIndicatorManager::OnPlayersSpawned() {
  if (!logic) return;
  if (!uiCamera) uiCamera = logic->mainCam;
  // The two lists are read in parallel, index i being the same player in both, so the loop stops
  // at the shorter one.
  size_t n = std::min(logic->spawnedPlayers.size(), logic->allPlayerInGameData.size());
  for (size_t i = 0; i < n; ++i) {
    PlayerController* c = logic->spawnedPlayers[i];
    const InGameUserDataContainer* record = logic->allPlayerInGameData[i];
    if (!c || !record) continue;
    c->nameIndicator = AddOrUpdate(c, record->nickName, logic->localPlayerController.Is(c), record);
  }
  engine::LogWarning("Players spawned, setting up indicators..." +
                     std::to_string(logic->spawnedPlayers.size()));
}

PlayerNameIndicator* PlayerNameIndicatorManager::AddOrUpdate(
    PlayerController* target, const std::string& nickname, bool isLocal,
    const InGameUserDataContainer* record) {
  if (!target) return nullptr;
  for (Entry& e : active_)
    if (e.key == target && e.target.Get() && LabelAlive(e)) {
      e.label->cam = uiCamera;
      e.label->canvasRoot = canvasRoot;
      e.label->worldOffset = defaultWorldOffset;
      e.label->SetName(nickname, isLocal, record);
      return e.label;
    }
  if (!labelTemplate || !canvasRoot) return nullptr;
  PlayerNameIndicator* label = labelTemplate(canvasRoot->GetObject());
  if (!label) return nullptr;
  label->target = ControllerRef(target);
  label->cam = uiCamera;
  label->canvasRoot = canvasRoot;
  label->worldOffset = defaultWorldOffset;
  label->SetName(nickname, isLocal, record);
  // The raw key stays comparable after the reference expires, which lets Remove find the entry
  // even then.
  active_.push_back({ControllerRef(target), target, label, label->Token()});
  return label;
}

void PlayerNameIndicatorManager::ShowAllIndicators() {
  for (Entry& e : active_)
    if (LabelAlive(e)) e.label->GetObject().SetActive(true);
}

void PlayerNameIndicatorManager::ApplyFocusVisibility() {
  for (Entry& e : active_) {
    if (!LabelAlive(e)) continue;
    PlayerController* c = e.target.Get();
    // A label whose controller or network object is gone counts as not focused and is hidden.
    bool focused = c && c->Object() && c->Object()->InputAuthority() == focusedPlayerRef_;
    e.label->GetObject().SetActive(focused);
  }
}

void PlayerNameIndicatorManager::Remove(PlayerController* target) {
  for (auto it = active_.begin(); it != active_.end(); ++it)
    if (it->key == target) {
      if (LabelAlive(*it)) GetApp().Destroy(it->label->GetObject());
      // Erasing invalidates the iterator, so the loop must end here.
      active_.erase(it);
      return;
    }
}

std::vector<PlayerNameIndicator*> PlayerNameIndicatorManager::Labels() const {
  std::vector<PlayerNameIndicator*> out;
  for (const Entry& e : active_)
    if (LabelAlive(e)) out.push_back(e.label);
  return out;
}

void PlayerNameIndicatorManager::Update() {
  // Sizes are left alone during a reveal and until the local player exists.
  if (!logic || !logic->localPlayerController.Get() || isResultRevealActive_) return;
  for (Entry& e : active_)
    if (LabelAlive(e)) e.label->ConfigSize(0.25f);
}

void PlayerNameIndicatorManager::LateUpdate() {
  if (logic && logic->mainCam && logic->mainCam != uiCamera) {
    uiCamera = logic->mainCam;
    // Labels hold their own camera pointer, so a camera change has to be handed to each of them.
    for (Entry& e : active_)
      if (LabelAlive(e)) e.label->cam = uiCamera;
  }
  for (auto it = active_.begin(); it != active_.end();) {
    if (it->target.Get() && LabelAlive(*it)) {
      ++it;
      continue;
    }
    // Reached when either side is gone: a label that outlived its controller is destroyed, while
    // for a label already destroyed only the entry goes.
    if (LabelAlive(*it)) GetApp().Destroy(it->label->GetObject());
    it = active_.erase(it);
  }
}

}  // namespace game::DrawIt::UI
