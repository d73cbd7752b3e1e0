/*
 * Builds the character models out of boxes, spheres, capsules and cylinders and assembles the
 * skinned rig that wears them. PartMeshes merges the primitives into one mesh per part, BotLook
 * and AvatarLookData pick meshes and colours for a look, and BuildCharacterLooks gives the meshes
 * their bone indices. CharacterLooks keeps the result in the App's state, so the rigs of one App
 * share meshes and materials. CreateCharacterRig makes the part renderers first, then the
 * skeleton, then binds the two; dressing the rig comes last because it needs both the renderers
 * and the list of looks.
 */
#include "core/app/character_looks.h"

#include <initializer_list>
#include <memory>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/app.h"
#include "engine/render/renderers.h"
#include "engine/scene_object.h"
#include "engine/world/humanoid.h"

namespace game {

namespace {

using engine::Mesh;
using engine::RenderMaterial;
using glm::vec3;
using glm::vec4;
using MeshPtr = std::shared_ptr<Mesh>;

// A primitive and the matrix that places it in rig space. Many shapes point at the same primitive,
// so Combine reads it and writes to a fresh mesh.
struct Shape {
  MeshPtr mesh;
  glm::mat4 matrix;
};

// A point is scaled first, then turned about z, x and y in that order, then moved. The scale
// therefore acts along the primitive's own axes: a cylinder scaled by (0.1, 0.012, 0.1) and turned
// 90 degrees about x becomes a disc 0.012 thick along z, which is how a lens of the glasses is
// made.
glm::mat4 At(vec3 position, vec3 scale = vec3(1), vec3 degrees = vec3(0)) {
  glm::mat4 m = glm::translate(glm::mat4(1), position);
  if (degrees.y != 0) m = glm::rotate(m, glm::radians(degrees.y), vec3(0, 1, 0));
  if (degrees.x != 0) m = glm::rotate(m, glm::radians(degrees.x), vec3(1, 0, 0));
  if (degrees.z != 0) m = glm::rotate(m, glm::radians(degrees.z), vec3(0, 0, 1));
  return glm::scale(m, scale);
}

// The shapes merged into one mesh in the rig's space (feet at the origin, face towards +z).
MeshPtr Combine(const std::string& name, std::initializer_list<Shape> shapes) {
  auto out = std::make_shared<Mesh>();
  out->name = name;
  for (const Shape& shape : shapes) {
    const Mesh& src = *shape.mesh;
    // Indices of a shape count from its own first vertex, so they are shifted by the vertices
    // already merged: after a shape of 100 vertices, index 0 of the next becomes 100. It must be
    // read before this shape's vertices are pushed.
    const auto base = static_cast<uint32_t>(out->positions.size());
    // The inverse transpose keeps normals perpendicular to surfaces that are scaled unevenly, as
    // most shapes here are. It needs a matrix that can be inverted, so no scale may be zero.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(shape.matrix)));
    for (size_t i = 0; i < src.positions.size(); ++i) {
      out->positions.push_back(vec3(shape.matrix * vec4(src.positions[i], 1)));
      // A source without enough normals or uvs gets an up normal and a zero uv, which keeps the
      // three vertex arrays equally long.
      vec3 n = i < src.normals.size() ? normalMatrix * src.normals[i] : vec3(0, 1, 0);
      // The length test avoids dividing by zero when a normal is degenerate.
      out->normals.push_back(glm::length(n) > 0 ? glm::normalize(n) : vec3(0, 1, 0));
      out->uvs.push_back(i < src.uvs.size() ? src.uvs[i] : glm::vec2(0));
    }
    for (uint32_t index : src.indices) out->indices.push_back(base + index);
  }
  return out;
}

enum class Hair { None, Short, Long, Bun, Mohawk, Ponytail };
enum class Hat { None, Cap, TopHat, Beanie };
enum class Costume { None, Scarf, Backpack, Cape };
enum class FaceAcc { None, Blush, Moustache };

// Choices for one avatar. The kAvatars rows fill these fields by position, so a field added or
// moved here has to be added or moved in each row too; the six colours share one type and a swap
// among them would still compile.
struct AvatarLook {
  const char* name;
  vec4 skin, hair, top, bottom, shoes, accent;
  Hair hairStyle;
  Hat hat;
  bool glasses, shorts, jacket, gloves;
  Costume costume;
  FaceAcc faceAcc;
};

// Maps channels of 0..255 to 0..1 with full opacity, so 51 becomes 0.2.
constexpr vec4 Rgb(int r, int g, int b) {
  return {r / 255.0f, g / 255.0f, b / 255.0f, 1};
}

// Avatars 0..7.
const AvatarLook kAvatars[kCharacterAvatarCount] = {
    {"Avatar0", Rgb(248, 214, 186), Rgb(110, 66, 34), Rgb(220, 56, 60), Rgb(52, 84, 170),
     Rgb(245, 245, 245), Rgb(0, 0, 0), Hair::Short, Hat::None, false, false, false, false,
     Costume::None, FaceAcc::None},
    {"Avatar1", Rgb(222, 176, 132), Rgb(24, 22, 26), Rgb(250, 204, 60), Rgb(30, 150, 150),
     Rgb(240, 240, 240), Rgb(20, 20, 24), Hair::Long, Hat::None, true, true, false, false,
     Costume::None, FaceAcc::None},
    {"Avatar2", Rgb(120, 78, 52), Rgb(18, 14, 12), Rgb(128, 70, 200), Rgb(120, 120, 130),
     Rgb(60, 60, 70), Rgb(250, 140, 40), Hair::Bun, Hat::Cap, false, false, false, false,
     Costume::None, FaceAcc::Blush},
    {"Avatar3", Rgb(196, 146, 108), Rgb(240, 210, 100), Rgb(60, 170, 80), Rgb(190, 170, 120),
     Rgb(120, 70, 40), Rgb(50, 55, 65), Hair::Mohawk, Hat::None, false, true, true, true,
     Costume::None, FaceAcc::None},
    {"Avatar4", Rgb(252, 224, 214), Rgb(196, 70, 36), Rgb(250, 250, 250), Rgb(30, 30, 36),
     Rgb(200, 40, 60), Rgb(60, 120, 230), Hair::Ponytail, Hat::Beanie, false, false, false, false,
     Costume::Scarf, FaceAcc::None},
    {"Avatar5", Rgb(88, 56, 40), Rgb(236, 236, 236), Rgb(246, 130, 40), Rgb(30, 40, 90),
     Rgb(20, 20, 20), Rgb(214, 170, 60), Hair::Short, Hat::TopHat, true, false, false, false,
     Costume::None, FaceAcc::Moustache},
    {"Avatar6", Rgb(214, 186, 140), Rgb(240, 110, 170), Rgb(40, 180, 170), Rgb(240, 130, 170),
     Rgb(250, 250, 250), Rgb(250, 200, 40), Hair::Long, Hat::None, false, true, false, false,
     Costume::Backpack, FaceAcc::None},
    {"Avatar7", Rgb(230, 190, 150), Rgb(140, 140, 146), Rgb(34, 44, 90), Rgb(200, 170, 120),
     Rgb(90, 50, 30), Rgb(200, 40, 50), Hair::None, Hat::None, false, false, true, true,
     Costume::Cape, FaceAcc::None},
};

// Also the colour of glasses worn together with a hat.
constexpr vec4 kEyes = Rgb(28, 26, 34);
constexpr vec4 kBotMetal = Rgb(150, 156, 166);
constexpr vec4 kBotDark = Rgb(70, 74, 84);
constexpr vec4 kBotVisor = Rgb(40, 220, 240);

// Every part mesh, built once.
struct PartMeshes {
  // Stands in for any part a look lacks, so mesh pointers in a look are not null and can be
  // dereferenced without a test.
  MeshPtr empty = std::make_shared<Mesh>();
  MeshPtr body, ears, faces, blush, moustache, glasses, gloves, outfit, outwear, pants, shorts,
      socks, shoes;
  MeshPtr hairShort, hairLong, hairBun, hairMohawk, hairPonytail;
  MeshPtr cap, topHat, beanie;
  MeshPtr scarf, backpack, cape;
  MeshPtr botBody, botEars, botVisor, botAntenna, botPlate, botShoes;

