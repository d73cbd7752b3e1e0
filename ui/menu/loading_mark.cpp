/*
 * Builds a ring of eight dots of rising opacity and adds the component that turns it.
 */
#include "ui/menu/loading_mark.h"

#include <cmath>

#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_tweens.h"
#include "ui/menu/placeholder_widgets.h"

namespace game {

void LoadingSpinner::Update() {
  // Scaling by frame time keeps the speed the same at any frame rate: at the default -300 degrees
  // per second a turn takes 1.2 seconds.
  if (auto* rect = engine::ui::RectOf(GetObject()))
    engine::ui::SetRotationZ(*rect, engine::ui::RotationZ(*rect) +
                                        degreesPerSecond * GetApp().GetTime().unscaledDeltaTime);
}

engine::ui::RectTransform& CreateLoadingMark(engine::SceneObject& parent, const std::string& name,
                                             float size, glm::vec2 offset, glm::vec4 color) {
  constexpr int kDots = 8;
  constexpr float kPi = 3.14159265f;
  engine::ui::RectTransform& mark =
      Placeholder::Node(parent, name, {0.5f, 0.5f}, {size, size}, offset);
  const float dot = size * 0.2f;
  // Pulls the dot centres in by half a dot so the ring stays within `size`: for 120, dots of 24 on
  // radius 48 reach 60.
  const float radius = (size - dot) / 2;
  for (int i = 0; i < kDots; ++i) {
    // Clockwise from the top, the leading dot brightest; the spin turns them clockwise too.
    const float angle = kPi / 2 - 2 * kPi * static_cast<float>(i) / kDots;
    engine::ui::RectTransform& d =
        Placeholder::Node(mark.GetObject(), "Dot" + std::to_string(i), {0.5f, 0.5f}, {dot, dot},
                          {radius * std::cos(angle), radius * std::sin(angle)});
    glm::vec4 c = color;
    // Scales the caller's alpha: dot 0 gets 0.23 of it, dot 7 all of it.
    c.a *= 1.0f - 0.11f * static_cast<float>(kDots - 1 - i);
    Placeholder::Panel(d, c, dot / 2).raycastTarget = false;
  }
  mark.GetObject().AddComponent<LoadingSpinner>();
  return mark;
}

}  // namespace game
