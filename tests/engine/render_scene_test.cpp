// Renderer data without a window: primitive meshes, camera projection in the
// left-handed world, per-frame draw requests, lights and PNG files.

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/app.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh.h"
#include "engine/render/png.h"
#include "engine/render/renderers.h"
#include "engine/scene_object.h"

namespace engine {
namespace {

// The winding check takes each triangle's normal from (b - a) x (d - a) and compares it with the
// triangle's centroid. That tells outward from inward only because these four solids are convex
// and centred on the origin, so a mesh with another centre or a hollow would need another test.
TEST(RenderMeshTest, PrimitivesFaceOutwardAndHaveTheirSizes) {
  struct Case {
    const char* name;
    std::shared_ptr<Mesh> mesh;
    glm::vec3 min, max;
  };
  // Box takes full edge lengths, so 2 becomes -1 to 1. Capsule and Cylinder take a radius and a
  // total height: the capsule's 2 includes its round caps, or its bounds would reach past 1.
  const Case cases[] = {
      {"box", Mesh::Box({2, 1, 3}), {-1, -0.5f, -1.5f}, {1, 0.5f, 1.5f}},
      {"sphere", Mesh::Sphere(), glm::vec3(-0.5f), glm::vec3(0.5f)},
      {"capsule", Mesh::Capsule(0.5f, 2), {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
      {"cylinder", Mesh::Cylinder(0.5f, 2), {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Mesh& m = *c.mesh;
    ASSERT_EQ(m.normals.size(), m.positions.size());
    // The winding loop reads i, i + 1 and i + 2, so a stray index at the end would carry it past
    // the array.
    ASSERT_EQ(m.indices.size() % 3, 0u);
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR(m.BoundsMin()[a], c.min[a], 1e-3f);
      EXPECT_NEAR(m.BoundsMax()[a], c.max[a], 1e-3f);
    }
    int inward = 0;
    for (size_t i = 0; i < m.indices.size(); i += 3) {
      glm::vec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]],
                d = m.positions[m.indices[i + 2]];
      glm::vec3 n = glm::cross(b - a, d - a);
      // A triangle with two corners in one place, as can occur at a pole, has no normal to judge.
      if (glm::length(n) < 1e-7f) continue;
      if (glm::dot(n, (a + b + d) / 3.0f) <= 0) ++inward;
    }
    EXPECT_EQ(inward, 0);
  }
  // Three segments a side make 4 x 4 = 16 shared vertices.
  auto plane = Mesh::Plane({4, 2}, 3);
  EXPECT_EQ(plane->positions.size(), 16u);
  glm::vec3 up =
      glm::cross(plane->positions[plane->indices[1]] - plane->positions[plane->indices[0]],
                 plane->positions[plane->indices[2]] - plane->positions[plane->indices[0]]);
  // The plane is flat, so its first triangle stands for the whole: its front is up.
  EXPECT_GT(up.y, 0);
  auto quad = Mesh::Quad();
  glm::vec3 qn = glm::cross(quad->positions[quad->indices[1]] - quad->positions[quad->indices[0]],
                            quad->positions[quad->indices[2]] - quad->positions[quad->indices[0]]);
  // The quad's front looks towards -z, which is towards a camera that looks along +z.
  EXPECT_LT(qn.z, 0);
}

// Index 7 has no vertex among the three, so the whole second triangle goes and the first stays.
// Validate also fills in the missing normals, one a vertex, and returns false because it had to
// drop something; a second call finds nothing to drop and returns true. Validate takes no app, so
// the scope is what ties its message to this app's log.
TEST(RenderMeshTest, ValidateDropsIndicesOutsideTheVertices) {
  App app;
  App::Scope scope(app);
  Mesh m;
  m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  m.indices = {0, 1, 2, 0, 1, 7};
  EXPECT_FALSE(m.Validate());
  EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(m.normals.size(), 3u);
  EXPECT_TRUE(app.GetLog().Contains("dropped triangles"));
  EXPECT_TRUE(m.Validate());
}

class RenderCameraTest : public ::testing::Test {
 protected:
  // The camera stays at the origin, unturned, so the tests can work out pixels by hand: the middle
  // of 800 x 600 is (400, 300).
  RenderCameraTest() {
    app.GetScreen().width = 800;
    app.GetScreen().height = 600;
    cam = &app.CreateObject("Camera").AddComponent<Camera>();
  }
  App app;
  Camera* cam;
};

TEST_F(RenderCameraTest, LooksAlongPlusZWithYUpAndXRight) {
  glm::vec3 c = cam->WorldToScreenPoint({0, 0, 10});
  EXPECT_NEAR(c.x, 400, 1e-3f);
  EXPECT_NEAR(c.y, 300, 1e-3f);
  // The z of a screen point is the depth in world units along the view axis, not a 0 to 1 buffer
  // value.
  EXPECT_NEAR(c.z, 10, 1e-4f);
  EXPECT_GT(cam->WorldToScreenPoint({1, 0, 10}).x, 400);
  EXPECT_GT(cam->WorldToScreenPoint({0, 1, 10}).y, 300);
  EXPECT_LT(cam->WorldToScreenPoint({0, 0, -10}).z, 0);  // behind
  // The vertical field of view reaches the top edge.
  float top = 10 * std::tan(glm::radians(30.0f));
  // Half of a 60 degree view is 30 degrees, so at depth 10 the top edge is at 10 * tan(30) = 5.77,
  // which has to land on y = 600.
  EXPECT_NEAR(cam->WorldToScreenPoint({0, top, 10}).y, 600, 1e-2f);
  // A positive turn about y is clockwise seen from above: +z turns to +x.
  cam->GetTransform().localRotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
  // After the quarter turn the camera looks along world +x, so this point is straight ahead at
  // depth 10.
  glm::vec3 r = cam->WorldToScreenPoint({10, 0, 0});
  EXPECT_NEAR(r.x, 400, 1e-2f);
  EXPECT_NEAR(r.z, 10, 1e-3f);
}

TEST_F(RenderCameraTest, RaysAndScreenPointsRoundTrip) {
  cam->GetTransform().localPosition = {3, 2, -7};
  cam->GetTransform().localRotation = glm::quat(glm::radians(glm::vec3(20, -35, 0)));
  for (bool ortho : {false, true}) {
    cam->orthographic = ortho;
    for (glm::vec2 s : {glm::vec2(0, 0), glm::vec2(400, 300), glm::vec2(790, 10)}) {
      glm::vec3 w = cam->ScreenToWorldPoint({s.x, s.y, 12});
      glm::vec3 back = cam->WorldToScreenPoint(w);
      EXPECT_NEAR(back.x, s.x, 1e-2f) << ortho;
      EXPECT_NEAR(back.y, s.y, 1e-2f) << ortho;
      EXPECT_NEAR(back.z, 12, 1e-3f) << ortho;
      // Only x and y are compared for the ray, since a distance along a slanted ray is not the
      // same as a depth.
      Ray ray = cam->ScreenPointToRay(s);
      glm::vec3 onRay = cam->WorldToScreenPoint(ray.GetPoint(20));
      EXPECT_NEAR(onRay.x, s.x, 1e-2f) << ortho;
      EXPECT_NEAR(onRay.y, s.y, 1e-2f) << ortho;
    }
  }
  // Orthographic size is half the view height.
  cam->GetTransform().localPosition = glm::vec3(0);
  cam->GetTransform().localRotation = glm::quat(1, 0, 0, 0);
  // The loop's last pass left the camera orthographic, which this check relies on. With size 5, a
  // point 5 up lies half a view above the middle: 300 + 300 = 600.
  cam->orthographicSize = 5;
  EXPECT_NEAR(cam->WorldToScreenPoint({0, 5, 3}).y, 600, 1e-3f);
  // A render target sets the pixel size.
  cam->targetTexture = Texture::CreateRenderTarget(64, 32);
  EXPECT_EQ(cam->PixelSize(), glm::vec2(64, 32));
}

// With no camera marked as main, the only one there is serves; a marked one takes over until it is
// destroyed. AllCameras sorts by rising depth, so -5 comes first. The main light is the brightest
// enabled one, and disabling it hands the role to the next.
TEST_F(RenderCameraTest, MainCameraAndMainLight) {
  EXPECT_EQ(Camera::Main(app), cam);
  auto& second = app.CreateObject("Second").AddComponent<Camera>();
  second.isMainCamera = true;
  EXPECT_EQ(Camera::Main(app), &second);
  second.depth = -5;
  EXPECT_EQ(Camera::AllCameras(app).front(), &second);
  app.Destroy(second.GetObject());
  EXPECT_EQ(Camera::Main(app), cam);
  EXPECT_FALSE(Camera::IsLive(app, &second));

  EXPECT_EQ(Light::Main(app), nullptr);
  auto& dim = app.CreateObject("Dim").AddComponent<Light>();
  dim.intensity = 0.3f;
  auto& bright = app.CreateObject("Bright").AddComponent<Light>();
  bright.intensity = 1.2f;
  EXPECT_EQ(Light::Main(app), &bright);
  bright.SetEnabled(false);
  EXPECT_EQ(Light::Main(app), &dim);
  GetRenderSettings(app).shadowDistance = 10;
  EXPECT_EQ(GetRenderSettings(app).shadowDistance, 10);
}

TEST(RenderGraphicsTest, DrawRequestsLastOneFrame) {
  App app;
  Graphics& g = Graphics::Of(app);
  auto mesh = Mesh::Box();
  auto mat = RenderMaterial::Lit(glm::vec4(1));
  // Two matrices in one call still count as one request, hence the 1 expected below.
  g.DrawMeshInstanced(mesh, mat, {glm::mat4(1), glm::mat4(2)});
  g.DrawLine({0, 0, 0}, {1, 0, 0}, glm::vec4(1));
  g.DrawLine({0, 0, 0}, {1, 0, 0}, glm::vec4(1), -1);  // refused
  g.DrawMesh(nullptr, glm::mat4(1), mat);              // refused
  // The lists are read from inside a frame, because the requests are there for that frame only.
  struct Reader : Component {
    size_t meshes = 0, lines = 0;
    void Update() override {
      meshes = Graphics::Of(GetApp()).Meshes().size();
      lines = Graphics::Of(GetApp()).Lines().size();
    }
  };
  auto& r = app.CreateObject("Reader").AddComponent<Reader>();
  app.Step(1.0 / 60);  // asked for between frames: for this one
  EXPECT_EQ(r.meshes, 1u);
  EXPECT_EQ(r.lines, 1u);
  app.Step(1.0 / 60);
  EXPECT_EQ(r.meshes, 0u);
}

TEST(RenderPngTest, RoundTripsAndRefusesBrokenFiles) {
  namespace fs = std::filesystem;
  // The process id keeps test runs that go on side by side out of each other's files. Nothing here
  // creates the directory, so the first WritePng has to.
  fs::path dir = fs::temp_directory_path() / ("png_test_" + std::to_string(::getpid()));
  Image img(3, 2);
  // Four bytes a pixel give 3 x 2 x 4 = 24 values, the last 230, so no value wraps or repeats and
  // a swapped channel or row would show.
  for (size_t i = 0; i < img.pixels.size(); ++i) img.pixels[i] = static_cast<uint8_t>(i * 10);
  std::string error;
  ASSERT_TRUE(WritePng(dir / "a.png", img, &error)) << error;
  auto back = ReadPng(dir / "a.png");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 3);
  EXPECT_EQ(back->pixels, img.pixels);

  { std::ofstream(dir / "bad.png", std::ios::binary) << "\x89PNG\r\n\x1a\nnot really"; }
  // The signature is right and what follows is not, so the refusal must come from reading the
  // chunks.
  EXPECT_FALSE(ReadPng(dir / "bad.png", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(ReadPng(dir / "missing.png", &error));
  EXPECT_FALSE(DecodePng({}, &error));
  // An image without pixels is refused rather than written as an empty file.
  EXPECT_FALSE(WritePng(dir / "empty.png", Image(), &error));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace engine
