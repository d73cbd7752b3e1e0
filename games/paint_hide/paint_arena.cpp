/*
 * Turns the arena's JSON text into checked data and then into scene objects. LoadArena reads the
 * asset and passes it to ParseArena, which either returns a complete ArenaData or fails with a
 * message, in which case LoadArena substitutes a plain floor. BuildArena trusts the ranges checked
 * during parsing: it makes a mesh, material and collider for each solid box, and an unseen trigger
 * for each out-of-bounds volume. At run time those triggers send a character that enters them back
 * to its spawn point.
 */
#include "games/paint_hide/paint_arena.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/asset_path.h"
#include "engine/json_util.h"
#include "engine/log.h"
#include "engine/physics/collider.h"
#include "engine/render/light.h"
#include "engine/render/mesh.h"
#include "engine/render/render_material.h"
#include "engine/render/renderers.h"
#include "engine/render/texture.h"
#include "engine/scene_object.h"
#include "games/paint_hide/base_paint_player_controller.h"

namespace game::PaintAndSeek {

namespace {

constexpr size_t kMaxBoxes = 512;
constexpr int kPatternTexels = 64;

// A missing key counts as success and leaves `out` at its default; only a present but malformed
// value fails. Components must be finite and within 1000 either way. On failure `out` may already
// hold the first components, so a caller should discard it.
bool ReadVec3(const nlohmann::json& j, const char* key, glm::vec3& out) {
  auto it = j.find(key);
  if (it == j.end()) return true;
  if (!it->is_array() || it->size() != 3) return false;
  for (int i = 0; i < 3; ++i) {
    if (!(*it)[static_cast<size_t>(i)].is_number()) return false;
    const float v = (*it)[static_cast<size_t>(i)].get<float>();
    if (!std::isfinite(v) || std::abs(v) > 1000) return false;
    out[i] = v;
  }
  return true;
}

bool ReadBox(const nlohmann::json& j, ArenaBox& box, std::string& error) {
  if (!j.is_object()) {
    error = "a box is not an object";
    return false;
  }
  engine::ReadString(j, "name", box.name);
  engine::ReadString(j, "pattern", box.pattern);
  engine::ReadFloat(j, "yaw", box.yaw);
  engine::ReadFloat(j, "tiling", box.tiling);
  if (!ReadVec3(j, "pos", box.position) || !ReadVec3(j, "size", box.size) ||
      !ReadVec3(j, "color", box.color) || !ReadVec3(j, "patternColor", box.patternColor)) {
    error = "box " + box.name + ": a vector needs three numbers";
    return false;
  }
  static const char* kPatterns[] = {"plain", "checker", "stripes", "bricks", "dots"};
  if (std::find(std::begin(kPatterns), std::end(kPatterns), box.pattern) == std::end(kPatterns)) {
    error = "box " + box.name + ": unknown pattern " + box.pattern.substr(0, 32);
    return false;
  }
  // The tiling test is written as a negated range so that NaN, which fails every comparison, is
  // rejected too. Size needs no finite check here because ReadVec3 has made one.
  if (glm::any(glm::lessThanEqual(box.size, glm::vec3(0))) || !std::isfinite(box.yaw) ||
      !(box.tiling > 0 && box.tiling < 100)) {
    error = "box " + box.name + ": size and tiling must be positive";
    return false;
  }
  // PatternTexture turns these colours into bytes, so a channel outside 0 to 1 would not fit in 0
  // to 255.
  box.color = glm::clamp(box.color, 0.0f, 1.0f);
  box.patternColor = glm::clamp(box.patternColor, 0.0f, 1.0f);
  return true;
}

// Angles are in degrees. Read from right to left, the product applies roll about Z first, then
// pitch about X, then yaw about Y.
glm::quat Euler(glm::vec3 deg) {
  return glm::angleAxis(glm::radians(deg.y), glm::vec3(0, 1, 0)) *
         glm::angleAxis(glm::radians(deg.x), glm::vec3(1, 0, 0)) *
         glm::angleAxis(glm::radians(deg.z), glm::vec3(0, 0, 1));
}

std::shared_ptr<engine::Texture> PatternTexture(const ArenaBox& box) {
  auto t = std::make_shared<engine::Texture>(kPatternTexels, kPatternTexels);
  t->wrap = engine::WrapMode::Repeat;
  const int n = kPatternTexels;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      bool on = false;
      // Every pattern period divides the 64 texels evenly, so the texture repeats without a seam.
      // A "plain" box matches none of these tests and would come out in the base colour alone.
      if (box.pattern == "checker") on = (x / 32 + y / 32) % 2 == 0;
      if (box.pattern == "stripes") on = (x / 16) % 2 == 0;
      if (box.pattern == "bricks") {
        // Rows are 16 texels high with 2 texels of mortar, and odd rows shift by half a brick. At
        // y = 20 the row is 1, so the upright joints fall at x = 16 and 48 instead of 0 and 32.
        const int row = y / 16;
        const int shift = row % 2 ? 16 : 0;
        on = y % 16 < 2 || (x + shift) % 32 < 2;
      }
      if (box.pattern == "dots") {
        // Each 32-texel cell holds one dot with a radius of 8 texels around its middle.
        const int dx = x % 32 - 16, dy = y % 32 - 16;
        on = dx * dx + dy * dy < 64;
      }
      const glm::vec3 c = on ? box.patternColor : box.color;
      uint8_t* p = &t->Data()[(static_cast<size_t>(y) * n + x) * 4];
      for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(std::lround(c[k] * 255));
      p[3] = 255;
    }
  t->MarkDirty();
  return t;
}

// Box faces with texture coordinates in metres, so patterns keep their size on every box.
std::shared_ptr<engine::Mesh> WorldScaledBox(const glm::vec3& size, float tiling) {
  auto m = engine::Mesh::Box(size);
  for (size_t i = 0; i < m->positions.size(); ++i) {
    const glm::vec3 p = m->positions[i], n = glm::abs(m->normals[i]);
    // The normal picks the two axes that lie in the face, so a texture is never stretched along
    // the face's depth.
    glm::vec2 uv = n.x > 0.5f   ? glm::vec2(p.z, p.y)
                   : n.y > 0.5f ? glm::vec2(p.x, p.z)
                                : glm::vec2(p.x, p.y);
    // At tiling 1 the texture spans two metres. A wall 4 m wide therefore shows it twice, and the
    // 32-texel bricks and dots repeat once per metre.
    m->uvs[i] = uv * tiling * 0.5f;
  }
  m->MarkDirty();
  return m;
}

}  // namespace

