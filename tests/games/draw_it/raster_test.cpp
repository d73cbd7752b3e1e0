// The raster engine: the golden cases as pixel hashes (the same on every peer and at every
// optimisation level), the rules behind them, and the histories.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/render/png.h"
#include "engine/render/renderers.h"
#include "engine/render/texture.h"
#include "engine/scene_object.h"
#include "games/draw_it/brush_texture.h"
#include "games/draw_it/pixel_raster.h"
#include "games/draw_it/world_drawing_canvas.h"

namespace game::DrawIt {
namespace {

// Checks the drawing raster at two levels. The first tests drive a bare PixelRaster: whole
// pictures are compared by hash, then rounding, stamp coverage, blending and the undo limit are
// checked on small cases with worked numbers. The fixture tests reach a raster through a
// WorldDrawingCanvas in an engine app, which adds its log lines and its PNG export. In the history
// tests the state is saved before a stroke, so that an undo returns to the picture without it.
uint64_t Hash(const std::vector<Color32>& pixels) {
  uint64_t h = 1469598103934665603ull;
  for (const Color32& c : pixels)
    for (uint8_t b : {c.r, c.g, c.b, c.a}) {
      // The XOR comes before the multiply, so the result depends on the order of the pixels and
      // channels as well as on their values.
      h ^= b;
      h *= 1099511628211ull;
    }
  return h;
}

// One opaque white pixel leaves the ink's tint alone and covers a single pixel per stamp, so a
// test can tell exactly which pixels a line visited.
BrushPixels OnePixelBrush() {
  return {1, 1, {Color32{255, 255, 255, 255}}};
}

BrushPixels SoftBrush() {
  return ReadBrush(*MakeSoftBrushTexture());
}

int CountNot(const PixelRaster& r, Color32 c) {
  int n = 0;
  for (const Color32& p : r.Pixels()) n += p == c ? 0 : 1;
  return n;
}

struct GoldenCase {
  const char* name;
  int side;
  // Gets a raster already reset to white and the shared soft brush. The hard-disc case ignores
  // that brush and passes nullptr to Stamp instead.
  std::function<void(PixelRaster&, const BrushPixels&)> draw;
  uint64_t hash;
};

TEST(RasterGolden, EveryCaseGivesItsPixels) {
  const BrushPixels soft = SoftBrush();
  const Color32 red{230, 40, 30, 255};
  const GoldenCase cases[] = {
      {"untouched board", 256, [](PixelRaster&, const BrushPixels&) {}, 0x990c490619310383ull},
      {"centre dot on the board", 256,
       [&](PixelRaster& r, const BrushPixels& b) {
         // 0.5 * 255 = 127.5 becomes pixel 128; on the 384 canvas below, 0.5 * 383 = 191.5 becomes
         // 192.
         glm::ivec2 p = r.UVToPixel({0.5f, 0.5f});
         r.Stamp(p.x, p.y, red, 4, &b);
       },
       0xfd2ee4c2cfb28673ull},
      {"centre dot on the screen canvas", 384,
       [&](PixelRaster& r, const BrushPixels& b) {
         glm::ivec2 p = r.UVToPixel({0.5f, 0.5f});
         r.Stamp(p.x, p.y, red, 4, &b);
       },
       0x10f6cf310d5b0673ull},
      {"segment across the board", 256,
       [&](PixelRaster& r, const BrushPixels& b) {
         // The ends land on pixels (26, 51) and (212, 181): 0.1 * 255 = 25.5 rounds to the even
         // 26, and 0.83 * 255 = 211.65 to 212.
         r.Line(r.UVToPixel({0.1f, 0.2f}), r.UVToPixel({0.83f, 0.71f}), red, 8, &b);
       },
       0x73f97202fc072a7full},
      {"size-8 hard disc", 256,
       [&](PixelRaster& r, const BrushPixels&) {
         r.Stamp(100, 60, Color32{10, 20, 30, 128}, 8, nullptr);
       },
       0x2607cd3d155852dfull},
      {"blended strokes over each other", 256,
       [&](PixelRaster& r, const BrushPixels& b) {
         // The order is part of the picture: each stroke blends over the result of the ones before
         // it, so swapping two of them would change the hash.
         r.Line({20, 20}, {200, 180}, red, 20, &b);
         r.Line({200, 20}, {20, 180}, Color32{40, 90, 250, 160}, 12, &b);
         r.Line({128, 0}, {128, 255}, kWhite, 40, &b);
       },
       0x6f7ed6c40fbbbe45ull},
      {"three strokes, two undos, a redo", 256,
       [&](PixelRaster& r, const BrushPixels& b) {
         for (int i = 0; i < 3; ++i) {
           // The strokes start at x = 30, 90 and 150, each with its own snapshot. Two undos take
           // away the third and the second, and the redo brings the second back, so the hash
           // stands for two strokes.
           r.SaveUndoState(15);
           r.Line({30 + 60 * i, 40}, {60 + 60 * i, 220}, red, 10, &b);
         }
         r.Undo();
         r.Undo();
         r.Redo();
       },
       0xe4f6af54c2413eafull},
  };
  for (const GoldenCase& c : cases) {
    // A fresh raster for each case keeps pixels and undo history from leaking into the next one.
    PixelRaster r;
    r.Reset(c.side, c.side, kWhite);
    c.draw(r, soft);
    EXPECT_EQ(Hash(r.Pixels()), c.hash) << c.name;
  }
}

// A coordinate is clamped to 0..1 and scaled by side - 1, not by side, so that 1 lands on the last
// pixel. Halves go to the even neighbour.
TEST(RasterRules, CoordinatesLandOnProportionalPixels) {
  struct Case {
    int side;
    glm::vec2 uv;
    glm::ivec2 pixel;
  } cases[] = {
      {256, {0.5f, 0.5f}, {128, 128}},  // 127.5 rounds to even
      {384, {0.5f, 0.5f}, {192, 192}},  // 191.5 rounds to even
      {256, {0, 0}, {0, 0}},           {256, {1, 1}, {255, 255}},
      {256, {-3, 7}, {0, 255}},        {384, {0.25f, 0.75f}, {96, 287}},  // 95.75 and 287.25
  };
  for (const Case& c : cases) {
    PixelRaster r;
    r.Reset(c.side, c.side, kWhite);
    EXPECT_EQ(r.UVToPixel(c.uv), c.pixel) << c.side << " " << c.uv.x << "," << c.uv.y;
  }
}

TEST(RasterRules, StampsCoverTheirPixels) {
  const BrushPixels one = OnePixelBrush();
  const BrushPixels soft = SoftBrush();
  const Color32 ink{10, 20, 30, 128};

  PixelRaster r;
  r.Reset(256, 256, kWhite);
  // Three steps along x raise y by a third each: 0, 0.33, 0.67 and 1 round to rows 0, 0, 1 and 1.
  r.Line({0, 0}, {3, 1}, ink, 1, &one);
  std::vector<glm::ivec2> touched;
  // The scan goes row by row, which fixes the order of the expected list. The count over the whole
  // raster then shows that nothing outside this 4 by 4 corner was touched.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      if (!(r.At(x, y) == kWhite)) touched.push_back({x, y});
  EXPECT_EQ(touched, (std::vector<glm::ivec2>{{0, 0}, {1, 0}, {2, 1}, {3, 1}}));
  EXPECT_EQ(CountNot(r, kWhite), 4);

  // A segment whose ends fall on one pixel stamps once.
  r.Reset(256, 256, kWhite);
  r.Line({9, 9}, {9, 9}, ink, 1, &one);
  EXPECT_EQ(CountNot(r, kWhite), 1);

  // The hard disc of size 8: radius 4, 49 pixels written as the colour, alpha kept.
  r.Reset(256, 256, kWhite);
  r.Stamp(100, 60, ink, 8, nullptr);
  EXPECT_EQ(CountNot(r, kWhite), 49);
  // The rim belongs to the disc: (0, 4) and (4, 0) from the centre give 16, equal to the radius
  // squared, while (3, 3) gives 18 and stays white.
  EXPECT_EQ(r.At(100, 64), ink);
  EXPECT_EQ(r.At(104, 60), ink);
  EXPECT_EQ(r.At(103, 63), kWhite);

  // A size-4 brush square at the corner starts at -2: only pixels 0..1 are touched.
  r.Reset(256, 256, kWhite);
  r.Stamp(0, 0, Color32{0, 0, 0, 255}, 4, &soft);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      if (!(r.At(x, y) == kWhite)) {
        EXPECT_TRUE(x <= 1 && y <= 1) << x << "," << y;
      }
    }
  // Without this the loop above would also pass on a board where nothing was drawn.
  EXPECT_GT(CountNot(r, kWhite), 0);

