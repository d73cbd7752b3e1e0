/*
 * Runs one App: its scene, its services and the frame loop that drives them. Step sets the clock,
 * calls systems and component hooks phase by phase, then carries out queued destroys and a pending
 * scene load. Hooks may change the scene during a pass, so a pass walks a snapshot from
 * LiveComponents, which is collected again once the scene version has moved. ProcessDestroys and
 * DestroyNow run an object's hooks before it is freed. A thread-local pointer names the current
 * App; Step, scene loads and the pause and focus calls set it through Scope.
 */
#include "engine/app.h"

#include <algorithm>
#include <stdexcept>

#include "engine/audio.h"
#include "engine/http_client.h"
#include "engine/input.h"
#include "engine/platform.h"
#include "engine/preferences.h"
#include "engine/random.h"
#include "engine/tween.h"

namespace engine {

namespace {
thread_local App* g_current = nullptr;

// The current log moves together with the current App; null clears both.
void MakeCurrent(App* app) {
  g_current = app;
  SetCurrentLog(app ? &app->GetLog() : nullptr);
}
}  // namespace

App::App(AppOptions options) : options_(std::move(options)) {
  // The first App made becomes current; later ones only inside their frames and scopes.
  App* previous = g_current;
  // Current while the services are built, so what they log during construction goes to this App.
  MakeCurrent(this);
  log_.SetEcho(options_.echoLog);
  prefs_ = std::make_unique<Preferences>(
      options_.dataDir.empty() ? std::filesystem::path() : options_.dataDir / "prefs.json");
  http_ = std::make_unique<HttpClient>();
  audio_ = std::make_unique<AudioSystem>(options_.nullAudio);
  input_ = std::make_unique<Input>();
  tweens_ = std::make_unique<TweenManager>();
  random_ = std::make_unique<Random>(options_.seed ? *options_.seed : Random::OsSeed());
  platform_ = std::make_unique<Platform>();
  if (previous) MakeCurrent(previous);
}

App::~App() {
  {
    // Hooks run with this App current. They may still create roots, hence the loop until roots_ is
    // empty rather than one pass over it.
    Scope scope(*this);
    // Destroy every object with its hooks, children before the rest of the scene goes.
    for (auto& r : roots_) r->MarkDestroyed();
    while (!roots_.empty()) DestroyNow(*roots_.back());
    systems_.clear();
    http_.reset();
    audio_.reset();
  }
  // If this App was already current, Scope has just put it back, so the pointer is cleared here
  // before it dangles. Another current App is left alone.
  if (g_current == this) MakeCurrent(nullptr);
}

template <class Fn>
void App::ForEachLiveComponent(Fn&& fn, bool requireEnabled) {
  // The list as it is now: what the hooks add or activate waits for the next pass.
  std::shared_ptr<const std::vector<Component*>> list = LiveComponents();
  // Read after LiveComponents, so it belongs to the list in hand. Collected at 7 and now at 8
  // means a hook changed some activity, and from then on each component's object is asked; while
  // the numbers match, that walk is saved.
  const uint64_t collectedAt = lists_[0].activityVersion;
  for (Component* c : *list) {
    if (c->destroyed_ || !c->awoken_) continue;
    // Everything listed was active when collected; a hook may have deactivated some since.
    if (activityVersion_ != collectedAt && !c->object_->ActiveInHierarchy()) continue;
    if (requireEnabled && !c->enabled_) continue;
    fn(*c);
  }
}

App& App::Current() {
  if (!g_current) throw std::logic_error("no current App");
  return *g_current;
}

App* App::CurrentOrNull() {
  return g_current;
}

App::Scope::Scope(App& app) : previous_(g_current) {
  MakeCurrent(&app);
}
App::Scope::~Scope() {
  MakeCurrent(previous_);
}

// The 1e-9 absorbs rounding: ten steps of 0.1 add up to slightly under 1.0 and would otherwise
// cost an eleventh frame. Frames are whole, so 0.25 seconds at 0.1 runs three.
void App::StepFor(double seconds, double dt) {
  double elapsed = 0;
  while (elapsed + 1e-9 < seconds) {
    Step(dt);
    elapsed += dt;
  }
}

void App::Step(double dt) {
  Scope scope(*this);
  inFrame_ = true;
  if (dt < 0) dt = 0;
  // Only game time is clamped and scaled. With maximumDeltaTime 0.1 and timeScale 0.5, a dt of 0.4
  // moves time by 0.05 but unscaledTime by 0.4.
  float clamped = std::min(static_cast<float>(dt), time_.maximumDeltaTime);
  time_.frameCount++;
  time_.unscaledDeltaTime = static_cast<float>(dt);
  time_.unscaledTime += dt;
  time_.realtimeSinceStartup += dt;
  time_.deltaTime = clamped * time_.timeScale;
  time_.time += time_.deltaTime;

  input_->BeginFrame();
  http_->Poll();
  RunSystems(FramePhase::Input);
  RunSystems(FramePhase::NetworkReceive);

  fixedAccumulator_ += time_.deltaTime;
  const double fixed = time_.fixedDeltaTime;
  // Game time is spent in fixed slices and the rest is carried over: 0.05 at a step of 0.02 gives
  // two ticks and leaves 0.01. The tolerance lets a slice that is short by rounding run now, which
  // can leave a tiny negative rest, reset below.
  while (fixedAccumulator_ + 1e-7 >= fixed) {
    fixedAccumulator_ -= fixed;
    time_.fixedTime += fixed;
    RunSystems(FramePhase::FixedTick);
    ForEachLiveComponent([](Component& c) { c.FixedUpdate(); });
    RunSystems(FramePhase::Physics);
    AdvanceRoutines(WaitPhase::PhysicsStep);
  }
  if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;

  // Comes after the fixed ticks, so a new component can get FixedUpdate before its Start.
  RunStarts();
  ForEachLiveComponent([](Component& c) { c.Update(); });
  RunSystems(FramePhase::Update);
  AdvanceRoutines(WaitPhase::Frame);
  tweens_->Update(time_.deltaTime, time_.unscaledDeltaTime);
  ForEachLiveComponent([](Component& c) { c.LateUpdate(); });
  RunSystems(FramePhase::LateUpdate);
  RunSystems(FramePhase::NetworkSend);
  RunSystems(FramePhase::Render);
  audio_->Update(time_.unscaledDeltaTime);
  RunSystems(FramePhase::Audio);
  AdvanceRoutines(WaitPhase::EndOfFrame);

  // inFrame_ is still true here, so a Destroy from a destroy hook is queued and picked up by the
  // loop in ProcessDestroys instead of nesting.
  ProcessDestroys();
  if (pendingScene_) {
    int index = *pendingScene_;
    // Cleared before loading: a builder that calls LoadScene sets it again for the end of the next
    // frame.
    pendingScene_.reset();
    LoadSceneNow(index);
  }
  inFrame_ = false;
}

// Works from ids because a system may add or remove systems, which invalidates iterators. Systems
// added meanwhile wait for the phase's next run; removed ones are skipped.
void App::RunSystems(FramePhase phase) {
  std::vector<int> ids;
  for (auto& s : systems_)
    if (s.phase == phase) ids.push_back(s.id);
  for (int id : ids) {
    auto it = std::find_if(systems_.begin(), systems_.end(), [id](auto& s) { return s.id == id; });
    if (it == systems_.end()) continue;
    auto fn = it->fn;  // a system may remove itself
    fn();
  }
}

int App::AddSystem(FramePhase phase, std::function<void()> fn) {
  int id = nextSystem_++;
  systems_.push_back({id, phase, std::move(fn)});
  return id;
}

void App::RemoveSystem(int id) {
  std::erase_if(systems_, [id](auto& s) { return s.id == id; });
}

std::shared_ptr<const std::vector<Component*>> App::LiveComponents(bool includeInactive) const {
  ComponentList& cached = lists_[includeInactive ? 1 : 0];
  if (cached.version != sceneVersion_ || !cached.list) {
    // A new vector instead of refilling the old one, since a running pass may still hold that
    // list.
    auto list = std::make_shared<std::vector<Component*>>();
    list->reserve(cached.list ? cached.list->size() : 64);
    for (auto& r : roots_) r->CollectLiveComponents(*list, includeInactive);
    cached.list = std::move(list);
    cached.version = sceneVersion_;
    cached.activityVersion = activityVersion_;
  }
  return cached.list;
}

void App::RunStarts() {
  ForEachLiveComponent([](Component& c) {
    if (!c.started_) {
      // Set before the call, so a pass nested inside Start does not start the component again.
      // Disabled components are passed over and start once enabled.
      c.started_ = true;
      c.Start();
    }
  });
}

void App::AdvanceRoutines(WaitPhase phase) {
  if (routineOwners_ == 0) return;
  // False lets routines of disabled components go on while their object is active.
  ForEachLiveComponent([phase](Component& c) { c.AdvanceRoutines(phase); }, false);
}

SceneObject& App::CreateObject(std::string name) {
  roots_.push_back(std::make_unique<SceneObject>(*this, std::move(name), nullptr));
  SceneChanged();
  return *roots_.back();
}

SceneObject* App::Find(const std::string& name) const {
  SceneObject* found = nullptr;
  for (auto& r : roots_) {
    if (found) break;
    r->VisitObjects(false, [&](SceneObject& o) {
      // The visit goes on after a match, so the found test keeps the first one. Objects waiting to
      // be destroyed no longer count.
      if (!found && !o.destroyed_ && o.Name() == name) found = &o;
    });
  }
  return found;
}

// Marks at once and frees later: in a frame or a creation hook the object stays in memory until
// ProcessDestroys runs.
void App::Destroy(SceneObject& object) {
  if (object.destroyed_) return;
  object.MarkDestroyed();
  SceneChanged();
  pendingObjectDestroys_.push_back(&object);
  if (!inFrame_ && hookDepth_ == 0) ProcessDestroys();
}

void App::Destroy(Component& component) {
  if (component.destroyed_) return;
  pendingComponentDestroys_.push_back(&component);
  // Set right away so that the remaining passes of this frame skip it; OnDisable and OnDestroy
  // wait for ProcessDestroys.
  component.destroyed_ = true;
  component.object_->ComponentsChanged();
  component.StopAllRoutines();
  if (!inFrame_ && hookDepth_ == 0) ProcessDestroys();
}

void App::ComponentDestroyed(Component& c) {
  if (c.enableNotified_) {
    // Cleared first, so OnDisable is not repeated if the hook leads back here.
    c.enableNotified_ = false;
    c.OnDisable();
  }
  if (c.awoken_) c.OnDestroy();
  c.destroyed_ = true;
  c.object_->ComponentsChanged();
  // After the hooks, which may have started routines of their own.
  c.routines_.clear();
  c.CountRoutines();
  tweens_->KillTarget(&c);
  ForgetSingleton(dynamic_cast<const void*>(&c));
}

void App::ProcessDestroys() {
  while (!pendingComponentDestroys_.empty() || !pendingObjectDestroys_.empty()) {
    // Taken out of the member because hooks may queue more while this batch runs; the outer loop
    // repeats until both queues are empty.
    auto comps = std::move(pendingComponentDestroys_);
    pendingComponentDestroys_.clear();
    for (Component* c : comps) {
      auto& list = c->object_->components_;
      for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() != c) continue;
        std::unique_ptr<Component> owned = std::move(*it);
        list.erase(it);
        c->object_->ComponentsChanged();
        ComponentDestroyed(*owned);
        break;
      }
    }
    auto objs = std::move(pendingObjectDestroys_);
    pendingObjectDestroys_.clear();
    for (SceneObject* o : objs) {
      // Skip objects whose ancestor's destruction already took them.
      bool alive = false;
      for (auto& r : roots_)
        r->VisitObjects(true, [&](SceneObject& x) { alive = alive || &x == o; });
      if (alive) DestroyNow(*o);
    }
  }
}