std::optional<ArenaData> ParseArena(std::string_view text, std::string& error) {
  auto json = engine::ParseJson(text, &error);
  if (!json) return std::nullopt;
  if (!json->is_object()) {
    error = "the arena is not an object";
    return std::nullopt;
  }
  ArenaData a;
  if (!ReadVec3(*json, "spawn", a.spawnPosition)) {
    error = "spawn needs three numbers";
    return std::nullopt;
  }
  engine::ReadFloat(*json, "spawnYaw", a.spawnYaw);
  if (auto r = json->find("round"); r != json->end() && r->is_object()) {
    RoundTuning& t = a.round;
    // Pairing each key with a pointer to its field gives all the timings the same range check. One
    // bad value rejects the whole arena.
    for (auto [key, field] : {std::pair{"hidingDuration", &t.hidingDuration},
                              std::pair{"hidersDisappearTime", &t.hidersDisappearTime},
                              std::pair{"huntingDuration", &t.huntingDuration},
                              std::pair{"whistleInterval", &t.whistleInterval},
                              std::pair{"whistlePlayerInterval", &t.whistlePlayerInterval},
                              std::pair{"shootingCooldown", &t.shootingCooldown}}) {
      engine::ReadFloat(*r, key, *field);
      if (!std::isfinite(*field) || *field < 0 || *field > 3600) {
        error = std::string("round: ") + key + " must be 0 to 3600 seconds";
        return std::nullopt;
      }
    }
    // A cooldown of no length would let every tick fire.
    t.shootingCooldown = std::max(t.shootingCooldown, 0.05f);
  }
  glm::vec3 light(a.lightAngles, 0);
  // Unlike the spawn point, a malformed light does not reject the arena: the default angles stay.
  // The local copy keeps a half-read vector out of the result, and the third number is ignored.
  if (ReadVec3(*json, "light", light)) a.lightAngles = glm::vec2(light);
  for (const char* list : {"boxes", "outOfBounds"}) {
    auto it = json->find(list);
    if (it == json->end()) continue;
    if (!it->is_array() || it->size() > kMaxBoxes) {
      error = std::string(list) + " must be a list of at most 512 boxes";
      return std::nullopt;
    }
    for (const auto& j : *it) {
      ArenaBox box;
      // ReadBox has already set the error. One bad box fails the whole parse, so a partly filled
      // arena is never returned.
      if (!ReadBox(j, box, error)) return std::nullopt;
      (std::string(list) == "boxes" ? a.boxes : a.outOfBounds).push_back(box);
    }
  }
  if (auto it = json->find("poses"); it != json->end() && it->is_array()) {
    for (const auto& j : *it) {
      // Entries that are not objects, and those after the sixteenth pose, are skipped without an
      // error.
      if (!j.is_object() || a.poses.size() >= 16) continue;
      engine::HumanPose pose;
      std::string name;
      engine::ReadString(j, "name", name);
      if (auto bones = j.find("bones"); bones != j.end() && bones->is_object())
        for (int b = 0; b < engine::kHumanBoneCount; ++b) {
          glm::vec3 deg(0);
          // Bones are looked up by their layout name, and a bone the file leaves out gets zero
          // angles, which is no rotation.
          if (!ReadVec3(*bones, engine::HumanoidLayout()[static_cast<size_t>(b)].name, deg)) {
            error = "pose " + name + ": a bone needs three angles";
            return std::nullopt;
          }
          pose.rotations[static_cast<size_t>(b)] = Euler(deg);
        }
      ReadVec3(j, "hips", pose.hipsOffset);
      pose.hipsOffset = glm::clamp(pose.hipsOffset, -1.0f, 1.0f);
      // Pose and name are pushed together because the two lists share an index.
      a.poses.push_back(pose);
      a.poseNames.push_back(name);
    }
  }
  return a;
}

