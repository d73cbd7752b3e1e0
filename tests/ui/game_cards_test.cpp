// The game carousel, driven through the UI event path on a 1080 x 1920 screen: swipes and
// drags, snapping and clamping, the pager-dot window, card focus (preview fade, name
// typing), and who may change the room's selected game in the lobby.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/app/game_manager.h"
#include "core/app/resources_manager.h"
#include "core/room/event_manager.h"
#include "core/room/lobby_info.h"
#include "engine/animator.h"
#include "engine/app.h"
#include "engine/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/inspect.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/typewriter.h"
#include "engine/video_player.h"
#include "tests/support/room_fixture.h"
#include "ui/menu/game_card.h"
#include "ui/menu/game_cards_carousel_dots.h"
#include "ui/menu/game_cards_factory.h"
#include "ui/menu/game_cards_scroll.h"
#include "ui/menu/game_cards_ui_controller.h"

namespace game {
namespace {

constexpr const char* kDragArea = "Canvas/GameCards/Holder/DragArea";

// Scaling follows the height alone (match 1), so on a 1080 x 1920 screen one canvas unit is one
// pixel. The lobby fixture further down builds its canvases with this helper too, so both sets of
// tests share one layout.
engine::ui::Canvas& PortraitCanvas(engine::App& app) {
  auto& canvas = engine::ui::CreateCanvas(app, "Canvas");
  auto* scaler = canvas.GetObject().GetComponent<engine::ui::CanvasScaler>();
  scaler->uiScaleMode = engine::ui::CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1080, 1920};
  scaler->matchWidthOrHeight = 1;
  return canvas;
}

// A press at `from`, `steps` moves of dx / steps, a release; one frame of `dt` each.
// `step` runs one frame (of every peer, in the lobby tests).
template <class StepFn>
float Gesture(engine::App& app, StepFn step, glm::vec2 from, float dx, int steps, double dt,
              GameCardsScroll& scroll) {
  // The press frame and the moves make up the time the finger is down: 2 steps of 0.0125 s give 3
  // frames or 0.0375 s, 59 steps of 1/60 s give 60 frames or one second. That time, with dx, is
  // what separates a flick from a slow drag.
  engine::Input& in = app.GetInput();
  in.PushPointerDown(0, from);
  step(dt);
  for (int i = 1; i <= steps; ++i) {
    // Each position is worked out from the start point, not added to the previous one, so rounding
    // does not build up. With dx -150 and 2 steps the pointer goes to -75 and then -150.
    in.PushPointerMove(0, from + glm::vec2(dx * static_cast<float>(i) / steps, 0));
    step(dt);
  }
  // The offset has to be read before the release is sent: from then on the row snaps to a card,
  // and the distance dragged can no longer be seen in it.
  const float offsetBeforeRelease = scroll.totalOffset;
  // The release comes at the place of the last move, so it adds no movement of its own.
  in.PushPointerUp(0, from + glm::vec2(dx, 0));
  step(dt);
  return offsetBeforeRelease;
}

// One carousel in an app of its own, with no room, so a snap is free to select the game. `app` is
// declared before `scope`: the scope needs a living app when it is built and has to end before the
// app is destroyed.
class CarouselTest : public ::testing::Test {
 protected:
  // The managers come before the carousel, whose cards are filled from the ResourcesManager's
  // list. The listener is added before the first two frames, so `selected` would also show a
  // selection made while the carousel starts up.
  CarouselTest() : scope(app) {
    app.GetScreen().width = 1080;
    app.GetScreen().height = 1920;
    gm = &app.CreateObject("GameManager").AddComponent<GameManager>();
    hub = &app.CreateObject("EventManager").AddComponent<EventManager>();
    app.CreateObject("ResourcesManager").AddComponent<ResourcesManager>();
    PortraitCanvas(app);
    carousel = &CreateGameCardsCarousel(*app.Find("Canvas"));
    scroll = carousel->gameCardsScroll;
    hub->OnGameSelected.Add([this](int g) { selected.push_back(g); });
    Step(2);
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) app.Step(1.0 / 60);
  }
  void StepSeconds(double seconds) { app.StepFor(seconds); }
  // Focuses a card with the animated jump and lets it settle.
  void FocusGame(int g) {
    carousel->SelectGame(g, true);
    StepSeconds(1);
    // Anything the jump itself announced is dropped, so what a test finds in `selected` afterwards
    // comes from its own gesture.
    selected.clear();
  }
  float Swipe(float fromX, float dx, int steps, double dt) {
    return Gesture(
        app, [this](double d) { app.Step(d); }, {fromX, 1100}, dx, steps, dt, *scroll);
  }
  // The index is not checked: it must be from 0 to 12, one for each of the 13 cards.
  GameCard& Card(int i) { return *carousel->GameCards[static_cast<size_t>(i)]; }

