/*
 * Implements the tween handles and the manager that runs them. A handle shares a core with the
 * manager's list: setters write the core's fields, and Update advances each top-level core by
 * scaled or unscaled time. Once a tween is nested in a sequence, the manager skips it and the
 * sequence drives it. A kill flags the core; Prune drops flagged cores later, never while Update
 * walks the list, so callbacks may kill tweens or make new ones during a pass.
 */
#include "engine/tween.h"

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/tween_core.h"

namespace engine {

namespace {

// Null for an empty handle or a core that is not a sequence, so the Sequence methods below then do
// nothing.
detail::SequenceCore* AsSequence(const std::shared_ptr<detail::TweenCore>& core) {
  return core && core->IsSequence() ? static_cast<detail::SequenceCore*>(core.get()) : nullptr;
}

// Delay, loops, pause, play and complete go through this test; ease, id, target and callbacks do
// not, and can still be changed on a nested tween.
bool RefuseNested(const detail::TweenCore& core, const char* what) {
  if (!core.nested) return false;
  LogWarning(std::string("Tween: ") + what + " ignored, the tween is driven by its sequence");
  return true;
}

// The comparison is false for NaN too, so NaN becomes 0 along with negative times.
float NonNegative(float seconds) {
  return seconds > 0 ? seconds : 0.0f;
}

}  // namespace

// ---- Options shared by tweens and sequences ----

template <class Self>
Self& TweenOptions<Self>::SetEase(Ease ease) {
  // EaseAt tries customEase first, then easeParam, so both are cleared or an earlier setting would
  // win over the named ease.
  if (core_) {
    core_->ease = ease;
    core_->customEase = nullptr;
    core_->easeParam.reset();
    core_->easePeriod = kDefaultElasticPeriod;
  }
  return static_cast<Self&>(*this);
}

template <class Self>
Self& TweenOptions<Self>::SetEase(Ease ease, float overshootOrAmplitude, float period) {
  if (core_) {
    core_->ease = ease;
    core_->customEase = nullptr;
    core_->easeParam = overshootOrAmplitude;
    core_->easePeriod = period > 0 ? period : kDefaultElasticPeriod;
  }
  return static_cast<Self&>(*this);
}

template <class Self>
Self& TweenOptions<Self>::SetEase(EaseFunction ease) {
  if (core_) core_->customEase = std::move(ease);
  return static_cast<Self&>(*this);
}

template <class Self>
Self& TweenOptions<Self>::SetEase(const AnimationCurve& curve) {
  if (core_) core_->customEase = curve.AsEase();
  return static_cast<Self&>(*this);
}

template <class Self>
Self& TweenOptions<Self>::SetDelay(float seconds) {
  if (core_ && !RefuseNested(*core_, "SetDelay")) core_->delay = NonNegative(seconds);
  return static_cast<Self&>(*this);
}

template <class Self>
Self& TweenOptions<Self>::SetId(std::string id) {
  if (core_) core_->id = std::move(id);
  return static_cast<Self&>(*this);
}

template <class Self>
Self& TweenOptions<Self>::SetTarget(const void* target) {
  if (core_) core_->target = target;
  return static_cast<Self&>(*this);
}

template <class Self>
Self& TweenOptions<Self>::SetUpdate(bool unscaled) {
  if (core_) core_->unscaled = unscaled;
  return static_cast<Self&>(*this);
}

template <class Self>
Self& TweenOptions<Self>::SetRelative(bool relative) {
  if (core_) core_->relative = relative;
  return static_cast<Self&>(*this);
}

template <class Self>
Self& TweenOptions<Self>::SetLoops(int loops, LoopType type) {
  if (core_ && !RefuseNested(*core_, "SetLoops")) {
    // Negative counts become -1 and 0 becomes 1: -5 gives -1, 0 gives 1, 3 stays 3. A tween of
    // zero duration is cut to one loop when it starts.
    core_->loops = loops < 0 ? -1 : std::max(loops, 1);
    core_->loopType = type;
  }
  return static_cast<Self&>(*this);
}

template <class Self>
Self& TweenOptions<Self>::OnStart(std::function<void()> fn) {
  if (core_) core_->onStart = std::move(fn);
  return static_cast<Self&>(*this);
}

template <class Self>
Self& TweenOptions<Self>::OnUpdate(std::function<void()> fn) {
  if (core_) core_->onUpdate = std::move(fn);
  return static_cast<Self&>(*this);
}

template <class Self>
Self& TweenOptions<Self>::OnStepComplete(std::function<void()> fn) {
  if (core_) core_->onStepComplete = std::move(fn);
  return static_cast<Self&>(*this);
}

template <class Self>
Self& TweenOptions<Self>::OnComplete(std::function<void()> fn) {
  if (core_) core_->onComplete = std::move(fn);
  return static_cast<Self&>(*this);
}

template <class Self>
Self& TweenOptions<Self>::OnKill(std::function<void()> fn) {
  if (core_) core_->onKill = std::move(fn);
  return static_cast<Self&>(*this);
}

template <class Self>
Self& TweenOptions<Self>::Pause() {
  // A paused core returns from Advance before adding time, so a running delay is held as well.
  // Kill and Complete still work on it.
  if (core_ && !RefuseNested(*core_, "Pause")) core_->paused = true;
  return static_cast<Self&>(*this);
}

template <class Self>
Self& TweenOptions<Self>::Play() {
  if (core_ && !RefuseNested(*core_, "Play")) core_->paused = false;
  return static_cast<Self&>(*this);
}

template <class Self>
void TweenOptions<Self>::Kill(bool complete) {
  // Allowed on a nested tween, where the core ignores `complete` and just kills. From inside the
  // tween's own callback, a completing kill waits until the current step has ended.
  if (core_) core_->Kill(complete);
}

template <class Self>
void TweenOptions<Self>::Complete() {
  if (core_ && !RefuseNested(*core_, "Complete")) core_->CompleteNow();
}

template <class Self>
bool TweenOptions<Self>::IsActive() const {
  return core_ && !core_->killed;
}

template <class Self>
bool TweenOptions<Self>::IsPlaying() const {
  return core_ && !core_->killed && !core_->paused && !core_->completed;
}

template <class Self>
bool TweenOptions<Self>::IsComplete() const {
  return core_ && core_->completed;
}

template <class Self>
float TweenOptions<Self>::Duration(bool includeLoops) const {
  if (!core_) return 0;
  if (!includeLoops) return static_cast<float>(core_->duration);
  // FullDuration is infinite for endless loops, hence the separate -1. For 3 loops of 0.5 s this
  // gives 1.5, and 0.5 without loops.
  return core_->loops < 0 ? -1.0f : static_cast<float>(core_->FullDuration());
}

template <class Self>
float TweenOptions<Self>::Elapsed() const {
  return core_ ? static_cast<float>(core_->position) : 0.0f;
}

template <class Self>
std::string TweenOptions<Self>::Id() const {
  return core_ ? core_->id : std::string();
}

template <class Self>
const void* TweenOptions<Self>::Target() const {
  return core_ ? core_->target : nullptr;
}

// The member bodies are in this file and the header declares these two instantiations extern, so a
// further handle type needs its own line here.
template class TweenOptions<Tween>;
template class TweenOptions<Sequence>;

// ---- Tween ----

Tween::Tween(const Sequence& sequence) : TweenOptions(sequence.core_) {}

Tween& Tween::From() {
  if (core_) core_->SetFrom(std::nullopt);
  return *this;
}

Tween& Tween::FromValue(const TweenValue& value) {
  if (core_) core_->SetFrom(value);
  return *this;
}

// ---- Sequence ----

Sequence& Sequence::Append(const Tween& tween) {
  // The end is read at the time of the call, so the order in which a sequence is built shapes its
  // timeline.
  if (auto* s = AsSequence(core_)) s->Insert(s->duration, tween.core_);
  return *this;
}

Sequence& Sequence::Join(const Tween& tween) {
  if (auto* s = AsSequence(core_)) s->Insert(s->LastInsert(), tween.core_);
  return *this;
}

Sequence& Sequence::Insert(float at, const Tween& tween) {
  if (auto* s = AsSequence(core_)) s->Insert(at, tween.core_);
  return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
  if (auto* s = AsSequence(core_)) s->AppendInterval(seconds);
  return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
  if (auto* s = AsSequence(core_)) s->PrependInterval(seconds);
  return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) {
  if (auto* s = AsSequence(core_)) s->InsertCallback(s->duration, std::move(callback));
  return *this;
}

Sequence& Sequence::InsertCallback(float at, std::function<void()> callback) {
  if (auto* s = AsSequence(core_)) s->InsertCallback(at, std::move(callback));
  return *this;
}

// ---- Manager ----

TweenManager::TweenManager() = default;

// Tweens still running are dropped without callbacks.
TweenManager::~TweenManager() = default;

template <class T>
T TweenManager::Add(std::shared_ptr<detail::TweenCore> core) {
  // The list holds its own share, so the tween runs on when the caller drops the handle. Nothing
  // plays here; time first reaches the tween in a later Update.
  tweens_.push_back(core);
  return T(std::move(core));
}

void TweenManager::Update(float dt, float unscaledDt) {
  // A nested call would advance tweens twice in one frame and, on return, clear the flag the outer
  // pass relies on.
  if (updating_) {
    LogWarning("TweenManager: Update called from inside a tween callback, ignored");
    return;
  }
  // Clears the flag if a callback throws; otherwise the manager would refuse every later Update.
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{updating_};
  updating_ = true;
  // Tweens made by callbacks during this pass start with the next one.
  const size_t count = tweens_.size();
  for (size_t i = 0; i < count; ++i) {
    // Callbacks can add tweens and so reallocate the vector; an index and a copy of the pointer
    // stay valid where an iterator or reference would not.
    std::shared_ptr<detail::TweenCore> t = tweens_[i];
    if (t->killed || t->nested) continue;
    t->Advance(t->unscaled ? unscaledDt : dt);
  }
  // Prune does nothing while the flag is set, so it must be cleared first.
  updating_ = false;
  Prune();
}

// Erasing during Update would shift the entries under its index. Nested cores leave the list too,
// because their sequence drives them from then on.
void TweenManager::Prune() {
  if (updating_) return;
  std::erase_if(tweens_, [](const auto& t) { return t->killed || t->nested; });
}

// Depth first: fn sees a sequence before its children, and a child is reached only through its
// sequence, since nested entries in the list are skipped. Without that skip, a tween nested since
// the last Prune would be visited twice.
void TweenManager::ForEachLive(const std::function<void(detail::TweenCore&)>& fn) const {
  std::function<void(detail::TweenCore&)> visit = [&](detail::TweenCore& t) {
    if (t.killed) return;
    fn(t);
    t.ForEachChild(visit);
  };
  for (size_t i = 0; i < tweens_.size(); ++i) {
    std::shared_ptr<detail::TweenCore> t = tweens_[i];
    if (!t->killed && !t->nested) visit(*t);
  }
}

// type_identity_t keeps the functions out of template deduction, so lambdas can be passed and
// endValue alone picks T: 1.0f makes a float tween, 1 an int tween.
template <TweenableValue T>
Tween TweenManager::To(std::type_identity_t<std::function<T()>> getter,
                       std::type_identity_t<std::function<void(T)>> setter, T endValue,
                       float duration) {
  if (!getter || !setter) LogWarning("TweenManager: tween made without a getter or setter");
  return Add<Tween>(detail::MakeValueTween<T>(std::move(getter), std::move(setter), endValue,
                                              NonNegative(duration)));
}

Tween TweenManager::Float(float from, float to, float duration,
                          std::function<void(float)> onValue) {
  return Add<Tween>(detail::MakeValueTween<float>([from] { return from; }, std::move(onValue), to,
                                                  NonNegative(duration)));
}

// The wait is the core's delay, not its duration. Even with delay 0 the callback runs in a later
// Update, not inside this call.
Tween TweenManager::DelayedCall(float delay, std::function<void()> callback) {
  auto core = std::make_shared<detail::CallTween>(std::move(callback));
  core->delay = NonNegative(delay);
  return Add<Tween>(std::move(core));
}

template <OffsetValue T>
Tween TweenManager::Punch(std::type_identity_t<std::function<T()>> getter,
                          std::type_identity_t<std::function<void(T)>> setter, T punch,
                          float duration, int vibrato, float elasticity) {
  return Add<Tween>(detail::MakePunch<T>(std::move(getter), std::move(setter), punch,
                                         NonNegative(duration), vibrato, elasticity));
}

// shakeCount_ grows only when no seed is passed, so seeded shakes do not change the seeds that
// later unseeded ones get.
template <OffsetValue T>
Tween TweenManager::Shake(std::type_identity_t<std::function<T()>> getter,
                          std::type_identity_t<std::function<void(T)>> setter, float duration,
                          T strength, int vibrato, float randomness, bool fadeOut,
                          std::optional<uint64_t> seed) {
  // Unseeded shakes still repeat run to run: the n-th shake of this manager gets seed n.
  const uint64_t s = seed ? *seed : ++shakeCount_ * 0x9E3779B97F4A7C15ull;
  return Add<Tween>(detail::MakeShake<T>(std::move(getter), std::move(setter),
                                         NonNegative(duration), strength, vibrato, randomness,
                                         fadeOut, s));
}

template <JumpValue T>
Tween TweenManager::Jump(std::type_identity_t<std::function<T()>> getter,
                         std::type_identity_t<std::function<void(T)>> setter, T endValue,
                         float jumpPower, int numJumps, float duration) {
  return Add<Tween>(detail::MakeJump<T>(std::move(getter), std::move(setter), endValue, jumpPower,
                                        numJumps, NonNegative(duration)));
}

Sequence TweenManager::NewSequence() {
  return Add<Sequence>(std::make_shared<detail::SequenceCore>());
}

int TweenManager::Kill(const std::string& id, bool complete) {
  // An empty id matches nothing, rather than the tweens whose id was left empty.
  if (id.empty()) return 0;
  int count = 0;
  ForEachLive([&](detail::TweenCore& t) {
    if (t.id != id) return;
    t.Kill(complete);
    ++count;
  });
  Prune();
  return count;
}

int TweenManager::KillTarget(const void* target) {
  return KillTarget(target, false);
}

int TweenManager::KillTarget(const void* target, bool complete) {
  if (!target) return 0;
  int count = 0;
  ForEachLive([&](detail::TweenCore& t) {
    if (t.target != target) return;
    t.Kill(complete);
    ++count;
  });
  Prune();
  return count;
}

int TweenManager::KillAll(bool complete) {
  int count = 0;
  for (size_t i = 0; i < tweens_.size(); ++i) {
    std::shared_ptr<detail::TweenCore> t = tweens_[i];
    if (t->killed || t->nested) continue;
    t->Kill(complete);
    ++count;
  }
  Prune();
  return count;
}

// Nested tweens are passed over, as their sequence sets their time; Kill by id does reach them.
// Only a flag is set and no callback runs, so the list cannot change during the loop.
int TweenManager::Pause(const std::string& id) {
  int count = 0;
  for (auto& t : tweens_)
    if (!t->killed && !t->nested && !id.empty() && t->id == id) {
      t->paused = true;
      ++count;
    }
  return count;
}

int TweenManager::Play(const std::string& id) {
  int count = 0;
  for (auto& t : tweens_)
    if (!t->killed && !t->nested && !id.empty() && t->id == id) {
      t->paused = false;
      ++count;
    }
  return count;
}

bool TweenManager::IsTweening(const std::string& id) const {
  if (id.empty()) return false;
  bool found = false;
  ForEachLive([&](detail::TweenCore& t) { found = found || t.id == id; });
  return found;
}

bool TweenManager::IsTweening(const void* target) const {
  if (!target) return false;
  bool found = false;
  ForEachLive([&](detail::TweenCore& t) { found = found || t.target == target; });
  return found;
}

// The flags are tested because killed or newly nested tweens can stay in the list until the next
// Prune.
int TweenManager::PlayingCount() const {
  return static_cast<int>(std::count_if(tweens_.begin(), tweens_.end(), [](const auto& t) {
    return !t->killed && !t->nested && !t->paused && !t->completed;
  }));
}

int TweenManager::ActiveCount() const {
  return static_cast<int>(std::count_if(tweens_.begin(), tweens_.end(),
                                        [](const auto& t) { return !t->killed && !t->nested; }));
}

// The template bodies are not in the header, so each type needs an instantiation here or callers
// fail to link. A new type must also be added to TweenValue and its concept.
#define PARTY_TWEEN_TO(T)                                                      \
  template Tween TweenManager::To<T>(std::type_identity_t<std::function<T()>>, \
                                     std::type_identity_t<std::function<void(T)>>, T, float);
PARTY_TWEEN_TO(float)
PARTY_TWEEN_TO(int)
PARTY_TWEEN_TO(glm::vec2)
PARTY_TWEEN_TO(glm::vec3)
PARTY_TWEEN_TO(glm::vec4)
PARTY_TWEEN_TO(glm::quat)
#undef PARTY_TWEEN_TO

#define PARTY_TWEEN_OFFSET(T)                                                                   \
  template Tween TweenManager::Punch<T>(std::type_identity_t<std::function<T()>>,               \
                                        std::type_identity_t<std::function<void(T)>>, T, float, \
                                        int, float);                                            \
  template Tween TweenManager::Shake<T>(std::type_identity_t<std::function<T()>>,               \
                                        std::type_identity_t<std::function<void(T)>>, float, T, \
                                        int, float, bool, std::optional<uint64_t>);
PARTY_TWEEN_OFFSET(float)
PARTY_TWEEN_OFFSET(glm::vec2)
PARTY_TWEEN_OFFSET(glm::vec3)
#undef PARTY_TWEEN_OFFSET

template Tween TweenManager::Jump<glm::vec2>(std::type_identity_t<std::function<glm::vec2()>>,
                                             std::type_identity_t<std::function<void(glm::vec2)>>,
                                             glm::vec2, float, int, float);
template Tween TweenManager::Jump<glm::vec3>(std::type_identity_t<std::function<glm::vec3()>>,
                                             std::type_identity_t<std::function<void(glm::vec3)>>,
                                             glm::vec3, float, int, float);

// Looks up the App on each call; a kept reference would still point at the manager of the App that
// was current then.
TweenManager& Tweens() {
  return App::Current().Tweens();
}

}  // namespace engine
