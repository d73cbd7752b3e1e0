#include <gtest/gtest.h>

#include <string>

#include "app/card_run.h"
#include "core/app/game_catalogue.h"
#include "core/app/game_data.h"
#include "engine/app.h"
#include "engine/render/png.h"
#include "games/games.h"

namespace {

// A frame whose left half is red and right half blue, with a green band across the middle.
engine::Image Frame(int width, int height, int band) {
  engine::Image frame(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = frame.Pixel(x, y);
      const bool inBand = y >= (height - band) / 2 && y < (height + band) / 2;
      p[0] = !inBand && x < width / 2 ? 255 : 0;
      p[1] = inBand ? 255 : 0;
      p[2] = !inBand && x >= width / 2 ? 255 : 0;
      p[3] = 200;
    }
  return frame;
}

TEST(CardPictureTest, TheMiddleOfTheFrameIsCutToThePicturesProportionsAndAveraged) {
  // A tall frame loses its top and bottom; a wide one its sides.
  engine::Image tall = game::CardPictureOf(Frame(100, 400, 100), 50, 50);
  ASSERT_EQ(tall.width, 50);
  ASSERT_EQ(tall.height, 50);
  // The band fills the middle 100 rows of 400, which is the whole cut (100 x 100).
  EXPECT_EQ(tall.Pixel(10, 0)[1], 255);
  EXPECT_EQ(tall.Pixel(40, 49)[1], 255);
  EXPECT_EQ(tall.Pixel(10, 25)[3], 255);  // opaque

  engine::Image wide = game::CardPictureOf(Frame(400, 100, 20), 10, 10);
  // The cut is the middle 100 x 100 of 400 x 100: both halves meet in its middle.
  EXPECT_EQ(wide.Pixel(0, 0)[0], 255);
  EXPECT_EQ(wide.Pixel(9, 0)[2], 255);
  EXPECT_EQ(wide.Pixel(0, 5)[1], 255);
  // A pixel over the red and blue edge is their mean.
  engine::Image odd = game::CardPictureOf(Frame(3, 3, 0), 1, 1);
  EXPECT_NEAR(odd.Pixel(0, 0)[0], 255 * 3 / 9, 1);
  EXPECT_NEAR(odd.Pixel(0, 0)[2], 255 * 6 / 9, 1);

  EXPECT_FALSE(game::CardPictureOf(engine::Image(), 4, 4).Empty());
}

// Every game that plays has its still, at the card's size, and the catalogue shows it; the games
// not built yet keep their gradient.
TEST(CardPictureTest, EveryGameWithAControllerHasItsStill) {
  engine::App app;
  game::RegisterGames(app);
  const auto catalogue = game::MakeGameCatalogue();
  int stills = 0;
  for (int i = 0; i < game::kGameCount; ++i) {
    const std::string key = game::kGameKeys[i];
    SCOPED_TRACE(key);
    const engine::Image& shown = *catalogue[static_cast<size_t>(i)]->gameImage;
    if (game::FindGameControllerTemplate(app, key).empty()) {
      EXPECT_LT(shown.width, game::kCardPictureWidth) << "a gradient";
      continue;
    }
    std::string error;
    auto still = engine::ReadPng(game::CardPicturePath(key), &error);
    ASSERT_TRUE(still) << error << " (scripts/render-cards " << key << " makes it)";
    EXPECT_EQ(still->width, game::kCardPictureWidth);
    EXPECT_EQ(still->height, game::kCardPictureHeight);
    EXPECT_EQ(shown.pixels, still->pixels);
    ++stills;
  }
  EXPECT_GE(stills, 6);
}

}  // namespace
