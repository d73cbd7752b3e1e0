/*
 * Builds the scene graph top down in one pass. BuildEnvironment clamps the count, makes floor,
 * steps, light and camera, then calls BuildStation for each index, which creates a station's
 * objects and stores pointers to them in its PlayerArea. StationLayout places both the steps and
 * the stations, so they must get the same count to line up. Meshes and materials come from one
 * StationParts in the App's state, so a change to one of them shows on every station. Sizes are
 * local to the parent, and whatever hangs under the board is shrunk with it.
 */
#include "games/draw_it/station_builder.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "core/app/character_looks.h"
#include "engine/animator.h"
#include "engine/app.h"
#include "engine/particle_system.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh.h"
#include "engine/render/render_material.h"
#include "engine/render/renderers.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "games/draw_it/brush_texture.h"
#include "games/draw_it/draw_it_math.h"
#include "games/draw_it/level_area_environment.h"
#include "games/draw_it/player_area.h"
#include "games/draw_it/world_drawing_canvas.h"

namespace game::DrawIt {

namespace {

using engine::Mesh;
using engine::RenderMaterial;
using engine::SceneObject;

// Two columns stand at x = -1.7 and 1.7. Each further row is 3 back and 1.5 up, so the fourth row
// is at z = 9, y = 4.5.
constexpr float kColumnSpacing = 3.4f;
constexpr float kRowDepth = 3.0f;
constexpr float kRowRise = 1.5f;
constexpr float kBoardHeight = 1.95f;
constexpr float kBoardScale = 0.62f;

// Channels are 0 to 255 and are not clamped; alpha is fixed at 1.
glm::vec4 Rgb(int r, int g, int b) {
  return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f};
}

// The avatar colours of the circles, one per avatar.
const glm::vec4 kAvatarColors[] = {Rgb(255, 92, 92),   Rgb(255, 170, 40), Rgb(250, 220, 60),
                                   Rgb(90, 210, 110),  Rgb(60, 190, 230), Rgb(90, 120, 255),
                                   Rgb(180, 100, 240), Rgb(255, 120, 200)};

// Meshes and materials every station shares, made once per App.
struct StationParts {
  // Box, cylinder and quad have unit size, so the scale given to Piece is the finished part's size
  // in its parent's units.
  std::shared_ptr<Mesh> box = Mesh::Box(glm::vec3(1));
  std::shared_ptr<Mesh> cylinder = Mesh::Cylinder(0.5f, 1, 20);
  std::shared_ptr<Mesh> quad = Mesh::Quad(glm::vec2(1));
  std::shared_ptr<Mesh> floor = Mesh::Plane(glm::vec2(60), 1);
  std::shared_ptr<RenderMaterial> wood = RenderMaterial::Lit(Rgb(176, 122, 74), "Easel_Wood");
  std::shared_ptr<RenderMaterial> frame = RenderMaterial::Lit(Rgb(120, 78, 46), "Easel_Frame");
  std::shared_ptr<RenderMaterial> floorMat = RenderMaterial::Lit(Rgb(236, 214, 178), "Floor");
  std::shared_ptr<RenderMaterial> rug = RenderMaterial::Lit(Rgb(120, 168, 200), "Rug");
  std::shared_ptr<RenderMaterial> penBody = RenderMaterial::Lit(Rgb(50, 96, 220), "Pen_Body");
  std::shared_ptr<RenderMaterial> penTip = RenderMaterial::Lit(Rgb(30, 30, 36), "Pen_Tip");
  std::shared_ptr<RenderMaterial> eraserRubber =
      RenderMaterial::Lit(Rgb(255, 140, 160), "Eraser_Rubber");
  std::shared_ptr<RenderMaterial> eraserSleeve =
      RenderMaterial::Lit(Rgb(60, 140, 230), "Eraser_Sleeve");
  std::shared_ptr<RenderMaterial> beam =
      RenderMaterial::Unlit(glm::vec4(0.35f, 0.95f, 1, 0.55f), "Scan_Beam");
  // Same order as kAvatarColors, so an index into one fits the other.
  std::vector<std::shared_ptr<RenderMaterial>> avatarColors;
  std::shared_ptr<engine::Texture> brush = MakeSoftBrushTexture();

