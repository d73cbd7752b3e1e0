/*
 * Builds two pieces of call UI in code: the control panel on the canvas's left edge and the
 * permission popup. Small helpers make boxes, captions, click targets and warning badges; each
 * builder nests them, stores pointers to the parts in its component and then calls that
 * component's setup methods. The panel's buttons are wired here, while the popup view hooks its
 * own in Init.
 */
#include "call/call_screens.h"

#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "call/app_permission_manager.h"
#include "call/permission_popup_view.h"
#include "call/ui_call_control_panel.h"
#include "engine/animator.h"
#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace game {

namespace {

constexpr glm::vec4 kCallGreen{0.18f, 0.74f, 0.42f, 1};
constexpr glm::vec4 kCallRed{0.91f, 0.28f, 0.30f, 1};
constexpr glm::vec4 kMutedGrey{0.55f, 0.57f, 0.63f, 1};
constexpr glm::vec4 kInk{0.10f, 0.11f, 0.18f, 1};
constexpr glm::vec4 kCard{0.97f, 0.96f, 1.0f, 1};

// A rounded box of `size` whose centre sits at `anchor` of the parent, moved by `offset`;
// a transparent colour makes a plain node.
engine::ui::RectTransform& Box(engine::SceneObject& parent, const std::string& name,
                               glm::vec2 anchor, glm::vec2 size, glm::vec2 offset,
                               glm::vec4 color = glm::vec4(0), float radius = 0) {
  // Equal minimum and maximum anchors pin the node to one point of the parent, so sizeDelta is its
  // whole size and not an addition to the parent's.
  engine::ui::RectTransform& r = engine::ui::AddNode(parent, name);
  r.anchorMin = r.anchorMax = anchor;
  r.sizeDelta = size;
  r.SetAnchoredPosition(offset);
  if (color.a > 0) {
    auto& image = r.GetObject().AddComponent<engine::ui::Image>();
    image.color = color;
    image.cornerRadius = radius;
    // Off so that a picture lying over a button doesn't swallow its presses; Clickable turns it on
    // for the node that should take them.
    image.raycastTarget = false;
  }
  return r;
}

engine::ui::Text& Caption(engine::ui::RectTransform& node, const std::string& text, float size,
                          glm::vec4 color = glm::vec4(1)) {
  auto& t = node.GetObject().AddComponent<engine::ui::Text>();
  t.text = text;
  t.fontSize = size;
  t.color = color;
  t.bold = true;
  t.alignment = engine::ui::TextAnchor::MiddleCenter;
  t.raycastTarget = false;
  return t;
}

// Makes the node itself the press target. An image already there is reused and keeps its colour,
// as for the round open button; a plain node, such as the microphone's, gets a transparent image
// that only serves to receive raycasts.
engine::ui::Button& Clickable(engine::ui::RectTransform& node) {
  engine::ui::Image* hit = node.GetObject().GetComponent<engine::ui::Image>();
  if (!hit) {
    hit = &node.GetObject().AddComponent<engine::ui::Image>();
    hit->color = glm::vec4(0);
  }
  hit->raycastTarget = true;
  return node.GetObject().AddComponent<engine::ui::Button>();
}

// A small red "!" badge at the top right of a button.
engine::SceneObject& ProblemMark(engine::SceneObject& parent, const std::string& name) {
  // Radius 23 is half of 46, which makes the badge a circle.
  engine::ui::RectTransform& mark = Box(parent, name, {1, 1}, {46, 46}, {-8, -8}, kCallRed, 23);
  Caption(Box(mark.GetObject(), "Label", {0.5f, 0.5f}, {46, 46}, {0, 0}), "!", 32);
  return mark.GetObject();
}

}  // namespace

