/*
 * Lets a script play the paint game through text lines. A line is split into words, its verb is
 * matched together with its word count, the round's phase and the objects it needs, and the action
 * goes through the same input collectors, UI manager and event hub that the game uses. Painting
 * commands instead send lines straight to the hider's paint receivers. Each handled line reports
 * at least one result, except that "where" reports once per spawned player and so says nothing
 * when there are none.
 */
#include "games/paint_hide/paint_commands.h"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/room/game_report.h"
#include "core/room/in_game_user_data_container.h"
#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/text.h"
#include "games/paint_hide/game_logic.h"
#include "games/paint_hide/hider_input_collector.h"
#include "games/paint_hide/hider_network_painter.h"
#include "games/paint_hide/hider_player_controller.h"
#include "games/paint_hide/hunter_camera_controller.h"
#include "games/paint_hide/hunter_input_collector.h"
#include "games/paint_hide/paint_event_manager.h"
#include "games/paint_hide/ui_manager.h"

namespace game::PaintAndSeek {

namespace {

// Reads exactly `count` numbers after "paint" and the verb. On failure `out` may hold the values
// read so far, which does no harm here: each caller tests its verb first, so this runs at most
// once per line.
bool Numbers(const std::vector<std::string>& w, size_t count, std::vector<float>& out) {
  if (w.size() != count + 2) return false;
  for (size_t i = 2; i < w.size(); ++i) {
    try {
      size_t used = 0;
      const float v = std::stof(w[i], &used);
      // std::stof stops at the first bad character and accepts "nan" and "inf", so "1.5x" and both
      // of those words are refused here.
      if (used != w[i].size() || !std::isfinite(v)) return false;
      out.push_back(v);
    } catch (...) {
      return false;
    }
  }
  return true;
}

// Takes the first player this device has input authority over. The result is null if that player
// is not a hider, as well as when there is none.
HiderPlayerController* LocalHider(GameLogic& logic) {
  for (BasePaintPlayerController* c : logic.spawnedPlayers)
    if (c->HasInputAuthority()) return dynamic_cast<HiderPlayerController*>(c);
  return nullptr;
}

// The nickname on the record of the hider's player ("" without one).
std::string HiderName(const GameLogic& logic, const BasePaintPlayerController& hider) {
  const InGameUserDataContainer* record =
      hider.Object() ? logic.GetPlayerInGamData(hider.Object()->InputAuthority()) : nullptr;
  return record ? record->nickName : std::string();
}

}  // namespace

// Returns true for every line whose first word is "paint", even when the command fails, so the
// caller need not offer it elsewhere.
bool ExecutePaintCommand(engine::App& app, std::string_view line) {
  std::istringstream in{std::string(line)};
  std::vector<std::string> w;
  // Keeps at most eight words. The longest command has five, so a line that was cut still fails
  // its word-count test.
  for (std::string word; in >> word && w.size() < 8;) w.push_back(word);
  if (w.empty() || w[0] != "paint") return false;
  // Must come before the I() lookups, as EventManager::I() finds its instance through the current
  // App.
  engine::App::Scope scope(app);
  auto say = [&app](const std::string& s) { ReportGameEvent(app, "paint " + s); };
  GameLogic* logic = GameLogic::I();
  if (!logic || !logic->IsValid()) {
    say("no paint game is running");
    return true;
  }
  const std::string verb = w.size() > 1 ? w[1] : "";
  const bool hunting = logic->currentState == GameLogic::GameState::Hunting;
  std::vector<float> n;
  EventManager* hub = EventManager::I();
  if (verb == "move" && Numbers(w, 2, n)) {
    const glm::vec2 v(std::clamp(n[0], -1.0f, 1.0f), std::clamp(n[1], -1.0f, 1.0f));
    if (hunting && HunterInputCollector::I()) HunterInputCollector::I()->SetMoveInput(v);
    if (!hunting && HiderInputCollector::I()) HiderInputCollector::I()->SetMoveInput(v);
    say("moving");
  } else if (verb == "jump" && w.size() == 2) {
    if (hunting && HunterInputCollector::I()) HunterInputCollector::I()->SetJumpPressed();
    if (!hunting && HiderInputCollector::I()) HiderInputCollector::I()->SetJumpPressed();
    say("jumped");
  } else if (verb == "fire" && w.size() == 2 && hunting && HunterInputCollector::I()) {
    HunterInputCollector& hunter = *HunterInputCollector::I();
    // Read before the press, which may itself start the cooldown; the press is passed on either
    // way.
    const bool ready = hunter.canShoot;
    hunter.SetFirePressed();
    say(ready ? "fired" : "cooling down");
  } else if ((verb == "open" || verb == "close") && w.size() == 2 && UI::UIManager::I()) {
    verb == "open" ? UI::UIManager::I()->OnClickedPaintUIOpenButton()
                   : UI::UIManager::I()->OnClickedClosePaintUIOpenButton();
    say(verb == "open" ? "panel open" : "panel closed");
  } else if (verb == "pose" && Numbers(w, 1, n) && hub) {
    // The fraction is dropped, so 2.9 strikes pose 2. The range is not checked here.
    hub->InvokeOnLocalPlayerChangedPose(static_cast<int>(n[0]));
    say("pose " + std::to_string(static_cast<int>(n[0])));
  } else if (verb == "size" && Numbers(w, 1, n) && hub) {
    hub->InvokePaintSizeChanged(std::clamp(n[0], 0.0f, 1.0f));
    say("size set");
  } else if (verb == "color" && Numbers(w, 3, n) && hub) {
    hub->InvokeNewColorSelected(glm::clamp(glm::vec4(n[0], n[1], n[2], 1), 0.0f, 1.0f));
    say("color set");
  } else if ((verb == "stroke" || verb == "coat") && w.size() == 2 && !hunting) {
    HiderPlayerController* hider = LocalHider(*logic);
    if (!hider || !hider->networkPainter || !hider->IsPaintMode()) {
      say("open the paint panel first");
      return true;
    }
    // The strokes below are in the hider's own space; this matrix carries them to world space,
    // wherever the hider stands or faces.
    const glm::mat4 m = hider->GetTransform().WorldMatrix();
    std::vector<std::pair<glm::vec3, glm::vec3>> lines = {
        {{-0.2f, 1.0f, 0.25f}, {0.2f, 1.2f, 0.25f}}};
    if (verb == "coat") {
      // Rings of strokes from the feet to the head, the whole body round.
      lines.clear();
      // The heights run from 0.1 to 1.7, nine in all. With four strokes each (front, back, left
      // and right) a coat is 36 strokes.
      for (float y = 0.1f; y < 1.8f; y += 0.2f)
        for (float side : {-1.0f, 1.0f}) {
          lines.push_back({{-0.4f, y, 0.3f * side}, {0.4f, y, 0.3f * side}});
          lines.push_back({{0.35f * side, y, -0.3f}, {0.35f * side, y, 0.3f}});
        }
    }
    const auto receivers =
        hider->GetObject().GetComponentsInChildren<engine::IPaintLineReceiver>(true);
    for (const auto& [from, to] : lines)
      for (auto* r : receivers)
        r->HandleHitLine(false, 0, 1, 0, glm::vec3(m * glm::vec4(from, 1)),
                         glm::vec3(m * glm::vec4(to, 1)), glm::quat(1, 0, 0, 0), false);
    say(verb == "coat" ? "coat painted" : "stroke painted");
  } else if (verb == "look" && Numbers(w, 2, n) && hunting && HunterCameraController::I()) {
    HunterCameraController& cam = *HunterCameraController::I();
    const float pitch =
        HunterCameraController::PitchFromZRotation01(n[1], cam.minPitch, cam.maxPitch);
    // ApplyLook takes look input rather than angles, so the difference is divided by the
    // sensitivity: turning 60 degrees at 0.2 needs 300. The vertical part is negated because a
    // larger pitch looks further down.
    cam.ApplyLook(
        {(n[0] - cam.Yaw()) / cam.lookSensitivity, -(pitch - cam.Pitch()) / cam.lookSensitivity});
    say("looking");
  } else if (verb == "aim" && w.size() == 3 && hunting && HunterCameraController::I()) {
    HunterCameraController& cam = *HunterCameraController::I();
    for (BasePaintPlayerController* hider : logic->spawnedPlayers) {
      // The name has to match exactly and be a single word, and the first match ends the search.
      if (HiderName(*logic, *hider) != w[2]) continue;
      const glm::vec3 d =
          hider->GetTransform().Position() + glm::vec3(0, 1.2f, 0) - cam.GetTransform().Position();
      // Yaw is 0 along +z, and a target below the camera gives a positive pitch. For d = (3, -5,
      // 4) the level distance is 5, so yaw is about 36.9 and pitch 45 degrees.
      const float yaw = glm::degrees(std::atan2(d.x, d.z));
      const float pitch = glm::degrees(std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z)));
      cam.ApplyLook(
          {(yaw - cam.Yaw()) / cam.lookSensitivity, -(pitch - cam.Pitch()) / cam.lookSensitivity});
      say("aiming at " + w[2]);
      return true;
    }
    say("no hider of " + w[2]);
  } else if (verb == "where" && w.size() == 2) {
    for (size_t i = 0; i < logic->spawnedPlayers.size(); ++i) {
      const glm::vec3 p = logic->spawnedPlayers[i]->GetTransform().Position();
      std::string name = HiderName(*logic, *logic->spawnedPlayers[i]);
      if (name.empty()) name = std::to_string(i);
      say(engine::text::Format("hider of {0} at {1:F1} {2:F1} {3:F1}", name, p.x, p.y, p.z));
    }
  } else {
    // Also reached by known verbs with wrong arguments, in the wrong phase or without the object
    // they need. The echo is cut to 64 characters.
    say("cannot do: " + std::string(line.substr(0, 64)));
  }
  return true;
}

}  // namespace game::PaintAndSeek
