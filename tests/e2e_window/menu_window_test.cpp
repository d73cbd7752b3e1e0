// The boot and main scenes as partygame builds them, drawn in a real window of this process (an
// Xvfb of the test program's own, Mesa's software GL) and driven through the UI's event path,
// with the session manager on a loopback cloud. Each screen is kept in the build folder's
// screenshots/ and checked with region probes placed from the nodes' own screen boxes.

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "app/card_run.h"
#include "app/menu_scene.h"
#include "call/call_setup.h"
#include "core/app/app_scenes.h"
#include "core/app/currency_manager.h"
#include "core/app/game_catalogue.h"
#include "core/app/game_manager.h"
#include "core/app/resources_manager.h"
#include "core/room/screen_hooks.h"
#include "core/session/match_maker.h"
#include "core/session/match_maker_settings.h"
#include "core/session/session_setup.h"
#include "engine/app.h"
#include "engine/preferences.h"
#include "engine/render/png.h"
#include "engine/scene_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/inspect.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/window.h"
#include "net/network_config.h"
#include "relay/loopback_cloud.h"
#include "tests/e2e_window/screen_probes.h"
#include "tests/support/x_server.h"
#include "tests/ui/menu_screens.h"
#include "ui/hud/peer_notification_item.h"
#include "ui/hud/peer_notification_manager.h"
#include "ui/lobby/ui_toggle_button.h"
#include "ui/menu/on_boarding_manager.h"

namespace game {
namespace {

using engine::ui::NodeActive;
using engine::ui::Press;
using engine::ui::Rect;
using testsupport::Luma;
using testsupport::RegionStats;
namespace M = menutest;

constexpr const char* kCard0 = "Canvas/UIMenuHolder/GameCards/Holder/Cards/Card0";
constexpr const char* kGoldBar = "Canvas/GoldBar";
constexpr const char* kPlusGold = "Canvas/GoldBar/PlusGold";
constexpr const char* kToasts = "Canvas/PeerNotifications";

bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.XMax() && b.x < a.XMax() && a.y < b.YMax() && b.y < a.YMax();
}

bool Inside(const Rect& inner, const Rect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.XMax() <= outer.XMax() &&
         inner.YMax() <= outer.YMax();
}

// Stats of a box given in screen pixels (y up).
RegionStats In(const engine::Image& image, const Rect& r) {
  const float w = static_cast<float>(image.width), h = static_cast<float>(image.height);
  return testsupport::Stats(image, r.x / w, 1 - r.YMax() / h, r.XMax() / w, 1 - r.y / h);
}

// Pixels of a box brighter (or, with `darker`, darker) than `luma`.
int CountPixels(const engine::Image& image, const Rect& r, float luma, bool darker = false) {
  int n = 0;
  const int y0 = std::max(0, static_cast<int>(static_cast<float>(image.height) - r.YMax()));
  const int y1 = std::min(image.height, static_cast<int>(static_cast<float>(image.height) - r.y));
  const int x0 = std::max(0, static_cast<int>(r.x));
  const int x1 = std::min(image.width, static_cast<int>(r.XMax()));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint8_t* p = image.Pixel(x, y);
      const float l = Luma({p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f});
      if (darker ? l < luma : l > luma) ++n;
    }
  return n;
}

int BrightPixels(const engine::Image& image, const Rect& r, float luma) {
  return CountPixels(image, r, luma);
}

