// The drawing game in a real window (an Xvfb of the test's own with Mesa's software GL): a host
// and a guest run the main scene in this process on a loopback cloud with the local judge, the
// host is drawn, draws with the mouse through the UI's event path, and the drawing screen and
// the reveal are captured and probed by the regions of their nodes. The PNGs stay in the build
// folder's screenshots/.

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/room/lobby_info.h"
#include "core/room/player_object.h"
#include "core/room/player_registry.h"
#include "core/session/match_maker.h"
#include "engine/app.h"
#include "engine/input.h"
#include "engine/render/camera.h"
#include "engine/render/png.h"
#include "engine/scene_object.h"
#include "engine/ui/inspect.h"
#include "engine/window.h"
#include "games/draw_it/draw_it_bot.h"
#include "games/draw_it/drawing_canvas.h"
#include "games/draw_it/game_logic.h"
#include "games/draw_it/judge_settings.h"
#include "games/draw_it/level_area_environment.h"
#include "games/draw_it/player_area.h"
#include "games/draw_it/station_builder.h"
#include "games/draw_it/world_drawing_canvas.h"
#include "tests/e2e_window/screen_probes.h"
#include "tests/e2e_window/window_shots.h"
#include "tests/support/main_scene_fixture.h"
#include "tests/support/x_server.h"
#include "tools/judge_service/judge_service.h"

namespace game {
namespace {

using DrawIt::DrawItInLevelState;
using DrawIt::GameLogic;
using testsupport::Luma;
using testsupport::RegionStats;

constexpr const char* kInviteClose = "Canvas/InvitePopup/Frame/CloseButton";
constexpr const char* kCanvas = "GC_DrawIt/DrawItHud/DrawingPanel/Card/DrawingArea";
constexpr const char* kSubmit = "GC_DrawIt/DrawItHud/DrawingPanel/Card/Submit";
constexpr const char* kEraser = "GC_DrawIt/DrawItHud/DrawingPanel/Card/Tools/Eraser";
constexpr const char* kPen = "GC_DrawIt/DrawItHud/DrawingPanel/Card/Tools/Pen";
constexpr const char* kUndo = "GC_DrawIt/DrawItHud/DrawingPanel/Card/Tools/Undo";
constexpr const char* kRedo = "GC_DrawIt/DrawItHud/DrawingPanel/Card/Tools/Redo";
constexpr const char* kClear = "GC_DrawIt/DrawItHud/DrawingPanel/Card/Tools/Clear";
constexpr const char* kPrompt = "GC_DrawIt/DrawItHud/TopBar/Prompt";
constexpr const char* kComment = "GC_DrawIt/DrawItHud/ResultPanel/CommentBox/Comment";
constexpr const char* kNext = "GC_DrawIt/DrawItHud/ResultPanel/Next";
constexpr const char* kJudging = "GC_DrawIt/DrawItHud/AiDeciding";
constexpr const char* kRanking = "GC_DrawIt/DrawItHud/Ranking";

class DrawItWindowTest : public testsupport::MainSceneFixture {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "not under AddressSanitizer";
#endif
    if (!testsupport::XServer::Get().Ok()) GTEST_SKIP() << "no X server could be started";
    ASSERT_TRUE(judge.Start()) << judge.Error();
  }
  void TearDown() override {
    window.reset();
  }

