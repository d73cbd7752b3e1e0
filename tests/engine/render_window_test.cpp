// The window and renderer in a real X server: Xvfb with Mesa's software GL,
// started here on a free display (skipped when none can be started). Checks
// a screenshot with pixel probes, not against a golden image.

#include <SDL2/SDL.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include "engine/app.h"
#include "engine/input.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/png.h"
#include "engine/render/renderer.h"
#include "engine/render/renderers.h"
#include "engine/render/ttf_font.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/window.h"
#include "tests/support/x_server.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using testsupport::ArtefactDir;
using testsupport::XServer;

// Anchors and pivot all sit at the bottom-left corner, so x and y run right and up from the
// parent's bottom-left corner, in canvas units. The node belongs to the scene; the caller only
// gets a reference for adding more parts.
ui::RectTransform& Box(SceneObject& parent, const char* name, float x, float y, float w, float h,
                       glm::vec4 color) {
  ui::RectTransform& r = ui::AddNode(parent, name);
  r.anchorMin = r.anchorMax = r.pivot = {0, 0};
  r.sizeDelta = {w, h};
  r.SetAnchoredPosition({x, y});
  r.GetObject().AddComponent<ui::Image>().color = color;
  return r;
}

// Opens a 540 x 960 window for each test, or skips the test when there is no display or no GL
// context. A skip in SetUp leaves out the test body but TearDown still runs, so it has to cope
// with a window that was never opened.
class RenderWindowTest : public ::testing::Test {
 protected:
  // SetUp asks this rather than the constructor, where a virtual call would not reach the override
  // of a derived fixture.
  virtual bool Gles() const { return false; }
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    // The X, D-Bus and GL driver libraries leak at exit, which LeakSanitizer reports.
    GTEST_SKIP() << "not under AddressSanitizer";
#endif
    if (!XServer::Get().Ok()) GTEST_SKIP() << XServer::Get().Why();
    // The size has to be set before the window is opened, as the probes use fixed pixel positions.
    app.GetScreen().width = 540;
    app.GetScreen().height = 960;
    WindowOptions o;
    // Without vsync the steps do not wait for a display refresh.
    o.vsync = false;
    o.gles = Gles();
    window = Window::Open(app, o);
    if (!window) GTEST_SKIP() << "no OpenGL window";
  }
  void TearDown() override {
    // The window was opened on the app, so it is closed while the app is still there.
    window.reset();
  }

  App app;
  std::unique_ptr<Window> window;
};

// Image rows run from the top down while screen points and the UI count y up, so the row is
// flipped: yUp 0 reads row 959 of a 960 row image, and yUp 935 reads row 24. A position with no
// pixel gives -1 in each channel.
glm::ivec4 At(const Image& img, int x, int yUp) {
  const uint8_t* p = img.Pixel(x, img.height - 1 - yUp);
  return p ? glm::ivec4(p[0], p[1], p[2], p[3]) : glm::ivec4(-1);
}

// Compares red, green and blue one by one and ignores alpha. The tolerance leaves room for
// rounding and small differences between drivers.
bool Near(glm::ivec4 a, glm::ivec4 b, int tolerance = 12) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(a[i] - b[i]) > tolerance) return false;
  return true;
}

// Shared by the desktop GL and the ES test, so both are held to the same pixels. An ASSERT inside
// it returns from this function only, not from the test that called it.
void ScreenshotProbes(App& app, Window& window, const char* name);

TEST_F(RenderWindowTest, ScreenshotShowsTheSceneAndTheUi) {
  ScreenshotProbes(app, *window, "render_probe.png");
}

// The same shaders in an OpenGL ES 3.0 context.
class RenderGlesTest : public RenderWindowTest {
 protected:
  bool Gles() const override { return true; }
};

// The file name differs from the desktop one, so neither screenshot overwrites the other.
TEST_F(RenderGlesTest, EsContextDrawsTheSameFrame) {
  ScreenshotProbes(app, *window, "render_probe_es.png");
}

