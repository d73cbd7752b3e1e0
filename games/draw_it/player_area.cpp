/*
 * Runs one station's score display through a result reveal: a bar and a number fill up, then drain
 * while the player's total counts up. Start subscribes to four GameLogic events, and their
 * handlers decide when to open, fill, collect, reset or close. The fill and collect animations are
 * tweens tagged with the slider's scene object, so KillScoreTweens can cut them before new ones
 * write to the same widgets. Update does the per-frame work: collect particle bursts, easing the
 * display open or closed, and sweeping the scan beam over the board.
 */
#include "games/draw_it/player_area.h"

#include <algorithm>
#include <cmath>

#include "core/app/audio_service.h"
#include "core/room/in_game_user_data_container.h"
#include "engine/animator.h"
#include "engine/app.h"
#include "engine/particle_system.h"
#include "engine/platform.h"
#include "engine/platform_haptics.h"
#include "engine/render/renderers.h"
#include "engine/scene_object.h"
#include "engine/text.h"
#include "engine/tween.h"
#include "engine/tween_ease.h"
#include "engine/ui/graphic.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tweens.h"
#include "games/draw_it/game_logic.h"
#include "games/draw_it/player_controller.h"
#include "games/draw_it/world_drawing_canvas.h"
#include "net/network_object.h"
#include "net/network_runner.h"

