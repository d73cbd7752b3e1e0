/*
 * Builds simple interface pieces in code: a portrait canvas, positioned or stretched nodes, and
 * panels, labels and buttons on top of them. Node and FullNode create the objects, Panel and Label
 * add a component to a node that already exists, and LabelButton combines them all. The functions
 * keep no state and return references to what they added, so callers can adjust it further.
 */
#include "ui/menu/placeholder_widgets.h"

#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace game::Placeholder {

engine::ui::Canvas& PortraitCanvas(engine::App& app, const std::string& name) {
  engine::ui::Canvas& canvas = engine::ui::CreateCanvas(app, name);
  // Dereferenced without a check: it relies on CreateCanvas attaching a scaler.
  auto& scaler = *canvas.GetObject().GetComponent<engine::ui::CanvasScaler>();
  scaler.uiScaleMode = engine::ui::CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler.referenceResolution = {1080, 1920};
  // A value of 1 scales by height alone. A 1080 x 2400 screen gets a factor of 2400 / 1920 = 1.25
  // and is therefore 864 units wide, so wide layouts must allow for less than 1080.
  scaler.matchWidthOrHeight = 1;
  return canvas;
}

engine::ui::RectTransform& Node(engine::SceneObject& parent, const std::string& name,
                                glm::vec2 anchor, glm::vec2 size, glm::vec2 offset) {
  engine::ui::RectTransform& r = engine::ui::AddNode(parent, name);
  // Equal anchors pin the node to one point of the parent, which makes sizeDelta its actual size.
  // With the centred pivot, the offset runs from that point to the node's middle: anchor {0.5, 1}
  // with offset {0, -100} puts the centre 100 units below the top edge.
  r.anchorMin = r.anchorMax = anchor;
  r.pivot = {0.5f, 0.5f};
  r.sizeDelta = size;
  r.SetAnchoredPosition(offset);
  return r;
}

engine::ui::RectTransform& FullNode(engine::SceneObject& parent, const std::string& name) {
  engine::ui::RectTransform& r = engine::ui::AddNode(parent, name);
  r.FillParent();
  return r;
}

engine::ui::Image& Panel(engine::ui::RectTransform& node, glm::vec4 color, float radius) {
  auto& image = node.GetObject().AddComponent<engine::ui::Image>();
  image.color = color;
  image.cornerRadius = radius;
  return image;
}

engine::ui::Text& Label(engine::ui::RectTransform& node, const std::string& text, float size,
                        glm::vec4 color, engine::ui::TextAnchor alignment) {
  auto& label = node.GetObject().AddComponent<engine::ui::Text>();
  label.text = text;
  label.fontSize = size;
  label.color = color;
  label.alignment = alignment;
  // The text lets pointer hits through, so a label lying over a button does not take its clicks.
  label.raycastTarget = false;
  return label;
}

engine::ui::Button& LabelButton(engine::SceneObject& parent, const std::string& name,
                                const std::string& label, glm::vec2 anchor, glm::vec2 size,
                                glm::vec2 offset, glm::vec4 color, float fontSize) {
  engine::ui::RectTransform& node = Node(parent, name, anchor, size, offset);
  // The corner radius follows the height: a button 100 units high gets corners of 30.
  Panel(node, color, size.y * 0.3f);
  auto& button = node.GetObject().AddComponent<engine::ui::Button>();
  // The caption gets a child node of its own that fills the button, so it follows the button's
  // size.
  engine::ui::RectTransform& text = FullNode(node.GetObject(), "Label");
  Label(text, label, fontSize, kWhite).bold = true;
  return button;
}

}  // namespace game::Placeholder