TEST_F(RenderWindowTest, FogSpritesAndLines) {
  SceneObject& camObj = app.CreateObject("Camera");
  auto& cam = camObj.AddComponent<Camera>();
  cam.backgroundColor = {0, 0, 0, 1};
  RenderSettings& rs = GetRenderSettings(app);
  rs.fog = true;
  rs.fogColor = {0, 0.5f, 0, 1};
  // Fog runs from depth 5 to 10. The wall at 30 is past the end and takes the fog colour entirely,
  // while the sprite and the lines at depth 4 lie before the start and keep their own colours.
  rs.fogStartDistance = 5;
  rs.fogEndDistance = 10;
  SceneObject& wall = app.CreateObject("Wall");
  wall.GetTransform().localPosition = {0, 0, 30};
  auto& wr = wall.AddComponent<MeshRenderer>();
  // At depth 30 the view is about 35 units high, so 200 covers it and no background shows around
  // the wall.
  wr.sharedMesh = Mesh::Quad({200, 200});
  wr.SetMaterial(RenderMaterial::Unlit({1, 1, 1, 1}));
  auto white = std::make_shared<Texture>(2, 2);
  // A white texture leaves the sprite's tint as the colour that is drawn.
  std::fill(white->Data().begin(), white->Data().end(), uint8_t{255});
  SceneObject& spriteObj = app.CreateObject("Sprite");
  spriteObj.GetTransform().localPosition = {-1, 0, 4};
  auto& sr = spriteObj.AddComponent<SpriteRenderer>();
  sr.sprite = Sprite::FromTexture(white);
  sr.sprite->pixelsPerUnit = 2;  // one unit square
  sr.color = {0, 0, 1, 1};
  auto& line = app.CreateObject("Line").AddComponent<LineRenderer>();
  line.positions = {{1, -1, 4}, {1, 1, 4}};
  line.startWidth = line.endWidth = 0.3f;
  line.startColor = line.endColor = {1, 1, 0, 1};
  // A capture is asked for before the step that draws the frame and fetched after it.
  window->RequestCapture();
  // This line is a request for one frame, unlike the LineRenderer above, so it is not probed again
  // in the second frame.
  Graphics::Of(app).DrawLine({-1, -1.5f, 4}, {1, -1.5f, 4}, {1, 0, 1, 1}, 0.2f);
  app.Step(1.0 / 60);
  auto img = window->TakeCapture();
  ASSERT_TRUE(img);
  // WorldToScreenPoint and At both count y up, so the point needs no flip here.
  auto probe = [&](glm::vec3 world) {
    glm::vec3 s = cam.WorldToScreenPoint(world);
    return At(*img, static_cast<int>(s.x), static_cast<int>(s.y));
  };
  // Half of 255 rounds to 128. The point (5, 5) falls between the sprite and the upright line on
  // screen, so nothing covers the wall there.
  EXPECT_TRUE(Near(probe({5, 5, 30}), {0, 128, 0, 255})) << "fogged wall";
  EXPECT_TRUE(Near(probe({-1, 0, 4}), {0, 0, 255, 255})) << "sprite";
  EXPECT_TRUE(Near(probe({1, 0, 4}), {255, 255, 0, 255})) << "line";
  EXPECT_TRUE(Near(probe({0, -1.5f, 4}), {255, 0, 255, 255})) << "immediate line";
  // The same pixel turns white once the fog is off, which shows that the green came from the fog
  // and not from the material.
  rs.fog = false;
  window->RequestCapture();
  app.Step(1.0 / 60);
  img = window->TakeCapture();
  ASSERT_TRUE(img);
  EXPECT_TRUE(Near(probe({5, 5, 30}), {255, 255, 255, 255})) << "wall without fog";
}

