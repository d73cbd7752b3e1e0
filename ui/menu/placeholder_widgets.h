#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/ui/text_layout.h"

namespace engine {
class App;
class SceneObject;
}  // namespace engine
namespace engine::ui {
class Button;
class Canvas;
class Image;
class RectTransform;
class Text;
}  // namespace engine::ui

namespace game::Placeholder {

// The menu's flat colours.
inline constexpr glm::vec4 kInk{0.10f, 0.11f, 0.18f, 1};
inline constexpr glm::vec4 kPanel{0.97f, 0.96f, 1.0f, 1};
inline constexpr glm::vec4 kDim{0.02f, 0.02f, 0.06f, 0.72f};
inline constexpr glm::vec4 kBlue{0.22f, 0.47f, 0.98f, 1};
inline constexpr glm::vec4 kGreen{0.16f, 0.72f, 0.42f, 1};
inline constexpr glm::vec4 kOrange{0.98f, 0.58f, 0.16f, 1};
inline constexpr glm::vec4 kRed{0.90f, 0.27f, 0.30f, 1};
inline constexpr glm::vec4 kPurple{0.50f, 0.30f, 0.92f, 1};
inline constexpr glm::vec4 kWhite{1, 1, 1, 1};

// A screen canvas laid out for the 1080 x 1920 portrait reference, matching the screen height.
engine::ui::Canvas& PortraitCanvas(engine::App& app, const std::string& name);
// A node of `size` centred on its anchor point `anchor` (0..1 of the parent), moved by `offset`.
engine::ui::RectTransform& Node(engine::SceneObject& parent, const std::string& name,
                                glm::vec2 anchor, glm::vec2 size, glm::vec2 offset = {0, 0});
// A node that covers its parent.
engine::ui::RectTransform& FullNode(engine::SceneObject& parent, const std::string& name);
// A rounded flat panel.
engine::ui::Image& Panel(engine::ui::RectTransform& node, glm::vec4 color, float radius);
// A text covering its node; rich text stays off.
engine::ui::Text& Label(engine::ui::RectTransform& node, const std::string& text, float size,
                        glm::vec4 color = kInk,
                        engine::ui::TextAnchor alignment = engine::ui::TextAnchor::MiddleCenter);
// A rounded button with a centred label (node name + "/Label").
engine::ui::Button& LabelButton(engine::SceneObject& parent, const std::string& name,
                                const std::string& label, glm::vec2 anchor, glm::vec2 size,
                                glm::vec2 offset, glm::vec4 color, float fontSize = 44);

}  // namespace game::Placeholder
