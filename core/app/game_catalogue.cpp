/*
 * Builds the list of games shown as cards and keeps the controller template registered for each
 * game key. MakeGameCatalogue turns the fixed entries into GameData objects, with a picture read
 * from disk or, failing that, a drawn gradient. Pictures are cached for the whole process, while
 * templates belong to one App. Templates are not part of the catalogue build; they arrive through
 * RegisterGameControllerTemplate, which both stores them and updates a list that already exists.
 */
#include "core/app/game_catalogue.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "core/app/resources_manager.h"
#include "engine/app.h"
#include "engine/assets.h"
#include "engine/log.h"
#include "engine/render/png.h"

namespace game {

namespace {

// The transparent comparator lets a string_view be looked up without first building a string.
struct ControllerTemplates {
  std::map<std::string, std::string, std::less<>> byKey;
};

// One row of the catalogue. The key names the picture and preview, while progressKey is a separate
// identifier that often differs from it, as with bomb_maze, so neither can be derived from the
// other.
struct Entry {
  const char* key;
  const char* name;
  int minPlayers;
  int maxPlayers;
  bool hasAI;
  GameSettingsType settings;
  const char* progressKey;
  glm::vec4 glow0;
  glm::vec4 glow1;
  std::vector<GameThemeData> themes;
};

glm::vec4 Rgb(int r, int g, int b) {
  return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f};
}

std::vector<Entry> Entries() {
  using S = GameSettingsType;
  return {
      {"draw_it",
       "Draw It",
       1,
       8,
       false,
       S::LevelBased,
       "DrawIt",
       Rgb(255, 170, 60),
       Rgb(240, 80, 120),
       {{"Animals", 10}, {"Food", 10}, {"Objects", 10}}},
      {"bomb_maze",
       "Bomb Maze",
       1,
       8,
       true,
       S::None,
       "Vadiduriz",
       Rgb(255, 90, 40),
       Rgb(120, 40, 200),
       {}},
      {"paint_hide",
       "Paint Hide",
       2,
       8,
       false,
       S::None,
       "PaintAndSeek",
       Rgb(60, 200, 255),
       Rgb(255, 80, 200),
       {}},
      {"closest_answer",
       "Closest Answer",
       1,
       8,
       true,
       S::LevelBased,
       "CA",
       Rgb(80, 220, 140),
       Rgb(40, 120, 255),
       {{"General", 5}, {"Science", 5}, {"World", 5}}},
      {"trap_platformer",
       "Trap Platformer",
       1,
       8,
       false,
       S::LevelBased,
       "PP",
       Rgb(250, 220, 60),
       Rgb(255, 110, 40),
       {{"Meadow", 6}, {"Factory", 6}}},
      {"swing_race",
       "Swing Race",
       1,
       8,
       true,
       S::None,
       "SwingRace",
       Rgb(60, 160, 255),
       Rgb(40, 230, 220),
       {}},
      {"snake",
       "Snake",
       1,
       8,
       true,
       S::ThemeBased,
       "Snake",
       Rgb(120, 230, 60),
       Rgb(30, 140, 90),
       {{"Default", 1}, {"Ice", 1}, {"Magma", 1}, {"Sand", 1}}},
      {"territory",
       "Territory",
       2,
       8,
       false,
       S::None,
       "PaperIO",
       Rgb(255, 120, 160),
       Rgb(140, 90, 255),
       {}},
      {"block_tower",
       "Block Tower",
       1,
       8,
       true,
       S::ThemeBased,
       "Jenga",
       Rgb(210, 150, 90),
       Rgb(255, 210, 120),
       {{"Wood", 1}, {"Stone", 1}, {"Candy", 1}}},
      {"cooking",
       "Cooking",
       1,
       8,
       false,
       S::None,
       "CookTogether",
       Rgb(255, 150, 80),
       Rgb(255, 230, 150),
       {}},
      {"typing_race",
       "Typing Race",
       2,
       4,
       false,
       S::None,
       "TypeRace",
       Rgb(255, 70, 50),
       Rgb(255, 180, 40),
       {}},
      {"chained_climb",
       "Chained Climb",
       2,
       8,
       false,
       S::None,
       "ChainTogether",
       Rgb(150, 110, 255),
       Rgb(80, 200, 255),
       {}},
      {"band", "Band", 1, 8, true, S::None, "OurBand", Rgb(255, 90, 220), Rgb(90, 60, 255), {}},
  };
}

uint8_t Channel(float v) {
  // Clamps before scaling, since a value outside 0..1 would not fit in a byte, and rounds to
  // nearest: 0.5 gives 127.5 and is stored as 128.
  return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

std::shared_ptr<engine::Image> MakeCardPicture(const glm::vec4& from, const glm::vec4& to,
                                               int size) {
  auto image = std::make_shared<engine::Image>(size, size);
  // The largest x + y in the picture, so the blend runs from 0 at the first pixel to 1 at the
  // opposite corner: size 256 gives 510. The minimum of 1 avoids dividing by zero for a single
  // pixel.
  const int span = std::max(1, 2 * (size - 1));
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      float t = static_cast<float>(x + y) / static_cast<float>(span);
      glm::vec4 c = from + (to - from) * t;
      uint8_t* p = image->Pixel(x, y);
      p[0] = Channel(c.r);
      p[1] = Channel(c.g);
      p[2] = Channel(c.b);
      p[3] = Channel(c.a);
    }
  }
  return image;
}