namespace game::DrawIt {

namespace {

// Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
int RoundToInt(float v) {
  return static_cast<int>(engine::text::RoundHalfEvenF(v));
}

}  // namespace

// An index outside the list takes the nearest end: with 6 materials, 9 picks the last and -1 the
// first. The empty list has to leave early, since clamp needs its upper bound not to lie below its
// lower one.
void PlayerArea::ConfigAvatarColorCircle(int avatarIndex) {
  if (playerAvatarColorMaterials.empty() || !playerAvatarMeshRenderer) return;
  int last = static_cast<int>(playerAvatarColorMaterials.size()) - 1;
  playerAvatarMeshRenderer->SetMaterial(
      playerAvatarColorMaterials[static_cast<size_t>(std::clamp(avatarIndex, 0, last))]);
}

// The match is by input authority against playerRef, which PlayerController::AssignLevelArea fills
// in; until then it holds its default value.
bool PlayerArea::IsAreaPlayer(const PlayerController* controller) const {
  return controller && controller->Object() && controller->IsValid() &&
         controller->Object()->InputAuthority() == playerRef;
}

void PlayerArea::Start() {
  if (resultRevealSlider) {
    // The slider's range is in score points, so the tweens can write scores to it without scaling.
    resultRevealSlider->minValue = 0;
    resultRevealSlider->maxValue = MaxResultScore;
  }
  ResetResultRevealSlider();
  UpdateTotalScoreText(currentTotalScore_);
  // The instance subscribed to is remembered, so Unsubscribe can tell whether that same one is
  // still alive.
  logic_ = GameLogic::I();
  if (!logic_) return;
  logic_->OnInLevelStateChanged.Add(this,
                                    [this](DrawItInLevelState s) { OnInLevelStateChanged(s); });
  logic_->OnCurrentResultRevealChanged.Add(
      this, [this](const DrawItRoundResult& r, PlayerController* p, engine::SceneObject*) {
        OnCurrentResultRevealChanged(r, p);
      });
  logic_->OnResultRevealReadyToAdvance.Add(
      this, [this](const DrawItRoundResult& r, PlayerController* p, float) {
        OnResultRevealReadyToAdvance(r, p);
      });
  logic_->OnResultSequenceStageChanged.Add(
      this, [this](bool w, bool l, bool c) { OnResultSequenceStageChanged(w, l, c); });
}

void PlayerArea::OnDisable() {
  // Tweens go first, as their callbacks write to this component and its widgets.
  KillScoreTweens();
  isParticlePlaying_ = false;
  Unsubscribe();
}

void PlayerArea::Unsubscribe() {
  // The remembered pointer is only compared, and dereferenced just when it is still the live
  // instance; a GameLogic destroyed earlier took its events with it.
  if (logic_ && GameLogic::I() == logic_) {
    logic_->OnInLevelStateChanged.RemoveAll(this);
    logic_->OnCurrentResultRevealChanged.RemoveAll(this);
    logic_->OnResultRevealReadyToAdvance.RemoveAll(this);
    logic_->OnResultSequenceStageChanged.RemoveAll(this);
  }
  logic_ = nullptr;
}

void PlayerArea::SetOpen(bool open) {
  if (beautyScoreAnim) beautyScoreAnim->SetBool(kIsOpen, open);
}

void PlayerArea::UpdateCurrentScoreText(int value) {
  if (currentScoreText) currentScoreText->text = std::to_string(value);
}

void PlayerArea::UpdateTotalScoreText(int value) {
  if (totalScoreText) totalScoreText->text = std::to_string(value);
}

void PlayerArea::SetSliderGlowAlpha(float alpha) {
  if (sliderBgGlow) sliderBgGlow->SetAlpha(alpha);
}

// Without a glow image `done` runs at once, so a caller's next step still happens. A running fade
// is killed first; otherwise two tweens would write the alpha in turn.
void PlayerArea::FadeSliderGlow(float alpha, float duration, std::function<void()> done) {
  if (!sliderBgGlow) {
    if (done) done();
    return;
  }
  GetApp().Tweens().KillTarget(&sliderBgGlow->GetObject());
  engine::Tween t =
      engine::ui::TweenAlpha(*sliderBgGlow, alpha, duration).SetEase(engine::Ease::Linear);
  if (done) t.OnComplete(std::move(done));
}

// The slider's object is the tag for the bar, number and total tweens alike, so one kill stops
// them together. The glow's fade is tagged with its own object and needs a second kill.
void PlayerArea::KillScoreTweens() {
  if (resultRevealSlider) GetApp().Tweens().KillTarget(&resultRevealSlider->GetObject());
  if (sliderBgGlow) GetApp().Tweens().KillTarget(&sliderBgGlow->GetObject());
}

// Snaps bar and glow to zero at once, whereas HideResultRevealSlider lets the glow fade out over
// 0.2 s.
void PlayerArea::ResetResultRevealSlider() {
  isParticlePlaying_ = false;
  particleTimer_ = 0;
  if (resultRevealSlider) resultRevealSlider->SetValueWithoutNotify(0);
  SetSliderGlowAlpha(0);
}

void PlayerArea::HideResultRevealSlider() {
  if (resultRevealSlider) GetApp().Tweens().KillTarget(&resultRevealSlider->GetObject());
  isParticlePlaying_ = false;
  particleTimer_ = 0;
  if (resultRevealSlider) resultRevealSlider->SetValueWithoutNotify(0);
  FadeSliderGlow(0, 0.2f);
}

// The score in the shared in-game data wins, rounded to whole points. Without an entry for this
// player, the total is the local one plus the round's points: 120 shown and 40 to collect give
// 160.
int PlayerArea::GetSyncedTotalScore() const {
  if (GameLogic* logic = GameLogic::I())
    for (InGameUserDataContainer* r : logic->allPlayerInGameData)
      if (r && r->playerRef == playerRef) return RoundToInt(r->score);
  return scoreToCollect_ + currentTotalScore_;
}

// The way to the final total without a count-up, used for zero scores and for a count cut short.
void PlayerArea::SyncTotalScoreFromGameData() {
  currentTotalScore_ = GetSyncedTotalScore();
  UpdateTotalScoreText(currentTotalScore_);
  UpdateCurrentScoreText(0);
}

void PlayerArea::OnInLevelStateChanged(DrawItInLevelState state) {
  bool open = state == DrawItInLevelState::ResultDisplay;
  // The sound plays only when the open flag flips, not on a change between two closed states.
  if (open != isOpen_)
    if (auto* audio = Audio::AudioService::I())
      audio->PlaySound(Audio::SoundType::Di_Swosh, 1, 1, 1);
  isOpen_ = open;
  // ResultDisplay opens nothing here: a station opens once the reveal reaches its own player, in
  // OnCurrentResultRevealChanged.
  switch (state) {
    case DrawItInLevelState::LevelStart:
      scoreToCollect_ = 0;
      currentTotalScore_ = 0;
      UpdateCurrentScoreText(0);
      UpdateTotalScoreText(0);
      SetOpen(false);
      break;
    case DrawItInLevelState::PromptDisplay:
    case DrawItInLevelState::Drawing:
    case DrawItInLevelState::Evaluating:
    case DrawItInLevelState::NextPrompt:
      SetOpen(false);
      break;
    default:
      break;
  }
}

void PlayerArea::OnCurrentResultRevealChanged(const DrawItRoundResult& result,
                                              PlayerController* player) {
  // The next reveal can come before this station's total has counted up (the count outlasts the
  // 1.2 s advance delay): the count is cut short, so the total jumps to its value.
  bool collecting = isParticlePlaying_;
  KillScoreTweens();
  if (collecting) {
    // The flag is normally cleared when the count completes, so a killed count needs it cleared by
    // hand or the particles would keep coming.
    isParticlePlaying_ = false;
    SyncTotalScoreFromGameData();
  }
  engine::App& app = GetApp();
  // Each subscribed station gets this event, so the fill sound is left to the local player's
  // station, whoever's result is being shown.
  if (auto* runner = app.FindObjectOfType<net::NetworkRunner>(true))
    if (runner->LocalPlayer() == playerRef)
      if (auto* audio = Audio::AudioService::I())
        audio->PlaySound(Audio::SoundType::Di_SliderFill, 1, 1, 1);
  if (!IsAreaPlayer(player)) {
    SetOpen(false);
    ResetResultRevealSlider();
    return;
  }
  SetOpen(true);
  scoreToCollect_ = std::max(result.score, 0);
  // Nothing to fill: the display stays open with the synced total and an empty bar.
  if (scoreToCollect_ <= 0) {
    SyncTotalScoreFromGameData();
    ResetResultRevealSlider();
    return;
  }
  ResetResultRevealSlider();
  if (sparkleParticle) sparkleParticle->Play();
  if (!resultRevealSlider) return;
  engine::ui::Slider* slider = resultRevealSlider;
  const void* target = &slider->GetObject();
  float to = static_cast<float>(scoreToCollect_);
  float from = slider->Value();
  engine::TweenManager& tweens = app.Tweens();
  // Timeline: 0.7 s pause, glow up, then bar and number rise together for 1.5 s, so the fill ends
  // 2.2 s after the reveal and the glow fades out.
  engine::Sequence seq = tweens.NewSequence();
  seq.SetTarget(target);
  seq.AppendInterval(0.7f);
  seq.AppendCallback([this] { FadeSliderGlow(0.8f, 0.15f); });
  seq.Append(tweens.Float(from, to, 1.5f, [slider](float v) { slider->SetValueWithoutNotify(v); })
                 .SetEase(engine::Ease::InOutSine));
  // Join starts this with the bar's tween; same length and easing keep the number level with the
  // bar.
  seq.Join(tweens.Float(0, to, 1.5f, [this](float v) { UpdateCurrentScoreText(RoundToInt(v)); })
               .SetEase(engine::Ease::InOutSine));
  seq.OnComplete([this] { FadeSliderGlow(0, 0.2f); });
}

void PlayerArea::OnResultRevealReadyToAdvance(const DrawItRoundResult& result,
                                              PlayerController* player) {
  if (!IsAreaPlayer(player)) return;
  scoreToCollect_ = std::max(result.score, 0);
  if (scoreToCollect_ > 0) {
    PlayCollectAnimation();
  } else {
    SyncTotalScoreFromGameData();
    ResetResultRevealSlider();
  }
}

void PlayerArea::PlayCollectAnimation() {
  KillScoreTweens();
  if (sparkleParticle) sparkleParticle->Stop();
  // The synced total already includes this round, so the start of the count is found by
  // subtracting it: total 180 with 60 to collect starts at 120.
  int targetTotal = GetSyncedTotalScore();
  currentTotalScore_ = std::max(targetTotal - scoreToCollect_, 0);
  UpdateTotalScoreText(currentTotalScore_);
  float sliderValue = resultRevealSlider ? resultRevealSlider->Value() : 0.0f;
  // A fuller bar drains longer, but never under 0.75 s: 78 takes 1.2 s, while 40 would take 0.62 s
  // and is raised to 0.75 s.
  float duration = std::max(sliderValue / 65.0f, 0.75f);
  isParticlePlaying_ = true;
  engine::App& app = GetApp();
  if (auto* audio = Audio::AudioService::I())
    audio->PlaySound(Audio::SoundType::Di_Collect, 1, 1, 1);
  app.GetPlatform().Haptics().PlayConstant(0.3f, 0.3f, duration);
  FadeSliderGlow(0.8f, 0.15f);
  engine::TweenManager& tweens = app.Tweens();
  const void* target = resultRevealSlider
                           ? static_cast<const void*>(&resultRevealSlider->GetObject())
                           : static_cast<const void*>(this);
  if (engine::ui::Slider* slider = resultRevealSlider)
    tweens.Float(sliderValue, 0, duration, [slider](float v) { slider->SetValueWithoutNotify(v); })
        .SetEase(engine::Ease::Linear)
        .SetTarget(target);
  tweens
      .Float(static_cast<float>(scoreToCollect_), 0, duration,
             [this](float v) { UpdateCurrentScoreText(RoundToInt(v)); })
      .SetEase(engine::Ease::Linear)
      .SetTarget(target);
  // The total starts 0.5 s after the drain and so finishes last, at 1.25 s or later; that is why
  // the clean-up hangs on this tween.
  tweens
      .Float(static_cast<float>(currentTotalScore_), static_cast<float>(targetTotal), duration,
             [this](float v) { UpdateTotalScoreText(RoundToInt(v)); })
      .SetEase(engine::Ease::Linear)
      .SetDelay(0.5f)
      .SetTarget(target)
      .OnComplete([this, targetTotal] {
        currentTotalScore_ = targetTotal;
        UpdateCurrentScoreText(0);
        UpdateTotalScoreText(currentTotalScore_);
        isParticlePlaying_ = false;
        HideResultRevealSlider();
      });
}

void PlayerArea::OnResultSequenceStageChanged(bool, bool, bool resetStage) {
  if (resetStage) SetOpen(false);
}

void PlayerArea::Update() {
  float dt = GetApp().GetTime().deltaTime;
  if (isParticlePlaying_ && collectParticles) {
    particleTimer_ += dt;
    // Squaring keeps low scores sparse: 50 points give t = 0.25, so 3 particles about every 0.076
    // s, while 100 points give 10 every 0.003 s. The timer restarts from zero, so a frame emits
    // one burst at most.
    float t = std::clamp(static_cast<float>(scoreToCollect_) / 100.0f, 0.0f, 1.0f);
    t *= t;
    if (particleTimer_ >= 0.1f - 0.097f * t) {
      particleTimer_ = 0;
      int n = RoundToInt(1.0f + 9.0f * t);
      emittedParticles_ += n;
      collectParticles->Emit(n);
    }
  }
  // The score display opens and closes with the animator's "isOpen".
  bool open = beautyScoreAnim && beautyScoreAnim->GetBool(kIsOpen);
  float goal = open ? 1.0f : 0.0f;
  // Closes a share of the gap each frame, 16% at 0.016 s. The clamp keeps a frame longer than 0.1
  // s from overshooting the goal.
  displayScale_ += (goal - displayScale_) * std::clamp(dt * 10.0f, 0.0f, 1.0f);
  if (scoreDisplayRoot) {
    scoreDisplayRoot->SetActive(displayScale_ > 0.02f);
    // The floor keeps the scale from reaching zero.
    scoreDisplayRoot->GetTransform().localScale = glm::vec3(std::max(displayScale_, 0.001f));
  }
  if (scanBeam) {
    bool scanning = scanAnimParticle && scanAnimParticle->IsEmitting();
    scanBeam->SetActive(scanning);
    if (scanning && worldCanvas) {
      // The phase grows by 2 a second and the sine repeats every 2, so the beam goes up, down and
      // back to the middle once a second.
      beamPhase_ += dt * 2.0f;
      float v = 0.5f + 0.5f * std::sin(beamPhase_ * 3.14159265f);
      glm::vec3 p = worldCanvas->UVToWorld({0.5f, v});
      scanBeam->GetTransform().SetPosition(p + worldCanvas->GetTransform().Forward() * -0.04f);
    }
  }
}

}  // namespace game::DrawIt
