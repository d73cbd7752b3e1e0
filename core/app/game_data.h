#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/image.h"

namespace game {

// Kind of carousel card.
enum class ScrollCardType : int32_t { Game = 0, RateUs = 1 };

// How the game-settings popup proceeds.
enum class GameSettingsType : int32_t { None = 0, ThemeBased = 1, LevelBased = 2 };

// One theme of a game.
struct GameThemeData {
  std::string themeName;
  int levelCount = 0;
};

// A catalogue entry. A game is known everywhere by its index in the catalogue.
class GameData {
 public:
  virtual ~GameData() = default;

  // Stable key of the game (its folder name), used to register its controller.
  std::string gameKey;
  std::string GameName;
  int minPlayers = 1;
  int maxPlayers = 8;
  std::shared_ptr<const engine::Image> gameImage;
  // Name of the card's preview clip; the preview stand-in shows gameImage.
  std::string gameVideo;
  bool hasAI = false;
  ScrollCardType cardType = ScrollCardType::Game;
  // Prefix of the stored theme progress, key "{0}_Theme_{1}".
  std::string GameLevelProgressKey;
  glm::vec4 bgGlow0{1.0f};
  glm::vec4 bgGlow1{1.0f};
  // Networked template id of the game's controller; empty until the game registers one.
  std::string gameControllerTemplate;
  GameSettingsType gameSettingsType = GameSettingsType::None;
  bool hasSettings = false;
  std::vector<GameThemeData> GameThemes;

  const std::string& GetGameControllerTemplate() const { return gameControllerTemplate; }
};

// A game with levels inside its themes.
class LevelBasedGameData : public GameData {};
// A game without levels.
class StaticGameData : public GameData {};

}  // namespace game
