/*
 * Builds the review prompt's node tree in code and runs its small state: a panel shown or hidden,
 * and a rating from 0 to 5. Install creates the canvas, lets Build make the hidden panel, and then
 * points the store review's desktopReview at Open. Star buttons call PickStars, which recolours
 * the row and enables Submit; Submit and Dismiss log and end in Close. The submitted rating goes
 * only to the log.
 */
#include "engine/platform_review_dialog.h"

#include "engine/app.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace engine {

namespace {

constexpr glm::vec4 kInk{0.10f, 0.10f, 0.14f, 1};
constexpr glm::vec4 kMuted{0.38f, 0.38f, 0.44f, 1};
constexpr glm::vec4 kBlue{0.16f, 0.45f, 0.95f, 1};
constexpr glm::vec4 kStarOn{1.0f, 0.74f, 0.10f, 1};
constexpr glm::vec4 kStarOff{0.80f, 0.80f, 0.84f, 1};

// Both anchors are the same point, so the node keeps a fixed size instead of stretching with its
// parent. Offsets run upwards in y: nodes anchored to the card's top use negative values, those
// anchored to its bottom positive ones.
ui::RectTransform& Node(SceneObject& parent, const char* name, glm::vec2 anchor, glm::vec2 size,
                        glm::vec2 offset) {
  ui::RectTransform& r = ui::AddNode(parent, name);
  r.anchorMin = r.anchorMax = anchor;
  r.sizeDelta = size;
  r.SetAnchoredPosition(offset);
  return r;
}

ui::Text& Label(ui::RectTransform& node, const std::string& text, float size, glm::vec4 color,
                bool bold) {
  auto& label = node.GetObject().AddComponent<ui::Text>();
  label.text = text;
  label.fontSize = size;
  label.bold = bold;
  label.color = color;
  label.alignment = ui::TextAnchor::MiddleCenter;
  // Labels lie over the button's own touch area and must not take the touch meant for it.
  label.raycastTarget = false;
  return label;
}

// A flat text button: the prompt's buttons are words, not boxes.
ui::Button& TextButton(SceneObject& parent, const char* name, const char* text, glm::vec2 offset,
                       bool bold) {
  ui::RectTransform& node = Node(parent, name, {0.5f, 0}, {340, 110}, offset);
  auto& hit = node.GetObject().AddComponent<ui::Image>();
  // Invisible, but it gives the button a touch area of the whole 340 by 110 node, since the label
  // takes no touches.
  hit.color = {1, 1, 1, 0};
  ui::RectTransform& labelNode = ui::AddNode(node.GetObject(), "Label");
  labelNode.FillParent();
  ui::Text& label = Label(labelNode, text, 44, kBlue, bold);
  auto& button = node.GetObject().AddComponent<ui::Button>();
  // The word itself dims while the button cannot be pressed.
  button.targetGraphic = &label;
  return button;
}

}  // namespace

ReviewStandInDialog& ReviewStandInDialog::Install(App& app, const std::string& appName) {
  App::Scope scope(app);
  ui::Canvas& canvas = ui::CreateCanvas(app, "ReviewDialog");
  canvas.sortingOrder = kSortingOrder;
  auto& scaler = *canvas.GetObject().GetComponent<ui::CanvasScaler>();
  scaler.uiScaleMode = ui::CanvasScaler::ScaleMode::ScaleWithScreenSize;
  // The sizes in Build, such as the card's 880 by 520, are in units of this portrait reference.
  scaler.referenceResolution = {1080, 1920};
  scaler.matchWidthOrHeight = 0.5f;
  canvas.GetObject().SetKeepOnLoad(true);
  auto& dialog = canvas.GetObject().AddComponent<ReviewStandInDialog>();
  dialog.Build(appName);
  // The callback holds a plain pointer, so it may be called only while this component lives.
  // Keeping the object across loads preserves it, and OnDestroy removes the callback.
  ReviewStandInDialog* open = &dialog;
  app.GetPlatform().StoreReview().desktopReview = [open] { open->Open(); };
  return dialog;
}

// Without this, a review launched after the dialog is gone would call Open on a destroyed object.
void ReviewStandInDialog::OnDestroy() {
  GetApp().GetPlatform().StoreReview().desktopReview = nullptr;
}