  engine::App app;
  engine::App::Scope scope;
  GameManager* gm = nullptr;
  EventManager* hub = nullptr;
  GameCardsUIController* carousel = nullptr;
  GameCardsScroll* scroll = nullptr;
  std::vector<int> selected;
};

TEST_F(CarouselTest, BuildsOneConfiguredCardPerGame) {
  ASSERT_EQ(carousel->GameCards.size(), 13u);
  EXPECT_EQ(app.Singleton<IGameCardsCarousel>(), carousel);
  auto* games = ResourcesManager::I();
  for (int i = 0; i < 13; ++i) {
    const GameData& data = *games->GameList[static_cast<size_t>(i)];
    EXPECT_EQ(Card(i).gameNameText->text, data.GameName);
    EXPECT_EQ(Card(i).playerCountText->text,
              std::to_string(data.minPlayers) + "-" + std::to_string(data.maxPlayers) + " Players");
  }
  // Rest layout: centred card at scale 1, neighbours one slot away lower and smaller.
  EXPECT_FLOAT_EQ(Card(0).GetTransform().localPosition.x, 0);
  EXPECT_FLOAT_EQ(Card(1).GetTransform().localPosition.x, 727);
  // The drop grows faster than the distance: 120 units at one slot and 480 at two, which is 120
  // times the square of the distance.
  EXPECT_FLOAT_EQ(Card(1).GetTransform().localPosition.y, -120);
  EXPECT_FLOAT_EQ(Card(1).GetTransform().localScale.x, 0.7f);
  EXPECT_FLOAT_EQ(Card(2).GetTransform().localPosition.y, -480);
  EXPECT_TRUE(Card(0).anim->GetBool("Open"));
  EXPECT_TRUE(Card(1).anim->GetBool("Close"));
}