ArenaData LoadArena() {
  std::string error;
  if (auto text = engine::ReadAssetText("paint_hide/arena.json", &error))
    if (auto arena = ParseArena(*text, error)) return *arena;
  // `error` holds the message of whichever step failed, the reading or the parsing.
  engine::LogError("[PaintAndSeek] Arena not loaded (" + error + "); a bare floor stands in");
  ArenaData a;
  a.spawnPosition = {0, 0.05f, 0};
  ArenaBox floor;
  floor.name = "Floor";
  // Lowered by half its 0.5 thickness, the floor has its top at y = 0, just under the spawn point
  // at 0.05.
  floor.position = {0, -0.25f, 0};
  floor.size = {24, 0.5f, 24};
  floor.color = {0.5f, 0.5f, 0.5f};
  a.boxes.push_back(floor);
  a.poses.assign(1, engine::HumanPose());
  a.poseNames.assign(1, "Stand");
  return a;
}

void BuildArena(engine::SceneObject& parent, const ArenaData& arena) {
  engine::SceneObject& root = parent.CreateChild("Arena");
  engine::SceneObject& sun = root.CreateChild("Sun");
  sun.GetTransform().localRotation = Euler({arena.lightAngles.x, arena.lightAngles.y, 0});
  auto& light = sun.AddComponent<engine::Light>();
  light.shadows = engine::LightShadows::Hard;
  light.shadowStrength = 0.7f;
  for (const ArenaBox& box : arena.boxes) {
    engine::SceneObject& o = root.CreateChild(box.name.empty() ? "Box" : box.name);
    o.GetTransform().localPosition = box.position;
    o.GetTransform().localRotation = Euler({0, box.yaw, 0});
    auto& r = o.AddComponent<engine::MeshRenderer>();
    r.sharedMesh = WorldScaledBox(box.size, box.tiling);
    auto material = engine::RenderMaterial::Lit(glm::vec4(box.color, 1), box.name);
    if (box.pattern != "plain") {
      // The texture already contains both box colours, so the material turns white to avoid
      // tinting them a second time.
      material->color = glm::vec4(1);
      material->texture = PatternTexture(box);
    }
    r.SetMaterial(material);
    auto& c = o.AddComponent<engine::BoxCollider>();
    c.size = box.size;
    c.layer = kArenaLayer;
  }
  for (const ArenaBox& box : arena.outOfBounds) {
    engine::SceneObject& o = root.CreateChild("OutOfBounds");
    o.GetTransform().localPosition = box.position;
    auto& c = o.AddComponent<engine::BoxCollider>();
    c.size = box.size;
    // As a trigger on the ignore-raycast layer, the volume reports who enters without blocking
    // them.
    c.isTrigger = true;
    c.layer = engine::kIgnoreRaycastLayer;
    o.AddComponent<OutOfBoundsTrigger>();
  }
}

void OutOfBoundsTrigger::OnTriggerEnter(engine::Collider& other) {
  // The collider may sit on a child object, so the search climbs to the nearest controller and
  // stops there. Only the peer with state authority teleports the character; the others do
  // nothing.
  for (engine::SceneObject* o = &other.GetObject(); o; o = o->Parent())
    if (auto* c = o->GetComponent<BasePaintPlayerController>()) {
      if (c->HasStateAuthority()) c->TeleportToSpawnPoint();
      return;
    }
}

}  // namespace game::PaintAndSeek