  std::function<void(engine::App&)> Prepare(bool drawn, bool bot = false) {
    return [this, drawn, bot](engine::App& a) {
      a.State<DrawIt::JudgeSettings>().workerUrl = judge.Url();
      a.State<DrawIt::DrawItBotSettings>().enabled = bot;
      if (!drawn) return;
      engine::WindowOptions o;
      o.vsync = false;
      o.hidden = true;
      window = engine::Window::Open(a, o);
    };
  }
  // The judge answers over real HTTP: give it real time while the host waits.
  void Frame(double dt = kDt) override {
    MainSceneFixture::Frame(coarse ? 6 * dt : dt);
    if (GameLogic* l = Logic(*apps[0]); l && l->IsWaitingForAiResult())
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  static GameLogic* Logic(engine::App& app) {
    engine::App::Scope scope(app);
    return GameLogic::I();
  }
  static DrawItInLevelState State(engine::App& app) {
    GameLogic* l = Logic(app);
    return l ? l->currentInLevelState : DrawItInLevelState::LevelStart;
  }
  // Host and guest in the drawing game, until the Drawing state has settled on screen.
  void StartDrawing() {
    Seconds(2.5);
    engine::App& host = *apps[0];
    engine::App& guest = *apps[1];
    {
      engine::App::Scope scope(host);
      MatchMaker::I()->TryHostSession();
    }
    ASSERT_TRUE(StepUntil([&] { return Phase(host) == GamePhase::Lobby; }));
    Seconds(1);
    ASSERT_TRUE(engine::ui::Press(host, kInviteClose));
    std::string code = RoomCode(host);
    {
      engine::App::Scope scope(guest);
      MatchMaker::I()->TryJoinSession(code);
    }
    ASSERT_TRUE(StepUntil([&] { return Players(host) == 2 && Phase(guest) == GamePhase::Lobby; }));
    Seconds(1);
    {
      engine::App::Scope scope(guest);
      PlayerObject::Local()->Rpc_SetReadyState(true);
    }
    Seconds(1);
    {
      engine::App::Scope scope(host);
      LobbyInfo::I()->currentSelectedGameIndex = 0;
      LobbyInfo::I()->currentSelectedThemeIndex = 1;
      LobbyInfo::I()->currentSelectedLevelIndex = 0;
      LobbyInfo::I()->HostStartedGame();
    }
    ASSERT_TRUE(StepUntil([&] { return State(host) == DrawItInLevelState::Drawing; }, 30));
    Seconds(1.5);
  }
  // A mouse stroke along a closed curve inside a node (fractions of its box).
  void MouseStroke(engine::App& app, const char* node, std::function<glm::vec2(float)> path,
                   int steps) {
    auto box = engine::ui::NodeScreenRect(app, node);
    ASSERT_TRUE(box);
    auto at = [&](float t) {
      glm::vec2 f = path(t);
      return glm::vec2(box->x + f.x * box->width, box->y + f.y * box->height);
    };
    engine::Input& in = app.GetInput();
    in.PushPointerDown(-1, at(0));
    Frame();
    for (int i = 1; i <= steps; ++i) {
      in.PushPointerMove(-1, at(static_cast<float>(i) / steps));
      Frame();
    }
    in.PushPointerUp(-1, at(1));
    Frame();
  }
  std::optional<engine::Image> Shoot(const std::string& name) {
    return testsupport::ShootFrame(
        *window, [this] { Frame(); }, name);
  }
  RegionStats Node(const engine::Image& image, const std::string& path, float inset = 0.15f) {
    return testsupport::NodeStats(*apps[0], image, path, inset);
  }

  judgesvc::JudgeService judge{judgesvc::Options{}};
  std::unique_ptr<engine::Window> window;
  // Frames six times as long, for the stretches of a long game between shots.
  bool coarse = false;
};

TEST_F(DrawItWindowTest, DrawWithTheMouseThenTheReveal) {
  engine::App& host = AddPeer("Hosty", Prepare(true));
  engine::App& guest = AddPeer("Guesto", Prepare(false));
  if (!window) GTEST_SKIP() << "no OpenGL window";
  StartDrawing();
  EXPECT_EQ(engine::ui::NodeText(host, kPrompt), "apple");

  // A false start, cleared.
  DrawIt::DrawingCanvas* screen = Logic(host)->drawingCanvas;
  ASSERT_TRUE(screen);
  MouseStroke(
      host, kCanvas, [](float t) { return glm::vec2(0.2f + 0.6f * t, 0.5f + 0.3f * t); }, 10);
  EXPECT_FALSE(screen->IsBlank());
  ASSERT_TRUE(engine::ui::Press(host, kClear));
  Seconds(0.3);
  EXPECT_TRUE(screen->IsBlank());

  // An apple: a round body and a stem; then a wrong stroke undone (and redone and undone again),
  // and a rub of the eraser.
  MouseStroke(
      host, kCanvas,
      [](float t) {
        float a = t * 6.2832f;
        return glm::vec2(0.5f + 0.28f * std::cos(a), 0.45f + 0.3f * std::sin(a));
      },
      40);
  MouseStroke(
      host, kCanvas, [](float t) { return glm::vec2(0.5f + 0.05f * t, 0.74f + 0.14f * t); }, 10);
  MouseStroke(
      host, kCanvas, [](float t) { return glm::vec2(0.1f + 0.8f * t, 0.1f); }, 10);
  ASSERT_TRUE(engine::ui::Press(host, kUndo));
  Seconds(0.3);
  EXPECT_TRUE(screen->CanRedo());
  ASSERT_TRUE(engine::ui::Press(host, kRedo));
  Seconds(0.3);
  EXPECT_FALSE(screen->CanRedo());
  ASSERT_TRUE(engine::ui::Press(host, kUndo));
  Seconds(0.3);
  ASSERT_TRUE(engine::ui::Press(host, kEraser));
  Seconds(0.3);
  MouseStroke(
      host, kCanvas, [](float t) { return glm::vec2(0.72f + 0.08f * t, 0.3f + 0.2f * t); }, 8);
  ASSERT_TRUE(engine::ui::Press(host, kPen));
  Seconds(0.5);
  auto drawing = Shoot("draw_it_drawing.png");
  ASSERT_TRUE(drawing);
  // The canvas shows dark ink on white paper.
  RegionStats canvas = Node(*drawing, kCanvas, 0.02f);
  EXPECT_GT(Luma(canvas.mean), 0.7f);
  EXPECT_GT(canvas.lumaSpread, 0.1f) << "no ink on the canvas";
  EXPECT_GT(Node(*drawing, kSubmit, 0.1f).lumaSpread, 0.08f) << "no label on submit";

  // Both submit; the judge scores; the reveal flies to the first station.
  ASSERT_TRUE(engine::ui::Press(host, kSubmit));
  {
    engine::App::Scope scope(guest);
    Logic(guest)->RequestDrawingSubmit();
  }
  ASSERT_TRUE(StepUntil([&] { return State(host) == DrawItInLevelState::Evaluating; }, 5));
  Seconds(1);
  auto judging = Shoot("draw_it_judging.png");
  ASSERT_TRUE(judging);
  EXPECT_GT(Node(*judging, kJudging, 0.1f).lumaSpread, 0.1f) << "no judging indicator";
  {
    // The scan runs over the first board: its beam is up.
    engine::App::Scope scope(host);
    EXPECT_TRUE(Logic(host)->IsScanRunning());
    DrawIt::PlayerArea* first = Logic(host)->GetPlayerArea(0);
    ASSERT_TRUE(first && first->scanBeam);
    EXPECT_TRUE(first->scanBeam->ActiveInHierarchy());
  }
  ASSERT_TRUE(StepUntil([&] { return State(host) == DrawItInLevelState::ResultDisplay; }, 40));
  Seconds(2.5);
  auto reveal = Shoot("draw_it_reveal.png");
  ASSERT_TRUE(reveal);
  EXPECT_FALSE(engine::ui::NodeText(host, kComment).empty());
  EXPECT_GT(Node(*reveal, kComment, 0.05f).lumaSpread, 0.1f) << "no comment drawn";
  EXPECT_TRUE(engine::ui::NodeActive(host, kNext));

  // Both press Next through the two reveals; the round ranking follows.
  for (int step = 0; step < 2; ++step) {
    ASSERT_TRUE(StepUntil([&] { return engine::ui::NodeActive(host, kNext); }, 5)) << step;
    ASSERT_TRUE(engine::ui::Press(host, kNext));
    {
      engine::App::Scope scope(guest);
      Logic(guest)->RequestAdvanceResultSequence();
    }
    Seconds(2);
  }
  ASSERT_TRUE(StepUntil([&] { return Logic(host)->IsPostRoundCameraResetStage.Get(); }, 5));
  Seconds(2.5);
  auto ranking = Shoot("draw_it_ranking.png");
  ASSERT_TRUE(ranking);
  EXPECT_GT(Node(*ranking, kRanking, 0.1f).lumaSpread, 0.1f) << "no ranking rows";
}

// Two scripted players play the whole level, five prompts, in the window: a later round's
// reveal while the game is on, then the level end with the podium.
TEST_F(DrawItWindowTest, ScriptedPlayersPlayTheLevelToThePodium) {
  engine::App& host = AddPeer("Hosty", Prepare(true, true));
  AddPeer("Guesto", Prepare(false, true));
  if (!window) GTEST_SKIP() << "no OpenGL window";
  StartDrawing();
  {
    // Shorter pauses between the states: the level is the same, only quicker.
    GameLogic* l = Logic(host);
    l->promptDisplayTime = 1;
    l->evaluatingMinDuration = 1;
    l->resultAdvanceDelayAfterAllReady = 0.5f;
  }
  coarse = true;
  ASSERT_TRUE(StepUntil(
      [&] {
        GameLogic* l = Logic(host);
        return l && l->CurrentPromptIndex.Get() == 2 &&
               State(host) == DrawItInLevelState::ResultDisplay;
      },
      20));
  coarse = false;
  // The first reveal of the third round, its score counted up and Next offered.
  ASSERT_TRUE(StepUntil([&] { return engine::ui::NodeActive(host, kNext); }, 10));
  Seconds(0.4);
  auto reveal = Shoot("draw_it_third_reveal.png");
  ASSERT_TRUE(reveal);
  EXPECT_EQ(engine::ui::NodeText(host, kPrompt), "pizza");
  EXPECT_FALSE(engine::ui::NodeText(host, kComment).empty());
  EXPECT_GT(Node(*reveal, kComment, 0.05f).lumaSpread, 0.1f) << "no comment drawn";

  coarse = true;
  ASSERT_TRUE(StepUntil([&] { return Phase(host) == GamePhase::End; }, 50));
  coarse = false;
  Seconds(2);
  auto end = Shoot("draw_it_podium.png");
  ASSERT_TRUE(end);
  // The podium's gold place in the middle under the winner's picture, the winner line below.
  RegionStats gold = testsupport::Stats(*end, 0.40f, 0.50f, 0.60f, 0.58f);
  EXPECT_GT(gold.mean.r, 0.8f);
  EXPECT_GT(gold.mean.g, 0.6f);
  EXPECT_LT(gold.mean.b, 0.45f);
  EXPECT_GT(testsupport::Stats(*end, 0.40f, 0.32f, 0.60f, 0.41f).lumaSpread, 0.08f)
      << "no winner picture";
  // The drawing HUD is gone.
  EXPECT_FALSE(engine::ui::NodeActive(host, kNext));
  EXPECT_FALSE(engine::ui::NodeActive(host, kSubmit));
}

}  // namespace
}  // namespace game