UI_CallControlPanel& CreateCallControlPanel(engine::SceneObject& canvasRoot) {
  // Left edge; the vertical place is one of three.
  engine::ui::RectTransform& rect =
      Box(canvasRoot, "CallControlPanel", {0, 0.5f}, {580, 170}, {24, -800});
  // Box places a node by its centre. With the pivot on the left edge the position is set again, so
  // that 24 is the gap between the canvas edge and the panel's left side. The height of -800 is
  // the last entry of callButtonYPossesByEnum below.
  rect.pivot = {0, 0.5f};
  rect.SetAnchoredPosition({24, -800});
  engine::SceneObject& holder =
      Box(rect.GetObject(), "Holder", {0.5f, 0.5f}, {580, 170}, {0, 0}).GetObject();

  // Measured from the holder's left end, the fold-out spans 350 - 220 = 130 to 350 + 220 = 570.
  // The open button covers 0 to 160, so the two overlap by 30.
  engine::ui::RectTransform& foldOut =
      Box(holder, "FoldOut", {0, 0.5f}, {440, 150}, {350, 0}, {0, 0, 0, 0.55f}, 75);
  engine::ui::RectTransform& mic =
      Box(foldOut.GetObject(), "MicButton", {0, 0.5f}, {170, 126}, {160, 0});
  engine::SceneObject& micOpen =
      Box(mic.GetObject(), "MicOpenImage", {0.5f, 0.5f}, {170, 126}, {0, 0}, kCallGreen, 40)
          .GetObject();
  engine::SceneObject& micClosed =
      Box(mic.GetObject(), "MicClosedImage", {0.5f, 0.5f}, {170, 126}, {0, 0}, kMutedGrey, 40)
          .GetObject();
  // A child of the closed picture, so it shows and hides with it. Turned by 40 degrees, the bar is
  // about 150 * cos 40 + 12 * sin 40 = 123 high and stays inside the 126 high button.
  engine::ui::RectTransform& slash =
      Box(micClosed, "Slash", {0.5f, 0.5f}, {12, 150}, {0, 0}, kCallRed, 6);
  slash.GetTransform().localRotation = glm::angleAxis(glm::radians(40.0f), glm::vec3(0, 0, 1));
  engine::ui::Text& micText =
      Caption(Box(mic.GetObject(), "MicText", {0.5f, 0.5f}, {170, 126}, {0, 0}), "Mic", 40);
  engine::ui::Button& micButton = Clickable(mic);
  engine::SceneObject& micMark = ProblemMark(mic.GetObject(), "MicPermissionMark");

  engine::ui::RectTransform& call =
      Box(foldOut.GetObject(), "CallButton", {0, 0.5f}, {200, 126}, {340, 0});
  engine::SceneObject& join =
      Box(call.GetObject(), "ClientJoinCallImage", {0.5f, 0.5f}, {200, 126}, {0, 0}, kCallGreen, 40)
          .GetObject();
  engine::SceneObject& leave =
      Box(call.GetObject(), "ClientLeaveCallImage", {0.5f, 0.5f}, {200, 126}, {0, 0}, kCallRed, 40)
          .GetObject();
  engine::ui::Text& callText =
      Caption(Box(call.GetObject(), "CallButtonText", {0.5f, 0.5f}, {200, 126}, {0, 0}),
              "Join<br>Call", 34);
  // The label holds a line-break tag, which needs rich text to act as a break instead of showing
  // as plain characters.
  callText.richText = true;
  engine::ui::Button& callButton = Clickable(call);

  // The round button that opens and folds the panel, over the fold-out's left end.
  engine::ui::RectTransform& open =
      Box(holder, "OpenButton", {0, 0.5f}, {160, 160}, {80, 0}, kCallGreen, 80);
  Caption(Box(open.GetObject(), "Icon", {0.5f, 0.5f}, {160, 160}, {0, 4}), "\u260E", 84);
  engine::ui::Button& openButton = Clickable(open);
  engine::SceneObject& problemMark = ProblemMark(open.GetObject(), "PermissionProblemMark");

  auto& panel = rect.GetObject().AddComponent<UI_CallControlPanel>();
  panel.holder = &holder;
  panel.buttonAnim = &rect.GetObject().AddComponent<engine::Animator>();
  panel.foldOut = &foldOut.GetObject();
  panel.rect = &rect;
  // Top stays clear of the back arrow, which a running game shows in the corner above.
  panel.callButtonYPossesByEnum = {700, 0, -800};
  panel.panelBounds = &rect;
  panel.canvas = canvasRoot.GetComponent<engine::ui::Canvas>();
  panel.callButtonText = &callText;
  panel.clientJoinCallImage = &join;
  panel.clientLeaveCallImage = &leave;
  panel.micText = &micText;
  panel.micOpenImage = &micOpen;
  panel.micClosedImage = &micClosed;
  panel.micPermissionMark = &micMark;
  panel.permissionProblemMark = &problemMark;
  // Capturing the reference this way binds to the component itself and not to a local of this
  // function, so the handlers work after it returns, for as long as the panel exists.
  openButton.onClick.Add(&panel, [&panel] { panel.OnClickOpenButton(); });
  micButton.onClick.Add(&panel, [&panel] { panel.OnClickMicButton(); });
  callButton.onClick.Add(&panel, [&panel] { panel.OnClickEndCallButton(); });
  // Hidden and folded until the local player's object spawns; the local flags start off.
  panel.ClosePanel();
  panel.UpdateMicButtonLocal();
  return panel;
}