class MenuWindowTest : public ::testing::Test {
 protected:
  MenuWindowTest() : cloud({{"eu", 20}}) {}
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "not under AddressSanitizer";
#endif
    if (!testsupport::XServer::Get().Ok()) GTEST_SKIP() << testsupport::XServer::Get().Why();
  }
  void TearDown() override {
    Close();
  }
  // The app in a window of `width` x `height`, on its boot scene.
  bool Open(int width, int height) {
    Close();
    engine::AppOptions options;
    options.seed = 11;
    app = std::make_unique<engine::App>(options);
    engine::App::Scope scope(*app);
    // A returning player: no onboarding.
    app->Prefs().SetString("Nickname", "Tester");
    app->Prefs().SetInt(OnBoardingManager::CompletedKey, 1);
    net::NetworkConfig::Of(*app).SetTransport(cloud.Transport());
    RegisterAppScenes(*app);
    AddMainSceneBuilder(
        *app, [](engine::App& a) { CreateSessionManager(a, MatchMakerSettings{}, "1.0.0"); });
    AddMainSceneBuilder(*app, CreateCallManagers);
    AddScreens(*app);
    engine::WindowOptions o;
    o.width = width;
    o.height = height;
    o.vsync = false;
    window = engine::Window::Open(*app, o);
    if (!window) return false;
    app->LoadScene(kBootSceneIndex);
    return true;
  }
  // Opened and past the boot scene, in the menu.
  bool OpenMenu(int width = 540, int height = 960) {
    if (!Open(width, height)) return false;
    Seconds(2.5);
    return Phase() == GamePhase::Menu && engine::ui::FindNode(*app, kCard0);
  }
  void Close() {
    window.reset();
    app.reset();
  }
  void Frame() {
    app->Step(1.0 / 60);
    cloud.Advance(1.0 / 60);
  }
  void Seconds(double s) {
    for (int i = 0; i < static_cast<int>(s * 60 + 0.5); ++i) Frame();
  }
  template <class F>
  bool StepUntil(F done, double seconds = 20) {
    for (int i = 0; i < seconds * 60 && !done(); ++i) Frame();
    return done();
  }
  // The next frame, kept as screenshots/`name`.
  engine::Image Shot(const std::string& name) {
    window->RequestCapture();
    Frame();
    std::optional<engine::Image> image = window->TakeCapture();
    EXPECT_TRUE(image);
    if (!image) return engine::Image(1, 1);
    engine::WritePng(testsupport::ArtefactDir() / name, *image);
    return *image;
  }
  Rect Box(const std::string& path) {
    std::optional<Rect> r = engine::ui::NodeScreenRect(*app, path);
    EXPECT_TRUE(r) << path;
    return r.value_or(Rect{});
  }
  // The screen boxes of the controls a finger can reach now, by node name.
  std::vector<std::pair<std::string, Rect>> Controls() {
    std::vector<std::pair<std::string, Rect>> out;
    auto add = [&](engine::Component* c) {
      engine::ui::RectTransform* rect = engine::ui::RectOf(c->GetObject());
      if (!rect) return;
      const auto corners = rect->WorldCorners();
      out.emplace_back(c->GetObject().Name(),
                       Rect::MinMax(glm::vec2(corners[0]), glm::vec2(corners[2])));
    };
    for (auto* c : app->FindObjectsOfType<engine::ui::Selectable>()) add(c);
    for (auto* c : app->FindObjectsOfType<engine::ui::PointerEvents>()) add(c);
    for (auto* c : app->FindObjectsOfType<UI_ToggleButton>()) add(c);
    return out;
  }
  engine::ui::Text& TextAt(const std::string& path) {
    engine::SceneObject* node = engine::ui::FindNode(*app, path);
    engine::ui::Text* text = node ? node->GetComponent<engine::ui::Text>() : nullptr;
    if (!text) ADD_FAILURE() << "no text at " << path;
    return *text;
  }
  // The screen box of a text's laid lines.
  Rect LinesBox(const std::string& path) {
    engine::ui::Text& text = TextAt(path);
    const engine::ui::TextLayout& l = text.Layout();
    if (l.lines.empty()) return {};
    engine::ui::RectTransform& rect = *text.GetRectTransform();
    const engine::ui::TextLine& first = l.lines.front();
    const engine::ui::TextLine& last = l.lines.back();
    glm::vec3 a = rect.TransformPoint({first.left, last.top - last.height, 0});
    glm::vec3 b = rect.TransformPoint({first.left + l.width, first.top, 0});
    return Rect::MinMax(glm::vec2(a), glm::vec2(b));
  }
  GamePhase Phase() {
    engine::App::Scope scope(*app);
    return GameManager::I() ? GameManager::I()->currentGamePhase : GamePhase::Menu;
  }
  net::NetworkRunner* Runner() {
    engine::App::Scope scope(*app);
    return MatchMaker::I() ? MatchMaker::I()->Runner() : nullptr;
  }

  relay::LoopbackCloud cloud;
  std::unique_ptr<engine::App> app;
  std::unique_ptr<engine::Window> window;
  const M::MenuPaths paths{"Canvas/UIMenuHolder/MainMenu"};
};

