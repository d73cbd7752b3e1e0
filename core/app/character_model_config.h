#pragma once

#include <array>
#include <memory>
#include <vector>

#include "engine/component.h"
#include "engine/render/mesh.h"
#include "engine/render/render_material.h"
#include "engine/render/renderers.h"

namespace game {

using MaterialArray = std::vector<std::shared_ptr<engine::RenderMaterial>>;

// One look of a character: a mesh and a material array per body part.
struct CharModelData {
  std::shared_ptr<engine::Mesh> body, costumes, ears, face_acc, faces, glasses, gloves, hairStyle,
      hat, outfit, outwear, pants, shoes, shorts, socks;
  MaterialArray bodyMat, costumeMat, earsMat, face_acMat, facesMat, glassesMat, glovesMat,
      hairStyMat, hatMat, outfitMat, outwearMat, pantsMat, shoesMat, shortsMat, socksMat;
};

class CharacterModelConfig;

// One body part: the rig's renderer and the look's mesh and materials for it.
struct CharacterPart {
  // Name of the part's object in a character rig.
  const char* objectName;
  engine::MeshRenderer* CharacterModelConfig::*renderer;
  std::shared_ptr<engine::Mesh> CharModelData::*mesh;
  MaterialArray CharModelData::*materials;
};

inline constexpr size_t kCharacterPartCount = 15;
inline constexpr int kCharacterAvatarCount = 8;

// Dresses a character rig as an avatar or as the bot.
class CharacterModelConfig : public engine::Component {
 public:
  // Entry 0 the bot look, entry n + 1 the look of avatar n.
  std::vector<CharModelData> models;

  engine::MeshRenderer *body = nullptr, *costumes = nullptr, *ears = nullptr, *face_acc = nullptr,
                       *faces = nullptr, *glasses = nullptr, *gloves = nullptr,
                       *hairStyle = nullptr, *hat = nullptr, *outfit = nullptr, *outwear = nullptr,
                       *pants = nullptr, *shoes = nullptr, *shorts = nullptr, *socks = nullptr;

  // The fifteen parts in rig order.
  static const std::array<CharacterPart, kCharacterPartCount>& Parts();

  // Shows the bot look when isAi, else the look of avatar `avatarIndex`. An index outside the
  // table is refused with an error and the rig keeps its look.
  void ConfigChar(int avatarIndex, bool isAi);
};

}  // namespace game