std::filesystem::path CardPicturePath(std::string_view gameKey) {
  return engine::AssetPath("cards/" + std::string(gameKey) + ".png");
}

std::shared_ptr<const engine::Image> LoadCardPicture(std::string_view gameKey) {
  const std::filesystem::path file = CardPicturePath(gameKey);
  std::error_code ec;
  // The overload with an error code reports failure by value instead of throwing. A missing
  // picture is an ordinary case and gives null without a warning.
  if (!std::filesystem::exists(file, ec)) return nullptr;
  // Decoding takes a while and every App (tests make many) builds the catalogue.
  static std::mutex mutex;
  // Keyed by full path and never emptied, so a picture that was read once is reused even if its
  // file changes later.
  static std::map<std::filesystem::path, std::shared_ptr<const engine::Image>> read;
  {
    // Held for the lookup alone, so that decoding one picture does not block threads asking for
    // others.
    std::lock_guard lock(mutex);
    if (auto it = read.find(file); it != read.end()) return it->second;
  }
  std::string error;
  std::optional<engine::Image> image = engine::ReadPng(file, &error);
  // Failures are not cached: the next call tries the file again and warns again.
  if (!image || image->Empty()) {
    engine::LogWarning("[GameCatalogue] The card picture " + file.string() +
                       " cannot be read: " + error);
    return nullptr;
  }
  auto shared = std::make_shared<const engine::Image>(std::move(*image));
  std::lock_guard lock(mutex);
  // Two threads may have decoded the same file at once. The first to insert wins, emplace leaves
  // its entry in place, and both return that same image.
  return read.emplace(file, std::move(shared)).first->second;
}

std::vector<std::shared_ptr<GameData>> MakeGameCatalogue() {
  std::vector<std::shared_ptr<GameData>> list;
  for (auto& e : Entries()) {
    std::shared_ptr<GameData> data;
    // The settings kind decides the class: levels and no settings have their own types, and
    // theme-based games use the plain GameData.
    if (e.settings == GameSettingsType::LevelBased)
      data = std::make_shared<LevelBasedGameData>();
    else if (e.settings == GameSettingsType::None)
      data = std::make_shared<StaticGameData>();
    else
      data = std::make_shared<GameData>();
    data->gameKey = e.key;
    data->GameName = e.name;
    data->minPlayers = e.minPlayers;
    data->maxPlayers = e.maxPlayers;
    data->gameImage = LoadCardPicture(e.key);
    // Covers both a missing and an unreadable picture, blending the two glow colours that also
    // serve as the card's background.
    if (!data->gameImage) data->gameImage = MakeCardPicture(e.glow0, e.glow1);
    data->gameVideo = std::string(e.key) + "_preview";
    data->hasAI = e.hasAI;
    data->cardType = ScrollCardType::Game;
    data->GameLevelProgressKey = e.progressKey;
    data->bgGlow0 = e.glow0;
    data->bgGlow1 = e.glow1;
    data->gameSettingsType = e.settings;
    data->hasSettings = e.settings != GameSettingsType::None;
    data->GameThemes = e.themes;
    list.push_back(std::move(data));
  }
  return list;
}

int GameIndexOfKey(std::string_view gameKey) {
  for (int i = 0; i < kGameCount; ++i)
    if (gameKey == kGameKeys[i]) return i;
  // Callers must test for -1 before using the result as an index.
  return -1;
}

void RegisterGameControllerTemplate(engine::App& app, std::string_view gameKey,
                                    std::string templateId) {
  // Kept even when no game list exists yet, so FindGameControllerTemplate can supply it later.
  // Registering a key again replaces its template.
  app.State<ControllerTemplates>().byKey[std::string(gameKey)] = templateId;
  // Makes the given app current while the resources are looked up and restores the previous one on
  // return.
  engine::App::Scope scope(app);
  if (ResourcesManager* resources = ResourcesManager::I())
    for (auto& data : resources->GameList)
      if (data && data->gameKey == gameKey) data->gameControllerTemplate = templateId;
}

std::string FindGameControllerTemplate(engine::App& app, std::string_view gameKey) {
  auto& byKey = app.State<ControllerTemplates>().byKey;
  auto it = byKey.find(gameKey);
  // An unregistered key gives an empty string, the same as one registered with an empty id.
  return it == byKey.end() ? std::string() : it->second;
}

}  // namespace game
