#pragma once

// Plays a level like a person at the keys, from a script of steps, frame by frame: the runs
// that the level tracks are recorded from. A script is a JSON list of steps:
//   ["hold", "left" | "right" | "none"]   the direction key held from now on
//   ["jump", ticks]                         Space held for that many ticks (default 5)
//   ["wait", ticks]
//   ["x>", v], ["x<", v], ["y>", v], ["y<", v]   until the character's position passes v
//   ["grounded"], ["air"]                   until the character stands / is in the air
//   ["finish"]                              until the character has finished
//   ["objX>", name, v], ["objX<", ...], ["objY>", ...], ["objY<", ...]
//                                           until a level object's position passes v
//   ["objDX<", name, v], ["objDX>", ...]    until its x minus the character's passes v

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/json_util.h"
#include "engine/transform.h"
#include "games/trap_platformer/player_controller.h"

namespace platformertest {

class Autopilot {
 public:
  struct Keys {
    bool left = false, right = false, jump = false;
  };

  static std::optional<Autopilot> Parse(const std::string& text, std::string* error) {
    auto root = engine::ParseJson(text, error);
    if (!root || !root->is_array()) {
      if (error && error->empty()) *error = "a script is a list of steps";
      return std::nullopt;
    }
    Autopilot a;
    for (const auto& step : *root) {
      if (!step.is_array() || step.empty() || !step[0].is_string()) {
        if (error) *error = "a step is a list starting with its name";
        return std::nullopt;
      }
      Step s;
      s.name = step[0].get<std::string>();
      if (step.size() > 1 && step[1].is_string()) s.text = step[1].get<std::string>();
      if (step.size() > 1 && step[1].is_number()) s.value = step[1].get<float>();
      if (step.size() > 2 && step[2].is_number()) s.value = step[2].get<float>();
      a.steps_.push_back(s);
    }
    return a;
  }

  // The keys for this frame; `player` is the local character (null before it exists).
  Keys Next(const game::ZivuZazarave::PlayerController* player) {
    keys_.jump = jumpTicks_-- > 0;
    while (player && index_ < steps_.size()) {
      Step& s = steps_[index_];
      const glm::vec3 p = player->GetTransform().Position();
      const auto state =
          static_cast<game::ZivuZazarave::PlayerState>(player->CurrentPlayerState.Get());
      bool done = true;
      if (s.name == "hold") {
        keys_.left = s.text == "left";
        keys_.right = s.text == "right";
      } else if (s.name == "jump") {
        jumpTicks_ = s.value > 0 ? static_cast<int>(s.value) : 5;
        keys_.jump = jumpTicks_-- > 0;
      } else if (s.name == "wait") {
        done = ++s.elapsed >= static_cast<int>(s.value);
      } else if (s.name == "x>") {
        done = p.x > s.value;
      } else if (s.name == "x<") {
        done = p.x < s.value;
      } else if (s.name == "y>") {
        done = p.y > s.value;
      } else if (s.name == "y<") {
        done = p.y < s.value;
      } else if (s.name == "grounded") {
        done = player->isAlive && state != game::ZivuZazarave::PlayerState::InAir;
      } else if (s.name == "air") {
        done = state == game::ZivuZazarave::PlayerState::InAir;
      } else if (s.name == "finish") {
        done = player->IsCompletedLevel;
      } else if (s.name.rfind("obj", 0) == 0 && objectPosition) {
        const glm::vec3 o = objectPosition(s.text);
        const std::string test = s.name.substr(3);
        if (test == "X>") done = o.x > s.value;
        if (test == "X<") done = o.x < s.value;
        if (test == "Y>") done = o.y > s.value;
        if (test == "Y<") done = o.y < s.value;
        if (test == "DX>") done = o.x - p.x > s.value;
        if (test == "DX<") done = o.x - p.x < s.value;
      }
      if (!done) break;
      ++index_;
      // A jump takes this frame; the next step runs from the next one.
      if (s.name == "jump" || s.name == "wait") break;
    }
    return keys_;
  }

  bool Done() const { return index_ >= steps_.size(); }
  // The world position of a level object by name (for the obj steps).
  std::function<glm::vec3(const std::string&)> objectPosition;
  size_t StepIndex() const { return index_; }

 private:
  struct Step {
    std::string name;
    std::string text;
    float value = 0;
    int elapsed = 0;
  };
  std::vector<Step> steps_;
  size_t index_ = 0;
  Keys keys_;
  int jumpTicks_ = 0;
};

}  // namespace platformertest
