/*
 * Keeps a name label over a world point, or at the screen's edge with an arrow when that point is
 * out of view. Each LateUpdate runs Refresh, which projects the target through the camera, lets
 * PlaceOnScreenOrEdge choose the pixel position, converts that to the parent's space and glides or
 * jumps there. The placed and on-screen flags left by the last Refresh decide between gliding and
 * jumping, and Show resets the first of them. Create builds the nodes that Refresh later switches
 * and moves.
 */
#include "engine/world/name_tag.h"

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/render/camera.h"
#include "engine/render/texture.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/world/smooth_damp.h"

namespace engine {

namespace {

// A white arrow pointing up, drawn once per App.
struct ArrowSprite {
  std::shared_ptr<Sprite> sprite;
};

std::shared_ptr<Sprite> Arrow(App& app) {
  auto& cache = app.State<ArrowSprite>();
  if (cache.sprite) return cache.sprite;
  const int n = 32;
  auto tex = std::make_shared<Texture>(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Rows run top to bottom: the tip is at the top row.
      const float fy = (y + 0.5f) / n, fx = (x + 0.5f) / n;
      // The half width grows with the distance from the top: at fy 0.5 it is 0.23, so the row is
      // filled from 0.27 to 0.73 of the width.
      const float half = 0.46f * fy;
      const bool in = std::abs(fx - 0.5f) <= half && fy > 0.08f && fy < 0.92f;
      uint8_t* p = &tex->Data()[static_cast<size_t>(y * n + x) * 4];
      p[0] = p[1] = p[2] = 255;
      p[3] = in ? 255 : 0;
    }
  tex->MarkDirty();
  cache.sprite = Sprite::FromTexture(tex);
  return cache.sprite;
}

// A name on a dark rounded plate, so it reads over any ground.
ui::Text& Label(SceneObject& parent, const char* name, float size, glm::vec2 box) {
  // The text must stay a direct child of the plate: Refresh finds the plate again as the text's
  // parent when it moves the edge name.
  ui::RectTransform& plate = ui::AddNode(parent, name);
  plate.sizeDelta = box;
  auto& back = plate.GetObject().AddComponent<ui::Image>();
  back.color = {0, 0, 0, 0.45f};
  // Half the height makes the ends full half circles: a 44 high plate gets a radius of 22.
  back.cornerRadius = box.y * 0.5f;
  back.raycastTarget = false;
  ui::RectTransform& r = ui::AddNode(plate.GetObject(), "Text");
  r.FillParent();
  auto& t = r.GetObject().AddComponent<ui::Text>();
  t.fontSize = size;
  t.alignment = ui::TextAnchor::MiddleCenter;
  t.wrap = false;
  t.raycastTarget = false;
  return t;
}

}  // namespace

// The borders count as in view, and a negative z means behind the camera. For example, with a
// 1920x1080 screen and padding 60, the point (2400, 540) gives n = (1, 0) and k = 900, so the
// label goes to (1860, 540) with the arrow at -90 degrees.
EdgePlacement PlaceOnScreenOrEdge(const glm::vec3& p, glm::vec2 size, float paddingPx) {
  EdgePlacement out;
  if (p.z >= 0 && p.x >= 0 && p.x <= size.x && p.y >= 0 && p.y <= size.y) {
    out.onScreen = true;
    out.position = glm::vec2(p);
    return out;
  }
  const glm::vec2 half = size * 0.5f;
  glm::vec2 d = glm::vec2(p) - half;
  if (p.z < 0) d = -d;
  const float len = glm::length(d);
  // A point behind the camera can project onto the exact centre and leave no direction, so up is
  // used.
  const glm::vec2 n = len > 1e-6f ? d / len : glm::vec2(0, 1);
  // The ray from the centre meets the inset rectangle at the nearer of its two side distances. The
  // floor of 0.0001 avoids dividing by zero when the direction runs along one axis.
  const float k = std::min((half.x - paddingPx) / std::max(std::abs(n.x), 0.0001f),
                           (half.y - paddingPx) / std::max(std::abs(n.y), 0.0001f));
  out.position = half + n * k;
  out.arrowDegrees = glm::degrees(std::atan2(n.y, n.x)) - 90;
  return out;
}

NameTag& NameTag::Create(ui::RectTransform& parent, const std::string& name) {
  ui::RectTransform& root = ui::AddNode(parent.GetObject(), "NameTag");
  root.sizeDelta = {10, 10};
  auto& tag = root.GetObject().AddComponent<NameTag>();
  SceneObject& on = ui::AddNode(root.GetObject(), "OnScreen").GetObject();
  tag.onScreenText = &Label(on, "Name", 30, {170, 44});
  SceneObject& off = ui::AddNode(root.GetObject(), "OffScreen").GetObject();
  ui::RectTransform& arrow = ui::AddNode(off, "Arrow");
  arrow.sizeDelta = {44, 44};
  auto& img = arrow.GetObject().AddComponent<ui::Image>();
  img.sprite = Arrow(root.GetApp());
  img.raycastTarget = false;
  tag.arrowRect = &arrow;
  tag.offScreenText = &Label(off, "Name", 22, {120, 32});
  tag.onScreenRoot = &on;
  tag.offScreenRoot = &off;
  // Starts as an on-screen tag; the first Refresh that finds a target and a camera picks the right
  // half.
  off.SetActive(false);
  tag.SetName(name);
  return tag;
}

void NameTag::SetName(const std::string& name) {
  if (onScreenText) onScreenText->text = name;
  if (offScreenText) offScreenText->text = name;
}

void NameTag::SetColor(const glm::vec4& color) {
  if (onScreenText) onScreenText->color = color;
  if (offScreenText) offScreenText->color = color;
  if (arrowRect)
    if (auto* img = arrowRect->GetObject().GetComponent<ui::Image>()) img->color = color;
}

void NameTag::Hide() {
  isEnabled = false;
  if (onScreenRoot) onScreenRoot->SetActive(false);
  if (offScreenRoot) offScreenRoot->SetActive(false);
  GetObject().SetActive(false);
}

// Both halves stay inactive after Hide until the next Refresh turns one on. Clearing the placed
// flag makes that Refresh jump, not glide in from where the tag was hidden.
void NameTag::Show() {
  isEnabled = true;
  placed_ = false;
  GetObject().SetActive(true);
}

// Without a parent rectangle the screen position is returned as it is.
glm::vec2 NameTag::ToCanvas(glm::vec2 screen) const {
  auto* self = GetObject().GetComponent<ui::RectTransform>();
  ui::RectTransform* parent = self ? self->ParentRect() : nullptr;
  glm::vec2 local = screen;
  if (parent) ui::ScreenPointToLocalPointInRectangle(*parent, screen, nullptr, local);
  return local;
}

void NameTag::LateUpdate() {
  Refresh(GetApp().GetTime().unscaledDeltaTime);
}

void NameTag::Refresh(float dt) {
  if (!isEnabled || !target) return;
  // A set camera that is no longer live is replaced by the main one before it is used.
  Camera* cam = camera && Camera::IsLive(GetApp(), camera) ? camera : Camera::Main(GetApp());
  if (!cam) return;
  const glm::vec2 screen = cam->PixelSize();
  // The padding follows the shorter side and is worked out only when the size changes: 1920x1080
  // at 0.06 gives 64.8 pixels.
  if (screen != cachedScreen_) {
    cachedScreen_ = screen;
    edgePaddingPx_ = edgePaddingPercent * std::min(screen.x, screen.y);
  }
  const glm::vec3 p = cam->WorldToScreenPoint(target->Position() + worldOffset);
  const EdgePlacement place = PlaceOnScreenOrEdge(p, screen, edgePaddingPx_);
  if (onScreenRoot) onScreenRoot->SetActive(place.onScreen);
  if (offScreenRoot) offScreenRoot->SetActive(!place.onScreen);
  auto* rect = GetObject().GetComponent<ui::RectTransform>();
  if (!rect) return;
  const glm::vec2 goal = ToCanvas(place.position);
  const glm::vec2 now(rect->LocalPosition());
  // A switch between on and off screen jumps; moves within one glide.
  const bool jump = !placed_ || !smoothMotion || place.onScreen != wasOnScreen_;
  glm::vec2 next = goal;
  if (jump) {
    // Drops the old speed, so the next glide does not start with a push from before the jump.
    velocity_ = glm::vec2(0);
  } else {
    // A higher speed means a shorter smoothing time: 18 gives about 0.056 seconds. The floor keeps
    // a zero speed from dividing by zero.
    next = SmoothDamp(now, goal, velocity_, 1.0f / std::max(smoothSpeed, 0.001f), dt);
  }
  rect->SetLocalPosition({next, 0});
  if (!place.onScreen && arrowRect) {
    arrowRect->GetTransform().localRotation =
        glm::angleAxis(glm::radians(place.arrowDegrees), glm::vec3(0, 0, 1));
    // The edge name sits beside the arrow, on the side towards the screen's middle.
    if (offScreenText)
      if (auto* plate = offScreenText->GetObject().Parent()->GetComponent<ui::RectTransform>()) {
        // Adding 90 undoes the offset in PlaceOnScreenOrEdge and gives back the direction from the
        // centre.
        const float a = glm::radians(place.arrowDegrees + 90);
        const glm::vec2 n(std::cos(a), std::sin(a));
        const glm::vec2 half = plate->sizeDelta * 0.5f;
        // The sum is how far the plate's box reaches along the direction, so the gap of 30 holds
        // at any angle. A 120x32 plate moves 90 to the left of an arrow pointing right, and 46
        // below one pointing up.
        plate->SetAnchoredPosition(-n * (30 + std::abs(n.x) * half.x + std::abs(n.y) * half.y));
      }
  }
  wasOnScreen_ = place.onScreen;
  placed_ = true;
}

}  // namespace engine