TEST_F(MenuWindowTest, TheBootSceneShowsTheAppsNameAndALoadingMark) {
  ASSERT_TRUE(Open(540, 960));
  Frame();
  engine::Image first = Shot("boot.png");
  EXPECT_EQ(app->ActiveSceneIndex(), kBootSceneIndex);
  // The menu's purple background, not black.
  RegionStats corner = testsupport::Stats(first, 0.0f, 0.0f, 0.2f, 0.15f);
  EXPECT_GT(corner.mean.b, 0.5f);
  EXPECT_GT(corner.mean.b, corner.mean.g + 0.3f);
  // The name in white letters, the mark under it in white dots.
  EXPECT_GT(In(first, Box("BootCanvas/Title")).lumaSpread, 0.2f) << "no name";
  EXPECT_GT(BrightPixels(first, LinesBox("BootCanvas/Title"), 0.9f), 500);
  const Rect mark = Box("BootCanvas/LoadingMark");
  EXPECT_LT(mark.YMax(), Box("BootCanvas/Title").y) << "the mark is not under the name";
  EXPECT_GT(BrightPixels(first, mark, 0.9f), 30) << "no loading mark";
  Seconds(2.5);
  EXPECT_EQ(app->ActiveSceneIndex(), kMainSceneIndex);
}

TEST_F(MenuWindowTest, TheMenuStaysWholeInBothOrientationsOfTheWindow) {
  // Opened tall, opened wide, and opened tall then turned wide.
  for (auto [w, h, turn, name] : {std::tuple{540, 960, false, "menu_portrait.png"},
                                  std::tuple{960, 540, false, "menu_landscape.png"},
                                  std::tuple{540, 960, true, "menu_turned.png"}}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(OpenMenu(w, h));
    if (turn) {
      SDL_SetWindowSize(window->Handle(), h, w);
      Seconds(0.5);
    }
    engine::Image image = Shot(name);
    ASSERT_EQ(image.width, turn ? h : w);
    const Rect screen{0, 0, static_cast<float>(image.width), static_cast<float>(image.height)};
    const Rect card = Box(kCard0), solo = Box(paths.Single()), find = Box(paths.Find());
    for (const Rect& r : {card, solo, find, Box(paths.Switch()), Box(kGoldBar)})
      EXPECT_TRUE(Inside(r, screen)) << "cut by the window's edge";
    EXPECT_FALSE(Overlap(solo, card)) << "Play solo over the card";
    EXPECT_FALSE(Overlap(find, solo));
    // The card's name reads as text on the card, Play solo is an orange button with its label.
    EXPECT_GT(In(image, Box(std::string(kCard0) + "/Name")).lumaSpread, 0.15f);
    RegionStats soloLook = In(image, solo);
    EXPECT_GT(soloLook.mean.r, 0.8f);
    EXPECT_GT(soloLook.mean.r, soloLook.mean.b + 0.4f);
    EXPECT_GT(soloLook.lumaSpread, 0.08f);
    // The background's tiles stay square: as many tiles across as the node is wide.
    engine::SceneObject* bg = engine::ui::FindNode(*app, "Canvas/MenuBackground");
    ASSERT_NE(bg, nullptr);
    const glm::vec4 uv = bg->GetComponent<engine::ui::RawImage>()->uvRect;
    const Rect bgBox = Box("Canvas/MenuBackground");
    EXPECT_NEAR(uv.z / uv.w, bgBox.width / bgBox.height, 0.01f) << "stretched tiles";
  }
}

