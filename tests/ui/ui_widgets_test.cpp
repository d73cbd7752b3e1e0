/*
 * Drives the smaller UI widgets frame by frame on a bare canvas and compares positions, colours
 * and callbacks with values worked out by hand. The fixtures build a widget through its factory or
 * by adding its component; the tests then push pointer events into the app's input or let time
 * pass, and read the widget's public fields. Input takes effect only when a frame is stepped, so
 * each push is followed by a Step before anything is checked. Widgets that depend on the game
 * phase get a GameManager from their fixture. The screen is 1000 x 1000, so its centre is at 500,
 * 500.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/app/game_manager.h"
#include "core/app/global_visual_settings.h"
#include "engine/animator.h"
#include "engine/input.h"
#include "engine/platform.h"
#include "engine/platform_haptics.h"
#include "engine/render/render_material.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/inspect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "tests/ui/ui_fixture.h"
#include "ui/menu/looping_ui_image_scroller.h"
#include "ui/menu/menu_background_factory.h"
#include "ui/menu/test_ui_pointer.h"
#include "ui/menu/ui_canvas_scale_by_orientation.h"
#include "ui/menu/ui_custom_button.h"
#include "ui/menu/ui_loading_screen.h"
#include "ui/menu/ui_tile_anim.h"
#include "ui/menu/utils_ui_hand_pointer.h"

namespace game {
namespace {

using engine::ScreenOrientation;
using engine::ui::RectTransform;

// A 2:1 picture: 600 wide at the default height of 300.
std::shared_ptr<engine::Sprite> WideSprite() {
  return engine::Sprite::FromTexture(std::make_shared<engine::Texture>(200, 100));
}

// The marquee pointer is null until Build runs, which lets each test choose its number of
// pictures. Items are numbered by their current place in the row, so a picture that is recycled
// gets a new index.
struct MarqueeFixture : UiFixture {
  LoopingUIImageScroller* marquee = nullptr;
  void Build(size_t pictures) {
    std::vector<std::shared_ptr<engine::Sprite>> sprites(pictures);
    std::vector<std::string> captions;
    for (size_t i = 0; i < pictures; ++i) {
      sprites[i] = WideSprite();
      captions.push_back("Game " + std::to_string(i));
    }
    marquee = &CreateImageScroller(canvas->GetObject(), sprites, captions);
  }
  float X(size_t item) const { return marquee->items[item].imageRect->AnchoredPosition().x; }
  engine::ui::Image* ImageAt(size_t item) const { return marquee->items[item].image; }
};

TEST_F(MarqueeFixture, LaysOutPicturesAndCaptionsInARow) {
  Build(3);
  marquee->yOffset = 20;  // picked up as a layout change on the next frame
  Step();
  ASSERT_EQ(marquee->items.size(), 3u);
  // The row moves left at 80 units per second, so one frame moves it by about 1.33.
  const float moved = 80.0f / 60;
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto& item = marquee->items[i];
    EXPECT_EQ(item.imageRect->sizeDelta, glm::vec2(600, 300));
    // Neighbours are 610 apart: the picture width of 600 plus the default gap of 10.
    EXPECT_NEAR(X(i), -moved + 610.0f * static_cast<float>(i), 1e-3);
    EXPECT_EQ(item.imageRect->AnchoredPosition().y, 20);
    EXPECT_NEAR(item.labelRect->AnchoredPosition().x, X(i), 1e-3);
    // The label's top edge hangs 8 below the picture: 20 for the offset, less half the height of
    // 300, less 8, gives -138.
    EXPECT_EQ(item.labelRect->AnchoredPosition().y, 20 - 150 - 8);
    EXPECT_EQ(item.labelRect->pivot, glm::vec2(0, 1));
    EXPECT_EQ(item.label->text, "Game " + std::to_string(i));
  }
}

TEST_F(MarqueeFixture, OnePictureNeverRecycles) {
  Build(1);
  StepSeconds(20);
  ASSERT_EQ(marquee->items.size(), 1u);
  // After 20 seconds the picture is near -1600. With nothing else to join behind, it simply keeps
  // moving left.
  EXPECT_NEAR(X(0), -80.0f * static_cast<float>(app.GetTime().time), 0.5);
  EXPECT_LT(X(0) + 600, -800);
}

TEST_F(MarqueeFixture, PictureLeavingOnTheLeftJoinsAtTheEnd) {
  Build(3);
  engine::ui::Image* first = ImageAt(0);
  // At 80 units per second 7.4 s moves the row by 592, just short of the picture's 600. The
  // further 0.2 s takes it to 608 and past the edge.
  StepSeconds(7.4);  // right edge still on screen
  EXPECT_EQ(ImageAt(0), first);
  StepSeconds(0.2);
  // The recycled picture is the same object, moved from index 0 to index 2 while the other two
  // move up by one.
  ASSERT_EQ(ImageAt(2), first);
  EXPECT_NEAR(X(2), X(1) + 610, 1e-3);
  EXPECT_GT(X(0), -600);
  const auto& siblings = marquee->GetObject().Children();
  // The scene order follows the row: the picture and then its caption are moved behind all their
  // siblings.
  EXPECT_EQ(siblings[siblings.size() - 2].get(), &first->GetObject());
  EXPECT_EQ(siblings.back().get(), &marquee->items[2].label->GetObject());
}

TEST_F(MarqueeFixture, GapChangeRespacesFromTheFirstPictureWithoutAJump) {
  Build(3);
  StepSeconds(1);
  const float before = X(0);
  marquee->gap = 50;
  Step();
  // The first picture is the anchor when the gap changes. It moves only by its normal frame step,
  // and the others are laid out again from it, now 650 apart.
  EXPECT_NEAR(X(0), before - 80.0f / 60, 1e-3);
  EXPECT_NEAR(X(1), X(0) + 650, 1e-3);
  EXPECT_NEAR(X(2), X(1) + 650, 1e-3);
  EXPECT_EQ(marquee->lastGap, 50);
}

TEST_F(MarqueeFixture, ExtraCaptionsStayUntouched) {
  RectTransform& root = engine::ui::AddNode(canvas->GetObject(), "Row");
  // Kept inactive while it is put together, so that the scroller starts only once its pictures,
  // labels and texts are all in place.
  root.GetObject().SetActive(false);
  auto& row = root.GetObject().AddComponent<LoopingUIImageScroller>();
  for (int i = 0; i < 3; ++i) {
    RectTransform& picture = engine::ui::AddNode(root.GetObject(), "Image" + std::to_string(i));
    picture.GetObject().AddComponent<engine::ui::Image>().sprite = WideSprite();
  }
  std::vector<RectTransform*> labelRects;
  for (int i = 0; i < 5; ++i) {
    RectTransform& label = engine::ui::AddNode(root.GetObject(), "Label" + std::to_string(i));
    label.SetAnchoredPosition({1234, 567});
    auto& text = label.GetObject().AddComponent<engine::ui::Text>();
    text.text = "keep";
    row.labels.push_back(&text);
    labelRects.push_back(&label);
  }
  row.labelTexts = {"a", "b", "c", "d", "e"};
  root.GetObject().SetActive(true);
  Step();
  ASSERT_EQ(row.items.size(), 3u);
  // The test never fills this list: the scroller collected the three pictures from its children.
  EXPECT_EQ(row.images.size(), 3u);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const bool used = i < 3;
    EXPECT_EQ(row.labels[static_cast<size_t>(i)]->text,
              used ? row.labelTexts[static_cast<size_t>(i)] : "keep");
    // Comparing the result of == with !used checks both directions: the first three labels must
    // have left 1234, 567 and the last two must still be there.
    EXPECT_EQ(labelRects[static_cast<size_t>(i)]->AnchoredPosition() == glm::vec2(1234, 567),
              !used);
  }
}

struct CustomButtonFixture : UiFixture {
  Ui_CustomButton* button = nullptr;
  int clicks = 0;
  CustomButtonFixture() {
    button = &CreateCustomButton(canvas->GetObject(), "Btn", "Go", {300, 120}, {0.2f, 0.5f, 1, 1});
    // The handler captures the fixture, which also owns the app and thus the button, so the
    // counter outlives the callback.
    button->button->onClick.Add([this] { ++clicks; });
    Step();
  }
  // The first child is the visible face. Its height is kRaisedY when the button is up and 0 when
  // it is pressed or disabled.
  float FaceY() const { return button->childs[0]->LocalPosition().y; }
  engine::Haptics& Haptics() { return app.GetPlatform().Haptics(); }
  // Counts every matching call since the last ClearCalls, so a test clears the record before the
  // press it wants to measure.
  size_t Played(engine::HapticPreset p) {
    return Haptics().CallCount("Play " + std::string(engine::HapticPresetName(p)));
  }
};

TEST_F(CustomButtonFixture, FaceSinksWhileHeldWithHaptics) {
  EXPECT_EQ(FaceY(), Ui_CustomButton::kRaisedY);
  Haptics().ClearCalls();
  const glm::vec2 centre{500, 500};
  // The button sits in the middle of the canvas, so the centre of the screen hits it.
  app.GetInput().PushPointerDown(0, centre);
  Step();
  EXPECT_EQ(FaceY(), 0);
  EXPECT_EQ(Played(engine::HapticPreset::MediumImpact), 1u);
  app.GetInput().PushPointerUp(0, centre);
  Step();
  EXPECT_EQ(FaceY(), Ui_CustomButton::kRaisedY);
  // Press and release play different presets, and the click is counted once the pointer has come
  // up.
  EXPECT_EQ(Played(engine::HapticPreset::LightImpact), 1u);
  EXPECT_EQ(clicks, 1);
}

TEST_F(CustomButtonFixture, DisabledButtonIgnoresPresses) {
  button->ChangeInteractableStatus(false);
  EXPECT_FALSE(button->button->Interactable());
  // A disabled button keeps its face down, so the height alone does not tell it from a held one.
  EXPECT_EQ(FaceY(), 0);
  Haptics().ClearCalls();
  app.GetInput().PushPointerDown(0, {500, 500});
  Step();
  app.GetInput().PushPointerUp(0, {500, 500});
  Step();
  EXPECT_EQ(FaceY(), 0);
  EXPECT_TRUE(Haptics().Calls().empty());
  EXPECT_EQ(clicks, 0);

  button->ChangeInteractableStatus(true);
  EXPECT_EQ(FaceY(), Ui_CustomButton::kRaisedY);
}

// The main scene's phase machine and visual settings around a UI canvas.
struct VisualsUiFixture : UiFixture {
  GameManager* gm = nullptr;
  GlobalVisualSettings* visuals = nullptr;
  VisualsUiFixture() {
    gm = &app.CreateObject("GameManager").AddComponent<GameManager>();
    visuals = &app.CreateObject("GlobalVisualSettings").AddComponent<GlobalVisualSettings>();
  }
};

TEST_F(VisualsUiFixture, CanvasMatchFollowsTheOrientationInGamesAndHoldsPortraitScreens) {
  auto& scaler = *canvas->GetObject().GetComponent<engine::ui::CanvasScaler>();
  auto& follow = canvas->GetObject().AddComponent<UI_CanvasScaleByOrientation>();
  follow.canvasScaler = &scaler;
  // Starts at the portrait value, so the 0.65 of the first row must come from the component.
  scaler.matchWidthOrHeight = 1;
  Step();
  struct Case {
    GamePhase phase;
    ScreenOrientation turn;
    float match;
  };
  // In a game landscape gives 0.65 and portrait gives 1. The rows build on each other: the End row
  // still expects the 0.65 of the row before it, and the menu and lobby rows expect 1 although the
  // screen lies in landscape.
  for (Case c : {Case{GamePhase::Game, ScreenOrientation::LandscapeLeft, 0.65f},
                 Case{GamePhase::Game, ScreenOrientation::Portrait, 1},
                 Case{GamePhase::Game, ScreenOrientation::LandscapeRight, 0.65f},
                 Case{GamePhase::End, ScreenOrientation::PortraitUpsideDown, 0.65f},
                 // The menu and lobby screens are portrait ones in any window.
                 Case{GamePhase::Menu, ScreenOrientation::LandscapeLeft, 1},
                 Case{GamePhase::Game, ScreenOrientation::LandscapeLeft, 0.65f},
                 Case{GamePhase::Lobby, ScreenOrientation::LandscapeRight, 1},
                 Case{GamePhase::Game, ScreenOrientation::Portrait, 1}}) {
    SCOPED_TRACE(std::string(GamePhaseName(c.phase)) + " " +
                 std::to_string(static_cast<int>(c.turn)));
    // The phase is changed only when it differs, so consecutive Game rows test a turn of the
    // screen within one game.
    if (gm->currentGamePhase != c.phase) gm->ChangeGameState(c.phase);
    app.GetScreen().orientation = c.turn;
    Step();
    EXPECT_EQ(scaler.matchWidthOrHeight, c.match);
  }
  // The last row left a portrait game with a match of 1. Landscape would now give 0.65, so an
  // unchanged 1 shows that the disabled component does nothing.
  follow.SetEnabled(false);
  app.GetScreen().orientation = ScreenOrientation::LandscapeLeft;
  Step();
  EXPECT_EQ(scaler.matchWidthOrHeight, 1);
}

TEST_F(VisualsUiFixture, TilesScrollOneTileEveryFifteenSecondsInTheMenuOnly) {
  UiTileAnim& tiles = CreateMenuBackground(canvas->GetObject());
  ASSERT_NE(tiles.tileImage, nullptr);
  // The offset runs across the texture's edge, so the texture has to repeat for the pattern to
  // continue. The image also must not catch touches meant for the screens above it.
  EXPECT_EQ(tiles.tileImage->texture->wrap, engine::WrapMode::Repeat);
  EXPECT_FALSE(tiles.tileImage->raycastTarget);
  auto expected = [&] {
    // Only the fraction of the elapsed time over 15 s counts: at 17.5 s it is about 0.167, after
    // one whole tile.
    double t = app.GetTime().time / 15;
    return static_cast<float>(t - std::floor(t));
  };
  for (double seconds : {7.5, 10.0, 0.7}) {  // passes one whole tile on the way
    StepSeconds(seconds);
    SCOPED_TRACE(app.GetTime().time);
    EXPECT_NEAR(tiles.tileMat->textureOffset.x, expected(), 1e-5);
    EXPECT_EQ(tiles.tileMat->textureOffset.x, tiles.tileMat->textureOffset.y);
    // The image draws from its own uvRect, so the material's offset has to be copied there on both
    // axes.
    EXPECT_EQ(tiles.tileImage->uvRect.x, tiles.tileMat->textureOffset.x);
    EXPECT_EQ(tiles.tileImage->uvRect.y, tiles.tileMat->textureOffset.y);
  }
  // The three waits add up to 18.2 s, or 1.213 tiles. An offset that was never wrapped would fail
  // here.
  EXPECT_LT(tiles.tileMat->textureOffset.x, 0.25f);  // wrapped after 15 s
  gm->ChangeGameState(GamePhase::Lobby);
  const glm::vec2 frozen = tiles.tileMat->textureOffset;
  // In the menu these 3 s would move the tiles by a fifth of a tile, so equal offsets mean the
  // scroll has stopped.
  StepSeconds(3);
  EXPECT_EQ(tiles.tileMat->textureOffset, frozen);
}

TEST_F(UiFixture, LoadingCoverCallsBackAtItsMiddleThenHides) {
  UI_LoadingScreen& cover = CreateLoadingScreen(canvas->GetObject());
  EXPECT_EQ(UI_LoadingScreen::I(), &cover);
  for (auto* object : cover.allImages) EXPECT_FALSE(object->ActiveSelf());
  int calls = 0;
  double calledAt = 0;
  cover.OpenLoading([&] {
    ++calls;
    calledAt = app.GetTime().time;
  });
  for (auto* object : cover.allImages) EXPECT_TRUE(object->ActiveSelf());
  // The animation is rewound on opening, so that it plays from its start each time the cover is
  // used.
  EXPECT_EQ(cover.anim->RebindCount(), 1);
  EXPECT_TRUE(cover.anim->IsEnabled());
  StepSeconds(0.5);
  EXPECT_NEAR(cover.blockerImage->color.a, 0.3f, 0.02f);
  EXPECT_EQ(calls, 1);
  // The callback belongs to the middle of the animation, while the cover hides the screen, and not
  // to its opening or its end.
  EXPECT_NEAR(calledAt, 0.45, 0.05);
  StepSeconds(0.6);
  EXPECT_EQ(calls, 1);
  for (auto* object : cover.allImages) EXPECT_FALSE(object->ActiveSelf());
  // Calling it directly runs the same callback again. That callback refers to locals of this test,
  // so the cover must not fire it after the test has returned.
  cover.OnMidSplash();  // the stored callback stays
  EXPECT_EQ(calls, 2);
}

TEST_F(UiFixture, HandPointerShowsWhilePressed) {
  Utils_UiHandPointer& hand = CreateHandPointer(canvas->GetObject());
  Step();
  EXPECT_FALSE(hand.img->IsEnabled());
  app.GetInput().PushPointerDown(-1, {200, 300});
  Step();
  EXPECT_TRUE(hand.img->IsEnabled());
  // On this overlay canvas world positions equal screen pixels, so the hand can be compared
  // directly with the pointer.
  EXPECT_EQ(glm::vec2(hand.img->GetRectTransform()->WorldPosition()), glm::vec2(200, 300));
  app.GetInput().PushPointerMove(-1, {260, 320});
  Step();
  EXPECT_EQ(glm::vec2(hand.img->GetRectTransform()->WorldPosition()), glm::vec2(260, 320));
  app.GetInput().PushPointerUp(-1, {260, 320});
  Step();
  EXPECT_FALSE(hand.img->IsEnabled());
}

TEST_F(UiFixture, TestPointerFollowsOneFingerOrTheMouse) {
  TestUiPointer& pointer = CreateTestUiPointer(canvas->GetObject());
  Step();
  auto shown = [&] { return pointer.cursor->GetObject().ActiveSelf(); };
  auto at = [&] { return pointer.cursor->AnchoredPosition(); };
  EXPECT_FALSE(shown());

  engine::Input& input = app.GetInput();
  input.PushPointerDown(3, {700, 300});
  Step();
  EXPECT_TRUE(shown());
  EXPECT_EQ(pointer.activeFingerId, 3);
  // The cursor's position is measured from the centre of the screen: 700 - 500 is 200 and 300 -
  // 500 is -200.
  EXPECT_EQ(at(), glm::vec2(200, -200));
  // Both events arrive in the same frame, so the cursor has to pick the move of finger 3 and pass
  // over the press of finger 4.
  input.PushPointerDown(4, {100, 100});  // a second finger is not followed
  input.PushPointerMove(3, {720, 310});
  Step();
  EXPECT_EQ(at(), glm::vec2(220, -190));
  input.PushPointerUp(3, {720, 310});
  Step();
  EXPECT_FALSE(shown());
  EXPECT_EQ(pointer.activeFingerId, -1);
  // Lifts the remaining finger before the mouse part, so that no touch is still down when the
  // mouse is pressed.
  input.PushPointerUp(4, {100, 100});
  Step(2);

  // The mouse comes in as pointer -1, the same number that activeFingerId holds when no finger is
  // followed.
  input.PushPointerDown(-1, {500, 900});
  Step();
  EXPECT_TRUE(shown());
  EXPECT_EQ(at(), glm::vec2(0, 400));
  input.PushPointerMove(-1, {550, 900});
  Step();
  EXPECT_EQ(at(), glm::vec2(50, 400));
  input.PushPointerUp(-1, {550, 900});
  Step();
  EXPECT_FALSE(shown());
}

}  // namespace
}  // namespace game
