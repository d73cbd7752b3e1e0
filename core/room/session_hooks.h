#pragma once

#include <cstdint>

#include "engine/app.h"

namespace game {

// The kind of the current room.
enum class RoomLobbyType : int32_t { Private = 0, Matchmaking = 1 };

// How the local player came into the room.
enum class PlayerLobbyConnectType : int32_t { Host = 0, WithMatchmaking = 1, WithCode = 2 };

// What the room objects ask of the session manager. The session manager registers itself as the
// App's implementation: app.SetSingleton<IRoomSession>(this).
class IRoomSession {
 public:
  virtual ~IRoomSession() = default;

  // The current App's session manager, or null.
  static IRoomSession* I() {
    engine::App* app = engine::App::CurrentOrNull();
    return app ? app->Singleton<IRoomSession>() : nullptr;
  }

  virtual RoomLobbyType CurrentLobbyType() const = 0;
  virtual PlayerLobbyConnectType LocalPlayerLobbyConnectType() const = 0;
  // Host: makes the room private or offers it to matchmaking (writes the lobby's flags).
  virtual void SetRoomPrivate(bool isPrivate) = 0;
  // Host: the room stops being a matchmaking candidate once a game is loaded.
  virtual void CloseMatchmakingBecauseGameStarted() = 0;
  // The coming shutdown is the planned end-of-game close: no disconnect panel for it.
  virtual void MarkIntentionalEndShutdown() = 0;
};

}  // namespace game