TEST_F(MenuWindowTest, TheMatchmakingWaitSitsOnItsOwnCardWithCancelUnderTheClock) {
  ASSERT_TRUE(OpenMenu());
  ASSERT_TRUE(Press(*app, paths.Find()));
  Seconds(16);  // cancel is offered after 15 s of waiting
  ASSERT_TRUE(NodeActive(*app, M::kCancel));
  engine::Image image = Shot("matchmaking_wait.png");
  const Rect card = Box(M::kOverlayCard), cancel = Box(M::kCancel);
  EXPECT_TRUE(Inside(cancel, card));
  EXPECT_FALSE(Overlap(cancel, Box(paths.Find()))) << "Cancel over Find Match";
  for (const char* path : {M::kOverlayMessage, M::kWaitTime, M::kEstimated})
    EXPECT_TRUE(Inside(Box(path), card)) << path;
  // Between the clock and the estimate the card is one flat colour: nothing shows through.
  const Rect clock = LinesBox(M::kWaitTime), estimate = LinesBox(M::kEstimated);
  ASSERT_GT(clock.y, estimate.YMax());
  const Rect gap{Box(M::kWaitTime).x, estimate.YMax() + 1, Box(M::kWaitTime).width,
                 clock.y - estimate.YMax() - 2};
  EXPECT_LT(In(image, gap).lumaSpread, 0.02f) << "the menu shows through under the clock";
  EXPECT_GT(In(image, LinesBox(M::kWaitTime)).lumaSpread, 0.2f) << "no clock";
  EXPECT_GT(In(image, cancel).mean.r, 0.7f);
}

TEST_F(MenuWindowTest, ToastsFitTheirLinesAndCoverNoControlInAnyPhase) {
  ASSERT_TRUE(OpenMenu());
  // Three notices at once in each phase: the stack must keep clear of every control on screen.
  auto check = [&](const char* phase, const std::string& shot) {
    SCOPED_TRACE(phase);
    {
      engine::App::Scope scope(*app);
      PeerNotificationManager::I()->ShowNotification(
          "player11 and three friends of theirs joined the room just now",
          NotificationBgColor::Dark);
      PeerNotificationManager::I()->ShowNotification("player04 left the room",
                                                     NotificationBgColor::Red);
      PeerNotificationManager::I()->ShowNotification("player08 is ready",
                                                     NotificationBgColor::Green);
    }
    Seconds(0.6);
    engine::Image image = Shot(shot);
    engine::App::Scope scope(*app);
    const auto& toasts = PeerNotificationManager::I()->activeItems;
    ASSERT_GE(toasts.size(), 3u);
    const std::vector<std::pair<std::string, Rect>> controls = Controls();
    ASSERT_FALSE(controls.empty());
    bool wrapped = false;
    int whole = 0;
    for (PeerNotificationItem* toast : toasts) {
      if (toast->messageText->text.rfind("player11", 0) == 0)
        wrapped = toast->messageText->Layout().lines.size() > 1;
      engine::ui::RectTransform& root = *engine::ui::RectOf(toast->GetObject());
      const auto corners = root.WorldCorners();  // a screen-space canvas: pixels
      const Rect box = Rect::MinMax(glm::vec2(corners[0]), glm::vec2(corners[2]));
      // The stack clips what does not fit in its region: only the part inside it is drawn.
      const Rect region = Box(kToasts);
      const Rect shown =
          Rect::MinMax(glm::max(box.Min(), region.Min()), glm::min(box.Max(), region.Max()));
      if (shown.width <= 0 || shown.height <= 0) continue;
      for (const auto& [name, control] : controls)
        EXPECT_FALSE(Overlap(shown, control))
            << "\"" << toast->messageText->text << "\" over " << name;
      EXPECT_FALSE(Overlap(shown, Box(kGoldBar))) << "a toast over the gold";
      // One that does not fit is not drawn at all, until older ones make room.
      if (!Inside(box, region)) {
        EXPECT_FALSE(toast->visualRoot->GetObject().ActiveSelf()) << toast->messageText->text;
        continue;
      }
      EXPECT_TRUE(toast->visualRoot->GetObject().ActiveSelf()) << toast->messageText->text;
      ++whole;
      // Its lines stay in its box: no white text in the bands just over and under it.
      const Rect above{box.x, box.YMax() + 1, box.width, 4}, below{box.x, box.y - 5, box.width, 4};
      EXPECT_EQ(BrightPixels(image, above, 0.8f), 0) << toast->messageText->text;
      EXPECT_EQ(BrightPixels(image, below, 0.8f), 0) << toast->messageText->text;
      EXPECT_GT(BrightPixels(image, box, 0.8f), 50) << "no text in " << toast->messageText->text;
    }
    EXPECT_GE(whole, 1) << "no toast shown whole";
    EXPECT_TRUE(wrapped) << "the long notice should take two lines";
  };
  check("menu", "toasts_menu.png");
  Seconds(3.5);
  ASSERT_TRUE(Press(*app, paths.Switch()));
  ASSERT_TRUE(Press(*app, paths.Panel()));
  Seconds(0.6);
  ASSERT_TRUE(Press(*app, paths.Host()));
  ASSERT_TRUE(StepUntil([&] { return Phase() == GamePhase::Lobby; }));
  ASSERT_TRUE(StepUntil([&] { return NodeActive(*app, "Canvas/InvitePopup"); }));
  Seconds(0.5);
  ASSERT_TRUE(Press(*app, "Canvas/InvitePopup/Frame/CloseButton"));
  Seconds(3.5);  // the room's own notice of the host joining goes first
  ASSERT_TRUE(NodeActive(*app, M::kBack));
  ASSERT_TRUE(NodeActive(*app, "Canvas/UIMenuHolder/TopSection/InviteButton"));
  check("lobby", "toasts_lobby.png");
  Seconds(3.5);
  {
    engine::App::Scope scope(*app);
    GameManager::I()->ChangeGameState(GamePhase::Game);
  }
  Seconds(0.5);
  check("game", "toasts_game.png");
}