TEST_F(CarouselTest, GesturesSnapToTheRightCard) {
  const struct {
    const char* name;
    int start;
    float fromX, dx;
    int steps;
    double dt;
    int expected;
    float offsetBeforeRelease;  // NAN: not checked
  } cases[] = {
      // 150 px in 0.0375 s: the row moved ~101 units, yet the flick moves one card.
      {"flick forward", 0, 700, -150, 2, 0.0125, 1, -100.97f},
      {"same distance over 1 s", 0, 700, -150, 59, 1.0 / 60, 0, -100.97f},
      {"flick back on the first card", 0, 400, 150, 2, 0.0125, 0, NAN},
      {"flick back", 4, 400, 150, 2, 0.0125, 3, NAN},
      {"flick forward on the last card", 12, 700, -150, 2, 0.0125, 12, NAN},
      {"pull the last card far left", 12, 900, -700, 30, 1.0 / 60, 12, -200},
      {"pull the first card far right", 0, 100, 700, 30, 1.0 / 60, 0, 200},
      // Half a card (540 px = 363.5 units) rounds to the even 0; 0.6 of a card moves one.
      {"release at half a card", 3, 540, -540, 1, 0.2, 3, -363.5f},
      {"release at 0.6 of a card", 3, 800, -648, 1, 0.2, 4, -436.2f},
      {"0.6 of a card back", 3, 200, 648, 1, 0.2, 2, 436.2f},
  };
  // The drag turns pixels into units at 727 per 1080, so 150 px are 100.97 units, or 0.14 of a
  // slot; rounding alone would stay on the card. At 0.0375 s that is 4000 px/s and moves on, at
  // one second 150 px/s and falls back. The rows with dt 0.2 hold the finger down for 0.4 s, slow
  // enough for distance alone to decide. Pulling 700 px past an end would be 471 units, but the
  // row stops at 200.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FocusGame(c.start);
    const float before = Swipe(c.fromX, c.dx, c.steps, c.dt);
    // NAN compares unequal to everything, itself included, so the unchecked rows need isnan
    // instead of ==.
    if (!std::isnan(c.offsetBeforeRelease)) {
      EXPECT_NEAR(before, c.offsetBeforeRelease, 0.05f);
    }
    // The snap is animated, so the resting state can be checked only after it has had time to end.
    StepSeconds(1.5);
    EXPECT_EQ(carousel->currentSelectedGame, c.expected);
    EXPECT_FALSE(scroll->isSnapping);
    EXPECT_FLOAT_EQ(scroll->totalOffset, 0);
    EXPECT_FLOAT_EQ(Card(c.expected).GetTransform().localPosition.x, 0);
    // In the menu a snap to another card selects it and announces it.
    const std::vector<int> announced =
        c.expected == c.start ? std::vector<int>{} : std::vector<int>{c.expected};
    // A gesture that falls back to its starting card announces nothing, which is why the expected
    // list is then empty and not the starting game.
    EXPECT_EQ(selected, announced);
    // All the cards are checked, because a snap also has to close the card it leaves; two open
    // cards would otherwise go unnoticed.
    for (int i = 0; i < 13; ++i) EXPECT_EQ(Card(i).anim->GetBool("Open"), i == c.expected) << i;
  }
}

TEST_F(CarouselTest, SelectGameRefusesIndicesOutsideTheCards) {
  // The two nearest wrong values: one below the first card and one past the last, index 12. Each
  // must be logged once and leave the selection where it was.
  for (int bad : {-1, 13}) {
    carousel->SelectGame(bad, true);
    EXPECT_EQ(app.GetLog().Count("Invalid game index selected: " + std::to_string(bad)), 1u);
  }
  EXPECT_EQ(carousel->currentSelectedGame, 0);
}

TEST_F(CarouselTest, DotsShowAWindowAroundTheFocusedGame) {
  auto* dots = app.Find("Canvas")->GetComponentInChildren<GameCardsCarouselDots>();
  ASSERT_NE(dots, nullptr);
  ASSERT_EQ(dots->dots.size(), 13u);
  // Seven dots of 7 units with six gaps of 6 between them: 49 + 36 = 85 units, so one dot takes up
  // 13 units of the row.
  EXPECT_FLOAT_EQ(dots->viewportRect->sizeDelta.x, 7 * 7 + 6 * 6);
  const struct {
    int game;
    int firstVisible;
    std::vector<int> edges;
  } cases[] = {{12, 6, {6}}, {5, 2, {2, 8}}, {0, 0, {6}}};
  // The window tries to keep three dots on each side of the focus and is clamped to the row: game
  // 5 starts at 2, game 12 would start at 9 but stops at 13 - 7 = 6, game 0 stays at 0. An edge
  // dot shrinks only where more dots are hidden beyond it, so games 0 and 12 have one and game 5
  // has two.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.game);
    FocusGame(c.game);
    EXPECT_EQ(dots->currentIndex, c.game);
    EXPECT_EQ(dots->visibleStartIndex, c.firstVisible);
    // The content slides left by 13 units for each hidden dot: -78 when the window starts at 6.
    EXPECT_FLOAT_EQ(dots->dotsContent->AnchoredPosition().x, -13.0f * c.firstVisible);
    for (int i = 0; i < 13; ++i) {
      const bool edge = std::find(c.edges.begin(), c.edges.end(), i) != c.edges.end();
      // The focus is tested before the edge. Dots outside the window keep the ordinary 0.82, since
      // the viewport hides them anyway.
      const float scale = i == c.game ? 1.15f : edge ? 0.55f : 0.82f;
      const auto& dot = dots->dots[static_cast<size_t>(i)];
      EXPECT_FLOAT_EQ(dot.Rect->GetTransform().localScale.x, scale) << "dot " << i;
      EXPECT_FLOAT_EQ(dot.Image->color.a, i == c.game ? 1.0f : 0.45f) << "dot " << i;
    }
  }
}