  // The brush tints and blends: its alpha weighs the colour over what was there.
  BrushPixels half{1, 1, {Color32{255, 255, 255, 128}}};
  r.Reset(4, 4, Color32{0, 0, 255, 255});
  r.Stamp(1, 1, Color32{255, 0, 0, 255}, 1, &half);
  Color32 blended = r.At(1, 1);
  // The weight is 128 / 255, about 0.502, so red becomes about 128 and blue about 127. The
  // equality ties Stamp to AlphaBlend; the two near checks tie the result to the numbers
  // themselves.
  EXPECT_EQ(blended, AlphaBlend({255, 0, 0, 255}, {0, 0, 255, 255}, 128.0f / 255.0f));
  EXPECT_EQ(blended.a, 255);
  EXPECT_NEAR(blended.r, 128, 1);
  EXPECT_NEAR(blended.b, 127, 1);
}

TEST(RasterRules, ColoursRoundTripThroughTheirFloats) {
  for (Color32 c : {Color32{0, 0, 0, 255}, Color32{1, 127, 128, 254}, Color32{255, 3, 200, 0}})
    EXPECT_EQ(ColorFromFloats(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f), c);
  // Values outside 0..1 are clamped, NaN becomes 0, and 0.5 * 255 = 127.5 gives 128.
  EXPECT_EQ(ColorFromFloats(-1, 2, std::nanf(""), 0.5f), (Color32{0, 255, 0, 128}));
}

TEST(RasterHistory, UndoAndRedoKeepTheirLimits) {
  PixelRaster r;
  r.Reset(8, 8, kWhite);
  const BrushPixels one = OnePixelBrush();
  // Sixteen saves against a limit of 15 push out one snapshot, the blank board. Each stamp has its
  // own pixel, eight to a row, so the count of black pixels tells how many strokes remain.
  for (int i = 0; i < 16; ++i) {
    ASSERT_EQ(r.SaveUndoState(15), HistoryResult::Ok);
    r.Stamp(i % 8, i / 8, kBlack, 1, &one);
  }
  EXPECT_EQ(r.UndoCount(), 15u);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(r.Undo(), HistoryResult::Ok);
  // An undo with nothing left reports NoState and leaves the redo count at 15.
  EXPECT_EQ(r.Undo(), HistoryResult::NoState);
  EXPECT_EQ(r.RedoCount(), 15u);
  // The oldest snapshot was dropped: the first stroke stays after every undo.
  EXPECT_EQ(r.At(0, 0), kBlack);
  EXPECT_EQ(CountNot(r, kWhite), 1);
  EXPECT_EQ(r.Redo(), HistoryResult::Ok);
  // A redo moves one state from the redo side to the undo side, here to 1 and 14, so the sum stays
  // the same.
  EXPECT_EQ(r.UndoCount() + r.RedoCount(), 15u);
  // A new stroke after an undo empties the redo history.
  EXPECT_EQ(r.SaveUndoState(15), HistoryResult::Ok);
  EXPECT_EQ(r.RedoCount(), 0u);
  EXPECT_EQ(r.Redo(), HistoryResult::NoState);
}

class BoardFixture : public ::testing::Test {
 protected:
  // scope_ is built from app_, so app_ must be declared before it. Destruction runs the other way
  // round, and the scope ends while the app still exists.
  BoardFixture() : scope_(app_) {
    engine::SceneObject& o = app_.CreateObject("Board");
    o.AddComponent<engine::SpriteRenderer>();
    board_ = &o.AddComponent<WorldDrawingCanvas>();
  }
  engine::App app_;
  engine::App::Scope scope_;
  WorldDrawingCanvas* board_ = nullptr;
};

TEST_F(BoardFixture, TwoStrokesUndoUndoRedoLeaveTheFirst) {
  const Color32 ink{20, 30, 200, 255};
  board_->SaveUndoState();
  board_->DrawSegment({0.1f, 0.1f}, {0.4f, 0.4f}, ink, 6);
  // A copy, because the second stroke and the undos change the raster afterwards.
  std::vector<Color32> first = board_->Raster().Pixels();
  board_->SaveUndoState();
  board_->DrawSegment({0.6f, 0.2f}, {0.9f, 0.8f}, ink, 6);
  board_->UndoLastStroke();
  board_->UndoLastStroke();
  board_->RedoLastStroke();
  EXPECT_EQ(Hash(board_->Raster().Pixels()), Hash(first));
  board_->ClearCanvas();
  EXPECT_FALSE(board_->CanUndo());
  EXPECT_FALSE(board_->CanRedo());
  // Clearing emptied both histories, so this undo must fail, log its message and leave the board
  // white instead of bringing a stroke back.
  board_->UndoLastStroke();
  EXPECT_EQ(CountNot(board_->Raster(), kWhite), 0);
  EXPECT_TRUE(app_.GetLog().Contains("[WorldDrawingCanvas] Undo state saved. Count: 2"));
  EXPECT_TRUE(
      app_.GetLog().Contains("[WorldDrawingCanvas] Redo applied. Remaining undo: 1, redo: 1"));
  EXPECT_TRUE(
      app_.GetLog().Contains("[WorldDrawingCanvas] Canvas cleared. Undo/Redo states cleared."));
  EXPECT_TRUE(app_.GetLog().Contains("[WorldDrawingCanvas] Undo failed. No undo state available."));
}

TEST_F(BoardFixture, ExportedPngsDecodeToTheBoardUpright) {
  std::optional<engine::Image> blank = engine::DecodePng(board_->ExportPNG());
  ASSERT_TRUE(blank);
  EXPECT_EQ(blank->width, 256);
  EXPECT_EQ(blank->height, 256);
  // The loop runs over bytes, not pixels, so it covers alpha too: the blank export is opaque
  // white.
  for (size_t i = 0; i < blank->pixels.size(); ++i) ASSERT_EQ(blank->pixels[i], 255) << i;

  // A dot near the bottom-left corner is in the picture's bottom rows.
  board_->DrawPoint({0.05f, 0.05f}, Color32{200, 10, 10, 255}, 8);
  std::optional<engine::Image> drawn = engine::DecodePng(board_->ExportPNG());
  ASSERT_TRUE(drawn);
  const PixelRaster& r = board_->Raster();
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      // Raster row 0 is the bottom, while the picture's row 0 is the top. The dot's centre at y =
      // 13 is therefore read from picture row 242.
      const uint8_t* p = drawn->Pixel(x, 255 - y);
      Color32 c = r.At(x, y);
      ASSERT_EQ((Color32{p[0], p[1], p[2], p[3]}), c) << x << "," << y;
    }
  glm::ivec2 dot = r.UVToPixel({0.05f, 0.05f});
  // The loop above only compares two copies of the board; this shows that the dot is on it, with
  // the full ink at its centre.
  EXPECT_EQ(r.At(dot.x, dot.y), (Color32{200, 10, 10, 255}));
}

// Neither a zero nor a negative size may leave a mark, be it a point or a segment.
TEST_F(BoardFixture, NonPositiveSizesStampNothingOnTheBoard) {
  board_->DrawPoint({0.5f, 0.5f}, kBlack, 0);
  board_->DrawSegment({0.1f, 0.5f}, {0.9f, 0.5f}, kBlack, -3);
  EXPECT_EQ(CountNot(board_->Raster(), kWhite), 0);
}

}  // namespace
}  // namespace game::DrawIt