void ReviewStandInDialog::Build(const std::string& appName) {
  ui::RectTransform& root = ui::AddNode(GetObject(), "Panel");
  root.FillParent();
  // The dimmed screen takes every touch while the prompt is up.
  root.GetObject().AddComponent<ui::Image>().color = {0, 0, 0, 0.55f};

  ui::RectTransform& card = Node(root.GetObject(), "Card", {0.5f, 0.5f}, {880, 520}, {});
  auto& cardImage = card.GetObject().AddComponent<ui::Image>();
  cardImage.color = {0.97f, 0.97f, 0.98f, 1};
  cardImage.cornerRadius = 44;
  SceneObject& c = card.GetObject();

  ui::RectTransform& title = Node(c, "Title", {0.5f, 1}, {780, 80}, {0, -82});
  Label(title, "Enjoying " + appName + "?", 52, kInk, true);
  ui::RectTransform& message = Node(c, "Message", {0.5f, 1}, {780, 70}, {0, -158});
  Label(message, "Tap a star to rate it on the store.", 38, kMuted, false).wrap = true;

  ui::RectTransform& row = Node(c, "Stars", {0.5f, 1}, {650, 120}, {0, -280});
  for (int i = 0; i < kStars; ++i) {
    // Centres are 130 apart around the row's middle: i = 0 gives -260, i = 2 gives 0 and i = 4
    // gives 260. With stars 120 wide that leaves gaps of 10 and uses 640 of the row's 650.
    ui::RectTransform& star = Node(row.GetObject(), ("Star" + std::to_string(i + 1)).c_str(),
                                   {0.5f, 0.5f}, {120, 120}, {-260.0f + 130.0f * i, 0});
    star.GetObject().AddComponent<ui::Image>().color = {1, 1, 1, 0};
    ui::RectTransform& glyph = ui::AddNode(star.GetObject(), "Glyph");
    glyph.FillParent();
    stars_[static_cast<size_t>(i)] = &Label(glyph, "\u2605", 100, kStarOff, false);
    // The index is captured by value so that each button keeps its own; ratings count from 1,
    // hence i + 1.
    star.GetObject().AddComponent<ui::Button>().onClick.Add(this, [this, i] { PickStars(i + 1); });
  }

  // The two words under a hairline, side by side, as the store draws them.
  ui::RectTransform& line = Node(c, "Line", {0.5f, 0}, {880, 3}, {0, 110});
  line.GetObject().AddComponent<ui::Image>().color = {0.85f, 0.85f, 0.88f, 1};
  TextButton(c, "NotNowButton", "Not Now", {-220, 56}, false).onClick.Add(this, [this] {
    Dismiss();
  });
  submit_ = &TextButton(c, "SubmitButton", "Submit", {220, 56}, true);
  submit_->onClick.Add(this, [this] { Submit(); });

  // Set last, so the null checks in the other methods hold until the tree is complete. Only the
  // panel is switched off; the component sits on the canvas object above it, which stays active.
  panel_ = &root.GetObject();
  panel_->SetActive(false);
}

bool ReviewStandInDialog::IsOpen() const {
  return panel_ && panel_->ActiveSelf();
}

void ReviewStandInDialog::Open() {
  if (!panel_ || IsOpen()) return;
  // Clears the last rating and disables Submit before the panel shows. Calling Open on a prompt
  // already showing returns earlier and keeps the stars picked.
  PickStars(0);
  panel_->SetActive(true);
  LogInfo("[StoreReview] review prompt shown");
}

void ReviewStandInDialog::PickStars(int stars) {
  // Clamped to the row, so -2 gives 0 and 9 gives 5. A rating of 3 then lights indexes 0 to 2 and
  // greys 3 and 4.
  rating_ = stars < 0 ? 0 : (stars > kStars ? kStars : stars);
  for (int i = 0; i < kStars; ++i)
    if (ui::Text* star = stars_[static_cast<size_t>(i)])
      star->color = i < rating_ ? kStarOn : kStarOff;
  if (submit_) submit_->SetInteractable(rating_ > 0);
}

void ReviewStandInDialog::Submit() {
  // The button is disabled at 0 stars, but Submit is public and can be called without it.
  if (!IsOpen() || rating_ == 0) return;
  LogInfo("[StoreReview] review submitted: " + std::to_string(rating_) + " stars");
  Close();
}

void ReviewStandInDialog::Dismiss() {
  // Keeps a repeated call from logging a dismissal for a prompt that is already closed.
  if (!IsOpen()) return;
  LogInfo("[StoreReview] review prompt dismissed");
  Close();
}

// Leaves rating_ alone, so Rating can still be read after closing, until the next Open resets it.
void ReviewStandInDialog::Close() {
  if (panel_) panel_->SetActive(false);
}

}  // namespace engine