TEST_F(CarouselTest, FocusedCardFadesItsPictureOnceTheVideoShowsOrAfterATimeout) {
  const struct {
    const char* name;
    bool noFrames;
    float alphaAt0_8;
  } cases[] = {{"frames arrive", false, 0}, {"no frame ever", true, 1}};
  int game = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The switch is set before the card gets the focus, so that it already holds when the video
    // starts.
    Card(game).player->neverDeliverFrames = c.noFrames;
    carousel->SelectGame(game, true);
    Step();
    EXPECT_FLOAT_EQ(Card(game).gameImage->color.a, 1);
    StepSeconds(0.8);
    EXPECT_FLOAT_EQ(Card(game).gameImage->color.a, c.alphaAt0_8);
    // By about 1.6 s the picture is gone in both cases. Without a frame it was still opaque at 0.8
    // s, so there the timeout must fall between the two checks.
    StepSeconds(0.8);
    EXPECT_FLOAT_EQ(Card(game).gameImage->color.a, 0);
    EXPECT_TRUE(Card(game).player->IsPlaying());
    // Each case takes a fresh card, 2 and then 3, so the first fade cannot influence the second.
    // Card 3 therefore holds the focus in the checks after the loop.
    ++game;
  }
  // Only the focused card plays; the others are back to their still picture.
  for (int i = 0; i < 13; ++i) {
    EXPECT_EQ(Card(i).player->IsPlaying(), i == 3) << i;
    if (i != 3) {
      EXPECT_FLOAT_EQ(Card(i).gameImage->color.a, 1) << i;
    }
  }
}

TEST_F(CarouselTest, TypewriterRevealsCharactersAtItsSpeed) {
  auto& node = engine::ui::AddNode(*app.Find("Canvas"), "Typed");
  auto& text = node.GetObject().AddComponent<engine::ui::Text>();
  auto& writer = node.GetObject().AddComponent<engine::ui::Typewriter>();
  // 0.04 s per character divided by the speed, after the pause.
  const struct {
    const char* text;
    float speed, pause;
    int frames;   // of 0.01 s
    int visible;  // -1: all
  } cases[] = {{"ABCDEFGHIJ", 2, 0, 0, 0},       {"ABCDEFGHIJ", 2, 0, 10, 5},
               {"ABCDEFGHIJ", 2, 0, 20, -1},     {"1-8 Players", 8, 0.3f, 29, 0},
               {"1-8 Players", 8, 0.3f, 35, 10}, {"1-8 Players", 8, 0.3f, 36, -1}};
  // At speed 2 a character takes 0.02 s, so 10 frames show 5 and 20 show all 10. At speed 8 it
  // takes 0.005 s: with the 0.3 s pause nothing shows at 0.29 s, 10 characters at 0.35 s, and all
  // 11 by 0.36 s.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " after " + std::to_string(c.frames));
    text.text = c.text;
    writer.StartTyping(c.speed, c.pause);
    for (int i = 0; i < c.frames; ++i) app.Step(0.01);
    EXPECT_EQ(text.maxVisibleCharacters, c.visible);
    // A limit of -1 means the whole text is shown, and the writer stops typing at that same
    // moment. Zero still counts as typing, as during the pause.
    EXPECT_EQ(writer.IsTyping(), c.visible >= 0);
  }
  // The writer has just finished with no limit left, so this also shows that a finished text can
  // be hidden again.
  writer.SetHidden();
  EXPECT_EQ(writer.VisibleCharacters(), 0);
}