  StationParts() {
    // Without fog the beam keeps its colour on the far rows too.
    beam->useFog = false;
    for (size_t i = 0; i < std::size(kAvatarColors); ++i)
      avatarColors.push_back(
          RenderMaterial::Lit(kAvatarColors[i], "Avatar_Color_" + std::to_string(i)));
  }
};

StationParts& Parts(engine::App& app) {
  return app.State<StationParts>();
}

// Adds a child with a mesh. Position, scale and rotation are relative to `parent`, so a piece
// under the board is also scaled by kBoardScale. The pointers are taken by value: moving them here
// leaves the shared StationParts intact.
SceneObject& Piece(SceneObject& parent, const std::string& name, std::shared_ptr<Mesh> mesh,
                   std::shared_ptr<RenderMaterial> material, glm::vec3 position, glm::vec3 scale,
                   glm::vec3 eulerDegrees = glm::vec3(0), bool shadows = true) {
  SceneObject& o = parent.CreateChild(name);
  o.GetTransform().localPosition = position;
  o.GetTransform().localScale = scale;
  o.GetTransform().localRotation = EulerDegrees(eulerDegrees);
  auto& r = o.AddComponent<engine::MeshRenderer>();
  r.sharedMesh = std::move(mesh);
  r.SetMaterial(std::move(material));
  r.castShadows = shadows;
  return o;
}

// The pen, tip at its origin pointing into the board (+z), the body leaning back and up.
SceneObject& BuildPen(SceneObject& board, StationParts& p) {
  SceneObject& pen = board.CreateChild("Pen");
  // The lean sits on a child, so the pen object can be moved without disturbing it. The turn is
  // about the pen's origin, which keeps the tip there.
  SceneObject& lean = pen.CreateChild("Lean");
  lean.GetTransform().localRotation = EulerDegrees({-35, 20, 0});
  // Turning by 90 degrees about x lays the cylinder's length along z. The tip then spans z = -0.12
  // to 0 and the body -0.73 to -0.11, overlapping by 0.01 so that no gap shows.
  Piece(lean, "Tip", p.cylinder, p.penTip, {0, 0, -0.06f}, {0.05f, 0.12f, 0.05f}, {90, 0, 0});
  Piece(lean, "Body", p.cylinder, p.penBody, {0, 0, -0.42f}, {0.09f, 0.62f, 0.09f}, {90, 0, 0});
  return pen;
}

// The eraser: its forward axis away from the board (-z of the board), its up along the stroke.
SceneObject& BuildEraser(SceneObject& board, StationParts& p) {
  SceneObject& eraser = board.CreateChild("Eraser");
  // The rubber spans z = -0.01 to 0.13, so its face reaches just past the origin; the sleeve
  // starts at 0.11 and covers its back end.
  Piece(eraser, "Rubber", p.box, p.eraserRubber, {0, 0, 0.06f}, {0.24f, 0.12f, 0.14f});
  Piece(eraser, "Sleeve", p.box, p.eraserSleeve, {0, 0, 0.2f}, {0.26f, 0.14f, 0.18f});
  return eraser;
}

// Makes a centred, bold, one-line text and leaves its string to the caller. With wrapping off, a
// long number stays on one line instead of breaking; with raycasts off, the label takes no pointer
// input.
engine::ui::Text& Label(SceneObject& parent, const std::string& name, glm::vec2 size,
                        glm::vec2 position, float fontSize, glm::vec4 color) {
  engine::ui::RectTransform& rt = engine::ui::AddNode(parent, name);
  rt.sizeDelta = size;
  rt.SetAnchoredPosition(position);
  auto& t = rt.GetObject().AddComponent<engine::ui::Text>();
  t.fontSize = fontSize;
  t.bold = true;
  t.color = color;
  t.alignment = engine::ui::TextAnchor::MiddleCenter;
  t.wrap = false;
  t.raycastTarget = false;
  return t;
}

// Small motes drifting out of a flat box, emitted while the system plays; additive ones glow
// (and vanish over white).
void Motes(engine::ParticleSystem& ps, float rate, glm::vec3 box, float maxSpeed, glm::vec4 color,
           bool additive) {
  ps.loop = true;
  ps.rateOverTime = rate;
  ps.shape = engine::ParticleShape::Box;
  ps.boxSize = box;
  // The slowest motes move at a fifth of the top speed: 0.1 to 0.5 for the sparkles, 0.06 to 0.3
  // for the scan.
  ps.speedMin = 0.2f * maxSpeed;
  ps.speedMax = maxSpeed;
  ps.sizeMin = 0.04f;
  ps.sizeMax = 0.1f;
  ps.startColor = color;
  ps.additive = additive;
}

// The score display over the board: a panel with the fill slider and its glow, and the
// revealed score; and the player's total on a plate under the board.
void BuildScoreDisplay(SceneObject& station, PlayerArea& area) {
  SceneObject& root = station.CreateChild("ScoreDisplay");
  // Placed on the station and not the board, so kBoardScale does not apply. Negative z is the side
  // the camera looks from.
  root.GetTransform().localPosition = {0, kBoardHeight + 1.2f, -0.15f};
  area.scoreDisplayRoot = &root;
  engine::ui::RectTransform& canvasRect = engine::ui::AddNode(root, "ScoreCanvas");
  canvasRect.sizeDelta = {320, 110};
  SceneObject& canvasObject = canvasRect.GetObject();
  // Turns canvas units into scene units: 320 x 110 becomes about 1.98 x 0.68. The total's canvas
  // uses the same factor, so font sizes compare directly between the two.
  canvasObject.GetTransform().localScale = glm::vec3(0.0062f);
  auto& canvas = canvasObject.AddComponent<engine::ui::Canvas>();
  canvas.renderMode = engine::ui::RenderMode::WorldSpace;

  engine::ui::RectTransform& panel = engine::ui::AddNode(canvasObject, "Panel");
  panel.FillParent();
  auto& bg = panel.GetObject().AddComponent<engine::ui::Image>();
  bg.color = glm::vec4(0.12f, 0.1f, 0.22f, 0.92f);
  bg.cornerRadius = 28;
  bg.raycastTarget = false;

  engine::ui::RectTransform& glowRect = engine::ui::AddNode(panel.GetObject(), "SliderGlow");
  // Shares the slider's centre and is 16 units larger each way, leaving a rim of 8 around it. Keep
  // the two positions equal when moving either.
  glowRect.sizeDelta = {236, 46};
  glowRect.SetAnchoredPosition({-28, -18});
  auto& glow = glowRect.GetObject().AddComponent<engine::ui::Image>();
  // Alpha 0: the glow is invisible until its alpha is raised through area.sliderBgGlow.
  glow.color = glm::vec4(1.0f, 0.85f, 0.3f, 0.0f);
  glow.cornerRadius = 23;
  glow.raycastTarget = false;
  area.sliderBgGlow = &glow;

  engine::ui::RectTransform& sliderRect = engine::ui::AddNode(panel.GetObject(), "Slider");
  sliderRect.sizeDelta = {220, 30};
  sliderRect.SetAnchoredPosition({-28, -18});
  auto& track = sliderRect.GetObject().AddComponent<engine::ui::Image>();
  track.color = glm::vec4(0.25f, 0.22f, 0.38f, 1);
  track.cornerRadius = 15;
  engine::ui::RectTransform& fillArea = engine::ui::AddNode(sliderRect.GetObject(), "FillArea");
  fillArea.FillParent();
  engine::ui::RectTransform& fill = engine::ui::AddNode(fillArea.GetObject(), "Fill");
  fill.FillParent();
  auto& fillImage = fill.GetObject().AddComponent<engine::ui::Image>();
  fillImage.color = glm::vec4(1.0f, 0.78f, 0.2f, 1);
  fillImage.cornerRadius = 15;
  fillImage.raycastTarget = false;
  auto& slider = sliderRect.GetObject().AddComponent<engine::ui::Slider>();
  // The slider drives this rect to show its value, while the FillArea around it keeps the full
  // track size.
  slider.fillRect = &fill;
  slider.minValue = 0;
  // The range is that of a result score, so a score can be assigned as it is, without scaling to
  // 0..1.
  slider.maxValue = PlayerArea::MaxResultScore;
  slider.transition = engine::ui::Selectable::Transition::None;
  // Display only: the value is set by code, and players cannot drag it.
  slider.SetInteractable(false);
  area.resultRevealSlider = &slider;

  // Centred at x = 110, right of the slider, whose right end is at -28 + 110 = 82.
  area.currentScoreText =
      &Label(panel.GetObject(), "CurrentScore", {90, 70}, {110, -12}, 56, glm::vec4(1));
  area.currentScoreText->text.assign(1, '0');
  Label(panel.GetObject(), "Caption", {260, 40}, {-28, 26}, 26, glm::vec4(1, 0.85f, 0.45f, 1))
      .text = "SCORE";

  area.beautyScoreAnim = &root.AddComponent<engine::Animator>();
  // Sparkles while the slider fills; a stream of gold into the total when it is collected.
  auto& sparkles = root.CreateChild("Sparkles").AddComponent<engine::ParticleSystem>();
  Motes(sparkles, 30, {1.6f, 0.4f, 0.05f}, 0.5f, {1, 0.92f, 0.5f, 1}, true);
  area.sparkleParticle = &sparkles;
  // A child of the station, not of the score display, so switching that root off does not switch
  // this off with it. It shares the total plate's height, 1.95 - 1.12 = 0.83, and lies 0.18 in
  // front of it.
  SceneObject& collectObject = station.CreateChild("Collect");
  collectObject.GetTransform().localPosition = {0, kBoardHeight - 1.12f, -0.3f};
  auto& collect = collectObject.AddComponent<engine::ParticleSystem>();
  collect.maxParticles = 256;
  collect.shape = engine::ParticleShape::Cone;
  collect.coneAngle = 35;
  collect.speedMin = 1.5f;
  collect.speedMax = 3;
  collect.gravityModifier = 0.4f;
  collect.sizeMin = 0.05f;
  collect.sizeMax = 0.12f;
  collect.startColor = {1, 0.8f, 0.2f, 1};
  area.collectParticles = &collect;

  SceneObject& plate = station.CreateChild("TotalPlate");
  plate.GetTransform().localPosition = {0, kBoardHeight - 1.12f, -0.12f};
  engine::ui::RectTransform& plateRect = engine::ui::AddNode(plate, "TotalCanvas");
  plateRect.sizeDelta = {200, 64};
  plateRect.GetObject().GetTransform().localScale = glm::vec3(0.0062f);
  auto& plateCanvas = plateRect.GetObject().AddComponent<engine::ui::Canvas>();
  plateCanvas.renderMode = engine::ui::RenderMode::WorldSpace;
  engine::ui::RectTransform& plateBg = engine::ui::AddNode(plateRect.GetObject(), "Bg");
  plateBg.FillParent();
  auto& plateImage = plateBg.GetObject().AddComponent<engine::ui::Image>();
  plateImage.color = glm::vec4(1, 1, 1, 0.9f);
  // Half the plate's height of 64, which rounds the ends fully.
  plateImage.cornerRadius = 32;
  plateImage.raycastTarget = false;
  area.totalScoreText =
      &Label(plateBg.GetObject(), "Total", {190, 60}, {0, 0}, 40, glm::vec4(0.2f, 0.16f, 0.3f, 1));
  area.totalScoreText->text.assign(1, '0');
}

// Builds station `index` of `count` and returns its PlayerArea, which belongs to the station
// object. The pointers stored in the area do not own their targets; those live in the same
// station's subtree.
PlayerArea& BuildStation(SceneObject& parent, int index, int count) {
  engine::App& app = parent.GetApp();
  StationParts& p = Parts(app);
  SceneObject& station = parent.CreateChild("Station_" + std::to_string(index));
  StationPose pose = StationLayout(index, count);
  station.GetTransform().localPosition = pose.position;
  station.GetTransform().localRotation = pose.rotation;
  auto& area = station.AddComponent<PlayerArea>();

  // The easel: two legs, a back leg, the frame behind the board.
  float top = kBoardHeight + 0.85f;
  // The box is centred at half its length, 1.4 of 2.8, so it stands on the ground. The 4 degree
  // tilts bring the legs together at the top: the left one runs from about x = -0.72 at the foot
  // to -0.52.
  Piece(station, "LegLeft", p.box, p.wood, {-0.62f, top / 2, 0.08f}, {0.08f, top, 0.08f},
        {0, 0, -4});
  Piece(station, "LegRight", p.box, p.wood, {0.62f, top / 2, 0.08f}, {0.08f, top, 0.08f},
        {0, 0, 4});
  // Leans towards the frame: the foot is near z = 0.98, the top near 0.12.
  Piece(station, "LegBack", p.box, p.wood, {0, top / 2 - 0.1f, 0.55f}, {0.07f, top, 0.07f},
        {-18, 0, 0});
  // Leaves a border of 0.07 around the board. Its front face is at z = 0.02, behind the board at z
  // = 0, so the two do not flicker through each other.
  Piece(station, "Frame", p.box, p.frame, {0, kBoardHeight, 0.05f},
        {2.56f * kBoardScale + 0.14f, 2.56f * kBoardScale + 0.14f, 0.06f});
  Piece(station, "Ledge", p.box, p.wood, {0, kBoardHeight - 0.86f, -0.06f}, {1.7f, 0.06f, 0.2f});

  SceneObject& board = station.CreateChild("Board");
  board.GetTransform().localPosition = {0, kBoardHeight, 0};
  // The pen, eraser and scan beam are children of the board and shrink with it.
  board.GetTransform().localScale = glm::vec3(kBoardScale);
  board.AddComponent<engine::SpriteRenderer>();
  auto& canvas = board.AddComponent<WorldDrawingCanvas>();
  canvas.brushTexture = p.brush;
  canvas.penObject = &BuildPen(board, p);
  canvas.eraserObject = &BuildEraser(board, p);
  // Must follow the two assignments above, because it hides the tools through those pointers.
  canvas.NotifyStrokeEnd();  // both tools hidden
  area.worldCanvas = &canvas;

  SceneObject& spawn = station.CreateChild("SpawnPoint");
  spawn.GetTransform().localPosition = {1.45f, 0, -0.35f};
  // Half a turn about y makes the character face -z, towards the camera and away from the easel.
  spawn.GetTransform().localRotation = glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0));
  area.playerSpawnPoint = &spawn;
  // The disc is 0.04 high and centred at 0.02, so it rests on the ground under the spawn point. It
  // starts with the first avatar colour; the area gets the whole list to choose another from.
  SceneObject& circle = Piece(station, "AvatarCircle", p.cylinder, p.avatarColors[0],
                              {1.45f, 0.02f, -0.35f}, {0.9f, 0.04f, 0.9f}, glm::vec3(0), false);
  area.playerAvatarMeshRenderer = circle.GetComponent<engine::MeshRenderer>();
  area.playerAvatarColorMaterials = p.avatarColors;

  SceneObject& land = station.CreateChild("CameraLandPos");
  // The board, its score over it and the player beside it, between the HUD's top bar and the
  // comment box.
  glm::vec3 landAt{0.5f, kBoardHeight + 0.6f, -6.2f};
  // Looking from y = 2.55 to 2.2 over a distance of 6.2 tilts the view down by about 3 degrees.
  // The shared x of 0.5 keeps it straight on, between the board at 0 and the player at 1.45.
  glm::vec3 lookAt{0.5f, kBoardHeight + 0.25f, 0.0f};
  land.GetTransform().localPosition = landAt;
  land.GetTransform().localRotation = LookRotation(lookAt - landAt, {0, 1, 0});
  area.cameraLandPos = &land;

  // In station units the beam is 2.7 x 0.62 = 1.67 wide, a little wider than the board, and floats
  // about 0.04 in front of it.
  SceneObject& beam = Piece(board, "ScanBeam", p.quad, p.beam, {0, 0, -0.06f}, {2.7f, 0.1f, 1},
                            glm::vec3(0), false);
  beam.SetActive(false);
  area.scanBeam = &beam;
  // Motes over the board while the judge scans it; the beam sweeps while they are emitted.
  SceneObject& scanObject = station.CreateChild("ScanParticle");
  scanObject.GetTransform().localPosition = {0, kBoardHeight, -0.15f};
  auto& scan = scanObject.AddComponent<engine::ParticleSystem>();
  // The box nearly covers the board. These motes are not additive because they must show against a
  // white canvas.
  Motes(scan, 28, {1.5f, 1.5f, 0.05f}, 0.3f, {0.2f, 0.75f, 0.95f, 1}, false);
  area.scanAnimParticle = &scan;

  BuildScoreDisplay(station, area);
  return area;
}

}  // namespace