void App::DestroyNow(SceneObject& object) {
  object.MarkDestroyed();
  // Every hook of the subtree runs before any of it is freed, so a parent's disable and
  // destroy hooks may still touch its children's components.
  NotifyDestroyed(object);
  auto& list = object.parent_ ? object.parent_->children_ : roots_;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->get() == &object) {
      std::unique_ptr<SceneObject> owned = std::move(*it);
      list.erase(it);
      // Raised before the object is freed on return, so the next LiveComponents call drops the
      // list that still points to its components.
      SceneChanged();
      return;  // freed here, with its children
    }
  }
}

void App::NotifyDestroyed(SceneObject& object) {
  // Children first, last-added first; hooks may add objects and components, so by index.
  for (size_t i = object.children_.size(); i-- > 0;) NotifyDestroyed(*object.children_[i]);
  for (size_t i = object.components_.size(); i-- > 0;) {
    Component* c = object.components_[i].get();
    // Taken off the queue, or ProcessDestroys would later reach a freed component.
    std::erase(pendingComponentDestroys_, c);
    ComponentDestroyed(*c);
  }
  tweens_->KillTarget(&object);
  tweens_->KillTarget(&object.GetTransform());
}

void App::ForgetSingleton(const void* ptr) {
  if (!ptr) return;
  for (auto it = singletons_.begin(); it != singletons_.end();) {
    // Compares most derived addresses, since the stored T* may point to a base at another offset.
    // The scan goes on after a match because one object can be registered under several types.
    if (it->second.mostDerived == ptr)
      it = singletons_.erase(it);
    else
      ++it;
  }
}

