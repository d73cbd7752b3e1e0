/*
 * Builds the lobby's small pieces, from labels and dialog cards to icons, out of placeholder nodes
 * and panels. The icons are made of rounded bars placed in fractions of `size`, so they keep their
 * shape at any scale. Nothing is stored here: the functions add children under the node they are
 * given.
 */
#include "ui/lobby/lobby_widgets.h"

#include "engine/scene_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tweens.h"

namespace game::LobbyWidgets {

namespace P = Placeholder;

namespace {

// A negative radius, the default, means half the shorter side, which rounds the ends fully: a 45 x
// 20 bar gets 10. Bars take no raycasts, so an icon on a button does not swallow its presses.
engine::ui::Image& Bar(engine::SceneObject& parent, const char* name, glm::vec2 size,
                       glm::vec2 offset, float degrees, glm::vec4 color, float radius = -1) {
  engine::ui::RectTransform& r = P::Node(parent, name, {0.5f, 0.5f}, size, offset);
  engine::ui::SetRotationZ(r, degrees);
  engine::ui::Image& image = P::Panel(r, color, radius < 0 ? std::min(size.x, size.y) / 2 : radius);
  image.raycastTarget = false;
  return image;
}

}  // namespace

engine::ui::Text& TextAt(engine::SceneObject& parent, const char* name, const std::string& text,
                         float fontSize, glm::vec2 anchor, glm::vec2 size, glm::vec2 offset,
                         glm::vec4 color, bool bold) {
  engine::ui::RectTransform& node = P::Node(parent, name, anchor, size, offset);
  engine::ui::Text& label = P::Label(node, text, fontSize, color);
  label.bold = bold;
  return label;
}

engine::ui::RectTransform& ModalCard(engine::SceneObject& parent, const char* name,
                                     glm::vec2 cardSize) {
  engine::ui::RectTransform& root = P::FullNode(parent, name);
  P::Panel(root, P::kDim, 0);
  engine::ui::RectTransform& card = P::Node(root.GetObject(), "Card", {0.5f, 0.5f}, cardSize);
  P::Panel(card, P::kPanel, 40);
  return card;
}

engine::ui::Button& CloseButton(engine::SceneObject& card) {
  // The centre is 70 in from the top and right edges, so a button of 96 keeps 70 - 48 = 22 of the
  // card visible beside it.
  engine::ui::Button& close =
      P::LabelButton(card, "CloseButton", "X", {1, 1}, {96, 96}, {-70, -70}, P::kRed, 44);
  return close;
}

void CheckMark(engine::SceneObject& parent, float size, glm::vec4 color) {
  const float t = size * 0.2f;
  Bar(parent, "Short", {size * 0.45f, t}, {-size * 0.2f, -size * 0.05f}, -45, color);
  // The opposite tilts bring the lower ends together. At size 100 they land near (-4, -21) and
  // (-14, -23), and with bars 20 thick they overlap into one corner.
  Bar(parent, "Long", {size * 0.8f, t}, {size * 0.12f, size * 0.08f}, 50, color);
}

void Crown(engine::SceneObject& parent, float size, glm::vec4 color) {
  Bar(parent, "Band", {size, size * 0.32f}, {0, -size * 0.22f}, 0, color, size * 0.06f);
  // Squares turned by 45 degrees make the points. At size 100 each is about 37 across its diagonal
  // and they stand 36 apart, so neighbours touch, and their lower tips reach the band's top edge
  // at -6.
  for (int i = -1; i <= 1; ++i)
    Bar(parent, i < 0 ? "PointL" : (i == 0 ? "PointM" : "PointR"), {size * 0.26f, size * 0.26f},
        {i * size * 0.36f, size * 0.12f}, 45, color, size * 0.04f);
}

void Padlock(engine::SceneObject& parent, float size, glm::vec4 color) {
  // The ring itself is transparent and only holds the three bars, whose offsets count from its
  // centre.
  engine::ui::Image& ring = Bar(parent, "Shackle", {size * 0.6f, size * 0.7f}, {0, size * 0.2f}, 0,
                                {0, 0, 0, 0}, size * 0.3f);
  Bar(ring.GetObject(), "Left", {size * 0.14f, size * 0.5f}, {-size * 0.23f, 0}, 0, color);
  Bar(ring.GetObject(), "Right", {size * 0.14f, size * 0.5f}, {size * 0.23f, 0}, 0, color);
  Bar(ring.GetObject(), "Top", {size * 0.6f, size * 0.14f}, {0, size * 0.25f}, 0, color);
  // At size 100 the body's top edge is at 9.5 and the side bars reach down to -5, so the shackle
  // runs into the body without a gap.
  Bar(parent, "Body", {size * 0.8f, size * 0.55f}, {0, -size * 0.18f}, 0, color, size * 0.1f);
}

}  // namespace game::LobbyWidgets
