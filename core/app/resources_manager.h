#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/app/game_data.h"
#include "engine/component.h"

namespace game {

// The game catalogue and a few player-look defaults. The last one created becomes I().
class ResourcesManager : public engine::Component {
 public:
  static ResourcesManager* I();

  // The fixed catalogue of thirteen games.
  ResourcesManager();
  explicit ResourcesManager(std::vector<std::shared_ptr<GameData>> gameList);

  // Position = game index; identical on every peer.
  std::vector<std::shared_ptr<GameData>> GameList;
  // Number of avatars; avatar indices run 0..7.
  int playerPicOptionAmount = 8;
  // A game may then give its bots the avatars below instead of the bot look.
  bool useCustomAINames = false;
  std::array<int, 8> aiAvatars{0, 1, 2, 3, 4, 5, 6, 7};

  // The entry at `index`; null (and an error logged) outside the catalogue.
  GameData* GetGameData(int index) const;
  int GameCount() const { return static_cast<int>(GameList.size()); }
  // The bots' display name: "[Ai] {0}" with the index.
  std::string GetAIName(int index) const;

 protected:
  void Awake() override;
};

}  // namespace game