PermissionPopupView& CreatePermissionPopup(engine::SceneObject& canvasRoot) {
  engine::ui::RectTransform& root = engine::ui::AddNode(canvasRoot, "PermissionPopup");
  root.FillParent();
  auto& dim = root.GetObject().AddComponent<engine::ui::Image>();
  dim.color = {0.02f, 0.02f, 0.06f, 0.72f};
  engine::ui::RectTransform& card =
      Box(root.GetObject(), "Card", {0.5f, 0.5f}, {860, 560}, {0, 0}, kCard, 36);
  engine::ui::Text& title = Caption(Box(card.GetObject(), "Title", {0.5f, 1}, {780, 90}, {0, -80}),
                                    "Permission needed", 52, kInk);
  title.bold = true;
  engine::ui::Text& message =
      Caption(Box(card.GetObject(), "Message", {0.5f, 0.5f}, {760, 220}, {0, 30}), "", 36, kInk);
  message.bold = false;
  // Box would switch raycastTarget off on an image it made, so it is called without a colour here
  // and the button's image is added by hand with that flag left at its default.
  auto button = [&](const char* name, const char* label, glm::vec2 offset,
                    glm::vec4 color) -> engine::ui::Button& {
    engine::ui::RectTransform& b = Box(card.GetObject(), name, {0.5f, 0}, {320, 110}, offset);
    auto& image = b.GetObject().AddComponent<engine::ui::Image>();
    image.color = color;
    image.cornerRadius = 33;
    Caption(Box(b.GetObject(), "Label", {0.5f, 0.5f}, {320, 110}, {0, 0}), label, 44);
    return b.GetObject().AddComponent<engine::ui::Button>();
  };
  engine::ui::Button& close = button("CloseButton", "Close", {-180, 100}, kMutedGrey);
  engine::ui::Button& settings = button("SettingsButton", "Settings", {180, 100}, kCallGreen);
  // The view sits on its own object beside the popup's root, so hiding the root does not
  // deactivate the view.
  auto& view = canvasRoot.CreateChild("PermissionPopupView").AddComponent<PermissionPopupView>();
  view.root = &root.GetObject();
  view.messageText = &message;
  view.closeButton = &close;
  view.settingsButton = &settings;
  view.Init();
  // Handed over after Init, so the manager receives a popup that is already hooked up and hidden.
  // Without a manager the popup is still built and returned.
  if (auto* manager = canvasRoot.GetApp().Singleton<AppPermissionManager>())
    manager->popupView = &view;
  return view;
}

}  // namespace game
