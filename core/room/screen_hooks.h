#pragma once

// The screen entry points the room objects call. Each screen registers itself as the App's
// implementation of its interface when it is created, e.g.
//   app.SetSingleton<IConnectingOverlay>(this);
// and the room skips the call when no screen is registered.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/app.h"

namespace game {

// Background colour of a toast notice.
enum class NotificationBgColor : int32_t {
  Dark = 0,
  Green = 1,
  Red = 2,
  Blue = 3,
  Yellow = 4,
  Purple = 5
};

// The screen registered for T in the current App, or null.
template <class T>
T* ScreenHook() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<T>() : nullptr;
}

// The connecting overlay.
class IConnectingOverlay {
 public:
  virtual ~IConnectingOverlay() = default;
  virtual void ShowLoading(const std::string& message) = 0;
  virtual void HideLoading() = 0;
};

// Toast notices on the local peer.
class IPeerNotifications {
 public:
  virtual ~IPeerNotifications() = default;
  virtual void ShowNotification(const std::string& message, NotificationBgColor bgColor) = 0;
};

// The start countdown overlay.
class ICountDownUI {
 public:
  virtual ~ICountDownUI() = default;
  virtual void ShowUI() = 0;
  virtual void HideUI() = 0;
  // Seconds left, or none when no countdown was started.
  virtual void UpdateCountDown(std::optional<float> secondsLeft) = 0;
};

// The lobby's game carousel.
class IGameCardsCarousel {
 public:
  virtual ~IGameCardsCarousel() = default;
  virtual void SelectGame(int gameIndex, bool animate) = 0;
  // The catalogue index of the focused card.
  virtual int CurrentSelectedGame() const = 0;
};

// The game panel over a running game.
class IGamePanel {
 public:
  virtual ~IGamePanel() = default;
  // Its leave button: the game's own back handling, else the confirmation to leave.
  virtual void OnClickReturn() = 0;
};

// One game's settings popup, with its theme and level steps.
class IGameSettingsPopUp {
 public:
  virtual ~IGameSettingsPopUp() = default;
  virtual void UpdateLevelProgressionUI(int progress, bool selectPioneerLevel) = 0;
  virtual void BackInvoked() = 0;
  virtual void SetLevelSelected(int levelIndex) = 0;
  virtual void SetThemeSelected(int themeIndex) = 0;
  virtual void HandleNavigationButton() = 0;
};

// Holds the game-settings popups; at most one is open.
class IGameSettingsPopUps {
 public:
  virtual ~IGameSettingsPopUps() = default;
  virtual void OpenGameSettingsPopUp(int gameIndex, bool backButtonExit) = 0;
  // The open popup, or null.
  virtual IGameSettingsPopUp* CurrentOpenPopUp() = 0;
};

}  // namespace game
