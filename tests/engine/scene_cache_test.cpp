// What the scene keeps between frames (activity in the hierarchy, component lookups, the lists
// of live components, world matrices, the UI's parts) against answers worked out afresh, while
// objects are activated, deactivated, reparented, moved, added and destroyed, between frames and
// inside them.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/app.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace {

using engine::App;
using engine::Component;
using engine::SceneObject;

struct Marker : Component {};
struct SubMarker : Marker {};

// Records its updates; inside a frame it may run one of the test's operations first.
struct Probe : Component {
  std::function<void(Probe&)>* onUpdate = nullptr;
  int updates = 0;
  int lastFrame = -1;
  void Update() override {
    ++updates;
    lastFrame = GetApp().GetTime().frameCount;
    if (onUpdate && *onUpdate) (*onUpdate)(*this);
  }
};

bool FreshActive(const SceneObject& o) {
  for (const SceneObject* p = &o; p; p = p->Parent())
    if (!p->ActiveSelf()) return false;
  return true;
}

template <class T>
T* FreshGetComponent(const SceneObject& o) {
  for (auto& c : o.Components())
    if (!c->IsDestroyed())
      if (T* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
void FreshCollect(const SceneObject& o, bool includeInactive, std::vector<T*>& out) {
  if (!includeInactive && !o.ActiveSelf()) return;
  for (auto& c : o.Components())
    if (!c->IsDestroyed())
      if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  for (auto& ch : o.Children()) FreshCollect(*ch, includeInactive, out);
}

template <class T>
std::vector<T*> FreshFindAll(const App& app, bool includeInactive) {
  std::vector<T*> out;
  for (auto& r : app.Roots()) FreshCollect(*r, includeInactive, out);
  return out;
}

glm::mat4 FreshWorld(const SceneObject& o) {
  const engine::Transform& t = o.GetTransform();
  glm::mat4 local = glm::translate(glm::mat4(1.0f), t.localPosition);
  local *= glm::mat4_cast(t.localRotation);
  local = glm::scale(local, t.localScale);
  return o.Parent() ? FreshWorld(*o.Parent()) * local : local;
}

void AllObjects(SceneObject& o, std::vector<SceneObject*>& out) {
  out.push_back(&o);
  for (auto& ch : o.Children()) AllObjects(*ch, out);
}

bool InSubtree(const SceneObject* o, const SceneObject* root) {
  for (; o; o = o->Parent())
    if (o == root) return true;
  return false;
}

class SceneCacheTest : public ::testing::Test {
 protected:
  std::vector<SceneObject*> Objects() {
    std::vector<SceneObject*> out;
    for (auto& r : app.Roots()) AllObjects(*r, out);
    return out;
  }

  // Every kept answer matches the fresh one.
  void ExpectConsistent(const std::string& when) {
    SCOPED_TRACE(when);
    for (SceneObject* o : Objects()) {
      ASSERT_EQ(o->ActiveInHierarchy(), FreshActive(*o)) << o->Name();
      ASSERT_EQ(o->GetComponent<Marker>(), FreshGetComponent<Marker>(*o)) << o->Name();
      ASSERT_EQ(o->GetComponent<SubMarker>(), FreshGetComponent<SubMarker>(*o)) << o->Name();
      ASSERT_EQ(o->GetComponent<Probe>(), FreshGetComponent<Probe>(*o)) << o->Name();
      // The same bits as the matrices made afresh.
      ASSERT_EQ(o->GetTransform().WorldMatrix(), FreshWorld(*o)) << o->Name();
    }
    for (bool inactive : {false, true}) {
      ASSERT_EQ(app.FindObjectsOfType<Marker>(inactive), FreshFindAll<Marker>(app, inactive));
      ASSERT_EQ(app.FindObjectsOfType<Probe>(inactive), FreshFindAll<Probe>(app, inactive));
      auto all = FreshFindAll<SubMarker>(app, inactive);
      ASSERT_EQ(app.FindObjectOfType<SubMarker>(inactive), all.empty() ? nullptr : all.front());
    }
  }

  // One random change to the scene.
  void RandomOperation() {
    std::vector<SceneObject*> objects = Objects();
    std::vector<SceneObject*> live;
    for (SceneObject* o : objects)
      if (!o->IsDestroyed()) live.push_back(o);
    auto pick = [&]() -> SceneObject* {
      return live.empty() ? nullptr : live[rng() % live.size()];
    };
    SceneObject* o = pick();
    switch (rng() % 11) {
      case 0:
        if (o)
          o->CreateChild('c' + std::to_string(next++)).AddComponent<Probe>().onUpdate = &during;
        else
          app.CreateObject('r' + std::to_string(next++)).AddComponent<Probe>();
        break;
      case 1:
      case 2:
        if (o) o->SetActive(!o->ActiveSelf());
        break;
      case 3: {
        SceneObject* to = rng() % 4 == 0 ? nullptr : pick();
        if (o && !InSubtree(to, o)) o->SetParent(to);
        break;
      }
      case 4:
        if (o) {
          if (rng() % 2)
            o->AddComponent<Marker>();
          else
            o->AddComponent<SubMarker>();
        }
        break;
      case 5:
        if (o && !o->Components().empty()) {
          Component* c = o->Components()[rng() % o->Components().size()].get();
          if (!c->IsDestroyed()) app.Destroy(*c);
        }
        break;
      case 6:
        if (o && rng() % 3 == 0) app.Destroy(*o);
        break;
      case 7:
        if (o) o->AddComponent<Probe>().onUpdate = &during;
        break;
      case 8:
        if (o && !o->Components().empty()) {
          Component* c = o->Components()[rng() % o->Components().size()].get();
          c->SetEnabled(!c->IsEnabled());
        }
        break;
      case 9:
      case 10:
        // Moved, turned or scaled, now and then back to where it was.
        if (o) {
          engine::Transform& t = o->GetTransform();
          const float v = static_cast<float>(rng() % 7) - 3;
          switch (rng() % 4) {
            case 0:
              t.localPosition[rng() % 3] = v;
              break;
            case 1:
              t.localRotation = glm::angleAxis(v, glm::normalize(glm::vec3(1, v, 2)));
              break;
            case 2:
              t.localScale[rng() % 3] = v == 0 ? 1 : v;
              break;
            case 3:
              t.localPosition = glm::vec3(0);
              break;
          }
          // The matrix is asked for now and then between changes.
          if (rng() % 2) (void)t.WorldMatrix();
        }
        break;
    }
  }

  App app;
  std::mt19937 rng{12345};
  int next = 0;
  std::function<void(Probe&)> during;
};

TEST_F(SceneCacheTest, KeptAnswersFollowEveryChangeBetweenAndInsideFrames) {
  for (int i = 0; i < 6; ++i) app.CreateObject("root" + std::to_string(i)).AddComponent<Probe>();
  bool insideFrame = false;
  during = [&](Probe&) {
    if (!insideFrame || rng() % 4 != 0) return;
    RandomOperation();
    ExpectConsistent("inside a frame");
  };
  for (int round = 0; round < 400; ++round) {
    // Between frames: every change shows at once.
    for (int k = 0; k < 3; ++k) {
      RandomOperation();
      ExpectConsistent("after an operation in round " + std::to_string(round));
    }
    // Inside a frame: the hooks change the scene while the frame walks it.
    insideFrame = true;
    app.Step(1.0 / 60);
    insideFrame = false;
    ExpectConsistent("after a frame with changes in round " + std::to_string(round));

    // A quiet frame updates exactly the live, enabled probes, once each.
    std::set<Probe*> expected;
    for (Probe* p : FreshFindAll<Probe>(app, false))
      if (p->IsEnabled()) expected.insert(p);
    app.Step(1.0 / 60);
    int frame = app.GetTime().frameCount;
    std::set<Probe*> updated;
    for (Probe* p : FreshFindAll<Probe>(app, true))
      if (p->lastFrame == frame) updated.insert(p);
    ASSERT_EQ(updated, expected) << "round " << round;
  }
}

TEST_F(SceneCacheTest, HooksSeeChangesMadeEarlierInTheSamePass) {
  SceneObject& a = app.CreateObject("a");
  SceneObject& b = app.CreateObject("b");
  SceneObject& holder = app.CreateObject("holder");
  holder.SetActive(false);
  Probe& first = a.AddComponent<Probe>();
  Probe& second = b.AddComponent<Probe>();
  app.Step(1.0 / 60);
  ASSERT_EQ(second.updates, 1);

  // b's probe comes after a's in a pass: what a's update does to b shows in the same pass when
  // it takes b out, and from the next frame on when it brings b in.
  struct Case {
    const char* what;
    std::function<void()> change;
    int thisFrame, nextFrame;
  };
  Case cases[] = {
      {"deactivated", [&] { b.SetActive(false); }, 0, 0},
      {"activated again", [&] { b.SetActive(true); }, 0, 1},
      {"moved under an inactive parent", [&] { b.SetParent(&holder); }, 0, 0},
      {"moved back out", [&] { b.SetParent(nullptr); }, 0, 1},
      {"its component destroyed", [&] { app.Destroy(second); }, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::function<void(Probe&)> hook = [&](Probe&) { c.change(); };
    first.onUpdate = &hook;
    int before = b.GetComponent<Probe>() ? second.updates : 0;
    app.Step(1.0 / 60);
    first.onUpdate = nullptr;
    EXPECT_EQ(b.ActiveInHierarchy(), FreshActive(b));
    if (!b.GetComponent<Probe>()) continue;  // destroyed at the end of that frame
    EXPECT_EQ(second.updates - before, c.thisFrame);
    app.Step(1.0 / 60);
    EXPECT_EQ(second.updates - before, c.thisFrame + c.nextFrame);
  }
  // A component added in a pass is updated from the next frame on.
  Probe* added = nullptr;
  std::function<void(Probe&)> add = [&](Probe&) {
    if (!added) added = &b.AddComponent<Probe>();
  };
  first.onUpdate = &add;
  app.Step(1.0 / 60);
  first.onUpdate = nullptr;
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->updates, 0);
  app.Step(1.0 / 60);
  EXPECT_EQ(added->updates, 1);
}

TEST_F(SceneCacheTest, UiPartsAndPassFollowTheNodes) {
  using namespace engine::ui;
  Canvas& canvas = CreateCanvas(app, "Canvas");
  RectTransform& panel = AddNode(canvas.GetObject(), "Panel");
  RectTransform& leaf = AddNode(panel.GetObject(), "Leaf");
  auto drawn = [&] {
    UiSystem::Of(app).UpdateCanvases();
    std::vector<std::string> names;
    for (auto& pass : UiSystem::Of(app).Passes())
      for (auto& e : pass.elements) names.push_back(e.rect->GetObject().Name());
    return names;
  };
  using Names = std::vector<std::string>;
  EXPECT_TRUE(drawn().empty());
  Image& image = leaf.GetObject().AddComponent<Image>();
  EXPECT_EQ(leaf.GetParts().graphic, &image);
  EXPECT_EQ(drawn(), Names{"Leaf"});
  panel.GetObject().AddComponent<Image>();
  EXPECT_EQ(drawn(), (Names{"Panel", "Leaf"}));
  panel.GetObject().SetActive(false);
  EXPECT_EQ(drawn(), Names{});
  panel.GetObject().SetActive(true);
  leaf.GetObject().SetParent(&canvas.GetObject());
  EXPECT_EQ(drawn(), (Names{"Panel", "Leaf"}));
  leaf.SetAsFirstSibling();
  EXPECT_EQ(drawn(), (Names{"Leaf", "Panel"}));
  app.Destroy(image);
  EXPECT_EQ(leaf.GetParts().graphic, nullptr);
  EXPECT_EQ(drawn(), Names{"Panel"});
  // A node whose rect transform goes is no UI node any more.
  SceneObject& leafObject = leaf.GetObject();
  app.Destroy(leaf);
  EXPECT_EQ(RectOf(leafObject), nullptr);
  EXPECT_EQ(drawn(), Names{"Panel"});
  RectTransform& again = leafObject.AddComponent<RectTransform>();
  EXPECT_EQ(RectOf(leafObject), &again);
}

}  // namespace
