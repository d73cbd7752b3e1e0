#pragma once

// Screen entry points the session layer calls, beyond the room's (core/room/screen_hooks.h).
// Each screen registers itself as the App's implementation when it is created, e.g.
//   app.SetSingleton<IDisconnectPanel>(this);
// and the session layer skips the call when no screen is registered (ScreenHook<T>()).

#include "core/room/screen_hooks.h"

namespace game {

// The disconnect panel.
class IDisconnectPanel {
 public:
  virtual ~IDisconnectPanel() = default;
  virtual void HideDisconnectUI() = 0;
};

// The lobby screen's start button, with its usual rules.
class ILobbyStartButton {
 public:
  virtual ~ILobbyStartButton() = default;
  virtual void OnClickedStartGameButton() = 0;
};

// The popup that warns a host back from the background.
class IHostBackgroundWarning {
 public:
  virtual ~IHostBackgroundWarning() = default;
  virtual void ShowPopUp() = 0;
};

}  // namespace game