TEST_F(CarouselTest, NameIsTypedOnlyOnTheFirstFocus) {
  const struct {
    const char* text;
    float duration, speed;
  } speeds[] = {{"ABCDEFGHIJ", 0.2f, 2},
                {"", 0.2f, 0.2f},
                {"A", 0, 4},
                {"AB", 10, 0.1f},
                {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0.001f, 104}};
  // The speed is characters x 0.04 / duration: 10 x 0.04 / 0.2 = 2. The other rows pin the limits:
  // an empty name counts as one character, a duration under 0.01 s is taken as 0.01 (26 x 0.04 /
  // 0.01 = 104), and the speed does not drop below 0.1, though two characters in 10 s would give
  // 0.008.
  for (const auto& s : speeds)
    EXPECT_FLOAT_EQ(GameCard::CalculateTypewriterSpeedForDuration(s.text, s.duration), s.speed)
        << s.text;

  // Card 0 has the focus at the start, so card 1 has never been focused and both its texts are
  // still hidden.
  GameCard& card = Card(1);
  EXPECT_EQ(card.gameNameText->maxVisibleCharacters, 0);
  EXPECT_EQ(card.playerCountText->maxVisibleCharacters, 0);
  carousel->SelectGame(1, true);
  Step();
  EXPECT_TRUE(card.gameNameTypeWriter->IsTyping());
  EXPECT_FLOAT_EQ(card.gameNameTypeWriter->Speed(),
                  GameCard::CalculateTypewriterSpeedForDuration(card.gameData->GameName, 0.2f));
  EXPECT_FLOAT_EQ(card.gamePlayerAmountTypeWriter->Speed(), 8);
  EXPECT_LT(card.gameNameText->maxVisibleCharacters, card.gameNameText->CharacterCount());
  EXPECT_EQ(card.playerCountText->maxVisibleCharacters, 0);  // waits 0.3 s
  StepSeconds(0.6);
  EXPECT_EQ(card.gameNameText->maxVisibleCharacters, -1);
  EXPECT_EQ(card.playerCountText->maxVisibleCharacters, -1);

  // Card 1 has to lose the focus first, or selecting it again would not be a second focus. This
  // time the name is complete after a single frame.
  FocusGame(2);
  carousel->SelectGame(1, true);
  Step();
  EXPECT_FALSE(card.gameNameTypeWriter->IsTyping());
  EXPECT_EQ(card.gameNameText->maxVisibleCharacters, -1);
}

TEST_F(CarouselTest, HidesOutsideMenuAndLobbyAndKeepsItsGame) {
  FocusGame(4);
  gm->ChangeGameState(GamePhase::Game);
  Step();
  EXPECT_FALSE(carousel->gameCardsUIHolder->ActiveSelf());
  gm->ChangeGameState(GamePhase::Menu);
  Step();
  EXPECT_TRUE(carousel->gameCardsUIHolder->ActiveSelf());
  // Hiding must not cost the carousel its place: the selected game, the card's focus and its open
  // state are all checked again once the holder is back.
  EXPECT_EQ(carousel->currentSelectedGame, 4);
  EXPECT_TRUE(Card(4).isFocus);
  EXPECT_TRUE(Card(4).anim->GetBool("Open"));
}

TEST_F(CarouselTest, HandHintMovesTheRowUntilTouched) {
  auto* hand =
      app.Find("Canvas")->FindChild("GameCards")->FindChild("Holder")->FindChild("HintHand");
  ASSERT_NE(hand, nullptr);
  hub->InvokeOnBoardingComplete();
  // The hand is still hidden 0.4 s after onboarding and visible at 0.9 s, so the hint starts after
  // a delay somewhere between the two.
  StepSeconds(0.4);
  EXPECT_FALSE(hand->ActiveSelf());
  StepSeconds(0.5);
  EXPECT_TRUE(hand->ActiveSelf());
  EXPECT_TRUE(scroll->isHintPlaying);
  StepSeconds(0.5);
  EXPECT_LT(scroll->totalOffset, -50);  // the hand sways left first
  // A touch on the drag area (reachable, not covered by the cards) stops the hint.
  engine::ui::PointerOptions slow;
  // Long frames make the drag slow, so it cannot count as a flick. Twenty pixels are only about 13
  // units, far from the half card needed to move on, and the row returns to game 0.
  slow.dt = 0.2;
  ASSERT_TRUE(engine::ui::Drag(app, kDragArea, {-20, 0}, 1, slow));
  EXPECT_FALSE(scroll->isHintPlaying);
  EXPECT_FALSE(hand->ActiveSelf());
  StepSeconds(1);
  EXPECT_FLOAT_EQ(scroll->totalOffset, 0);
  EXPECT_EQ(carousel->currentSelectedGame, 0);
}

}  // namespace
}  // namespace game