TEST_F(MenuWindowTest, PlaySoloShowsTheBackArrowThatLeadsBackToTheMenu) {
  ASSERT_TRUE(OpenMenu());
  ASSERT_TRUE(Press(*app, paths.Single()));
  ASSERT_TRUE(StepUntil([&] {
    engine::App::Scope scope(*app);
    return Runner() && !MatchMaker::I()->IsBusy();
  }));
  // The drawing game first asks for a theme; backing out of that leaves the room on screen.
  ASSERT_TRUE(Press(*app, "Canvas/GameSettings/draw_it/Card/BackButton"));
  Seconds(0.5);
  engine::Image room = Shot("solo_room.png");
  EXPECT_EQ(Phase(), GamePhase::Menu);
  ASSERT_TRUE(NodeActive(*app, M::kBack));
  EXPECT_GT(Luma(In(room, Box(M::kBack)).mean), 0.6f) << "no back arrow on screen";
  ASSERT_TRUE(Press(*app, M::kBack));
  ASSERT_TRUE(Press(*app, M::kBackYes));
  ASSERT_TRUE(StepUntil([&] { return !Runner(); }));
  Seconds(0.5);
  engine::Image menu = Shot("solo_left.png");
  EXPECT_FALSE(NodeActive(*app, M::kBack));
  EXPECT_FALSE(NodeActive(*app, M::kDisconnectPanel));
  RegionStats solo = In(menu, Box(paths.Single()));
  EXPECT_GT(solo.mean.r, 0.8f) << "the menu's buttons are not back";
}

// The mean difference (0..1) between a box of a screenshot and a picture of the box's size.
float Difference(const engine::Image& shot, const Rect& box, const engine::Image& picture) {
  const int x0 = static_cast<int>(std::lround(box.x));
  const int y0 = shot.height - static_cast<int>(std::lround(box.YMax()));
  double sum = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* a = shot.Pixel(x0 + x, y0 + y);
      const uint8_t* b = picture.Pixel(x, y);
      if (!a) return 1;
      for (int c = 0; c < 3; ++c) sum += std::abs(a[c] - b[c]) / 255.0;
    }
  return static_cast<float>(sum / (3.0 * picture.width * picture.height));
}

