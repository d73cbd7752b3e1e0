#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/time.h"

namespace engine {

class Preferences;
class HttpClient;
class AudioSystem;
class Input;
class TweenManager;
class Random;
class Platform;

// Steps of one frame, in order.
enum class FramePhase {
  Input,
  NetworkReceive,
  FixedTick,
  // After each fixed tick's systems and hooks: the physics step.
  Physics,
  Update,
  LateUpdate,
  NetworkSend,
  Render,
  Audio
};

enum class ScreenOrientation { Portrait, LandscapeLeft, LandscapeRight, PortraitUpsideDown };

struct Screen {
  static constexpr int kNeverSleep = -1;
  int sleepTimeout = 0;
  int targetFrameRate = -1;
  ScreenOrientation orientation = ScreenOrientation::Portrait;
  int width = 1080;
  int height = 1920;
};

struct AppOptions {
  std::string name = "app";
  // Folder of the preference file; empty keeps preferences in memory only.
  std::filesystem::path dataDir;
  // No sound card: sources still play and finish on the App's clock.
  bool nullAudio = true;
  // Seed of the App's generator; unset seeds from the operating system.
  std::optional<uint64_t> seed;
  // Echo log lines to stderr from the first line on.
  bool echoLog = false;
};

// One peer: its scene, clock, preferences, log, audio, input, HTTP client
// and the registry of singletons. Tests make several and step them in turn.
class App {
 public:
  explicit App(AppOptions options = {});
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  ~App();

  // The App whose code is running now.
  static App& Current();
  static App* CurrentOrNull();
  // Makes an App current for a scope.
  class Scope {
   public:
    explicit Scope(App& app);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    App* previous_;
  };

  const AppOptions& Options() const { return options_; }

  // Runs one frame of dt seconds of unscaled time.
  void Step(double dt);
  // Steps frames of dt until `seconds` have passed.
  void StepFor(double seconds, double dt = 1.0 / 60.0);

  Time& GetTime() { return time_; }
  Log& GetLog() { return log_; }
  Preferences& Prefs() { return *prefs_; }
  HttpClient& Http() { return *http_; }
  AudioSystem& Audio() { return *audio_; }
  Input& GetInput() { return *input_; }
  TweenManager& Tweens() { return *tweens_; }
  Random& GetRandom() { return *random_; }
  Platform& GetPlatform() { return *platform_; }
  Screen& GetScreen() { return screen_; }

  // Objects
  SceneObject& CreateObject(std::string name);
  // Destroyed at the end of the frame; hooks run then.
  void Destroy(SceneObject& object);
  void Destroy(Component& component);
  const std::vector<std::unique_ptr<SceneObject>>& Roots() const { return roots_; }
  SceneObject* Find(const std::string& name) const;
  // In scene order; the answers are kept as LiveComponents is.
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    const std::vector<void*>& found = ComponentsOfType<T>(includeInactive);
    return found.empty() ? nullptr : static_cast<T*>(found.front());
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (void* t : ComponentsOfType<T>(includeInactive)) out.push_back(static_cast<T*>(t));
    return out;
  }

  // Scenes: a builder per build index fills the scene when it loads.
  void RegisterScene(int index, std::string name, std::function<void(App&)> builder);
  // Replaces the current scene at the end of this frame (at once when called
  // outside a frame); objects kept on load survive.
  void LoadScene(int index);
  int ActiveSceneIndex() const { return activeScene_; }
  std::string ActiveSceneName() const;

  // Systems run in a frame phase (the network layer, the window, ...).
  int AddSystem(FramePhase phase, std::function<void()> fn);
  void RemoveSystem(int id);

  // App pause and focus, as the phone reports them.
  void SetPaused(bool paused);
  void SetFocused(bool focused);
  bool IsPaused() const { return paused_; }