namespace roomtest {
namespace {

// Host and client on the loopback cloud, each with its own carousel.
class CarouselLobbyTest : public RoomFixture {
 protected:
  // The carousels are built before the room exists. `sessionRunner` therefore looks up the peer's
  // runner at each call and does not store the one present at this moment.
  void SetUp() override {
    host = &AddPeer("host", "Hosty");
    client = &AddPeer("client", "Cleo");
    for (RoomPeer* p : {host, client}) {
      p->In([&] {
        game::PortraitCanvas(*p->app);
        auto& carousel = game::CreateGameCardsCarousel(*p->app->Find("Canvas"));
        carousel.gameCardsScroll->sessionRunner = [p] { return p->runner; };
        p->Hub().OnGameSelected.Add(
            [p](int g) { p->events.push_back("selected " + std::to_string(g)); });
      });
    }
    Frames(2);
    Host(*host);
    Join(*client);
    EnterLobby();
  }
  game::GameCardsUIController& Carousel(RoomPeer& p) {
    return *p.app->Singleton<game::GameCardsUIController>();
  }
  // The step function ignores its argument and runs a frame of the whole room, so host and client
  // advance together during the gesture and kDt has no effect of its own. The wait afterwards
  // covers both the snap and the time the room's state needs to reach the other peer.
  void Flick(RoomPeer& p, float dx) {
    p.In([&] {
      game::Gesture(
          *p.app, [this](double) { Frame(); }, {540, 1100}, dx, 2, kDt,
          *Carousel(p).gameCardsScroll);
    });
    Seconds(1.5);
  }
  // In the lobby the open card marks the room's game, not the card this peer is looking at; the
  // two can differ on a client.
  bool Open(RoomPeer& p, int game) {
    return Carousel(p).GameCards[static_cast<size_t>(game)]->anim->GetBool("Open");
  }

  RoomPeer* host = nullptr;
  RoomPeer* client = nullptr;
};

TEST_F(CarouselLobbyTest, OnlyTheHostsSnapChangesTheRoomsGame) {
  ASSERT_EQ(host->Lobby()->currentSelectedGameIndex, 0);
  ASSERT_EQ(client->Lobby()->currentSelectedGameIndex, 0);

  // The client browses: its own focus moves, the room's game stays.
  Flick(*client, -150);
  EXPECT_EQ(Carousel(*client).currentSelectedGame, 1);
  // The client's snap is still announced in its own app, although the room does not take it over.
  EXPECT_EQ(client->EventCount("selected 1"), 1u);
  EXPECT_EQ(host->Lobby()->currentSelectedGameIndex, 0);
  EXPECT_EQ(client->Lobby()->currentSelectedGameIndex, 0);
  EXPECT_TRUE(Open(*client, 0));
  EXPECT_FALSE(Open(*client, 1));

  // The host's snap becomes the room's game; the client's selection mark follows it.
  Flick(*host, -150);
  // Each flick moves one card, so two bring the host to game 2. The client stands on 1, so its
  // focus and the room's mark cannot be mistaken for each other.
  Flick(*host, -150);
  EXPECT_EQ(Carousel(*host).currentSelectedGame, 2);
  EXPECT_EQ(host->Lobby()->currentSelectedGameIndex, 2);
  EXPECT_EQ(client->Lobby()->currentSelectedGameIndex, 2);
  EXPECT_TRUE(Open(*host, 2));
  EXPECT_TRUE(Open(*client, 2));
  EXPECT_FALSE(Open(*client, 0));
  EXPECT_EQ(Carousel(*client).currentSelectedGame, 1);  // its focus is its own
}

}  // namespace
}  // namespace roomtest