  PartMeshes() {
    empty->name = "Empty";
    // The primitives are one unit across, apart from the capsule, which is two units high. The
    // helpers below turn a wanted radius or height into a scale on that basis, so changing a size
    // here resizes all parts made from it.
    auto sphere = Mesh::Sphere(0.5f, 14, 9);
    auto box = Mesh::Box(vec3(1));
    auto capsule = Mesh::Capsule(0.5f, 2, 12, 4);
    auto cylinder = Mesh::Cylinder(0.5f, 1, 16);
    // The factor k stretches the sphere per axis: an ear with r 0.045 and k (0.5, 1, 0.8) is 0.045
    // wide, 0.09 high and 0.072 deep.
    auto S = [&](vec3 p, float r, vec3 k = vec3(1)) { return Shape{sphere, At(p, 2 * r * k)}; };
    auto B = [&](vec3 p, vec3 size, vec3 deg = vec3(0)) { return Shape{box, At(p, size, deg)}; };
    // Radius r and total height h.
    auto C = [&](vec3 p, float r, float h) {
      // The round ends are scaled with the rest, so they flatten or lengthen: the torso, with r
      // 0.17 and h 0.55, has ends 0.1375 high instead of 0.17.
      return Shape{capsule, At(p, vec3(2 * r, h / 2, 2 * r))};
    };
    auto Y = [&](vec3 p, float r, float h, vec3 deg = vec3(0)) {
      return Shape{cylinder, At(p, vec3(2 * r, h, 2 * r), deg)};
    };

    // Clothes are separate shells around this body, so their radii have to stay larger than the
    // limb they cover or the skin shows through. The legs have radius 0.07, the arms 0.055, the
    // hands 0.06 and the torso 0.17.
    body = Combine("Body", {S({0, 1.45f, 0}, 0.2f), Y({0, 1.25f, 0}, 0.07f, 0.12f),
                            C({0, 1.0f, 0}, 0.17f, 0.55f), C({-0.25f, 0.98f, 0}, 0.055f, 0.5f),
                            C({0.25f, 0.98f, 0}, 0.055f, 0.5f), S({-0.25f, 0.7f, 0}, 0.06f),
                            S({0.25f, 0.7f, 0}, 0.06f), C({-0.09f, 0.4f, 0}, 0.07f, 0.78f),
                            C({0.09f, 0.4f, 0}, 0.07f, 0.78f)});
    ears = Combine("Ears", {S({-0.2f, 1.45f, 0}, 0.045f, {0.5f, 1, 0.8f}),
                            S({0.2f, 1.45f, 0}, 0.045f, {0.5f, 1, 0.8f})});
    faces = Combine("Faces", {S({-0.07f, 1.49f, 0.18f}, 0.03f), S({0.07f, 1.49f, 0.18f}, 0.03f),
                              B({0, 1.38f, 0.19f}, {0.08f, 0.015f, 0.02f})});
    blush = Combine("Blush", {S({-0.11f, 1.41f, 0.16f}, 0.035f, {1, 0.6f, 0.4f}),
                              S({0.11f, 1.41f, 0.16f}, 0.035f, {1, 0.6f, 0.4f})});
    moustache = Combine("Moustache", {B({0, 1.41f, 0.195f}, {0.13f, 0.03f, 0.03f})});
    glasses = Combine("Glasses", {Y({-0.075f, 1.49f, 0.2f}, 0.05f, 0.012f, {90, 0, 0}),
                                  Y({0.075f, 1.49f, 0.2f}, 0.05f, 0.012f, {90, 0, 0}),
                                  B({0, 1.5f, 0.2f}, {0.06f, 0.012f, 0.012f})});
    gloves = Combine("Gloves", {S({-0.25f, 0.7f, 0}, 0.068f), S({0.25f, 0.7f, 0}, 0.068f)});
    // Radius 0.185 clears the torso's 0.17, and the sleeves at 0.066 clear the arms. They end at y
    // 1.03, which leaves the lower arms bare.
    outfit =
        Combine("Outfit", {C({0, 1.02f, 0}, 0.185f, 0.5f), Y({-0.25f, 1.12f, 0}, 0.066f, 0.18f),
                           Y({0.25f, 1.12f, 0}, 0.066f, 0.18f)});
    outwear = Combine("Outwear",
                      {B({0, 1.02f, -0.01f}, {0.42f, 0.46f, 0.32f}),
                       Y({-0.25f, 1.05f, 0}, 0.07f, 0.34f), Y({0.25f, 1.05f, 0}, 0.07f, 0.34f)});
    // Shared by pants and shorts; it spans y 0.67 to 0.81 and closes the gap between the legs,
    // whose tops at 0.73 reach into it.
    auto hips = B({0, 0.74f, 0}, {0.34f, 0.14f, 0.22f});
    pants = Combine(
        "Pants", {hips, Y({-0.09f, 0.42f, 0}, 0.08f, 0.62f), Y({0.09f, 0.42f, 0}, 0.08f, 0.62f)});
    // The legs run from y 0.51 to 0.73, where those of the pants reach down to 0.11.
    shorts = Combine("Shorts", {hips, Y({-0.09f, 0.62f, 0}, 0.082f, 0.22f),
                                Y({0.09f, 0.62f, 0}, 0.082f, 0.22f)});
    socks = Combine("Socks",
                    {Y({-0.09f, 0.12f, 0}, 0.075f, 0.14f), Y({0.09f, 0.12f, 0}, 0.075f, 0.14f)});
    shoes = Combine("Shoes", {B({-0.09f, 0.04f, 0.03f}, {0.13f, 0.08f, 0.24f}),
                              B({0.09f, 0.04f, 0.03f}, {0.13f, 0.08f, 0.24f})});

    // A sphere squashed to three quarters of its height, from about y 1.36 to 1.68. Moving it back
    // by 0.02 puts its front at z 0.195, behind the eyes, which reach 0.21. The mohawk is the one
    // hairstyle that does without it.
    auto crown = S({0, 1.52f, -0.02f}, 0.215f, {1, 0.75f, 1});
    hairShort = Combine("HairShort", {crown});
    hairLong = Combine("HairLong", {crown, B({0, 1.36f, -0.14f}, {0.38f, 0.36f, 0.12f})});
    hairBun = Combine("HairBun", {crown, S({0, 1.7f, -0.08f}, 0.09f)});
    hairMohawk = Combine("HairMohawk", {B({0, 1.64f, -0.01f}, {0.06f, 0.14f, 0.36f})});
    hairPonytail = Combine("HairPonytail", {crown, C({0, 1.4f, -0.22f}, 0.05f, 0.32f)});

    // Slightly wider than the hair crown (0.222 against 0.215), so hair does not poke through the
    // sides; the beanie uses the same radius.
    cap = Combine("Cap", {S({0, 1.57f, 0}, 0.222f, {1, 0.55f, 1}),
                          B({0, 1.57f, 0.21f}, {0.24f, 0.02f, 0.16f})});
    topHat = Combine("TopHat", {Y({0, 1.75f, 0}, 0.16f, 0.26f), Y({0, 1.62f, 0}, 0.26f, 0.02f)});
    beanie = Combine("Beanie", {S({0, 1.56f, 0}, 0.222f, {1, 0.7f, 1}), S({0, 1.73f, 0}, 0.05f)});

    scarf = Combine(
        "Scarf", {Y({0, 1.25f, 0}, 0.11f, 0.07f), B({0.06f, 1.12f, 0.12f}, {0.06f, 0.2f, 0.02f})});
    backpack = Combine("Backpack", {B({0, 1.05f, -0.23f}, {0.28f, 0.32f, 0.12f})});
    cape = Combine("Cape", {B({0, 0.95f, -0.2f}, {0.42f, 0.7f, 0.02f}, {-6, 0, 0})});

    botBody =
        Combine("BotBody", {B({0, 1.45f, 0}, {0.36f, 0.32f, 0.32f}), Y({0, 1.25f, 0}, 0.06f, 0.12f),
                            B({0, 1.0f, 0}, {0.38f, 0.5f, 0.26f}),
                            Y({-0.25f, 0.98f, 0}, 0.05f, 0.48f), Y({0.25f, 0.98f, 0}, 0.05f, 0.48f),
                            S({-0.25f, 0.7f, 0}, 0.065f), S({0.25f, 0.7f, 0}, 0.065f),
                            Y({-0.1f, 0.42f, 0}, 0.07f, 0.72f), Y({0.1f, 0.42f, 0}, 0.07f, 0.72f)});
    // Turning the cylinders 90 degrees about z points their axis sideways. Each spans 0.17 to 0.21
    // from the centre, so it starts inside the head, whose side is at 0.18, and sticks out by
    // 0.03.
    botEars = Combine("BotEars", {Y({-0.19f, 1.45f, 0}, 0.05f, 0.04f, {0, 0, 90}),
                                  Y({0.19f, 1.45f, 0}, 0.05f, 0.04f, {0, 0, 90})});
    // The head's front is at z 0.16 and the visor's at 0.175; the offset keeps the two faces from
    // flickering against each other. The chest plate stands 0.015 out of the chest in the same
    // way.
    botVisor = Combine("BotVisor", {B({0, 1.48f, 0.165f}, {0.3f, 0.1f, 0.02f})});
    botAntenna = Combine("BotAntenna", {Y({0, 1.68f, 0}, 0.015f, 0.15f), S({0, 1.77f, 0}, 0.035f)});
    botPlate = Combine("BotPlate", {B({0, 1.08f, 0.135f}, {0.26f, 0.2f, 0.02f})});
    botShoes = Combine("BotShoes", {B({-0.1f, 0.04f, 0.02f}, {0.15f, 0.08f, 0.22f}),
                                    B({0.1f, 0.04f, 0.02f}, {0.15f, 0.08f, 0.22f})});
  }
};

// Wraps one material as the array a part expects. An unlit material shows its colour regardless of
// the scene's lights.
MaterialArray One(const vec4& color, const std::string& name, bool lit = true) {
  return {lit ? RenderMaterial::Lit(color, name) : RenderMaterial::Unlit(color, name)};
}

// Every part empty: no mesh to draw, no materials.
CharModelData EmptyLook(const PartMeshes& m) {
  CharModelData look;
  // Walking the part table rather than naming fields means a part added there starts out with a
  // valid mesh here as well.
  for (const CharacterPart& part : CharacterModelConfig::Parts()) look.*part.mesh = m.empty;
  return look;
}

// The bot has no slots of its own: its visor goes in the face slot, the antenna in the hat slot
// and the chest plate in the outfit slot. Slots not set here keep the empty mesh.
CharModelData BotLook(const PartMeshes& m) {
  CharModelData look = EmptyLook(m);
  look.body = m.botBody;
  look.bodyMat = One(kBotMetal, "Bot_Metal");
  look.ears = m.botEars;
  look.earsMat = One(kBotDark, "Bot_Bolts");
  look.faces = m.botVisor;
  look.facesMat = One(kBotVisor, "Bot_Visor", false);
  look.hat = m.botAntenna;
  look.hatMat = One(kBotVisor, "Bot_Antenna", false);
  look.outfit = m.botPlate;
  look.outfitMat = One(kBotDark, "Bot_Plate");
  look.shoes = m.botShoes;
  look.shoesMat = One(kBotDark, "Bot_Feet");
  return look;
}

// Starts from the empty look and fills in what the avatar has, so an option that is off needs no
// code to clear its part.
CharModelData AvatarLookData(const PartMeshes& m, const AvatarLook& a) {
  const std::string n = a.name;
  CharModelData look = EmptyLook(m);
  look.body = m.body;
  look.bodyMat = One(a.skin, n + "_Skin");
  look.ears = m.ears;
  // Copies the pointer, not the material: ears and body share one skin material, and a change to
  // it shows on both.
  look.earsMat = look.bodyMat;
  look.faces = m.faces;
  look.facesMat = One(kEyes, n + "_Face");
  look.outfit = m.outfit;
  look.outfitMat = One(a.top, n + "_Top");
  look.shoes = m.shoes;
  look.shoesMat = One(a.shoes, n + "_Shoes");
  // Exactly one of the two leg garments is set; socks come with shorts, since long pants would
  // cover them.
  if (a.shorts) {
    look.shorts = m.shorts;
    look.shortsMat = One(a.bottom, n + "_Shorts");
    look.socks = m.socks;
    look.socksMat = One({1, 1, 1, 1}, n + "_Socks");
  } else {
    look.pants = m.pants;
    look.pantsMat = One(a.bottom, n + "_Pants");
  }
  switch (a.hairStyle) {
    case Hair::None:
      break;
    case Hair::Short:
      look.hairStyle = m.hairShort;
      break;
    case Hair::Long:
      look.hairStyle = m.hairLong;
      break;
    case Hair::Bun:
      look.hairStyle = m.hairBun;
      break;
    case Hair::Mohawk:
      look.hairStyle = m.hairMohawk;
      break;
    case Hair::Ponytail:
      look.hairStyle = m.hairPonytail;
      break;
  }
  // The material is added apart from the switch so that a bald avatar keeps an empty material
  // array beside its empty mesh. Hat and costume follow the same pattern.
  if (a.hairStyle != Hair::None) look.hairStyMat = One(a.hair, n + "_Hair");
  switch (a.hat) {
    case Hat::None:
      break;
    case Hat::Cap:
      look.hat = m.cap;
      break;
    case Hat::TopHat:
      look.hat = m.topHat;
      break;
    case Hat::Beanie:
      look.hat = m.beanie;
      break;
  }
  if (a.hat != Hat::None) look.hatMat = One(a.accent, n + "_Hat");
  if (a.glasses) {
    look.glasses = m.glasses;
    // A hat already carries the accent colour, so glasses beside it turn dark: Avatar1, without a
    // hat, gets its accent, while Avatar5 with the top hat gets kEyes.
    look.glassesMat = One(a.hat == Hat::None ? a.accent : kEyes, n + "_Glasses");
  }
  if (a.jacket) {
    look.outwear = m.outwear;
    look.outwearMat = One(a.accent, n + "_Jacket");
  }
  if (a.gloves) {
    look.gloves = m.gloves;
    look.glovesMat = One(a.top, n + "_Gloves");
  }
  switch (a.costume) {
    case Costume::None:
      break;
    case Costume::Scarf:
      look.costumes = m.scarf;
      break;
    case Costume::Backpack:
      look.costumes = m.backpack;
      break;
    case Costume::Cape:
      look.costumes = m.cape;
      break;
  }
  if (a.costume != Costume::None) look.costumeMat = One(a.accent, n + "_Costume");
  // Blush has a fixed pink for whoever wears it; a moustache takes the hair colour.
  if (a.faceAcc == FaceAcc::Blush) {
    look.face_acc = m.blush;
    look.face_acMat = One(Rgb(240, 120, 130), n + "_Blush");
  } else if (a.faceAcc == FaceAcc::Moustache) {
    look.face_acc = m.moustache;
    look.face_acMat = One(a.hair, n + "_Moustache");
  }
  return look;
}

// Its own type so that the looks have their own slot in the App's state.
struct CharacterLooksCache {
  std::vector<CharModelData> looks;
};

}  // namespace

CharacterLookColors CharacterLookColorsOf(int avatarIndex) {
  // Any index without an avatar, such as -1 or 8, gives the bot's metal, visor and dark colours in
  // the places of skin, hair and top.
  if (avatarIndex < 0 || avatarIndex >= kCharacterAvatarCount)
    return {kBotMetal, kBotVisor, kBotDark};
  const AvatarLook& a = kAvatars[avatarIndex];
  return {a.skin, a.hair, a.top};
}

std::vector<CharModelData> BuildCharacterLooks() {
  // A local is enough: the looks hold shared pointers, which keep the meshes they use alive after
  // this returns.
  const PartMeshes meshes;
  std::vector<CharModelData> looks;
  looks.reserve(kCharacterAvatarCount + 1);
  // The bot has to be pushed first, because ConfigChar finds avatar n at entry n + 1.
  looks.push_back(BotLook(meshes));
  for (const AvatarLook& avatar : kAvatars) looks.push_back(AvatarLookData(meshes, avatar));
  // Every piece of a part follows one bone of the skeleton.
  for (CharModelData& look : looks)
    for (const CharacterPart& part : CharacterModelConfig::Parts()) {
      engine::Mesh& mesh = *(look.*part.mesh);
      // Looks share meshes, so the same one comes by repeatedly; the body is met eight times.
      // Equal sizes mean its bones are already assigned, and the empty mesh passes at once with 0
      // equal to 0.
      if (mesh.boneIndices.size() != mesh.positions.size()) engine::AssignHumanBones(mesh);
    }
  return looks;
}

const std::vector<CharModelData>& CharacterLooks(engine::App& app) {
  auto& cache = app.State<CharacterLooksCache>();
  // A finished build holds nine looks, so an empty list can only mean that this App has not built
  // them yet.
  if (cache.looks.empty()) cache.looks = BuildCharacterLooks();
  return cache.looks;
}

CharacterModelConfig& CreateCharacterRig(engine::SceneObject& parent) {
  engine::SceneObject& rig = parent.CreateChild("Character");
  auto& config = rig.AddComponent<CharacterModelConfig>();
  std::vector<engine::SkinnedMeshRenderer*> parts;
  for (const CharacterPart& part : CharacterModelConfig::Parts()) {
    engine::SceneObject& child = rig.CreateChild(part.objectName);
    auto& renderer = child.AddComponent<engine::SkinnedMeshRenderer>();
    // Stores the renderer in the config field for this part, which is where ConfigChar looks for
    // it.
    config.*part.renderer = &renderer;
    parts.push_back(&renderer);
  }
  // The skeleton after the parts: the parts follow its bones.
  auto& skeleton = engine::HumanoidSkeleton::Build(rig);
  const auto bind = skeleton.BindPoses();
  for (engine::SkinnedMeshRenderer* renderer : parts) {
    // Bones and bind poses are matched by position, so both lists must follow the same bone order.
    for (int b = 0; b < engine::kHumanBoneCount; ++b) renderer->bones.push_back(&skeleton.Bone(b));
    renderer->bindPoses.assign(bind.begin(), bind.end());
  }
  // Copies the list of looks but not the meshes and materials behind it: editing a material in one
  // rig changes the others of the same App.
  config.models = CharacterLooks(rig.GetApp());
  // The flag selects entry 0, the bot, and the avatar index is ignored. Before models is filled
  // this call would log an error and leave the parts undressed.
  config.ConfigChar(0, true);
  return config;
}

}  // namespace game