// The render scale: screen cameras draw into a smaller target that is scaled up, so the
// scene's edges soften while the overlay UI stays sharp; render targets keep their size.
TEST_F(RenderWindowTest, RenderScaleDrawsTheSceneSmallerAndScalesItUp) {
  SceneObject& camObj = app.CreateObject("Camera");
  auto& cam = camObj.AddComponent<Camera>();
  cam.backgroundColor = {0, 0, 0, 1};
  // A white square whose left edge runs down the screen at a fraction of a pixel.
  SceneObject& square = app.CreateObject("Square");
  square.GetTransform().localPosition = {0.0137f, 0, 5};
  auto& sr = square.AddComponent<MeshRenderer>();
  sr.sharedMesh = Mesh::Quad({2, 2});
  sr.SetMaterial(RenderMaterial::Unlit({1, 1, 1, 1}));
  ui::Canvas& canvas = ui::CreateCanvas(app, "Canvas");
  // The height is odd on purpose of the check below: 101 rows would be 50.5 rows in a half-size
  // target, so a bar drawn there could not keep a sharp top edge.
  Box(canvas.GetObject(), "Bar", 0, 0, 540, 101, {1, 0, 0, 1});

  // Grey pixels along one row across the square's left and right edges.
  auto softPixels = [&](const Image& img, int yUp) {
    // A pixel counts as soft when its red is neither near black nor near white, from 25 to 230.
    // Only red is read, so the row must stay clear of the red bar.
    int n = 0;
    for (int x = 0; x < img.width; ++x) {
      glm::ivec4 p = At(img, x, yUp);
      if (p.r > 24 && p.r < 231) ++n;
    }
    return n;
  };
  // The scale is set before the step because that step's frame is drawn with it.
  auto frame = [&](float scale) {
    GetRenderSettings(app).renderScale = scale;
    window->RequestCapture();
    app.Step(1.0 / 60);
    return window->TakeCapture();
  };
  auto sharp = frame(1.0f);
  ASSERT_TRUE(sharp);
  EXPECT_EQ(window->GetRenderer().LastStats().sceneWidth, 540);
  auto soft = frame(0.5f);
  ASSERT_TRUE(soft);
  // Half of 540 x 960.
  EXPECT_EQ(window->GetRenderer().LastStats().sceneWidth, 270);
  EXPECT_EQ(window->GetRenderer().LastStats().sceneHeight, 480);
  SaveScreenshot(*window, (ArtefactDir() / "render_scale_half.png").string(), 1);

  glm::vec3 centre = cam.WorldToScreenPoint({0, 0, 5});
  // The middle row, 480, crosses both edges of the square and lies well above the bar.
  int row = static_cast<int>(centre.y);
  EXPECT_TRUE(Near(At(*soft, static_cast<int>(centre.x), row), {255, 255, 255, 255}))
      << "the square fills the middle at either scale";
  // At full size an edge can leave at most one partly covered pixel, so two edges give at most 2.
  EXPECT_LE(softPixels(*sharp, row), 2);
  EXPECT_GE(softPixels(*soft, row), 2) << "half the pixels, scaled up: the edges blur";
  // The overlay bar is drawn at full size over the scaled scene: its top edge stays sharp.
  EXPECT_TRUE(Near(At(*soft, 270, 100), {255, 0, 0, 255}));
  // The bar fills rows 0 to 100, so row 101 is the first one above it and must be plain
  // background.
  EXPECT_TRUE(Near(At(*soft, 270, 101), {0, 0, 0, 255}));
  GetRenderSettings(app).renderScale = 1;
}

