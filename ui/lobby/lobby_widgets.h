#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/ui/text_layout.h"
#include "ui/menu/placeholder_widgets.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class Button;
class Image;
class RectTransform;
class Text;
}  // namespace engine::ui

namespace game::LobbyWidgets {

inline constexpr glm::vec4 kGrey{0.55f, 0.56f, 0.64f, 1};
inline constexpr glm::vec4 kLocked{0.62f, 0.63f, 0.70f, 1};
inline constexpr glm::vec4 kGold{1.0f, 0.80f, 0.20f, 1};
inline constexpr glm::vec4 kSoft{0.90f, 0.90f, 0.97f, 1};
inline constexpr glm::vec4 kDark{0.16f, 0.13f, 0.30f, 1};

// A text in a node of `size` centred on `anchor`, moved by `offset`; rich text stays off.
engine::ui::Text& TextAt(engine::SceneObject& parent, const char* name, const std::string& text,
                         float fontSize, glm::vec2 anchor, glm::vec2 size, glm::vec2 offset,
                         glm::vec4 color = Placeholder::kInk, bool bold = false);
// A full-screen holder that dims what is under it and takes its touches, with a centred card.
// Returns the card; the holder is the card's parent.
engine::ui::RectTransform& ModalCard(engine::SceneObject& parent, const char* name,
                                     glm::vec2 cardSize);
// A round close button ("X") in the card's top-right corner.
engine::ui::Button& CloseButton(engine::SceneObject& card);
// A check mark of two bars, centred in `parent`, `size` wide.
void CheckMark(engine::SceneObject& parent, float size, glm::vec4 color);
// A small crown of three points over a band.
void Crown(engine::SceneObject& parent, float size, glm::vec4 color);
// A padlock: a ring over a body.
void Padlock(engine::SceneObject& parent, float size, glm::vec4 color);

}  // namespace game::LobbyWidgets