  void Quit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }

  // Per-App singletons, keyed by type.
  template <class T>
  T* Singleton() const {
    auto it = singletons_.find(typeid(T));
    return it == singletons_.end() ? nullptr : static_cast<T*>(it->second.value);
  }
  // Cleared by itself when the component it names is destroyed.
  template <class T>
  void SetSingleton(T* value) {
    if (!value) {
      singletons_.erase(typeid(T));
      return;
    }
    const void* mostDerived = value;
    if constexpr (std::is_polymorphic_v<T>) mostDerived = dynamic_cast<const void*>(value);
    singletons_[typeid(T)] = {value, mostDerived};
  }

  // Per-App state owned by the App, made on first use (the statics of static classes).
  template <class T>
  T& State() {
    auto& slot = states_[typeid(T)];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }

  int NextInstanceId() { return ++lastInstanceId_; }
  bool InFrame() const { return inFrame_; }

  // The live components of active objects (or of all objects), in scene order: each object's,
  // then its children's. Kept until objects or components are added, removed, destroyed, moved
  // or (de)activated.
  std::shared_ptr<const std::vector<Component*>> LiveComponents(bool includeInactive = false) const;
  // Changes whenever LiveComponents' answer may: what keeps lists of the scene checks it.
  uint64_t SceneVersion() const { return sceneVersion_; }

 private:
  friend class SceneObject;
  friend class Component;

  // Live components that are a T (as T*), kept as LiveComponents is.
  template <class T>
  const std::vector<void*>& ComponentsOfType(bool includeInactive) const {
    TypedComponents& entry = typed_[includeInactive ? 1 : 0][&typeid(T)];
    if (entry.version != sceneVersion_) {
      entry.found.clear();
      for (Component* c : *LiveComponents(includeInactive))
        if (T* t = dynamic_cast<T*>(c)) entry.found.push_back(t);
      entry.version = sceneVersion_;
    }
    return entry.found;
  }
  // A change to what is in the scene, or also to what is active in it.
  void SceneChanged() { ++sceneVersion_; }
  void ActivityChanged() {
    ++activityVersion_;
    ++sceneVersion_;
  }

  void RunSystems(FramePhase phase);
  template <class Fn>
  void ForEachLiveComponent(Fn&& fn, bool requireEnabled = true);
  void RunStarts();
  void AdvanceRoutines(WaitPhase phase);
  void ProcessDestroys();
  void DestroyNow(SceneObject& object);
  void NotifyDestroyed(SceneObject& object);
  void LoadSceneNow(int index);
  void ForgetSingleton(const void* ptr);
  void ComponentDestroyed(Component& c);

  struct ComponentList {
    uint64_t version = 0;
    uint64_t activityVersion = 0;  // the activity version it was collected at
    std::shared_ptr<const std::vector<Component*>> list;
  };
  struct TypedComponents {
    uint64_t version = 0;
    std::vector<void*> found;
  };

  AppOptions options_;
  uint64_t sceneVersion_ = 1;
  uint64_t activityVersion_ = 1;
  // Components that own a routine: the routine passes are skipped while there are none.
  int routineOwners_ = 0;
  // [0] active objects only, [1] all.
  mutable ComponentList lists_[2];
  mutable std::unordered_map<const std::type_info*, TypedComponents> typed_[2];
  Time time_;
  Log log_;
  Screen screen_;
  std::unique_ptr<Preferences> prefs_;
  std::unique_ptr<HttpClient> http_;
  std::unique_ptr<AudioSystem> audio_;
  std::unique_ptr<Input> input_;
  std::unique_ptr<TweenManager> tweens_;
  std::unique_ptr<Random> random_;
  std::unique_ptr<Platform> platform_;

  std::vector<std::unique_ptr<SceneObject>> roots_;
  std::vector<SceneObject*> pendingObjectDestroys_;
  std::vector<Component*> pendingComponentDestroys_;
  struct SceneEntry {
    std::string name;
    std::function<void(App&)> builder;
  };
  std::unordered_map<int, SceneEntry> scenes_;
  int activeScene_ = -1;
  std::optional<int> pendingScene_;

  struct System {
    int id;
    FramePhase phase;
    std::function<void()> fn;
  };
  std::vector<System> systems_;
  int nextSystem_ = 1;

  struct SingletonSlot {
    void* value;
    const void* mostDerived;
  };
  std::unordered_map<std::type_index, SingletonSlot> singletons_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
  int lastInstanceId_ = 0;
  double fixedAccumulator_ = 0;
  bool paused_ = false;
  bool quitRequested_ = false;
  bool inFrame_ = false;
  int hookDepth_ = 0;  // creation hooks running outside a frame
};

}  // namespace engine
