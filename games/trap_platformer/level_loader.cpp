/*
 * Turns the JSON files of a levels folder into LevelDefinition values, or into error texts that
 * say what is wrong and where. LoadLevelLibrary reads the index and passes each listed file to
 * LoadLevelFile, which hands its text to ParseLevel. From there Read walks the JSON through
 * Fields, ReadObject sorts the objects into one list per type, and Check tests the rules that span
 * several objects. The first broken rule throws a Refusal and ends that level, while the library
 * goes on with the next one.
 */
#include "games/trap_platformer/level_loader.h"

#include <cmath>
#include <fstream>
#include <initializer_list>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include <nlohmann/json.hpp>

#include "engine/json_util.h"

namespace game::ZivuZazarave {

// The bounds are a centre and a full size, so each axis is compared with half the size. The faces
// count as inside: with centre 0 and size 10, x = 5 passes and x = 5.1 does not.
bool LevelDefinition::Contains(const glm::vec3& p) const {
  const glm::vec3 half = boundsSize * 0.5f;
  const glm::vec3 d = glm::abs(p - boundsCenter);
  return d.x <= half.x && d.y <= half.y && d.z <= half.z;
}

namespace {

using nlohmann::json;

// Holds for the level's own id and for object ids alike; neither may be empty.
constexpr size_t kMaxIdLength = 64;

// Thrown inside the parser only, caught by ParseLevel.
struct Refusal {
  // Says what is wrong and where within the level; ParseLevel puts the file name in front.
  std::string message;
};

// Being noreturn lets a function with a result, such as Enum, end in a refusal without a return
// statement.
[[noreturn]] void Refuse(std::string message) {
  throw Refusal{std::move(message)};
}

// The members of one JSON object, read with their types checked.
class Fields {
 public:
  // Only a reference to the JSON is kept, so the value must outlive this object. The type is
  // tested here once, because the lookups by key below are meant for objects. The where text
  // starts every message about this object.
  Fields(const json& j, std::string where) : j_(j), where_(std::move(where)) {
    if (!j_.is_object()) Refuse(where_ + " must be an object");
  }

  const std::string& Where() const { return where_; }
  bool Has(const char* key) const { return j_.contains(key); }
  const json& At(const char* key) const { return j_.at(key); }

  // Unknown keys are refused instead of ignored: a misspelt optional field would otherwise leave
  // its default in place without a word. A new field must therefore be added to the list at the
  // call as well as being read.
  void OnlyKnown(std::initializer_list<const char*> known) const {
    for (auto it = j_.begin(); it != j_.end(); ++it) {
      bool ok = false;
      for (const char* k : known) ok = ok || it.key() == k;
      if (!ok) Refuse(where_ + ": unknown field '" + it.key() + "'");
    }
  }

  std::string String(const char* key) const {
    if (!Has(key)) Refuse(where_ + ": missing '" + key + "'");
    const json& v = At(key);
    if (!v.is_string()) Refuse(where_ + ": '" + key + "' must be a string");
    return v.get<std::string>();
  }
  // The fallback stands in for a missing key only. A key that is present with the wrong type, null
  // included, is still refused; the other readers with a fallback work the same way.
  std::string String(const char* key, const std::string& fallback) const {
    return Has(key) ? String(key) : fallback;
  }

  float Number(const char* key) const {
    if (!Has(key)) Refuse(where_ + ": missing '" + key + "'");
    return ToNumber(At(key), std::string("'") + key + "'");
  }
  float Number(const char* key, float fallback) const { return Has(key) ? Number(key) : fallback; }
  float Positive(const char* key, float fallback) const {
    const float v = Number(key, fallback);
    if (!(v > 0)) Refuse(where_ + ": '" + key + "' must be greater than 0");
    return v;
  }
  float AtLeastZero(const char* key, float fallback) const {
    const float v = Number(key, fallback);
    if (v < 0) Refuse(where_ + ": '" + key + "' must not be negative");
    return v;
  }
  // A number written as 30.0 is refused, since the JSON library stores it as floating point. The
  // range is tested in 64 bits before the cast, so 4294967326 is reported instead of wrapping
  // round to 30. The fallback is returned without a range test.
  int Int(const char* key, int fallback, int min, int max) const {
    if (!Has(key)) return fallback;
    const json& v = At(key);
    if (!v.is_number_integer()) Refuse(where_ + ": '" + key + "' must be a whole number");
    const auto n = v.get<int64_t>();
    if (n < min || n > max)
      Refuse(where_ + ": '" + key + "' must be from " + std::to_string(min) + " to " +
             std::to_string(max));
    return static_cast<int>(n);
  }
  bool Bool(const char* key, bool fallback) const {
    if (!Has(key)) return fallback;
    const json& v = At(key);
    if (!v.is_boolean()) Refuse(where_ + ": '" + key + "' must be true or false");
    return v.get<bool>();
  }