void App::RegisterScene(int index, std::string name, std::function<void(App&)> builder) {
  scenes_[index] = {std::move(name), std::move(builder)};
}

void App::LoadScene(int index) {
  if (inFrame_)
    pendingScene_ = index;
  else
    LoadSceneNow(index);
}

void App::LoadSceneNow(int index) {
  Scope scope(*this);
  auto it = scenes_.find(index);
  if (it == scenes_.end()) {
    log_.Error("Scene " + std::to_string(index) + " is not registered");
    return;
  }
  // Collected first because DestroyNow erases from roots_.
  std::vector<SceneObject*> doomed;
  for (auto& r : roots_)
    if (!r->keepOnLoad_) doomed.push_back(r.get());
  for (SceneObject* o : doomed) DestroyNow(*o);
  // Changes between teardown and build: destroy hooks still see the old index, the builder the new
  // one.
  activeScene_ = index;
  // A copy, so the builder may register its own index again while it runs.
  auto builder = it->second.builder;
  if (builder) builder(*this);
}

std::string App::ActiveSceneName() const {
  auto it = scenes_.find(activeScene_);
  return it == scenes_.end() ? std::string() : it->second.name;
}

// Tells the components but does not stop the clock: Step does not look at paused_.
void App::SetPaused(bool paused) {
  Scope scope(*this);
  paused_ = paused;
  ForEachLiveComponent([paused](Component& c) { c.OnApplicationPause(paused); });
}

void App::SetFocused(bool focused) {
  Scope scope(*this);
  ForEachLiveComponent([focused](Component& c) { c.OnApplicationFocus(focused); });
}

}  // namespace engine
