// The world layer in a real window (Xvfb, Mesa's software GL): characters on a floor with
// shadows and fog, a grid of blocks, particles, name tags and the edge arrow of a character
// out of view. Probed here and kept as a PNG to look at.

#include <gtest/gtest.h>

#include "engine/app.h"
#include "engine/render/png.h"
#include "engine/render/renderer.h"
#include "engine/window.h"
#include "tests/support/test_world.h"
#include "tests/support/x_server.h"

namespace {

using namespace engine;

glm::ivec3 At(const Image& img, glm::vec3 screen) {
  const uint8_t* p =
      img.Pixel(static_cast<int>(screen.x), img.height - 1 - static_cast<int>(screen.y));
  return p ? glm::ivec3(p[0], p[1], p[2]) : glm::ivec3(-1);
}

int Brightness(glm::ivec3 c) {
  return c.r + c.g + c.b;
}

TEST(WorldScreenshotTest, CharactersShadowsFogParticlesAndNameTags) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "not under AddressSanitizer";
#endif
  if (!testsupport::XServer::Get().Ok()) GTEST_SKIP() << testsupport::XServer::Get().Why();
  App app;
  app.GetScreen().width = 540;
  app.GetScreen().height = 960;
  WindowOptions o;
  o.vsync = false;
  auto window = Window::Open(app, o);
  if (!window) GTEST_SKIP() << "no OpenGL window";
  testsupport::TestWorld w = testsupport::TestWorld::Build(app);
  const auto file = testsupport::ArtefactDir() / "world_scene.png";
  app.StepFor(0.5);
  w.burst->Play();  // a fresh explosion in the shot
  ASSERT_TRUE(SaveScreenshot(*window, file.string(), 10));
  const Renderer::Stats& stats = window->GetRenderer().LastStats();
  // Instanced blocks: far fewer draws than blocks.
  EXPECT_GT(w.blocks, 250);
  EXPECT_LT(stats.drawCalls, 400);

  auto img = ReadPng(file);
  ASSERT_TRUE(img);
  Camera& cam = *w.camera;
  // A pillar's shadow on the floor beside it is darker than the lit floor on its other side.
  const glm::vec3 sun = w.light->Direction();
  const glm::vec3 top = testsupport::TestWorld::Cell(12, 12) + glm::vec3(0, 0.48f, 0);
  glm::vec3 away(sun.x, 0, sun.z);
  away = glm::normalize(away) * (top.y / std::max(-sun.y, 0.1f) * 0.8f);
  const glm::vec3 shade(top.x + away.x, 0.01f, top.z + away.z);
  const glm::vec3 lit(top.x - away.x, 0.01f, top.z + away.z);
  EXPECT_LT(Brightness(At(*img, cam.WorldToScreenPoint(shade))) * 100,
            Brightness(At(*img, cam.WorldToScreenPoint(lit))) * 85);
  // Fog: the far edge of the grid is paler than the near one.
  auto wallTop = [](int x, int z) {
    return testsupport::TestWorld::Cell(x, z) + glm::vec3(0, 0.48f, 0);
  };
  EXPECT_GT(Brightness(At(*img, cam.WorldToScreenPoint(wallTop(12, 24)))),
            Brightness(At(*img, cam.WorldToScreenPoint(wallTop(12, 0)))));
  // The particle burst is bright and warm.
  const glm::vec3 boom =
      cam.WorldToScreenPoint(testsupport::TestWorld::Cell(12, 6) + glm::vec3(0, 0.5f, 0));
  glm::ivec3 fire(0);
  for (int dy = -12; dy <= 12; dy += 3)
    for (int dx = -12; dx <= 12; dx += 3) {
      glm::ivec3 c = At(*img, boom + glm::vec3(dx, dy, 0));
      if (c.r - c.b > fire.r - fire.b) fire = c;
    }
  EXPECT_GT(fire.r, 200);
  EXPECT_GT(fire.r, fire.b + 80);
  // The eighth character is out of view: its tag sits at the screen's edge with the arrow.
  EXPECT_FALSE(w.tags[7]->WasOnScreen());
  EXPECT_TRUE(w.tags[0]->WasOnScreen());
}

}  // namespace