  glm::vec3 Vec(const char* key) const {
    if (!Has(key)) Refuse(where_ + ": missing '" + key + "'");
    return ToVec(At(key), std::string("'") + key + "'");
  }
  glm::vec3 Vec(const char* key, glm::vec3 fallback) const {
    return Has(key) ? Vec(key) : fallback;
  }
  // All three axes must be positive, so a size given as [2, 1] is refused: ToVec fills its z with
  // 0.
  glm::vec3 Size(const char* key, glm::vec3 fallback) const {
    const glm::vec3 s = Vec(key, fallback);
    if (!(s.x > 0 && s.y > 0 && s.z > 0))
      Refuse(where_ + ": '" + key + "' must be greater than 0 on every axis");
    return s;
  }

  // [x, y] (z = 0) or [x, y, z] of finite numbers.
  glm::vec3 ToVec(const json& v, const std::string& what) const {
    if (!v.is_array() || v.size() < 2 || v.size() > 3)
      Refuse(where_ + ": " + what + " must be a list of 2 or 3 numbers");
    glm::vec3 out(0);
    for (size_t i = 0; i < v.size(); ++i) out[static_cast<int>(i)] = ToNumber(v[i], what);
    return out;
  }

  template <class E>
  E Enum(const char* key, E fallback,
         std::initializer_list<std::pair<const char*, E>> names) const {
    // The names passed over are collected on the way, so a value that matches none is reported
    // with the whole list, such as "pingpong, loop". The match is exact, upper and lower case
    // included.
    if (!Has(key)) return fallback;
    const std::string s = String(key);
    std::string allowed;
    for (auto& [name, value] : names) {
      if (s == name) return value;
      allowed += (allowed.empty() ? "" : ", ") + std::string(name);
    }
    Refuse(where_ + ": '" + key + "' is '" + s + "', not one of " + allowed);
  }

 private:
  float ToNumber(const json& v, const std::string& what) const {
    if (!v.is_number()) Refuse(where_ + ": " + what + " must be a number");
    const double d = v.get<double>();
    // Tested on the double, before it is narrowed to float. The limit holds in both directions for
    // each number read as a float, whether it is a coordinate, an angle or a speed; 1e6 itself
    // still passes.
    if (!std::isfinite(d) || std::abs(d) > 1e6) Refuse(where_ + ": " + what + " is out of range");
    return static_cast<float>(d);
  }