// Fills rows from left to right. Only `count` is clamped, so `index` has to be from 0 to the
// clamped count - 1. With 5 stations, index 3 gets row 1, column 1: x = 1.7, y = 1.5, z = 3. Index
// 4 is alone in row 2: x = 0, y = 3, z = 6.
StationPose StationLayout(int index, int count) {
  count = std::clamp(count, 1, kMaxStations);
  int columns = count == 1 ? 1 : 2;
  int row = index / columns, col = index % columns;
  // A lone station in the last row stands in the middle.
  bool alone = columns == 2 && count % 2 == 1 && index == count - 1;
  // Columns are centred on 0: with two, (0 - 0.5) x 3.4 = -1.7 and (1 - 0.5) x 3.4 = 1.7; with
  // one, 0.
  float x =
      alone ? 0.0f
            : (static_cast<float>(col) - 0.5f * static_cast<float>(columns - 1)) * kColumnSpacing;
  return {{x, static_cast<float>(row) * kRowRise, static_cast<float>(row) * kRowDepth},
          glm::quat(1, 0, 0, 0)};
}

// Aims at the middle between the first and last row and backs off as rows are added. For 5
// stations there are 3 rows, so lastRow = 2, the target is (0.75, 2.95, 3), the distance 16.2 and
// the camera at (0.75, 7.15, -13.2).
StationPose OverviewCameraPose(int count) {
  count = std::clamp(count, 1, kMaxStations);
  int columns = count == 1 ? 1 : 2;
  // Rounds up, so an odd station gets a row of its own: (5 + 1) / 2 = 3.
  int rows = (count + columns - 1) / columns;
  float lastRow = static_cast<float>(rows - 1);
  // The players stand right of their boards with their name labels beside them: the middle of
  // the scene is right of the boards'; the scene sits above the middle of the screen.
  glm::vec3 target(columns == 1 ? 0.45f : 0.75f, kBoardHeight - 0.5f + lastRow * kRowRise * 0.5f,
                   lastRow * kRowDepth * 0.5f);
  // Portrait: the width of two columns and the labels right of them set the distance.
  float distance = (columns == 1 ? 6.0f : 13.0f) + lastRow * 1.6f;
  glm::vec3 position = target + glm::vec3(0, 2.2f + lastRow * 1.0f, -distance);
  return {position, LookRotation(target - position, {0, 1, 0})};
}

