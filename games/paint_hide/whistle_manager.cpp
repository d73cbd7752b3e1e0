/*
 * Runs the whistles of the hunting phase and their on-screen markers. The device with state
 * authority builds a queue of living hiders and sends one RPC at a time; OnWhistle answers the
 * game logic's whistle event by opening that hider's marker and playing a sound. Open markers are
 * scaled and turned in LateUpdate until their animation helper closes them. The queue, the markers
 * and the hiders' objects are all addressed by the hider's index in spawnedPlayers, so a hider's
 * departure must be applied to all three.
 */
#include "games/paint_hide/whistle_manager.h"

#include <algorithm>
#include <cmath>

#include <string>
#include "core/app/audio_service.h"
#include "core/app/sound_type.h"
#include "core/room/game_report.h"
#include "core/room/in_game_user_data_container.h"
#include "engine/app.h"
#include "engine/random.h"
#include "engine/render/camera.h"
#include "engine/scene_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "games/paint_hide/base_paint_player_controller.h"

namespace game::PaintAndSeek {

// Time passes only while the marker is open. The absolute sine moves the alpha between 0.55 and 1
// and leaves the player's colour untouched.
void WhistleAnimHelper::Update() {
  if (!whistleIndicator || !whistleIndicator->isOpen) return;
  elapsed_ += GetApp().GetTime().deltaTime;
  // A short pulse, then the marker closes.
  if (whistleIndicator->bgImage)
    whistleIndicator->bgImage->color.a = 0.55f + 0.45f * std::abs(std::sin(elapsed_ * 9.0f));
  if (elapsed_ >= duration) CloseWhistle();
}

void WhistleAnimHelper::CloseWhistle() {
  if (whistleIndicator) whistleIndicator->CloseWhistleIndicator();
}

// An index outside userColors keeps the image's present colour. The marker's content stays hidden
// until the first whistle.
void WhistleIndicator::ConfigWhistle(int avatarIndex) {
  if (bgImage && avatarIndex >= 0 && avatarIndex < static_cast<int>(userColors.size()))
    bgImage->color = userColors[static_cast<size_t>(avatarIndex)];
  if (scaleObject) scaleObject->Owner().SetActive(false);
}

void WhistleIndicator::ShowWhistleIndicator() {
  isOpen = true;
  if (scaleObject) scaleObject->Owner().SetActive(true);
  if (anim) anim->Begin();
}

void WhistleIndicator::CloseWhistleIndicator() {
  isOpen = false;
  if (scaleObject) scaleObject->Owner().SetActive(false);
}

// The bounds may run downwards, since both differences then turn negative: with lo 100 and hi 5, a
// distance of 100 gives 0, 52.5 gives 0.5, and 5 or less gives 1. Equal bounds return 0 to avoid
// dividing by zero.
float WhistleIndicator::ScaleForDistance(float distance, float lo, float hi) {
  if (lo == hi) return 0;
  return std::clamp((distance - lo) / (hi - lo), 0.0f, 1.0f);
}

void WhistleIndicator::ConfigScale(float distance) {
  const float t = ScaleForDistance(distance, minScaleDistance, maxScaleDistance);
  if (scaleObject) scaleObject->localScale = glm::vec3(t);
}

double WhistleManager::Now() const {
  return clock ? clock() : GetApp().GetTime().unscaledTime;
}

void WhistleManager::Start() {
  if (!gl) gl = GameLogic::I();
  if (!gl || subscribed_) return;
  subscribed_ = true;
  gl->OnGameStateChanged.Add(this, [this](GameLogic::GameState s) { OnStateChanged(s); });
  gl->OnWhistlePlayed.Add(this, [this](int i) { OnWhistle(i); });
  gl->OnHiderLeft.Add(this, [this](int i) { OnHiderLeft(i); });
}

void WhistleManager::OnDisable() {
  // The game logic may be gone before this component, so the stored pointer is followed only while
  // it is still the app's singleton.
  if (gl && subscribed_ && GetApp().Singleton<GameLogic>() == gl) {
    gl->OnGameStateChanged.RemoveAll(this);
    gl->OnWhistlePlayed.RemoveAll(this);
    gl->OnHiderLeft.RemoveAll(this);
  }
  subscribed_ = false;
}

void WhistleManager::ClearQueue() {
  queuedWhistleIndexes_.clear();
  queuedWhistlePosition_ = 0;
  nextQueuedWhistleTime_ = 0;
}

void WhistleManager::OnStateChanged(GameLogic::GameState state) {
  // A burst cut short by a state change must not carry on into a later hunt.
  ClearQueue();
  if (state == GameLogic::GameState::Hunting) {
    // The first burst comes a whole interval after hunting begins.
    nextWhistleTime_ = Now() + whistleInterval;
    BuildIndicators();
  } else {
    DestroyIndicators();
  }
}

void WhistleManager::DestroyIndicators() {
  for (WhistleIndicator* w : aliveIndicators)
    if (w) GetApp().Destroy(w->GetObject());
  aliveIndicators.clear();
  alivePlayers.clear();
}

void WhistleManager::BuildIndicators() {
  DestroyIndicators();
  if (!gl) return;
  engine::SceneObject& parent = whistleIndicatorUIParent ? *whistleIndicatorUIParent : GetObject();
  for (size_t i = 0; i < gl->spawnedPlayers.size(); ++i) {
    BasePaintPlayerController* c = gl->spawnedPlayers[i];
    alivePlayers.push_back(c ? &c->GetObject() : nullptr);
    if (!c || !markerTemplate) {
      // The null entry holds the place, so a hider's index still finds the right marker after a
      // gap.
      aliveIndicators.push_back(nullptr);
      continue;
    }
    WhistleIndicator& w = markerTemplate(parent);
    w.GetTransform().localPosition = glm::vec3(0);
    w.GetTransform().localRotation = glm::quat(1, 0, 0, 0);
    w.GetTransform().localScale = glm::vec3(1);
    // The colour of the hider's own player: records stay when players leave, so positions in the
    // two lists need not match.
    const InGameUserDataContainer* record =
        c->Object() ? gl->GetPlayerInGamData(c->Object()->InputAuthority()) : nullptr;
    w.ConfigWhistle(record ? record->avatarIndex : 0);
    aliveIndicators.push_back(&w);
  }
  UpdateIndicators();
}

// Removes the hider's entry from both lists and renumbers the queue. When hider 1 leaves, a queue
// of 0, 1, 2 becomes 0, -1, 1. The queue keeps its length, so queuedWhistlePosition_ still points
// at the same turn.
void WhistleManager::OnHiderLeft(int index) {
  // The markers stay at the positions of their hiders.
  if (index < 0) return;
  const size_t at = static_cast<size_t>(index);
  if (at < aliveIndicators.size()) {
    if (aliveIndicators[at]) GetApp().Destroy(aliveIndicators[at]->GetObject());
    aliveIndicators.erase(aliveIndicators.begin() + index);
  }
  if (at < alivePlayers.size()) alivePlayers.erase(alivePlayers.begin() + index);
  // A queued whistle of the hider that left is skipped; those after it move up with their hiders.
  for (int& queued : queuedWhistleIndexes_)
    if (queued == index)
      queued = -1;
    else if (queued > index)
      --queued;
}

void WhistleManager::Update() {
  // Only the state authority schedules; otherwise each device would send its own whistles.
  if (gl && gl->IsValid() && gl->HasStateAuthority() &&
      gl->currentState == GameLogic::GameState::Hunting)
    HostSchedule();
}

// Either plays the next turn of a queued burst or, when none is queued, waits for the next burst
// to fall due. With the default intervals and three living hiders, a hunt that starts at 0
// whistles at about 30, 33 and 36, and the next burst is due at about 66.
void WhistleManager::HostSchedule() {
  if (!gl) return;
  const double now = Now();
  if (!queuedWhistleIndexes_.empty()) {
    if (now < nextQueuedWhistleTime_) return;
    // Hiders may die after the queue is built; their turns are passed over without using up an
    // interval.
    while (queuedWhistlePosition_ < queuedWhistleIndexes_.size() &&
           !gl->IsHiderAlive(queuedWhistleIndexes_[queuedWhistlePosition_]))
      ++queuedWhistlePosition_;
    if (queuedWhistlePosition_ < queuedWhistleIndexes_.size()) {
      gl->RPC_PlayWhistleForHiderIndex(queuedWhistleIndexes_[queuedWhistlePosition_]);
      ++queuedWhistlePosition_;
      nextQueuedWhistleTime_ = now + whistlePlayerInterval;
      // After the last turn control falls through, so the pause before the next burst counts from
      // the last whistle.
      if (queuedWhistlePosition_ < queuedWhistleIndexes_.size()) return;
    }
    ClearQueue();
    nextWhistleTime_ = now + whistleInterval;
    return;
  }
  if (now < nextWhistleTime_) return;
  for (size_t i = 0; i < gl->spawnedPlayers.size(); ++i)
    if (gl->IsHiderAlive(static_cast<int>(i))) queuedWhistleIndexes_.push_back(static_cast<int>(i));
  // With nobody alive to whistle, the check is put off by a full interval instead of repeating
  // every frame.
  if (queuedWhistleIndexes_.empty()) {
    nextWhistleTime_ = now + whistleInterval;
    return;
  }
  queuedWhistlePosition_ = 0;
  // The first turn is due at once and is played by the next call.
  nextQueuedWhistleTime_ = now;
}

void WhistleManager::OnWhistle(int index) {
  if (!gl || !gl->IsHiderAlive(index) || index >= static_cast<int>(aliveIndicators.size()) ||
      !aliveIndicators[static_cast<size_t>(index)])
    return;
  aliveIndicators[static_cast<size_t>(index)]->ShowWhistleIndicator();
  ReportGameEvent(GetApp(), "paint whistle " + std::to_string(index));
  static constexpr Audio::SoundType kSounds[] = {
      Audio::SoundType::Whistle0, Audio::SoundType::Whistle1, Audio::SoundType::Whistle2};
  if (auto* audio = Audio::AudioService::I())
    audio->PlaySound(kSounds[GetApp().GetRandom().Range(0, 3)], 1, 1, 1);
  // Closed markers are not updated, so this one still has the scale and turn of its last showing
  // until it is placed here.
  UpdateIndicators();
}

bool WhistleManager::MarkerAngle(const glm::vec3& forward, const glm::vec3& up,
                                 const glm::vec3& toHider, float& degrees) {
  // Removing the part along up leaves both directions in the plane the marker turns in, so height
  // differences do not affect the angle.
  const glm::vec3 f = forward - up * glm::dot(forward, up);
  const glm::vec3 h = toHider - up * glm::dot(toHider, up);
  // A direction almost parallel to up leaves nearly nothing in that plane, and normalizing it
  // would give a meaningless result.
  if (glm::dot(f, f) < 0.0001f || glm::dot(h, h) < 0.0001f) return false;
  const glm::vec3 fn = glm::normalize(f), hn = glm::normalize(h);
  // Clockwise seen from above is positive (the world is left-handed).
  const float angle = glm::degrees(std::atan2(glm::dot(glm::cross(fn, hn), up), glm::dot(fn, hn)));
  degrees = -angle;
  return true;
}

void WhistleManager::LateUpdate() {
  UpdateIndicators();
}

void WhistleManager::UpdateIndicators() {
  engine::Transform* cam = userCamera;
  // An assigned userCamera takes precedence over the main camera. With neither, the markers keep
  // their last placement.
  if (!cam)
    if (engine::Camera* main = engine::Camera::Main(GetApp())) cam = &main->GetTransform();
  if (!cam) return;
  const size_t n = std::min(alivePlayers.size(), aliveIndicators.size());
  for (size_t i = 0; i < n; ++i) {
    WhistleIndicator* w = aliveIndicators[i];
    engine::SceneObject* hider = alivePlayers[i];
    if (!w || !hider || !w->isOpen) continue;
    const glm::vec3 to = hider->GetTransform().Position() - cam->Position();
    w->ConfigScale(glm::length(to));
    float degrees = 0;
    // When no angle can be found the marker keeps its previous turn.
    if (MarkerAngle(cam->Forward(), cam->Up(), to, degrees))
      w->GetTransform().localRotation = glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1));
    // Done after the marker's own turn, which would otherwise tilt the scaled content along with
    // it.
    if (w->scaleObject) w->scaleObject->SetRotation(glm::quat(1, 0, 0, 0));
  }
}

}  // namespace game::PaintAndSeek