  const json& j_;
  std::string where_;
};

// Checks the form of the calls only; an absent event gives an empty list. Whether a target exists
// and knows the operation is left to CheckCalls, because the target may stand further down in the
// file.
DesignerCalls ReadCalls(const Fields& f, const char* key) {
  DesignerCalls calls;
  if (!f.Has(key)) return calls;
  const json& list = f.At(key);
  if (!list.is_array()) Refuse(f.Where() + ": '" + key + "' must be a list");
  if (list.size() > kMaxDesignerCalls)
    Refuse(f.Where() + ": '" + key + "' has more than " + std::to_string(kMaxDesignerCalls) +
           " calls");
  for (size_t i = 0; i < list.size(); ++i) {
    Fields c(list[i], f.Where() + " event '" + key + "' call " + std::to_string(i + 1));
    c.OnlyKnown({"target", "call", "value"});
    DesignerCall call;
    call.target = c.String("target");
    call.operation = c.String("call");
    // Stays unset when absent, so that CheckCalls can tell a missing value from a given 0.
    if (c.Has("value")) call.value = c.Number("value");
    calls.push_back(std::move(call));
  }
  return calls;
}

// Takes the enclosing Fields for its ToVec and its name in messages. Points are numbered from 1
// there, so a fault in list[0] is reported as point 1.
std::vector<glm::vec3> ReadPoints(const Fields& f, const json& list, const std::string& what) {
  if (!list.is_array()) Refuse(f.Where() + ": " + what + " must be a list of points");
  if (list.size() > kMaxPathPoints)
    Refuse(f.Where() + ": " + what + " has more than " + std::to_string(kMaxPathPoints) +
           " points");
  std::vector<glm::vec3> points;
  for (size_t i = 0; i < list.size(); ++i)
    points.push_back(f.ToVec(list[i], what + " point " + std::to_string(i + 1)));
  return points;
}

// The kind sets the movement type and also which fields are allowed, so 'points' on a straight
// path is refused. Fields that belong to another kind keep their defaults in SawDef.
void ReadPath(const Fields& saw, SawDef& def) {
  if (!saw.Has("path")) Refuse(saw.Where() + ": missing 'path'");
  Fields path(saw.At("path"), saw.Where() + " path");
  const std::string kind = path.String("kind");
  if (kind == "straight") {
    path.OnlyKnown({"kind", "direction", "distance"});
    def.movement = SawMovementType::Linear;
    def.direction = path.Vec("direction", def.direction);
    // The direction is stored with the length it was given, not normalised. Only one so short that
    // it points nowhere is refused.
    if (glm::length(def.direction) < 1e-5f)
      Refuse(saw.Where() + ": path 'straight' needs a direction that is not zero");
    def.distance = path.AtLeastZero("distance", def.distance);
  } else if (kind == "waypoints") {
    path.OnlyKnown({"kind", "points"});
    def.movement = SawMovementType::Waypoints;
    if (!path.Has("points")) Refuse(saw.Where() + ": path 'waypoints' is missing 'points'");
    def.points = ReadPoints(path, path.At("points"), "'points'");
    // Counts entries, so two equal waypoints pass, unlike the spline below.
    if (def.points.size() < 2) Refuse(saw.Where() + ": path 'waypoints' needs at least 2 points");
  } else if (kind == "spline") {
    path.OnlyKnown({"kind", "points", "closed", "start"});
    def.movement = SawMovementType::Spline;
    if (!path.Has("points")) Refuse(saw.Where() + ": path 'spline' is missing 'points'");
    def.points = ReadPoints(path, path.At("points"), "'points'");
    // A spline may repeat points, but only different ones count: three equal points leave one
    // entry in the set and are refused. The coordinates go in as tuples because a set needs an
    // ordering, which glm::vec3 does not have.
    std::set<std::tuple<float, float, float>> distinct;
    for (const glm::vec3& p : def.points) distinct.insert({p.x, p.y, p.z});
    if (distinct.size() < 2)
      Refuse(saw.Where() + ": path 'spline' needs at least 2 different points");
    def.closed = path.Bool("closed", false);
    def.splineStartPercent = path.Number("start", 0);
    // A fraction, whatever the field's name suggests: 0.5 is accepted and 50 is refused.
    if (def.splineStartPercent < 0 || def.splineStartPercent > 1)
      Refuse(saw.Where() + ": path 'start' must be from 0 to 1");
  } else {
    Refuse(saw.Where() + ": path kind is '" + kind + "', not one of straight, waypoints, spline");
  }
}

// Reads one entry of 'objects' and appends it to the list of its type, so each list keeps the
// file's order. That order matters for portals, where the first of a pair is its end A.
void ReadObject(const json& j, size_t index, LevelDefinition& level) {
  const std::string at = "object " + std::to_string(index + 1);
  // Until the id has been read and checked, messages can name the object only by its place in the
  // list, counted from 1. After that a second Fields over the same JSON names it by id.
  Fields probe(j, at);
  const std::string type = probe.String("type");
  const std::string id = probe.String("id");
  if (id.empty() || id.size() > kMaxIdLength)
    Refuse(at + ": 'id' must have 1 to " + std::to_string(kMaxIdLength) + " characters");
  Fields f(j, "object '" + id + "'");
  if (type == "block") {
    f.OnlyKnown({"type", "id", "position", "size", "angle", "style", "solid"});
    // The values follow the member order of BlockDef, so a member added in the middle shifts the
    // rest. Braces also evaluate from left to right, which makes the first bad field in this order
    // the one reported. The default size here is 2 deep and replaces the one in the struct.
    BlockDef d{id,
               f.Vec("position"),
               f.Size("size", {1, 1, 2}),
               f.Number("angle", 0),
               f.String("style", "ground"),
               f.Bool("solid", true)};
    level.blocks.push_back(std::move(d));
  } else if (type == "jump_pad") {
    f.OnlyKnown({"type", "id", "position", "jumpForce"});
    level.jumpPads.push_back({id, f.Vec("position"), f.Positive("jumpForce", 25)});
  } else if (type == "portal") {
    f.OnlyKnown({"type", "id", "pair", "position", "cooldownTicks", "visibilityDelayTicks"});
    PortalDef d{id, f.String("pair"), f.Vec("position"), f.Int("cooldownTicks", 30, 0, 6000),
                f.Int("visibilityDelayTicks", 7, 0, 6000)};
    if (d.pair.empty()) Refuse(f.Where() + ": 'pair' must not be empty");
    level.portals.push_back(std::move(d));
  } else if (type == "kill_area") {
    f.OnlyKnown({"type", "id", "position", "size", "angle", "style"});
    // As with blocks, the default size given here differs from the struct's own: 1 by 0.5 by 2.
    level.killAreas.push_back({id, f.Vec("position"), f.Size("size", {1, 0.5f, 2}),
                               f.Number("angle", 0), f.String("style", "spikes")});
  } else if (type == "saw") {
    f.OnlyKnown({"type", "id", "position", "radius", "path", "wrap", "speedMode", "moveSpeed",
                 "moveDuration", "waitForTrigger", "stopOnEndReached", "rotationSpeed",
                 "onMovementStarted", "onMovementEndReached", "onMovementStopped"});
    // Most numeric fields pass the current value of d as their fallback, so those defaults live in
    // SawDef alone.
    SawDef d;
    d.id = id;
    d.position = f.Vec("position");
    d.radius = f.Positive("radius", d.radius);
    ReadPath(f, d);
    d.wrap = f.Enum("wrap", SawWrapMode::PingPong,
                    {{"pingpong", SawWrapMode::PingPong}, {"loop", SawWrapMode::Loop}});
    d.speedMode = f.Enum("speedMode", SawSpeedMode::Speed,
                         {{"speed", SawSpeedMode::Speed}, {"duration", SawSpeedMode::Duration}});
    d.moveSpeed = f.AtLeastZero("moveSpeed", d.moveSpeed);
    // Checked whichever speed mode is chosen: a duration of 0 is refused even for a saw that moves
    // by speed, while a moveSpeed of 0 is accepted.
    d.moveDuration = f.Positive("moveDuration", d.moveDuration);
    d.waitForTrigger = f.Bool("waitForTrigger", false);
    d.stopOnEndReached = f.Bool("stopOnEndReached", false);
    // Either sign is accepted, whereas a platform's rotationSpeed must not be negative.
    d.rotationSpeed = f.Number("rotationSpeed", d.rotationSpeed);
    d.onMovementStarted = ReadCalls(f, "onMovementStarted");
    d.onMovementEndReached = ReadCalls(f, "onMovementEndReached");
    d.onMovementStopped = ReadCalls(f, "onMovementStopped");
    level.saws.push_back(std::move(d));
  } else if (type == "moving_platform") {
    f.OnlyKnown({"type", "id", "position", "size", "moveDistance", "moveSpeed", "targetRotation",
                 "rotationSpeed"});
    MovingPlatformDef d;
    d.id = id;
    d.position = f.Vec("position");
    d.size = f.Size("size", d.size);
    // May be negative, unlike the two speeds.
    d.moveDistance = f.Number("moveDistance", d.moveDistance);
    d.moveSpeed = f.AtLeastZero("moveSpeed", d.moveSpeed);
    d.targetRotation = f.Vec("targetRotation", d.targetRotation);
    d.rotationSpeed = f.AtLeastZero("rotationSpeed", d.rotationSpeed);
    level.platforms.push_back(std::move(d));
  } else if (type == "box") {
    f.OnlyKnown({"type", "id", "position", "size", "mass", "interactRadius"});
    level.boxes.push_back({id, f.Vec("position"), f.Size("size", {1, 1, 1}), f.Positive("mass", 1),
                           f.Positive("interactRadius", 0.5f)});
  } else if (type == "trigger_area") {
    f.OnlyKnown({"type", "id", "position", "size", "resetAfterTrigger", "resetTime", "visible",
                 "onTriggered", "onReset"});
    TriggerAreaDef d;
    d.id = id;
    d.position = f.Vec("position");
    d.size = f.Size("size", d.size);
    d.resetAfterTrigger = f.Bool("resetAfterTrigger", false);
    d.resetTime = f.AtLeastZero("resetTime", d.resetTime);
    d.visible = f.Bool("visible", true);
    d.onTriggered = ReadCalls(f, "onTriggered");
    d.onReset = ReadCalls(f, "onReset");
    level.triggers.push_back(std::move(d));
  } else {
    Refuse(f.Where() + ": unknown type '" + type + "'");
  }
}

// What a designer call can act on. Other marks ids that exist but take no calls, which gives them
// a different message from an unknown id.
enum class TargetKind { Saw, Platform, Other };

// Tests the calls of one event against the ids of the whole level, so kinds must be complete
// before the first use. An object may target itself, as nothing here compares the owner with the
// target.
void CheckCalls(const DesignerCalls& calls, const std::string& owner, const char* event,
                const std::map<std::string, TargetKind>& kinds) {
  for (const DesignerCall& c : calls) {
    const std::string where = owner + " event '" + event + "'";
    auto it = kinds.find(c.target);
    if (it == kinds.end()) Refuse(where + " targets '" + c.target + "', which does not exist");
    const bool saw = c.operation == "StartMovement" || c.operation == "StopMovement" ||
                     c.operation == "ResetMovement";
    const bool platform = c.operation == "RotatePlatform" || c.operation == "SetTargetRotationZ";
    // Each kind takes its own operations only: RotatePlatform on a saw is refused, and so is
    // StartMovement on a platform. A target of kind Other is refused whatever the operation.
    if ((it->second == TargetKind::Saw && !saw) ||
        (it->second == TargetKind::Platform && !platform) || it->second == TargetKind::Other)
      Refuse(where + " calls '" + c.operation + "' on '" + c.target + "', which has no such " +
             "operation");
    // This is the one operation that must have a value. With the others a value is accepted and
    // kept.
    if (c.operation == "SetTargetRotationZ" && !c.value)
      Refuse(where + " calls SetTargetRotationZ on '" + c.target + "' without a 'value'");
  }
}

// Holds the rules that a single object cannot answer for, so it runs once, after the last object
// has been read. It changes nothing in the level.
void Check(LevelDefinition& level) {
  // Tests a single point, not the extent: an end area centred just inside the bounds may reach
  // past them. Beyond the spawn point and the end area it is used for portals only, so other
  // objects may lie outside.
  auto inside = [&](const glm::vec3& p, const std::string& what) {
    if (!level.Contains(p)) Refuse(what + " lies outside the level bounds");
  };
  inside(level.spawn, "the spawn point");
  inside(level.end.position, "the end area");

  // One set of ids serves all types, because a designer call names its target by id alone. A block
  // and a saw both called "a" are therefore refused.
  std::map<std::string, TargetKind> kinds;
  auto add = [&](const std::string& id, TargetKind kind) {
    // emplace leaves an existing entry alone and reports false, which is how a repeated id shows.
    if (!kinds.emplace(id, kind).second) Refuse("the id '" + id + "' is used twice");
  };
  for (auto& b : level.blocks) add(b.id, TargetKind::Other);
  for (auto& p : level.jumpPads) add(p.id, TargetKind::Other);
  for (auto& p : level.portals) add(p.id, TargetKind::Other);
  for (auto& k : level.killAreas) add(k.id, TargetKind::Other);
  for (auto& s : level.saws) add(s.id, TargetKind::Saw);
  for (auto& p : level.platforms) add(p.id, TargetKind::Platform);
  for (auto& b : level.boxes) add(b.id, TargetKind::Other);
  for (auto& t : level.triggers) add(t.id, TargetKind::Other);

  // Counts the portals under each pair name. A count of 1 leaves a portal without its other end,
  // and 3 would leave the partner unclear, so both are refused.
  std::map<std::string, int> pairs;
  for (const PortalDef& p : level.portals) {
    inside(p.position, "portal '" + p.id + "'");
    ++pairs[p.pair];
  }
  for (auto& [pair, count] : pairs)
    if (count != 2)
      Refuse("portal pair '" + pair + "' has " + std::to_string(count) +
             (count == 1 ? " portal" : " portals") + ", not 2");

  for (const SawDef& s : level.saws) {
    const std::string owner = "saw '" + s.id + "'";
    CheckCalls(s.onMovementStarted, owner, "onMovementStarted", kinds);
    CheckCalls(s.onMovementEndReached, owner, "onMovementEndReached", kinds);
    CheckCalls(s.onMovementStopped, owner, "onMovementStopped", kinds);
  }
  for (const TriggerAreaDef& t : level.triggers) {
    const std::string owner = "trigger area '" + t.id + "'";
    CheckCalls(t.onTriggered, owner, "onTriggered", kinds);
    CheckCalls(t.onReset, owner, "onReset", kinds);
  }
}

// Builds the level from the top of the file down. The id, bounds, spawn, end and objects are
// required; the name and the two sizes have fallbacks.
LevelDefinition Read(const json& root, const std::string& file) {
  Fields f(root, "the level");
  f.OnlyKnown({"id", "name", "bounds", "spawn", "end", "objects"});
  LevelDefinition level;
  level.file = file;
  level.id = f.String("id");
  if (level.id.empty() || level.id.size() > kMaxIdLength)
    Refuse("the level 'id' must have 1 to " + std::to_string(kMaxIdLength) + " characters");
  // Falls back to the id, which must therefore be read first.
  level.name = f.String("name", level.id);
  if (!f.Has("bounds")) Refuse("the level has no 'bounds'");
  Fields bounds(f.At("bounds"), "the bounds");
  bounds.OnlyKnown({"center", "size"});
  level.boundsCenter = bounds.Vec("center");
  level.boundsSize = bounds.Size("size", glm::vec3(1));
  level.spawn = f.Vec("spawn");
  if (!f.Has("end")) Refuse("the level has no 'end'");
  Fields end(f.At("end"), "the end area");
  end.OnlyKnown({"position", "size"});
  level.end.position = end.Vec("position");
  level.end.size = end.Size("size", level.end.size);
  if (!f.Has("objects")) Refuse("the level has no 'objects'");
  const json& objects = f.At("objects");
  if (!objects.is_array()) Refuse("'objects' must be a list");
  // Tested before the loop, so no object of an overlong list is read.
  if (objects.size() > kMaxLevelObjects)
    Refuse("the level has more than " + std::to_string(kMaxLevelObjects) + " objects");
  for (size_t i = 0; i < objects.size(); ++i) ReadObject(objects[i], i, level);
  // Has to follow the loop: a call may target an object that comes later in the list, and the
  // second portal of a pair may be the last entry.
  Check(level);
  return level;
}

}  // namespace

// Gives either a level or an error text. The level is set only once Read has returned, so a
// refusal halfway leaves it empty and no partly filled level gets out.
LevelLoadResult ParseLevel(std::string_view text, const std::string& file) {
  LevelLoadResult result;
  // LoadLevelFile tests the size too, but text can also be passed in directly, without a file
  // behind it.
  if (text.size() > kMaxLevelFileBytes) {
    result.error =
        file + ": the file is larger than " + std::to_string(kMaxLevelFileBytes) + " bytes";
    return result;
  }
  std::string parseError;
  std::optional<json> root = engine::ParseJson(text, &parseError);
  if (!root) {
    result.error = file + ": not valid JSON (" + parseError + ")";
    return result;
  }
  try {
    result.level = Read(*root, file);
  } catch (const Refusal& r) {
    result.error = file + ": " + r.message;
  } catch (const json::exception& e) {
    // Catches errors thrown by the JSON library itself, which are not Refusals, and reports them
    // in the same form.
    result.error = file + ": " + e.what();
  }
  return result;
}

// path is what gets opened; file is only the name used in messages and kept in the level.
LevelLoadResult LoadLevelFile(const std::filesystem::path& path, const std::string& file) {
  std::error_code ec;
  // With an error code, a missing file comes back as a message instead of an exception. Asking for
  // the size first keeps an oversized file from being read into memory.
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return {std::nullopt, file + ": cannot be read (" + ec.message() + ")"};
  if (size > kMaxLevelFileBytes)
    return {std::nullopt,
            file + ": the file is larger than " + std::to_string(kMaxLevelFileBytes) + " bytes"};
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in && !in.eof()) return {std::nullopt, file + ": cannot be read"};
  return ParseLevel(text.str(), file);
}

