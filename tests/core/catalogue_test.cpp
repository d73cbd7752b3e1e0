/*
 * Checks the fixed list of thirteen games for agreement between its fields, and the
 * ResourcesManager that serves the list by index. The position of a game is its identity: the key
 * table, the catalogue and the index lookup must all give the same number. Controller templates
 * are not part of the catalogue but are registered per App under a game's key, and the manager's
 * game data picks them up.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/app/game_catalogue.h"
#include "core/app/resources_manager.h"
#include "engine/app.h"

namespace {

using game::GameSettingsType;

TEST(GameCatalogueTest, ThirteenGamesInTheFixedOrder) {
  auto list = game::MakeGameCatalogue();
  ASSERT_EQ(list.size(), 13u);
  ASSERT_EQ(game::kGameCount, 13);
  // Sets drop duplicates, so sizes of 13 at the end prove that no two games share a name or a
  // progress key.
  std::set<std::string> names, progressKeys;
  for (int i = 0; i < game::kGameCount; ++i) {
    const game::GameData& g = *list[static_cast<size_t>(i)];
    EXPECT_EQ(g.gameKey, game::kGameKeys[i]);
    EXPECT_EQ(game::GameIndexOfKey(g.gameKey), i);
    names.insert(g.GameName);
    progressKeys.insert(g.GameLevelProgressKey);
    EXPECT_GE(g.minPlayers, 1) << g.gameKey;
    EXPECT_LE(g.minPlayers, g.maxPlayers) << g.gameKey;
    EXPECT_LE(g.maxPlayers, 8) << g.gameKey;
    // Settings kind, the popup flag, the themes and the subclass agree.
    EXPECT_EQ(g.hasSettings, g.gameSettingsType != GameSettingsType::None) << g.gameKey;
    EXPECT_EQ(g.GameThemes.empty(), !g.hasSettings) << g.gameKey;
    // Games without settings have no themes and skip this loop. A theme-based game offers the
    // theme itself as the choice, so each theme carries exactly one level.
    for (auto& theme : g.GameThemes) {
      EXPECT_FALSE(theme.themeName.empty());
      EXPECT_GE(theme.levelCount, 1);
      EXPECT_LE(theme.levelCount, 16);  // the popup shows at most 16 level buttons
      if (g.gameSettingsType == GameSettingsType::ThemeBased) {
        EXPECT_EQ(theme.levelCount, 1);
      }
    }
    // The cast gives null for any other class. LevelBased must go with LevelBasedGameData and None
    // with StaticGameData, while a ThemeBased game must be neither.
    EXPECT_EQ(dynamic_cast<const game::LevelBasedGameData*>(&g) != nullptr,
              g.gameSettingsType == GameSettingsType::LevelBased);
    EXPECT_EQ(dynamic_cast<const game::StaticGameData*>(&g) != nullptr,
              g.gameSettingsType == GameSettingsType::None);
    ASSERT_NE(g.gameImage, nullptr);
    // Four bytes are stored per pixel.
    EXPECT_EQ(g.gameImage->pixels.size(), static_cast<size_t>(g.gameImage->width) *
                                              static_cast<size_t>(g.gameImage->height) * 4);
    // A freshly made catalogue has no controller templates; they arrive through
    // RegisterGameControllerTemplate.
    EXPECT_TRUE(g.GetGameControllerTemplate().empty());
  }
  EXPECT_EQ(names.size(), 13u);
  EXPECT_EQ(progressKeys.size(), 13u);
  EXPECT_EQ(game::GameIndexOfKey("chess"), -1);
}

TEST(GameCatalogueTest, WhatTheGamesSayOfThemselves) {
  auto list = game::MakeGameCatalogue();
  // Looks a game up by key. The key must be in the catalogue, because an unknown one gives index
  // -1, which is no valid position in the list.
  auto at = [&](const char* key) -> const game::GameData& {
    return *list[static_cast<size_t>(game::GameIndexOfKey(key))];
  };
  // Progress keys do not follow from the game keys, as "CA" for closest_answer shows, so they are
  // pinned here as literals.
  EXPECT_EQ(at("draw_it").GameLevelProgressKey, "DrawIt");
  EXPECT_EQ(at("closest_answer").GameLevelProgressKey, "CA");
  EXPECT_EQ(at("trap_platformer").GameLevelProgressKey, "PP");
  const auto& snake = at("snake");
  ASSERT_EQ(snake.GameThemes.size(), 4u);  // Default, Ice, Magma, Sand
  EXPECT_EQ(snake.GameThemes[3].themeName, "Sand");
  EXPECT_EQ(snake.gameSettingsType, GameSettingsType::ThemeBased);
  EXPECT_EQ(at("typing_race").maxPlayers, 4);
  for (const char* withBots :
       {"bomb_maze", "closest_answer", "swing_race", "snake", "block_tower", "band"})
    EXPECT_TRUE(at(withBots).hasAI) << withBots;
  for (const char* noBots : {"paint_hide", "territory", "cooking", "typing_race", "chained_climb"})
    EXPECT_FALSE(at(noBots).hasAI) << noBots;
}

// Runs from red to blue across an 8 by 8 picture. The top-left and bottom-right corners hold the
// pure end colours, with components from 0 to 1 scaled to bytes from 0 to 255.
TEST(GameCatalogueTest, CardPictureRunsFromOneGlowToTheOther) {
  auto image = game::MakeCardPicture({1, 0, 0, 1}, {0, 0, 1, 1}, 8);
  ASSERT_EQ(image->width, 8);
  const uint8_t* first = image->Pixel(0, 0);
  const uint8_t* last = image->Pixel(7, 7);
  EXPECT_EQ(first[0], 255);
  EXPECT_EQ(first[2], 0);
  EXPECT_EQ(last[0], 0);
  EXPECT_EQ(last[2], 255);
  EXPECT_EQ(last[3], 255);
}

TEST(ResourcesManagerTest, LookupsBotNamesAndAvatars) {
  engine::App app;
  engine::App::Scope scope(app);
  auto& resources = app.CreateObject("ResourcesManager").AddComponent<game::ResourcesManager>();
  EXPECT_EQ(game::ResourcesManager::I(), &resources);
  EXPECT_EQ(resources.GameCount(), 13);
  EXPECT_EQ(resources.GetGameData(0)->gameKey, "draw_it");
  EXPECT_EQ(resources.GetGameData(12)->gameKey, "band");
  // Index 13 is one past the last game. This and the negative index each return null and log one
  // line, which makes the two counted below.
  EXPECT_EQ(resources.GetGameData(13), nullptr);
  EXPECT_EQ(resources.GetGameData(-1), nullptr);
  EXPECT_EQ(app.GetLog().Count("[ResourcesManager]"), 2u);
  EXPECT_EQ(resources.GetAIName(3), "[Ai] 3");
  EXPECT_EQ(resources.playerPicOptionAmount, 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(resources.aiAvatars[static_cast<size_t>(i)], i);
}

// Registers "snake" before the manager exists and "band" after it, since either order must reach
// the game data. A game without a registration yields an empty string, not an error.
TEST(ResourcesManagerTest, ControllerTemplatesRegisteredBeforeOrAfterCreation) {
  engine::App app;
  engine::App::Scope scope(app);
  game::RegisterGameControllerTemplate(app, "snake", "GC_Snake");
  auto& resources = app.CreateObject("ResourcesManager").AddComponent<game::ResourcesManager>();
  EXPECT_EQ(resources.GetGameData(game::GameIndexOfKey("snake"))->GetGameControllerTemplate(),
            "GC_Snake");
  game::RegisterGameControllerTemplate(app, "band", "GC_OurBand");
  EXPECT_EQ(resources.GetGameData(12)->GetGameControllerTemplate(), "GC_OurBand");
  EXPECT_EQ(game::FindGameControllerTemplate(app, "draw_it"), "");
  // Another App has its own registry.
  engine::App other;
  EXPECT_EQ(game::FindGameControllerTemplate(other, "snake"), "");
}

// A later manager takes over the singleton, in contrast to AudioService and SaveLoad, which keep
// the first.
TEST(ResourcesManagerTest, LastCreatedWins) {
  engine::App app;
  engine::App::Scope scope(app);
  app.CreateObject("a").AddComponent<game::ResourcesManager>();
  auto& second = app.CreateObject("b").AddComponent<game::ResourcesManager>();
  EXPECT_EQ(game::ResourcesManager::I(), &second);
}

}  // namespace
