/*
 * Steps an App by hand and checks when components get their hooks, when destroyed objects really
 * go, and what stays apart between apps and scenes. Most tests add a component that writes each
 * hook to a list, then compare that list after a step or a direct call. Work asked for inside a
 * frame or hook is put off, while the same request made from outside takes effect at once, so
 * where a test calls Destroy matters. The event test at the end of the first group needs no App.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/event.h"

namespace {

using engine::App;

// Writes each hook as "tag:hook", for example "a:awake", and writes nothing while `out` is null.
struct Hooks : engine::Component {
  std::vector<std::string>* out = nullptr;
  std::string tag;
  void Log(const std::string& what) {
    if (out) out->push_back(tag + ":" + what);
  }
  void Awake() override { Log("awake"); }
  void OnEnable() override { Log("enable"); }
  void Start() override { Log("start"); }
  void Update() override { Log("update"); }
  void LateUpdate() override { Log("late"); }
  void OnDisable() override { Log("disable"); }
  void OnDestroy() override { Log("destroy"); }
  void OnApplicationPause(bool p) override { Log(p ? "pause" : "resume"); }
};

// Sets `out` before Awake runs by constructing with it.
struct Tracked : Hooks {
  Tracked(std::vector<std::string>* o, std::string t) {
    out = o;
    tag = std::move(t);
  }
};

// Awake and enable run inside AddComponent, before any step. Start waits for the first step and
// comes ahead of that frame's update and late update.
TEST(AppTest, HookOrderAndDeferredDestroy) {
  std::vector<std::string> log;  // outlives the app: hooks write to it while it goes
  App app;
  auto& obj = app.CreateObject("a");
  auto& c = obj.AddComponent<Tracked>(&log, "a");
  EXPECT_EQ(log, (std::vector<std::string>{"a:awake", "a:enable"}));
  log.clear();
  app.Step(0.016);
  EXPECT_EQ(log, (std::vector<std::string>{"a:start", "a:update", "a:late"}));

  struct Killer : engine::Component {
    // Has no initial value, so it must be set before the first step calls Update.
    engine::Component* victim;
    void Update() override { GetApp().Destroy(victim->GetObject()); }
  };
  app.CreateObject("k").AddComponent<Killer>().victim = &c;
  log.clear();
  app.Step(0.016);
  // Destroyed at the end of the frame: its late hook still ran... only if it
  // updated before the killer; it is skipped once marked.
  EXPECT_EQ(log.back(), "a:destroy");
  EXPECT_EQ(app.Find("a"), nullptr);
}

// The child is not switched off itself; its parent's state is enough to hold back even Awake.
// Switching the parent on or off runs the child's hooks inside SetActive, with no step needed.
TEST(AppTest, InactiveObjectsGetNoHooksUntilActivated) {
  std::vector<std::string> log;  // outlives the app: hooks write to it while it goes
  App app;
  auto& parent = app.CreateObject("p");
  parent.SetActive(false);
  auto& child = parent.CreateChild("c");
  child.AddComponent<Tracked>(&log, "c");
  app.Step(0.016);
  EXPECT_TRUE(log.empty());
  parent.SetActive(true);
  EXPECT_EQ(log, (std::vector<std::string>{"c:awake", "c:enable"}));
  parent.SetActive(false);
  EXPECT_EQ(log.back(), "c:disable");
}

// There is no step between Destroy and the last check: outside a frame, the destroy clears the
// singleton before it returns.
TEST(AppTest, SingletonsAreClearedWhenTheirComponentGoes) {
  App app;
  struct Manager : engine::Component {
    void Awake() override { GetApp().SetSingleton(this); }
  };
  auto& m = app.CreateObject("m").AddComponent<Manager>();
  EXPECT_EQ(app.Singleton<Manager>(), &m);
  app.Destroy(m.GetObject());
  EXPECT_EQ(app.Singleton<Manager>(), nullptr);
}

TEST(AppTest, SeveralAppsKeepTheirOwnState) {
  App a, b;
  struct Manager : engine::Component {
    void Awake() override { GetApp().SetSingleton(this); }
  };
  {
    App::Scope s(a);
    a.CreateObject("m").AddComponent<Manager>();
  }
  EXPECT_NE(a.Singleton<Manager>(), nullptr);
  EXPECT_EQ(b.Singleton<Manager>(), nullptr);
  a.Step(0.25);
  EXPECT_DOUBLE_EQ(a.GetTime().time, 0.25);
  EXPECT_DOUBLE_EQ(b.GetTime().time, 0.0);
}

TEST(AppTest, SceneLoadKeepsObjectsMarkedToSurvive) {
  std::vector<std::string> log;  // outlives the app: hooks write to it while it goes
  App app;
  app.RegisterScene(0, "Boot", [&](App& a) { a.CreateObject("boot-thing"); });
  app.RegisterScene(1, "Main", [&](App& a) { a.CreateObject("main-thing"); });
  // Outside a frame the scene is loaded at once, which is why its object can be looked up and used
  // a few lines below.
  app.LoadScene(0);
  app.CreateObject("kept").SetKeepOnLoad(true);
  app.CreateObject("dropped").AddComponent<Tracked>(&log, "d");
  struct Loader : engine::Component {
    void Update() override { GetApp().LoadScene(1); }
  };
  // The component that asks for the new scene sits on an object of the old one, so the load also
  // removes its caller. One step is enough for the whole change.
  app.Find("boot-thing")->AddComponent<Loader>();
  app.Step(0.016);
  EXPECT_EQ(app.ActiveSceneName(), "Main");
  EXPECT_NE(app.Find("kept"), nullptr);
  EXPECT_NE(app.Find("main-thing"), nullptr);
  EXPECT_EQ(app.Find("boot-thing"), nullptr);
  EXPECT_EQ(log.back(), "d:destroy");
}

TEST(AppTest, PauseReachesComponents) {
  std::vector<std::string> log;  // outlives the app: hooks write to it while it goes
  App app;
  app.CreateObject("a").AddComponent<Tracked>(&log, "a");
  app.SetPaused(true);
  app.SetPaused(false);
  // Awake and enable were logged first, so only the last two entries are compared.
  EXPECT_EQ(log[log.size() - 2], "a:pause");
  EXPECT_EQ(log.back(), "a:resume");
}

// One second in 60 frames gives 60 ticks. At time scale 0 the frames still run but add no scaled
// time, so the count stays at 60.
TEST(AppTest, FixedStepsFollowScaledTime) {
  App app;
  int ticks = 0;
  app.AddSystem(engine::FramePhase::FixedTick, [&] { ++ticks; });
  app.StepFor(1.0, 1.0 / 60);
  EXPECT_EQ(ticks, 60);
  app.GetTime().timeScale = 0;
  app.StepFor(1.0, 1.0 / 60);
  EXPECT_EQ(ticks, 60);
}

TEST(EventTest, RaiseWithoutHandlersAndRemovalDuringRaise) {
  engine::Event<int> ev;
  ev.Invoke(1);  // nothing subscribed: a no-op
  std::vector<int> seen;
  // Captured by reference, because the handle is known only after the first handler has been
  // added.
  engine::Event<int>::Handle second = 0;
  ev.Add([&](int v) {
    seen.push_back(v);
    ev.Remove(second);
  });
  second = ev.Add([&](int v) { seen.push_back(v * 10); });
  // The first handler removes the second during this call, so 2 is recorded but 20 is not.
  ev.Invoke(2);
  EXPECT_EQ(seen, (std::vector<int>{2}));
  int owner = 0;
  ev.Add(&owner, [&](int v) { seen.push_back(-v); });
  // Drops the handler added under this owner's address, so the next call records 3 but not -3.
  ev.RemoveAll(&owner);
  ev.Invoke(3);
  EXPECT_EQ(seen, (std::vector<int>{2, 3}));
}

}  // namespace

namespace {

TEST(AppTest, DestroyInsideAwakeOutsideAFrameWaitsForTheNextFrame) {
  std::vector<std::string> log;  // outlives the app
  engine::App app;
  struct SelfDestroying : engine::Component {
    // A local class can't use the test's own local variables, so the list is reached through a
    // pointer. It stays null through Awake, hence the test in the destructor.
    std::vector<std::string>* log = nullptr;
    void Awake() override { GetApp().Destroy(GetObject()); }
    void OnEnable() override { ADD_FAILURE() << "enabled after its destroy"; }
    ~SelfDestroying() override {
      if (log) log->push_back("freed");
    }
  };
  // The caller still holds a good reference: it may wire the component before it goes.
  auto& c = app.CreateObject("s").AddComponent<SelfDestroying>();
  c.log = &log;
  // The object is marked at once but freed only by the next step, so the reference returned by
  // AddComponent is still good here.
  EXPECT_TRUE(c.GetObject().IsDestroyed());
  EXPECT_TRUE(log.empty());
  app.Step(1.0 / 60);
  EXPECT_EQ(app.Find("s"), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"freed"}));
}

TEST(AppTest, ADestroyedTreeRunsEveryHookBeforeAnyOfItIsFreed) {
  struct Child : engine::Component {
    std::vector<std::string>* log = nullptr;
    ~Child() override { log->push_back("child freed"); }
  };
  struct Parent : engine::Component {
    std::vector<std::string>* log = nullptr;
    Child* child = nullptr;
    // Reads through the child pointer, so the child's memory must still be there when the parent's
    // hook runs.
    void OnDisable() override { log->push_back(child->log ? "parent saw child" : "?"); }
  };
  const std::vector<std::string> expected = {"parent saw child", "child freed"};
  // The first round destroys the tree by call, the second leaves it to the App's destructor; both
  // must give the same order.
  for (bool byTeardown : {false, true}) {
    std::vector<std::string> log;  // outlives the app
    {
      engine::App app;
      engine::SceneObject& parent = app.CreateObject("parent");
      auto& child = parent.CreateChild("child").AddComponent<Child>();
      child.log = &log;
      auto& p = parent.AddComponent<Parent>();
      p.log = &log;
      p.child = &child;
      if (!byTeardown) {
        app.Destroy(parent);
        EXPECT_EQ(log, expected);
      }
    }
    // In the first round this also shows that ending the App adds no second entry for a tree
    // already gone.
    EXPECT_EQ(log, expected) << (byTeardown ? "teardown" : "destroy");
  }
}

}  // namespace