// Collects errors and carries on where it can. An unusable index gives a library without themes
// and one error, a malformed theme becomes an empty entry, and a bad level is left out while its
// theme keeps the others.
LevelLibrary LoadLevelLibrary(const std::filesystem::path& dir) {
  LevelLibrary library;
  const std::string indexName = "themes.json";
  std::ifstream in(dir / indexName, std::ios::binary);
  if (!in) {
    library.errors.push_back((dir / indexName).string() + ": cannot be read");
    return library;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string parseError;
  std::optional<json> root = engine::ParseJson(text.str(), &parseError);
  // The order of the tests matters: the root must exist and be an object with the key before [] is
  // used, since [] on a changeable JSON object adds a missing key.
  if (!root || !root->is_object() || !root->contains("themes") || !(*root)["themes"].is_array()) {
    library.errors.push_back((dir / indexName).string() +
                             ": needs {\"themes\": [{\"name\": ..., \"levels\": [...]}]}" +
                             (parseError.empty() ? "" : " (" + parseError + ")"));
    return library;
  }
  for (const json& theme : (*root)["themes"]) {
    ThemeLevels levels;
    // Here the theme is const, and [] on a const JSON object must not be given a missing key, so
    // contains comes first.
    if (!theme.is_object() || !theme.contains("name") || !theme["name"].is_string() ||
        !theme.contains("levels") || !theme["levels"].is_array()) {
      library.errors.push_back((dir / indexName).string() +
                               ": every theme needs a 'name' and a list of 'levels'");
      // The empty entry holds the theme's place, so the themes after it keep the index they have
      // in the file.
      library.themes.push_back(std::move(levels));
      continue;
    }
    levels.name = theme["name"].get<std::string>();
    for (const json& entry : theme["levels"]) {
      if (!entry.is_string()) {
        library.errors.push_back((dir / indexName).string() + ": theme '" + levels.name +
                                 "' names a level that is not a file name");
        continue;
      }
      const std::string relative = entry.get<std::string>();
      const std::filesystem::path path = dir / relative;
      // Level files stay inside the folder.
      if (relative.empty() ||
          path.lexically_normal().string().rfind(dir.lexically_normal().string(), 0) != 0 ||
          relative.find("..") != std::string::npos) {
        library.errors.push_back((dir / indexName).string() + ": level '" + relative +
                                 "' is outside the levels folder");
        continue;
      }
      LevelLoadResult r = LoadLevelFile(path, path.string());
      // Levels get no such placeholder: if the second of three is refused, the third moves up to
      // index 1.
      if (r.level)
        levels.levels.push_back(std::move(*r.level));
      else
        library.errors.push_back(r.error);
    }
    library.themes.push_back(std::move(levels));
  }
  return library;
}

}  // namespace game::ZivuZazarave
