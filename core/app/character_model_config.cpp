/*
 * Dresses a rig by copying meshes and materials from one look to the renderers of its parts. A
 * single table of member pointers ties each part's name, renderer, mesh and materials together,
 * and the code that builds looks and rigs walks it too.
 */
#include "core/app/character_model_config.h"

#include <string>

#include "engine/log.h"

namespace game {

namespace {

using C = CharacterModelConfig;
using D = CharModelData;

// A row must name the same part in all its columns; the compiler accepts a mix-up.
constexpr std::array<CharacterPart, kCharacterPartCount> kParts{{
    {"Body", &C::body, &D::body, &D::bodyMat},
    {"Costumes", &C::costumes, &D::costumes, &D::costumeMat},
    {"Ears", &C::ears, &D::ears, &D::earsMat},
    {"Face_Accessories", &C::face_acc, &D::face_acc, &D::face_acMat},
    {"Faces", &C::faces, &D::faces, &D::facesMat},
    {"Glasses", &C::glasses, &D::glasses, &D::glassesMat},
    {"Gloves", &C::gloves, &D::gloves, &D::glovesMat},
    {"Hairstyle", &C::hairStyle, &D::hairStyle, &D::hairStyMat},
    {"Hat", &C::hat, &D::hat, &D::hatMat},
    {"Outfit", &C::outfit, &D::outfit, &D::outfitMat},
    {"Outwear", &C::outwear, &D::outwear, &D::outwearMat},
    {"Pants", &C::pants, &D::pants, &D::pantsMat},
    {"Shoes", &C::shoes, &D::shoes, &D::shoesMat},
    {"Shorts", &C::shorts, &D::shorts, &D::shortsMat},
    {"Socks", &C::socks, &D::socks, &D::socksMat},
}};

}  // namespace

const std::array<CharacterPart, kCharacterPartCount>& CharacterModelConfig::Parts() {
  return kParts;
}

void CharacterModelConfig::ConfigChar(int avatarIndex, bool isAi) {
  // Widened before adding 1, so the largest int cannot overflow. Avatar 7 gives entry 8; with nine
  // models, avatar 8 gives 9 and is refused.
  const long long index = isAi ? 0 : static_cast<long long>(avatarIndex) + 1;
  if (index < 0 || static_cast<size_t>(index) >= models.size()) {
    engine::LogError("CharacterModelConfig: no model " + std::to_string(index) + " for avatar " +
                     std::to_string(avatarIndex) + " (" + std::to_string(models.size()) +
                     " models)");
    return;
  }
  const CharModelData& look = models[static_cast<size_t>(index)];
  for (const CharacterPart& part : kParts) {
    engine::MeshRenderer* renderer = this->*part.renderer;
    if (!renderer) continue;
    // Empty parts are assigned as well, which removes what the previous look wore there.
    renderer->sharedMesh = look.*part.mesh;
    renderer->sharedMaterials = look.*part.materials;
  }
}

}  // namespace game