namespace game {
namespace {

// The stations for eight players from the overview camera, in a window of their own.
TEST(DrawItStations, EightStationsFromTheOverview) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "not under AddressSanitizer";
#endif
  if (!testsupport::XServer::Get().Ok()) GTEST_SKIP() << "no X server could be started";
  engine::App app;
  engine::App::Scope scope(app);
  app.GetScreen().width = 540;
  app.GetScreen().height = 960;
  engine::WindowOptions o;
  o.vsync = false;
  o.hidden = true;
  std::unique_ptr<engine::Window> window = engine::Window::Open(app, o);
  if (!window) GTEST_SKIP() << "no OpenGL window";
  engine::SceneObject& root = app.CreateObject("Scene");
  DrawIt::LevelAreaEnvironment* env = DrawIt::BuildEnvironment(root, 8);
  ASSERT_EQ(env->PlayerAreas.size(), 8u);
  for (int i = 0; i < 8; ++i)
    env->PlayerAreas[static_cast<size_t>(i)]->worldCanvas->DrawSegment(
        {0.2f, 0.2f + 0.07f * i}, {0.8f, 0.8f - 0.05f * i}, DrawIt::Color32{30, 30, 40, 255}, 10);
  for (int i = 0; i < 10; ++i) app.Step(1.0 / 60);
  std::optional<engine::Image> image = testsupport::ShootFrame(
      *window, [&] { app.Step(1.0 / 60); }, "draw_it_eight_stations.png");
  ASSERT_TRUE(image);
  // Every board is on screen, white with its stroke.
  for (DrawIt::PlayerArea* area : env->PlayerAreas) {
    glm::vec3 c = env->Camera->WorldToScreenPoint(area->worldCanvas->UVToWorld({0.5f, 0.5f}));
    EXPECT_GT(c.z, 0);
    EXPECT_GT(c.x, 0);
    EXPECT_LT(c.x, 540);
    EXPECT_GT(c.y, 0);
    EXPECT_LT(c.y, 960);
  }
  window.reset();
}

}  // namespace
}  // namespace game
