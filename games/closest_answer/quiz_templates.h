#pragma once

namespace engine {
class App;
}

namespace game::ClosestAnswer {

inline constexpr const char* kControllerTemplate = "GC_ClosestAnswer";
inline constexpr const char* kPlayerTemplate = "ClosestAnswer_PlayerController";
// Registered for whatever places them; the quiz itself spawns neither.
inline constexpr const char* kJoystickAvatarTemplate = "ClosestAnswer_JoystickPlayerController";
inline constexpr const char* kLevelPickerTemplate = "ClosestAnswer_LevelSelection";

// Registers the quiz's networked templates on this peer (its controller with the level flow,
// the round logic, the stage and the screens; the seat; the joystick avatar and the level
// picker) and names the controller in the catalogue.
void RegisterClosestAnswerGame(engine::App& app);

}  // namespace game::ClosestAnswer
