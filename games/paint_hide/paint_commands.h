#pragma once

#include <string_view>

namespace engine {
class App;
}

namespace game::PaintAndSeek {

// The paint game's commands for scripts without a screen, on the local player's hider or hunter:
//   paint move X Y      the joystick (each -1..1), "paint move 0 0" to stop
//   paint jump | paint fire | paint open | paint close
//   paint pose N        strike pose N (1..)
//   paint color R G B   the brush colour (each 0..1)
//   paint size S        the brush size (0..1)
//   paint stroke        a stroke across the front of the own hider
//   paint coat          strokes all round the own hider, feet to head
//   paint look YAW UP   the hunter's view: yaw in degrees, pitch as 0 (up) .. 1 (down)
//   paint aim NAME      the hunter turns to the hider of player NAME
//   paint where         where each hider stands
// Each answers with a "paint ..." report line. False for a line that is no paint command.
bool ExecutePaintCommand(engine::App& app, std::string_view line);

}  // namespace game::PaintAndSeek