// Builds one scene and one UI, draws three frames, sends the last one through a PNG file and
// probes single pixels of what comes back. The probes are at points computed with the camera for
// the scene and at fixed pixels for the UI, so moving an object or a box means working out its
// probe again.
void ScreenshotProbes(App& app, Window& window, const char* name) {
  ASSERT_EQ(window.DrawableSize(), glm::ivec2(540, 960));
  // A scene: a lit red box over a grey floor, on a dark blue background.
  SceneObject& camObj = app.CreateObject("Camera");
  camObj.GetTransform().localPosition = {0, 1, -6};
  auto& cam = camObj.AddComponent<Camera>();
  cam.backgroundColor = {0.1f, 0.1f, 0.4f, 1};
  SceneObject& sun = app.CreateObject("Sun");
  sun.GetTransform().localRotation = glm::quat(glm::radians(glm::vec3(50, 30, 0)));
  sun.AddComponent<Light>();
  SceneObject& box = app.CreateObject("Box");
  box.GetTransform().localPosition = {0, 1, 0};
  auto& mr = box.AddComponent<MeshRenderer>();
  mr.sharedMesh = Mesh::Box();
  // Unlit material keeps the sun out of the colour, so the probe can expect 0.9 * 255 = 230 and
  // 0.1 * 255 = 26.
  mr.SetMaterial(RenderMaterial::Unlit({0.9f, 0.1f, 0.1f, 1}));
  SceneObject& floor = app.CreateObject("Floor");
  auto& fr = floor.AddComponent<MeshRenderer>();
  fr.sharedMesh = Mesh::Plane();
  fr.SetMaterial(RenderMaterial::Lit({0.7f, 0.7f, 0.7f, 1}));
  // Instanced spheres to the right.
  std::vector<glm::mat4> spheres;
  // The centres are at heights 0.5, 1.5 and 2.5, and the middle one is probed. At x = 1.2 with
  // radius 0.5 they start at 0.7, clear of the box that ends at 0.5.
  for (int i = 0; i < 3; ++i)
    spheres.push_back(glm::translate(glm::mat4(1), glm::vec3(1.2f, 0.5f + i * 1.0f, 0)));
  auto sphereMesh = Mesh::Sphere();
  auto sphereMat = RenderMaterial::Unlit({0.1f, 0.9f, 0.1f, 1});

  // A render target seen through a raw image.
  auto target = Texture::CreateRenderTarget(64, 64);
  SceneObject& rtCamObj = app.CreateObject("RT Camera");
  // From here the camera looks along +z with the whole scene behind it, so the target holds
  // nothing but its yellow background.
  rtCamObj.GetTransform().localPosition = {100, 100, 100};
  auto& rtCam = rtCamObj.AddComponent<Camera>();
  rtCam.targetTexture = target;
  rtCam.backgroundColor = {1, 1, 0, 1};
  // Cameras go in order of rising depth, so the target comes before the main camera.
  rtCam.depth = -1;

  // The UI: a top bar, a rounded panel with a label, a masked square and the raw image.
  ui::Canvas& canvas = ui::CreateCanvas(app, "Canvas");
  auto* scaler = canvas.GetObject().GetComponent<ui::CanvasScaler>();
  scaler->uiScaleMode = ui::CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1080, 1920};
  scaler->matchWidthOrHeight = 1;  // scale 0.5: canvas units are half pixels
  SceneObject& root = canvas.GetObject();
  // At half scale 1820 to 1920 becomes pixels 910 to 960, and the probe at 935 is in the middle.
  Box(root, "Bar", 0, 1820, 1080, 100, {0, 1, 0, 1});
  ui::RectTransform& panel = Box(root, "Panel", 140, 200, 800, 300, {1, 1, 1, 1});
  panel.GetObject().GetComponent<ui::Image>()->cornerRadius = 80;
  ui::RectTransform& label = ui::AddNode(panel.GetObject(), "Label");
  label.FillParent();
  auto& text = label.GetObject().AddComponent<ui::Text>();
  text.text = "Party";
  text.fontSize = 120;
  text.bold = true;
  text.color = {0, 0, 0, 1};
  text.alignment = ui::TextAnchor::MiddleCenter;
  ui::RectTransform& mask = Box(root, "Mask", 40, 1400, 200, 200, {0, 0, 1, 1});
  mask.GetObject().AddComponent<ui::Mask>().showMaskGraphic = false;
  // Relative to the mask, the child covers pixels 70 to 270 by 750 to 950, of which the mask
  // leaves 70 to 120 by 750 to 800.
  Box(mask.GetObject(), "Inside", 100, 100, 400, 400, {1, 0, 1, 1});
  ui::RectTransform& raw = ui::AddNode(root, "Raw");
  raw.anchorMin = raw.anchorMax = raw.pivot = {0, 0};
  raw.sizeDelta = {200, 200};
  // In pixels the raw image covers 420 to 520 by 700 to 800, so its probe at (470, 750) is the
  // centre.
  raw.SetAnchoredPosition({840, 1400});
  raw.GetObject().AddComponent<ui::RawImage>().texture = target;

  fs::path file = ArtefactDir() / name;
  for (int i = 0; i < 3; ++i) {
    // Draw requests last one frame, so the spheres have to be asked for again before each step,
    // the captured one included.
    Graphics::Of(app).DrawMeshInstanced(sphereMesh, sphereMat, spheres);
    if (i == 2) window.RequestCapture();
    app.Step(1.0 / 60);
  }
  auto frame = window.TakeCapture();
  ASSERT_TRUE(frame);
  // Probing the file read back, rather than the frame in memory, covers writing and reading as
  // well.
  ASSERT_TRUE(WritePng(file, *frame));
  auto img = ReadPng(file);
  ASSERT_TRUE(img);
  ASSERT_EQ(img->width, 540);
  ASSERT_EQ(img->height, 960);

  EXPECT_TRUE(Near(At(*img, 270, 935), {0, 255, 0, 255})) << "top bar";
  EXPECT_TRUE(Near(At(*img, 270, 700), {26, 26, 102, 255})) << "camera background";
  glm::vec3 boxOnScreen = cam.WorldToScreenPoint({0, 1, 0});
  EXPECT_TRUE(Near(At(*img, static_cast<int>(boxOnScreen.x), static_cast<int>(boxOnScreen.y)),
                   {230, 26, 26, 255}))
      << "box";
  glm::vec3 sphereOnScreen = cam.WorldToScreenPoint({1.2f, 1.5f, 0});
  EXPECT_TRUE(Near(At(*img, static_cast<int>(sphereOnScreen.x), static_cast<int>(sphereOnScreen.y)),
                   {26, 230, 26, 255}))
      << "instanced sphere";
  // Panel: 70..470 x 100..250 in pixels; rounded corners of 40 px.
  EXPECT_TRUE(Near(At(*img, 100, 175), {255, 255, 255, 255})) << "panel";
  // The corner's arc has its centre at (110, 140). This pixel is 38 away on both axes, about 54 in
  // all, which is beyond the radius of 40.
  EXPECT_FALSE(Near(At(*img, 72, 102), {255, 255, 255, 255}, 10)) << "rounded corner";
  // The mask hides its own square and clips the child to 20..120 x 700..800.
  EXPECT_TRUE(Near(At(*img, 100, 760), {255, 0, 255, 255})) << "masked child";
  // The child would reach this pixel if it were not clipped. The wide tolerance makes the check
  // demand a clearly different colour.
  EXPECT_FALSE(Near(At(*img, 160, 760), {255, 0, 255, 255}, 60)) << "clipped part";
  // This pixel is inside the mask but outside the child, so only the mask's own blue could show
  // here.
  EXPECT_FALSE(Near(At(*img, 30, 710), {0, 0, 255, 255}, 60)) << "hidden mask graphic";
  EXPECT_TRUE(Near(At(*img, 470, 750), {255, 255, 0, 255})) << "render target";
  // The skip comes this late so that the probes above count even without the font.
  if (TtfFont::FindSystemFont(true).empty()) GTEST_SKIP() << "no DejaVu font for the text probe";
  int dark = 0;
  // The area is 240 x 90 pixels around the panel's centre at (270, 175). Black text on white makes
  // low red enough to find it, and the upper limit is half the area, 10800.
  for (int y = 130; y < 220; ++y)
    for (int x = 150; x < 390; ++x)
      if (At(*img, x, y).r < 80) ++dark;
  EXPECT_GT(dark, 1500) << "the label is drawn";
  EXPECT_LT(dark, 240 * 90 / 2) << "the label is text, not a block";
  ::testing::Test::RecordProperty("screenshot", file.string());
}

