/*
 * Checks painting on meshes at three levels: strokes put straight on a PaintSurface in the mesh's
 * own space, the same strokes taken through the transforms of several PaintableMesh copies, and
 * pointer presses that a MeshPaintHitScreen turns into hits for a brush and a recorder. The colour
 * picker and screen capture follow at the end. Tests that create scene objects first make their
 * App current with a Scope. Painted areas are compared within a tolerance, while pictures from
 * different copies are compared by hash and must be identical.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/app.h"
#include "engine/random.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/renderers.h"
#include "engine/render/screen_capture.h"
#include "engine/render/texture.h"
#include "engine/scene_object.h"
#include "engine/ui/color_picker.h"
#include "engine/world/mesh_paint.h"
#include "engine/world/paint_surface.h"

namespace {

using engine::PaintColor;
using engine::PaintSurface;

constexpr PaintColor kRed{255, 0, 0, 255};

// The picture's pixel at a uv (v up).
PaintColor At(const PaintSurface& s, glm::vec2 uv) {
  // A uv of exactly 1 would land one past the last column (64 in a picture 64 wide), so it is
  // clamped to 63.
  const int x = std::min(static_cast<int>(uv.x * s.Width()), s.Width() - 1);
  // Rows are stored from the top while v runs up: in a picture 64 high, v = 0 reads row 63 and v =
  // 1 reads row 0.
  const int row = s.Height() - 1 - std::min(static_cast<int>(uv.y * s.Height()), s.Height() - 1);
  const uint8_t* p = &s.Pixels()[(static_cast<size_t>(row) * s.Width() + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// A 2 x 2 plane in the xz plane: uv (0, 0) at (-1, 0, -1)... mapped as the plane primitive does.
std::shared_ptr<engine::Mesh> Plane() {
  return engine::Mesh::Plane(glm::vec2(2), 4);
}

TEST(PaintSurface, SphereAndLinePaintTheTexelsWithinReach) {
  auto mesh = Plane();
  PaintSurface s(*mesh, 64, 64);
  EXPECT_EQ(s.CoveredTexels(), 64u * 64u);
  // The plane covers 2 x 2 = 4 units of area and all 4096 texels are covered, so each stands for
  // about 0.00098.
  const float texelArea = 4.0f / (64 * 64);
  struct Case {
    const char* name;
    bool line;
    glm::vec3 a, b;
    float radius;
    // Expected painted area in mesh units. The line is a 1 x 0.2 strip plus two half discs of
    // radius 0.1, about 0.231. The raised sphere cuts the plane in a circle of radius sqrt(0.25 -
    // 0.09) = 0.4, hence pi * 0.16.
    float area;
  } cases[] = {
      {"sphere", false, {0, 0, 0}, {0, 0, 0}, 0.5f, 3.14159f * 0.25f},
      {"line", true, {-0.5f, 0, 0}, {0.5f, 0, 0}, 0.1f, 0.2f + 3.14159f * 0.01f},
      {"sphere above the plane reaches less", false, {0, 0.3f, 0}, {}, 0.5f, 3.14159f * 0.16f},
  };
  for (const Case& c : cases) {
    s.Clear();
    const int n =
        c.line ? s.PaintLine(c.a, c.b, c.radius, kRed) : s.PaintSphere(c.a, c.radius, kRed);
    // Texels are painted whole, so the count only approaches the true area; 8% leaves room for the
    // ragged edge. The first sphere should give about 804 texels.
    EXPECT_NEAR(n * texelArea, c.area, c.area * 0.08f) << c.name;
  }
  s.Clear();
  s.PaintSphere({0, 0, 0}, 0.5f, kRed);
  EXPECT_EQ(At(s, {0.5f, 0.5f}), kRed);
  // This uv lies near a corner, about 1.27 from the centre and well outside the 0.5 brush, so it
  // keeps the white that Clear leaves.
  EXPECT_EQ(At(s, {0.05f, 0.05f}), (PaintColor{255, 255, 255, 255}));
  // Nothing for a brush out of reach or of no size.
  EXPECT_EQ(s.PaintSphere({5, 0, 5}, 0.5f, kRed), 0);
  EXPECT_EQ(s.PaintSphere({0, 0, 0}, 0, kRed), 0);
  // A comparison with NaN is false, so a plain test for radius <= 0 would let this one through; it
  // still has to paint nothing.
  EXPECT_EQ(s.PaintSphere({0, 0, 0}, std::nanf(""), kRed), 0);
}

// The same strokes reach two copies of a mesh that stand at different places and turns, as
// they reach two peers: the pictures match bit for bit.
TEST(PaintSurface, SameStrokesThroughDifferentTransformsGiveTheSamePicture) {
  engine::App app;
  engine::App::Scope scope(app);
  auto mesh = engine::Mesh::Capsule(0.4f, 1.8f, 16, 8);
  std::vector<engine::PaintableMesh*> copies;
  const glm::vec3 places[] = {{0, 0, 0}, {13.37f, -2.5f, 101.3f}, {-54.1f, 7.25f, 0.3f}};
  const float turns[] = {0, 73.3f, -161.7f};
  for (int i = 0; i < 3; ++i) {
    engine::SceneObject& o = app.CreateObject("Copy");
    o.GetTransform().localPosition = places[i];
    o.GetTransform().localRotation = glm::angleAxis(glm::radians(turns[i]), glm::vec3(0, 1, 0));
    auto& r = o.AddComponent<engine::MeshRenderer>();
    r.sharedMesh = mesh;
    auto& p = o.AddComponent<engine::PaintableMesh>();
    p.renderer = &r;
    p.Build(128, 128);
    copies.push_back(&p);
  }
  // The fixed seed gives the same 200 strokes on each run, so a mismatch can be repeated.
  engine::Random random(7);
  for (int k = 0; k < 200; ++k) {
    const glm::vec3 a(random.Range(-0.5f, 0.5f), random.Range(-0.9f, 0.9f),
                      random.Range(-0.5f, 0.5f));
    const glm::vec3 b = a + glm::vec3(random.Range(-0.2f, 0.2f), random.Range(-0.2f, 0.2f), 0);
    const float radius = random.Range(0.02f, 0.2f);
    // The colour changes with k, so the order in which strokes overlap shows in the picture too.
    // The second channel wraps at 256: k = 40 gives 280, stored as 24.
    const PaintColor color{static_cast<uint8_t>(k), static_cast<uint8_t>(k * 7), 9, 255};
    // The first copy paints from its own world hit; the others from the snapped local point
    // taken to their world, as a received stroke is.
    const glm::vec3 localA =
        PaintSurface::Snap(copies[0]->WorldToSurface(copies[0]->SurfaceToWorld(a)));
    const glm::vec3 localB =
        PaintSurface::Snap(copies[0]->WorldToSurface(copies[0]->SurfaceToWorld(b)));
    for (engine::PaintableMesh* c : copies) {
      // Going to world space and back rounds differently for each copy, most of all far from the
      // origin. Painting has to absorb those small differences, or texels at a brush's edge would
      // differ between copies.
      const glm::vec3 wa = c->SurfaceToWorld(localA), wb = c->SurfaceToWorld(localB);
      if (k % 2)
        c->Surface()->PaintLine(c->WorldToSurface(wa), c->WorldToSurface(wb), radius, color);
      else
        c->Surface()->PaintSphere(c->WorldToSurface(wa), radius, color);
    }
  }
  EXPECT_EQ(copies[0]->Surface()->PixelHash(), copies[1]->Surface()->PixelHash());
  EXPECT_EQ(copies[0]->Surface()->PixelHash(), copies[2]->Surface()->PixelHash());
  // Equal hashes would also come from three blank pictures, so this makes sure the strokes painted
  // something.
  EXPECT_NE(copies[0]->Surface()->PixelHash(), PaintSurface(*mesh, 128, 128).PixelHash());
}

// Keeps the hits it is handed, in order of arrival. It sits on the same object as the brush, so
// one pointer event can be checked both as a reported position and as painted texels.
struct Recorder : engine::Component, engine::IPaintPointReceiver, engine::IPaintLineReceiver {
  std::vector<glm::vec3> points;
  std::vector<std::pair<glm::vec3, glm::vec3>> lines;
  void HandleHitPoint(bool, int, float, int, glm::vec3 p, glm::quat) override {
    points.push_back(p);
  }
  void HandleHitLine(bool, int, float, int, glm::vec3 a, glm::vec3 b, glm::quat, bool) override {
    lines.push_back({a, b});
  }
};

// A camera above a plane whose bone turns it a quarter round: the screen hits land where the
// surface is drawn, and are reported at the same spot of the mesh at rest.
TEST(MeshPaintHitScreen, PointersOnAPosedMeshHitItsRestSurface) {
  engine::App app;
  engine::App::Scope scope(app);
  app.GetScreen().width = 200;
  app.GetScreen().height = 200;
  engine::SceneObject& cam = app.CreateObject("Camera");
  cam.GetTransform().localPosition = {0, 5, 0};
  // A quarter turn about x takes +z to -y, so the camera looks straight down on the plane from a
  // height of 5.
  cam.GetTransform().localRotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));
  auto& camera = cam.AddComponent<engine::Camera>();
  camera.fieldOfView = 60;

  engine::SceneObject& root = app.CreateObject("Character");
  engine::SceneObject& bone = root.CreateChild("Bone");
  bone.GetTransform().localRotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
  auto mesh = engine::Mesh::Plane(glm::vec2(2), 2);
  // All vertices follow bone 0, and the bind pose is the identity, so the drawn mesh is the rest
  // mesh turned by the bone alone.
  mesh->boneIndices.assign(mesh->positions.size(), 0);
  auto& skin = root.AddComponent<engine::SkinnedMeshRenderer>();
  skin.sharedMesh = mesh;
  skin.bones = {&bone.GetTransform()};
  skin.bindPoses = {glm::mat4(1)};
  auto& paintable = root.AddComponent<engine::PaintableMesh>();
  paintable.renderer = &skin;
  paintable.Build(32, 32);
  auto& brush = root.AddComponent<engine::MeshPaintBrush>();
  brush.target = &paintable;
  brush.radius = 0.3f;
  auto& recorder = root.AddComponent<Recorder>();
  auto& screen = root.AddComponent<engine::MeshPaintHitScreen>();
  screen.camera = &camera;
  screen.target = &paintable;

  // A point drawn at world (0.5, 0, 0) is, at rest, the point the quarter turn brought there.
  const glm::vec3 drawn(0.5f, 0, 0);
  // Undoing the quarter turn about y takes (0.5, 0, 0) to (0, 0, 0.5). The two are about 0.7
  // apart, so reporting the drawn point by mistake would fail the 0.01 tolerance.
  const glm::vec3 rest = glm::inverse(bone.GetTransform().Rotation()) * drawn;
  const glm::vec2 px(camera.WorldToScreenPoint(drawn));
  ASSERT_TRUE(screen.PointerDown(1, px));
  ASSERT_EQ(recorder.points.size(), 1u);
  EXPECT_NEAR(glm::length(recorder.points[0] - rest), 0, 0.01f);
  EXPECT_GT(brush.lastPainted, 0);
  // Dragging on the mesh gives a line from the last hit; off the mesh, nothing.
  const glm::vec2 px2(camera.WorldToScreenPoint({0.5f, 0, 0.5f}));
  screen.PointerMove(1, px2);
  ASSERT_EQ(recorder.lines.size(), 1u);
  EXPECT_NEAR(glm::length(recorder.lines[0].first - rest), 0, 0.01f);
  // With a 60 degree view from height 5 the picture spans about 2.9 units each way from its
  // centre, while the plane reaches only 1, so a ray through the corner pixel misses it.
  screen.PointerMove(1, {1, 1});
  EXPECT_EQ(recorder.lines.size(), 1u);
  screen.PointerUp(1);
  EXPECT_FALSE(screen.IsStroking(1));
  // A press that misses the mesh is reported as not taken.
  EXPECT_FALSE(screen.PointerDown(2, {1, 1}));
}

TEST(ColorPicker, HsvRoundTripsAndPicksRaiseTheColour) {
  // The grey entry has no saturation and so no hue of its own, yet it must come back unchanged.
  const glm::vec3 colours[] = {{1, 0, 0},          {0, 1, 0}, {0, 0, 1}, {0.98f, 0.5f, 0.45f},
                               {0.2f, 0.2f, 0.2f}, {1, 1, 0}};
  for (const glm::vec3& c : colours) {
    const glm::vec3 back = engine::ui::HsvToRgb(engine::ui::RgbToHsv(c));
    EXPECT_NEAR(glm::length(back - c), 0, 1e-5f);
  }
  engine::App app;
  engine::App::Scope scope(app);
  engine::SceneObject& parent = app.CreateObject("Parent");
  auto& picker = engine::ui::ColorPicker::Create(parent);
  std::vector<glm::vec4> raised;
  picker.onColorChanged.Add([&](glm::vec4 c) { raised.push_back(c); });
  // Setting the colour from code raises no event; only the picks below do. A listener can
  // therefore call SetColor without setting itself off again.
  picker.SetColor({0, 0, 1, 1});
  EXPECT_TRUE(raised.empty());
  // From blue, hue 0 gives red with saturation and value still 1. The next pick keeps that hue, so
  // the last colour raised is (1, 0, 0).
  picker.PickHue(0);
  picker.PickSaturationValue({1, 1});
  ASSERT_EQ(raised.size(), 2u);
  EXPECT_NEAR(glm::length(glm::vec3(raised.back()) - glm::vec3(1, 0, 0)), 0, 1e-5f);
}

TEST(ScreenCapture, ARequestIsAnsweredOnceByTheDrawnFrame) {
  engine::App app;
  auto& capture = engine::ScreenCapture::Of(app);
  EXPECT_FALSE(capture.Take());
  capture.Request();
  EXPECT_TRUE(capture.Pending());
  // Delivering the frame ends the request, but the image waits until Take hands it over, and a
  // second Take finds nothing.
  capture.Deliver(engine::Image(4, 2));
  EXPECT_FALSE(capture.Pending());
  auto frame = capture.Take();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width, 4);
  EXPECT_FALSE(capture.Take());
}

}  // namespace
