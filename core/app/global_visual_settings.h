#pragma once

#include <glm/glm.hpp>

#include "core/app/game_phase.h"
#include "engine/app.h"
#include "engine/component.h"
#include "engine/event.h"

namespace engine {
struct RenderSettings;
}

namespace game {

class GameManager;

// The shared look of the app: restores the menu's shadows, fog and portrait orientation when the
// app returns to the menu or the lobby, tells the screens when the orientation changes, and
// gives the name labels the local player's colour.
class GlobalVisualSettings : public engine::Component {
 public:
  // The first one created in the App.
  static GlobalVisualSettings* I();

  engine::Event<engine::ScreenOrientation> OnOrientationChanged;

  // The render settings whose shadow distance it writes (the App's when not set).
  engine::RenderSettings* renderSettings = nullptr;
  float defaultShadowDistance = 10;
  // Colour of the local player's own name label in the games (the others keep the label's).
  glm::vec4 playerTextColor{1.0f, 0.84f, 0.25f, 1};
  // The orientation seen last.
  engine::ScreenOrientation lastOrientation = engine::ScreenOrientation::Portrait;

  void ChangeShadowDistance(float distance);
  // Portrait in Menu and Lobby; the running game's orientation in Game and End.
  engine::ScreenOrientation GetCurrentOrientation() const;
  // Requests `orientation` when the screen is in another one; raises the event when asked.
  void ApplyOrientation(engine::ScreenOrientation orientation, bool fireEvent);
  void SetDesiredOrientation(engine::ScreenOrientation orientation);
  // The menu look: default shadows, no fog, 2048 shadow map, portrait.
  void ResetVisuals();

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void OnGamePhaseChange(GamePhase phase);
  engine::RenderSettings& Settings();

  GameManager* subscribedTo_ = nullptr;
  bool colorSourceSet_ = false;
};

}  // namespace game
