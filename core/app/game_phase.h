/*
 * Defines the app's phases and gives each a printable name.
 */
#pragma once

#include <cstdint>

namespace game {

// The app phase.
enum class GamePhase : int32_t { Menu = 0, Lobby = 1, Game = 2, End = 3 };

inline const char* GamePhaseName(GamePhase phase) {
  switch (phase) {
    case GamePhase::Menu:
      return "Menu";
    case GamePhase::Lobby:
      return "Lobby";
    case GamePhase::Game:
      return "Game";
    case GamePhase::End:
      return "End";
  }
  // Reached by a value outside the enum, such as a cast 7.
  return "Unknown";
}

}  // namespace game
