#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "core/app/character_model_config.h"

namespace engine {
class App;
class SceneObject;
}  // namespace engine

namespace game {

// The colours of a look, for flat pictures of it: entry 0 the bot, entry n + 1 avatar n.
struct CharacterLookColors {
  glm::vec4 skin{1};
  glm::vec4 hair{1};
  glm::vec4 top{1};
};
// The colours of avatar `avatarIndex` (0..7), or of the bot for any other index.
CharacterLookColors CharacterLookColorsOf(int avatarIndex);

// The nine character looks built from primitives: entry 0 the bot, entry n + 1 avatar n. Parts a
// look lacks hold an empty mesh and no materials.
std::vector<CharModelData> BuildCharacterLooks();
// The App's looks, built once and shared by its rigs.
const std::vector<CharModelData>& CharacterLooks(engine::App& app);

// A rig under `parent`: a "Character" object with one child per body part ("Body", "Costumes",
// ...) carrying a skinned renderer, then the skeleton ("Hips" and the bones below it) that the
// parts follow, and a CharacterModelConfig with the nine looks, dressed as the bot.
CharacterModelConfig& CreateCharacterRig(engine::SceneObject& parent);

}  // namespace game
