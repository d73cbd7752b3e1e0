#pragma once

#include <glm/glm.hpp>

#include "engine/tween.h"

namespace engine::ui {

class RectTransform;
class Graphic;
class CanvasGroup;
class Slider;

// Tweens of UI nodes on their App's manager. Each one's target is the node's
// scene object, so the tweens die with the node; Tweens().KillTarget(&object)
// kills them all.
Tween TweenAnchorPos(RectTransform& rect, glm::vec2 to, float duration);
Tween TweenAnchorPosX(RectTransform& rect, float to, float duration);
Tween TweenAnchorPosY(RectTransform& rect, float to, float duration);
Tween TweenSizeDelta(RectTransform& rect, glm::vec2 to, float duration);
Tween TweenLocalPosition(RectTransform& rect, glm::vec3 to, float duration);
Tween TweenScale(RectTransform& rect, glm::vec3 to, float duration);
Tween TweenScale(RectTransform& rect, float to, float duration);
Tween TweenScaleX(RectTransform& rect, float to, float duration);
// Rotation about z in degrees (counter-clockwise on screen); the angle itself
// is tweened, so 180 to 0 turns half a circle back.
Tween TweenRotationZ(RectTransform& rect, float degrees, float duration);
Tween TweenPunchScale(RectTransform& rect, glm::vec3 punch, float duration, int vibrato = 10,
                      float elasticity = 1);
Tween TweenPunchAnchorPos(RectTransform& rect, glm::vec2 punch, float duration, int vibrato = 10,
                          float elasticity = 1);
Tween TweenShakeAnchorPos(RectTransform& rect, float duration, glm::vec2 strength, int vibrato = 10,
                          float randomness = 90, bool fadeOut = true);
Tween TweenColor(Graphic& graphic, glm::vec4 to, float duration);
Tween TweenAlpha(Graphic& graphic, float to, float duration);
Tween TweenAlpha(CanvasGroup& group, float to, float duration);
Tween TweenValue(Slider& slider, float to, float duration);

// The z rotation of a node in degrees.
float RotationZ(const RectTransform& rect);
void SetRotationZ(RectTransform& rect, float degrees);

}  // namespace engine::ui