TEST_F(MenuWindowTest, EachCardShowsItsGamesPictureSharp) {
  ASSERT_TRUE(OpenMenu());
  // Games that play have their stills (the first card and the last); the snake's card keeps its
  // gradient.
  for (const char* key : {"draw_it", "band", "snake"}) {
    SCOPED_TRACE(key);
    const int index = GameIndexOfKey(key);
    std::shared_ptr<const engine::Image> picture;
    {
      engine::App::Scope scope(*app);
      ScreenHook<IGameCardsCarousel>()->SelectGame(index, true);
      picture = ResourcesManager::I()->GetGameData(index)->gameImage;
    }
    Seconds(1.5);  // the slide, the preview's first frame and the picture's fade
    engine::Image shot = Shot(std::string("card_") + key + ".png");
    const Rect box =
        Box("Canvas/UIMenuHolder/GameCards/Holder/Cards/Card" + std::to_string(index) + "/Video");
    ASSERT_GT(box.width, 100);
    const engine::Image expected = CardPictureOf(*picture, static_cast<int>(std::lround(box.width)),
                                                 static_cast<int>(std::lround(box.height)));
    // Drawn at the picture's own size: a preview copied through a smaller texture differs by
    // about 0.02 at the edges.
    EXPECT_LT(Difference(shot, box, expected), 0.008f);
  }
}

TEST_F(MenuWindowTest, TheGoldChangePopsUpAndGoes) {
  ASSERT_TRUE(OpenMenu());
  {
    engine::App::Scope scope(*app);
    CurrencyManager::GainGold(25);
  }
  Seconds(0.5);
  engine::Image shown = Shot("gold_change.png");
  const Rect label = LinesBox(kPlusGold);
  EXPECT_GT(In(shown, label).lumaSpread, 0.15f) << "no +25";
  Seconds(2);
  engine::Image gone = Shot("gold_after.png");
  EXPECT_FALSE(NodeActive(*app, kPlusGold));
  EXPECT_LT(In(gone, label).lumaSpread, 0.05f) << "+25 is still shown";
}

TEST_F(MenuWindowTest, TheFriendsLabelClearsItsChevronAndTheCaretStandsBeforeTheHint) {
  ASSERT_TRUE(OpenMenu());
  ASSERT_TRUE(Press(*app, paths.Switch()));
  Seconds(0.6);
  engine::Image bar = Shot("friends_button.png");
  const Rect chevron = Box(paths.CloseFriends() + "/Icon");
  const Rect label = LinesBox(paths.Panel() + "/Label");
  EXPECT_LT(label.XMax(), chevron.x) << "the label runs into the chevron";
  // Plain green between the label's last letter and the chevron.
  const Rect between{chevron.x - 12, label.y, 10, label.height};
  EXPECT_EQ(BrightPixels(bar, between, 0.9f), 0);

  ASSERT_TRUE(Press(*app, paths.Panel()));
  Seconds(0.6);
  ASSERT_TRUE(Press(*app, paths.OpenJoin()));
  Seconds(0.1);  // focused one frame after opening; the caret's first blink is on
  engine::Image popup = Shot("join_popup.png");
  const Rect hint = LinesBox(paths.Field() + "/Placeholder");
  const Rect caret = Box(paths.Field() + "/Caret Layer/Caret");
  EXPECT_LE(caret.XMax(), hint.x) << "the caret is drawn over the hint";
  EXPECT_GT(caret.YMax(), hint.y);
  EXPECT_LT(caret.y, hint.YMax());
  // The caret is drawn, dark, just left of the hint's first letter.
  const Rect left{hint.x - 12, hint.y, 11, hint.height};
  EXPECT_GT(CountPixels(popup, left, 0.4f, true), 10) << "no caret before the hint";
}

}  // namespace
}  // namespace game