// Each call makes a new root under `parent`. The returned component belongs to that root, so
// callers must not delete it.
LevelAreaEnvironment* BuildEnvironment(SceneObject& parent, int count) {
  count = std::clamp(count, 1, kMaxStations);
  engine::App& app = parent.GetApp();
  StationParts& p = Parts(app);
  SceneObject& root = parent.CreateChild("Environment_" + std::to_string(count));
  auto& env = root.AddComponent<LevelAreaEnvironment>();

  Piece(root, "Floor", p.floor, p.floorMat, {0, 0, 8}, glm::vec3(1), glm::vec3(0), false);
  for (int i = 0; i < count; ++i) {
    StationPose s = StationLayout(i, count);
    // The front row stands on the floor; a step for it would have no height.
    if (s.position.y < 0.01f) continue;
    // The step reaches from the floor up to the station: at y = 3 the box is 3 high and centred at
    // 1.5. The shift of 0.4 makes it span -1.2 to 2 around the station, enough for the avatar
    // circle, which ends at 1.9. Being 0.2 narrower than the spacing leaves a gap between
    // neighbours.
    Piece(root, "Step_" + std::to_string(i), p.box, p.rug,
          {s.position.x + 0.4f, 0.5f * s.position.y, s.position.z + 0.2f},
          {kColumnSpacing - 0.2f, s.position.y, kRowDepth - 0.2f}, glm::vec3(0), false);
  }

  SceneObject& light = root.CreateChild("Sun");
  light.GetTransform().localRotation = EulerDegrees({50, 30, 0});
  light.AddComponent<engine::Light>().intensity = 1.05f;

  SceneObject& cameraObject = root.CreateChild("Camera");
  StationPose cam = OverviewCameraPose(count);
  cameraObject.GetTransform().localPosition = cam.position;
  cameraObject.GetTransform().localRotation = cam.rotation;
  auto& camera = cameraObject.AddComponent<engine::Camera>();
  camera.isMainCamera = true;
  camera.backgroundColor = glm::vec4(0.78f, 0.86f, 0.95f, 1);
  camera.fieldOfView = 55;
  env.Camera = &camera;

  // Added in index order, so PlayerAreas[i] is the station that StationLayout places for i.
  for (int i = 0; i < count; ++i) env.PlayerAreas.push_back(&BuildStation(root, i, count));
  // Runs after the camera has its pose and env.Camera points to it; keep it behind both.
  env.CaptureCameraStart();
  return &env;
}

}  // namespace game::DrawIt