TEST_F(RenderWindowTest, SdlEventsBecomeInputAndScreenshotsAreWritten) {
  ui::Canvas& canvas = ui::CreateCanvas(app, "Canvas");
  auto& b = Box(canvas.GetObject(), "Button", 0, 0, 100, 100, {1, 1, 1, 1});
  auto& button = b.GetObject().AddComponent<ui::Button>();
  int clicks = 0;
  button.onClick.Add([&] { ++clicks; });
  struct FocusProbe : Component {
    std::vector<bool> seen;
    void OnApplicationFocus(bool f) override { seen.push_back(f); }
  };
  auto& probe = app.CreateObject("Probe").AddComponent<FocusProbe>();
  app.Step(1.0 / 60);

  // A click 50 px from the bottom-left corner of the window (SDL counts y down).
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    // The event starts zeroed and carries the window's id, as a real one would. The two steps
    // after each push let the press be seen in a frame of its own before the release is sent.
    SDL_Event e{};
    e.type = type;
    e.button.windowID = SDL_GetWindowID(window->Handle());
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = 50;
    e.button.y = 960 - 50;
    SDL_PushEvent(&e);
    app.Step(1.0 / 60);
    app.Step(1.0 / 60);
  }
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(app.GetInput().MousePosition(), glm::vec2(50, 50));

  SDL_Event esc{};
  esc.type = SDL_KEYDOWN;
  esc.key.keysym.sym = SDLK_ESCAPE;
  SDL_PushEvent(&esc);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  // In UTF-8 the second letter takes two bytes, so this also checks that text is not cut up byte
  // by byte.
  std::snprintf(text.text.text, sizeof(text.text.text), "%s", "hé");
  SDL_PushEvent(&text);
  app.Step(1.0 / 60);
  app.Step(1.0 / 60);
  EXPECT_TRUE(app.GetInput().BackPressed());
  app.Step(1.0 / 60);  // the text waits behind the back button's release
  EXPECT_EQ(app.GetInput().TextThisFrame(), "hé");

  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.windowID = SDL_GetWindowID(window->Handle());
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&focus);
  app.Step(1.0 / 60);
  // An ASSERT, because back() on an empty vector is undefined. Only the last entry is compared, so
  // focus changes recorded earlier do not matter.
  ASSERT_FALSE(probe.seen.empty());
  EXPECT_FALSE(probe.seen.back());

  fs::path file = ArtefactDir() / "screenshot_function.png";
  ASSERT_TRUE(SaveScreenshot(*window, file.string(), 2));
  auto img = ReadPng(file);
  ASSERT_TRUE(img);
  EXPECT_TRUE(Near(At(*img, 50, 50), {255, 255, 255, 255}));
  // No directory can be made under /proc, so the write fails and the function has to report it by
  // its result.
  EXPECT_FALSE(SaveScreenshot(*window, "/proc/no/such/dir/x.png", 1));
}

}  // namespace
}  // namespace engine
