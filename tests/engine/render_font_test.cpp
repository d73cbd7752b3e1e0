// The SDL2_ttf font: metrics and glyph rasterising need no window.

#include <gtest/gtest.h>

#include "engine/app.h"
#include "engine/render/ttf_font.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace engine {
namespace {

// Opens the font before each test. GTEST_SKIP in SetUp also keeps the test body from running, so
// the tests can use font without a null check.
class RenderFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font = TtfFont::Open();
    if (!font) GTEST_SKIP() << "DejaVu Sans is not installed";
  }
  App app;
  std::shared_ptr<TtfFont> font;
};

TEST_F(RenderFontTest, MeasuresAndRasterisesAtTheDrawnPixelSize) {
  ui::LineMetrics line = font->Line(20, 1, false);
  EXPECT_GT(line.ascent, 10);
  EXPECT_GT(line.descent, 2);
  EXPECT_GT(line.lineHeight, 20);
  ui::GlyphMetrics a = font->Glyph(U'A', 20, 1, false);
  EXPECT_GT(a.advance, 8);
  EXPECT_LT(a.advance, 20);
  EXPECT_TRUE(a.hasBitmap);
  // Heights are measured upwards from the baseline, so y1 is the glyph's top edge.
  EXPECT_GT(a.y1, 10);  // cap height above the baseline
  EXPECT_FALSE(font->Glyph(U' ', 20, 1, false).hasBitmap);
  EXPECT_GT(font->Glyph(U'W', 20, 1, true).advance, font->Glyph(U'i', 20, 1, true).advance);
  // The glyph's atlas region holds coverage.
  auto atlas = font->Atlas();
  ASSERT_TRUE(atlas);
  int side = atlas->Width();
  // Picks the pixel column through the middle of the glyph's region. The atlas is treated as
  // square, so one side length serves both axes.
  int x = static_cast<int>((a.uv.x + a.uv.z) * 0.5f * static_cast<float>(side));
  // v runs upwards while the pixel rows run downwards, so the larger v, uv.w, gives the upper row.
  // On a side of 256, a uv.w of 0.75 would be row 64.
  int yTop = static_cast<int>((1 - a.uv.w) * static_cast<float>(side));
  int yBottom = static_cast<int>((1 - a.uv.y) * static_cast<float>(side));
  int covered = 0;
  for (int y = yTop; y < yBottom; ++y)
    covered += atlas->Data()[static_cast<size_t>(y * side + x)] > 0;
  EXPECT_GT(covered, 0);
  // Metrics are in text units: twice the scale rasterises twice the pixels, same units.
  ui::GlyphMetrics sharp = font->Glyph(U'A', 20, 2, false);
  // The two advances differ only by rounding to pixels; without dividing by the scale, the second
  // would be about twice the first.
  EXPECT_NEAR(sharp.advance, a.advance, 0.75f);
  // Characters the font lacks still measure.
  EXPECT_GT(font->Glyph(U'\U0010FFFD', 20, 1, false).advance, 0);
  EXPECT_GT(font->Glyph(U'ı', 20, 1, false).advance, 0);
}

// Only the font changes between measurements, not the text, so a width kept from the earlier
// layout would be wrong. Setting nullptr returns to the built-in metrics.
TEST_F(RenderFontTest, LabelsUseTheFontAndRelayoutWhenItChanges) {
  ui::Canvas& c = ui::CreateCanvas(app, "Canvas");
  ui::RectTransform& r = ui::AddNode(c.GetObject(), "Label");
  r.sizeDelta = {400, 100};
  auto& text = r.GetObject().AddComponent<ui::Text>();
  text.fontSize = 20;
  text.text = "iiii";
  float fixed = text.PreferredWidth();
  // Without a font, each character is half the font size wide: 4 * 20 * 0.5 = 40.
  EXPECT_FLOAT_EQ(fixed, 40);
  ui::UiSystem::Of(app).SetFont(font);
  float real = text.PreferredWidth();
  EXPECT_NE(real, fixed);
  EXPECT_GT(real, 0);
  ui::UiSystem::Of(app).SetFont(nullptr);
  EXPECT_FLOAT_EQ(text.PreferredWidth(), 40);
}

// A failed open returns null and leaves a warning. The Scope makes this App the current one, so
// the message lands in the log checked here.
TEST(RenderFontOpenTest, MissingFileIsRefusedWithAWarning) {
  App app;
  App::Scope scope(app);
  EXPECT_EQ(TtfFont::Open("/no/such/font.ttf"), nullptr);
  EXPECT_TRUE(app.GetLog().Contains("Font: cannot open"));
}

}  // namespace
}  // namespace engine
