/*
 * Builds the paint game's whole on-screen interface in code: the shared top row and banner, the
 * hider's controls with the paint panel, and the hunter's controls. Each widget is created as a
 * child, then its pointer is stored in the UI manager, tool box or input collector that works with
 * it, and button clicks are bound to those same objects. Creation order matters, as later siblings
 * lie over earlier ones. The hider's controls start visible, while the hunter's controls, the
 * paint panel and the popups start hidden.
 */
#include "games/paint_hide/paint_hud_factory.h"

#include <string>

#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/color_picker.h"
#include "engine/ui/graphic.h"
#include "engine/ui/joystick.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "games/paint_hide/hider_input_collector.h"
#include "games/paint_hide/hunter_input_collector.h"
#include "games/paint_hide/paint_tools.h"
#include "games/paint_hide/ui_manager.h"
#include "games/paint_hide/whistle_manager.h"
#include "ui/lobby/player_picture_ui.h"
#include "ui/menu/placeholder_widgets.h"

namespace game::PaintAndSeek {

namespace {

namespace P = game::Placeholder;
using engine::ui::RectTransform;

constexpr glm::vec4 kDark{0.08f, 0.08f, 0.12f, 0.78f};

// A label on a child covering `node` (a node draws one graphic: its panel, or this).
engine::ui::Text& LabelOver(RectTransform& node, const std::string& text, float size,
                            glm::vec4 color) {
  return P::Label(P::FullNode(node.GetObject(), "Label"), text, size, color);
}
constexpr glm::vec4 kPink{0.95f, 0.32f, 0.62f, 1};

// Builds a labelled slider whose background node carries the Slider component. Fill, handle and
// caption ignore raycasts, so a drag that starts on them still reaches that node.
engine::ui::Slider& MakeSlider(engine::SceneObject& parent, const std::string& name,
                               const std::string& label, glm::vec2 anchor, glm::vec2 offset,
                               float value) {
  RectTransform& node = P::Node(parent, name, anchor, {560, 60}, offset);
  P::Panel(node, {1, 1, 1, 0.35f}, 30);
  RectTransform& fill = P::Node(node.GetObject(), "Fill", {0, 0.5f}, {0, 60});
  // Pins the fill to the left edge at full height, so that only its width has to change with the
  // value.
  fill.anchorMin = {0, 0};
  fill.anchorMax = {0, 1};
  fill.pivot = {0, 0.5f};
  auto& fillImage = P::Panel(fill, {1, 1, 1, 0.85f}, 30);
  fillImage.raycastTarget = false;
  RectTransform& handle = P::Node(node.GetObject(), "Handle", {0, 0.5f}, {70, 70});
  P::Panel(handle, kPink, 35).raycastTarget = false;
  RectTransform& caption = P::Node(node.GetObject(), "Caption", {0.5f, 1}, {560, 50}, {0, 40});
  P::Label(caption, label, 34, P::kWhite).raycastTarget = false;
  auto& slider = node.GetObject().AddComponent<engine::ui::Slider>();
  slider.fillRect = &fill;
  slider.handleRect = &handle;
  // Set after the fill and handle are known, and without notifying, so building the HUD sends no
  // change event.
  slider.SetValueWithoutNotify(value);
  return slider;
}

}  // namespace

// Both input collectors in `options` must be non-null and outlive the HUD: they are used at once
// and kept by the button handlers. Call it once per level, since it always creates a new HUD.
UI::UIManager& CreatePaintHud(engine::SceneObject& parent, const PaintHudOptions& options) {
  engine::SceneObject& root = parent.CreateChild("PaintHud");
  auto& rootRect = root.AddComponent<RectTransform>();
  (void)rootRect;
  auto& canvas = root.AddComponent<engine::ui::Canvas>();
  // Under the room's HUD (countdown, game panel, end screen).
  canvas.sortingOrder = -1;
  auto& scaler = root.AddComponent<engine::ui::CanvasScaler>();
  scaler.uiScaleMode = engine::ui::CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler.referenceResolution = {1080, 1920};
  scaler.matchWidthOrHeight = 1;
  auto& ui = root.AddComponent<UI::UIManager>();

  // The eyedropper's frozen screen lies under every control, so the picker shows above it.
  RectTransform& frozen = P::FullNode(root, "FrozenScreen");
  auto& frozenImage = frozen.GetObject().AddComponent<engine::ui::RawImage>();

  // Whistle markers sit in the middle of the screen, turned toward their hiders.
  RectTransform& whistles = P::Node(root, "Whistles", {0.5f, 0.5f}, {10, 10});
  ui.whistleParent = &whistles.GetObject();

  // Timer and player row along the top.
  // Below the room's latency bars.
  RectTransform& timer = P::Node(root, "Timer", {0.5f, 1}, {220, 110}, {0, -240});
  P::Panel(timer, kDark, 30).raycastTarget = false;
  ui.timerUIText = &LabelOver(timer, "0", 64, P::kWhite);
  ui.timerUIText->raycastTarget = false;
  for (int i = 0; i < 8; ++i) {
    // Spreads eight slots evenly about the centre: slot 0 is at -441 and slot 7 at 441. Slots are
    // 116 wide at a step of 126, which leaves gaps of 10.
    const float x = -441 + 126 * static_cast<float>(i);
    RectTransform& slot =
        P::Node(root, "PlayerInfo" + std::to_string(i), {0.5f, 1}, {116, 150}, {x, -420});
    auto& info = slot.GetObject().AddComponent<UI::PlayerInfoPicture>();
    info.picture = &CreatePlayerPicture(slot.GetObject(), "Picture", 100, {0, 20});
    RectTransform& name = P::Node(slot.GetObject(), "Name", {0.5f, 0}, {120, 40}, {0, 18});
    info.PlayerName = &P::Label(name, "", 24, P::kWhite);
    info.PlayerName->raycastTarget = false;
    RectTransform& cross = P::Node(slot.GetObject(), "Eliminated", {0.5f, 0.5f}, {96, 96}, {0, 20});
    P::Panel(cross, {0.9f, 0.1f, 0.15f, 0.7f}, 48).raycastTarget = false;
    LabelOver(cross, "X", 70, P::kWhite);
    info.eliminatedIndicator = &cross.GetObject();
    cross.GetObject().SetActive(false);
    // Slots are made up front and hidden, and the list below keeps them in order from left to
    // right.
    slot.GetObject().SetActive(false);
    ui.playerInfoPictures.push_back(&info);
  }

  // Phase banner.
  RectTransform& banner = P::Node(root, "Banner", {0.5f, 0.5f}, {1040, 140}, {0, 380});
  // The handler sits on the root, which stays active, and not on the banner, which starts
  // inactive.
  auto& bannerHandler = root.AddComponent<UI::StateInfoUIHandler>();
  bannerHandler.stateInfoText = &P::Label(banner, "", 72, {1, 0.95f, 0.4f, 1});
  bannerHandler.stateInfoText->bold = true;
  bannerHandler.stateInfoText->raycastTarget = false;
  banner.GetObject().SetActive(false);

  // --- Hider controls.
  RectTransform& hider = P::FullNode(root, "HiderUI");
  ui.hiderUIHolder = &hider.GetObject();
  RectTransform& lookZone = P::FullNode(hider.GetObject(), "LookZone");
  // Leaves the bottom 32 percent of the screen to the stick and buttons, so steering does not turn
  // the view. The zone is created before the controls and therefore lies under them.
  lookZone.anchorMin = {0, 0.32f};
  options.hiderInput->lookZone = &lookZone;
  options.hiderInput->rootCanvas = &canvas;
  auto& stick = engine::ui::OnScreenJoystick::Create(hider.GetObject(), 300);
  // Moves the stick to the bottom left corner; the anchors are set first because the position is
  // measured from them.
  if (auto* r = engine::ui::RectOf(stick.GetObject())) {
    r->anchorMin = r->anchorMax = {0, 0};
    r->SetAnchoredPosition({240, 260});
  }
  options.hiderInput->joystick = &stick;
  auto& jump = P::LabelButton(hider.GetObject(), "Jump", "Jump", {1, 0}, {220, 220}, {-170, 230},
                              P::kBlue, 46);
  // Copies the collector's pointer instead of capturing `options`, which is the caller's reference
  // and may be gone by the time of a click.
  jump.onClick.Add([in = options.hiderInput] { in->SetJumpPressed(); });
  auto& descent = P::LabelButton(hider.GetObject(), "Descent", "Down", {1, 0}, {170, 170},
                                 {-400, 200}, P::kPurple, 40);
  // Starts unusable; the UI manager gets the pointer it needs to enable it.
  descent.SetInteractable(false);
  ui.descentButton = &descent;
  auto& hold = descent.GetObject().AddComponent<UI::CanvasElementPointerEvents>();
  // Descending is a held state, unlike the single press of Jump: it lasts from pointer enter to
  // pointer exit.
  hold.OnPointerEntered.Add([in = options.hiderInput] { in->SetDescending(true); });
  hold.OnPointerExited.Add([in = options.hiderInput] { in->SetDescending(false); });
  ui.canvasElementPointerEvents = &hold;
  auto& openPaint = P::LabelButton(hider.GetObject(), "PaintOpen", "Paint", {1, 0}, {220, 120},
                                   {-170, 470}, kPink, 46);
  openPaint.onClick.Add([&ui] { ui.OnClickedPaintUIOpenButton(); });
  ui.paintUIOpenButton = &openPaint.GetObject();

  // The pose picker: a main button and a list of poses.
  auto& poseButton = root.AddComponent<UI_PoseButton>();
  auto& poseMain = P::LabelButton(hider.GetObject(), "Pose", "Pose", {1, 0}, {220, 120},
                                  {-170, 610}, P::kWhite, 42);
  poseButton.poseMainButtonImage = poseMain.GetObject().GetComponent<engine::ui::Image>();
  // Dark writing: the button is white until a pose is struck, then green.
  for (auto* t : poseMain.GetObject().GetComponentsInChildren<engine::ui::Text>(true))
    t->color = P::kInk;
  poseMain.onClick.Add([&poseButton] { poseButton.OnClickChangePoseButton(); });
  RectTransform& noPose = P::Node(poseMain.GetObject(), "NoPose", {0, 0.5f}, {40, 40}, {-30, 0});
  P::Panel(noPose, {0.6f, 0.6f, 0.6f, 1}, 20).raycastTarget = false;
  poseButton.noPoseImage = &noPose.GetObject();
  // Shares its spot with NoPose and is created later, so it covers that marker while both are
  // active.
  RectTransform& selected =
      P::Node(poseMain.GetObject(), "Selected", {0, 0.5f}, {40, 40}, {-30, 0});
  poseButton.selectedPoseImage = &P::Panel(selected, UI_PoseButton::kPosedColor, 20);
  poseButton.selectedPoseImage->raycastTarget = false;
  RectTransform& list = P::Node(hider.GetObject(), "PoseList", {1, 0}, {300, 100}, {-430, 780});
  // Replaces the height given above with 90 per pose plus 20. Four poses make 380, and their rows
  // are offset by -55, -145, -325 for the first, second and last.
  list.sizeDelta = {300, 90.0f * static_cast<float>(options.poseNames.size()) + 20};
  P::Panel(list, kDark, 24);
  for (size_t i = 0; i < options.poseNames.size(); ++i) {
    // A copy per round of the loop, so each button keeps its own pose number, counted from 0.
    const int pose = static_cast<int>(i);
    auto& b = P::LabelButton(list.GetObject(), "Pose" + std::to_string(i), options.poseNames[i],
                             {0.5f, 1}, {270, 76}, {0, -55 - 90.0f * static_cast<float>(i)},
                             P::kWhite, 34);
    b.onClick.Add([&poseButton, pose] { poseButton.OnClickPoseButton(pose); });
    // There is no picture per pose, but an empty entry keeps this list in step with the pose
    // numbers, so users have to expect null.
    poseButton.poseImages.push_back(nullptr);
  }
  poseButton.poseList = &list.GetObject();
  poseButton.poseSelectionRect = &list;
  list.GetObject().SetActive(false);

  // --- Paint panel.
  RectTransform& paint = P::Node(hider.GetObject(), "PaintUI", {0.5f, 0}, {1040, 420}, {0, 230});
  // The panel keeps its raycast target, so touches on it do not fall through to the look zone
  // beneath.
  P::Panel(paint, kDark, 36);
  ui.paintUIHolder = &paint.GetObject();
  auto& tools = paint.GetObject().AddComponent<UI_PaintToolBox>();
  ui.paintToolBox = &tools;
  auto& swatch =
      P::LabelButton(paint.GetObject(), "Color", "", {0, 1}, {150, 150}, {110, -110}, P::kWhite);
  tools.colorImage = swatch.GetObject().GetComponent<engine::ui::Image>();
  swatch.onClick.Add([&tools] { tools.OnClickColorButton(); });
  // The starting values of both sliders only place the handles; brush and camera are not told of
  // them here.
  tools.sizeSlider =
      &MakeSlider(paint.GetObject(), "Size", "Brush size", {0.5f, 1}, {60, -120}, 0.3f);
  tools.zoomSlider = &MakeSlider(paint.GetObject(), "Zoom", "Zoom", {0.5f, 1}, {60, -270}, 0.1f);
  auto& close = P::LabelButton(paint.GetObject(), "Close", "Done", {1, 1}, {150, 80}, {-90, -340},
                               P::kGreen, 36);
  close.onClick.Add([&ui] { ui.OnClickedClosePaintUIOpenButton(); });

  // The colour-picker popup above the panel; closed until the swatch opens it, and gone with the
  // panel.
  auto& picker = engine::ui::ColorPicker::Create(paint.GetObject(), 420);
  if (auto* r = engine::ui::RectOf(picker.GetObject())) {
    r->anchorMin = r->anchorMax = {0, 0};
    // Measured from the panel's lower left corner. The panel is 420 high, so 980 puts the popup
    // above it.
    r->SetAnchoredPosition({240, 980});
    tools.colorPickerRect = r;
  }
  tools.colorPicker = &picker;
  picker.GetObject().SetActive(false);

  // The eyedropper: a handle on the panel; dragging it shows the frozen screen and the picker.
  // The picker rests beside its handle on the panel and goes with it.
  RectTransform& pickerParent = P::FullNode(paint.GetObject(), "EyedropperLayer");
  RectTransform& pickerRect =
      P::Node(pickerParent.GetObject(), "Eyedropper", {0, 1}, {100, 100}, {240, -260});
  auto& group = pickerRect.GetObject().AddComponent<engine::ui::CanvasGroup>();
  // The picker must not catch the pointer that drags it, so touches pass through to whatever lies
  // below.
  group.blocksRaycasts = false;
  auto& pickerBg = P::Panel(pickerRect, {1, 1, 1, 0.9f}, 50);
  RectTransform& sample = P::Node(pickerRect.GetObject(), "Sample", {0.5f, 0.5f}, {50, 50});
  auto& preview = P::Panel(sample, glm::vec4(1), 25);
  preview.raycastTarget = false;
  // Lives on the root and not on the panel, so it stays active when the panel closes. The handle
  // on the panel only points to it.
  auto& dropper = root.AddComponent<DragScreenColorPicker>();
  dropper.pickerRect = &pickerRect;
  dropper.pickerParent = &pickerParent;
  dropper.sampleRect = &sample;
  dropper.pickerCanvasGroup = &group;
  dropper.pickerBackground = &pickerBg;
  dropper.rootCanvas = &canvas;
  dropper.frozenScreenImage = &frozenImage;
  dropper.colorPreview = &preview;
  frozenImage.raycastTarget = false;
  // Hidden until a frozen picture is needed, and it never takes touches, so the controls above and
  // the zones beside it still work.
  frozen.GetObject().SetActive(false);
  auto& handle = P::LabelButton(paint.GetObject(), "EyedropperHandle", "Pick", {0, 1}, {150, 80},
                                {110, -260}, P::kOrange, 34);
  handle.GetObject().AddComponent<ColorPickerDragHandle>().colorPicker = &dropper;
  RectTransform& drag = P::Node(pickerRect.GetObject(), "Dragging", {0.5f, 0}, {20, 60}, {0, -30});
  P::Panel(drag, {1, 1, 1, 0.9f}, 6).raycastTarget = false;
  dropper.dragObject = &drag.GetObject();
  drag.GetObject().SetActive(false);
  pickerParent.GetObject().SetActive(true);
  // Tool box and UI manager share this one eyedropper.
  tools.dragScreenColorPicker = &dropper;
  ui.dragScreenColorPicker = &dropper;
  // Hidden only after everything inside is wired. Picker popup and eyedropper are its children and
  // vanish with it.
  paint.GetObject().SetActive(false);

  // --- Hunter controls.
  RectTransform& hunter = P::FullNode(root, "HunterUI");
  ui.hunterUIHolder = &hunter.GetObject();
  RectTransform& hunterLook = P::FullNode(hunter.GetObject(), "LookZone");
  // The same split as for the hider, so the look area does not change with the role.
  hunterLook.anchorMin = {0, 0.32f};
  options.hunterInput->lookZone = &hunterLook;
  options.hunterInput->rootCanvas = &canvas;
  RectTransform& cross = P::Node(hunter.GetObject(), "Crosshair", {0.5f, 0.5f}, {24, 24});
  P::Panel(cross, {1, 1, 1, 0.9f}, 12).raycastTarget = false;
  auto& hunterStick = engine::ui::OnScreenJoystick::Create(hunter.GetObject(), 300);
  if (auto* r = engine::ui::RectOf(hunterStick.GetObject())) {
    r->anchorMin = r->anchorMax = {0, 0};
    r->SetAnchoredPosition({240, 260});
  }
  options.hunterInput->joystick = &hunterStick;
  auto& fire = P::LabelButton(hunter.GetObject(), "Fire", "Fire", {1, 0}, {250, 250}, {-190, 260},
                              {0.95f, 0.3f, 0.35f, 1}, 50);
  fire.onClick.Add([in = options.hunterInput] { in->SetFirePressed(); });
  // Gets the collector, the button's image and the fill ring, which is what it needs to show the
  // cooldown on the Fire button.
  auto& ring = hunter.GetObject().AddComponent<UI::HunterUIHandler>();
  ring.inputCollector = options.hunterInput;
  ring.shootBG = fire.GetObject().GetComponent<engine::ui::Image>();
  RectTransform& fillNode = P::Node(fire.GetObject(), "Cooldown", {0.5f, 0.5f}, {250, 250});
  auto& fill = P::Panel(fillNode, {1, 1, 1, 0.45f}, 125);
  fill.type = engine::ui::Image::Type::Filled;
  fill.fillMethod = engine::ui::Image::FillMethod::Radial360;
  fill.fillOrigin = 2;
  // The ring covers the whole button at the same 250 by 250 size, so it would swallow every press
  // if it took raycasts.
  fill.raycastTarget = false;
  ring.fillUI = &fill;
  auto& hJump = P::LabelButton(hunter.GetObject(), "Jump", "Jump", {1, 0}, {170, 170}, {-450, 200},
                               P::kBlue, 40);
  hJump.onClick.Add([in = options.hunterInput] { in->SetJumpPressed(); });
  auto& crouch = P::LabelButton(hunter.GetObject(), "Crouch", "Crouch", {1, 0}, {170, 120},
                                {-190, 500}, P::kPurple, 34);
  // A click flips crouching, so a second click is needed to stand up.
  crouch.onClick.Add([in = options.hunterInput] { in->ToggleCrouch(); });
  hunter.GetObject().SetActive(false);
  return ui;
}

// Builds a marker from a small node at the centre and a visible mark 560 above it. Turning the
// node swings the mark round a circle, so a quarter turn moves it from the top to the side.
WhistleIndicator& CreateWhistleMarker(engine::SceneObject& parent) {
  RectTransform& node = P::Node(parent, "Whistle", {0.5f, 0.5f}, {10, 10});
  auto& w = node.GetObject().AddComponent<WhistleIndicator>();
  // The visible part sits out toward the edge, turned with the marker.
  RectTransform& part = P::Node(node.GetObject(), "Mark", {0.5f, 0.5f}, {150, 150}, {0, 560});
  w.bgImage = &P::Panel(part, glm::vec4(1), 75);
  w.bgImage->raycastTarget = false;
  RectTransform& icon = P::Node(part.GetObject(), "Icon", {0.5f, 0.5f}, {150, 150});
  P::Label(icon, "!", 96, P::kInk).raycastTarget = false;
  // Scaling acts on the mark and not on the node, so a pulse leaves its distance from the centre
  // unchanged.
  w.scaleObject = &part.GetObject().GetTransform();
  // Eight colours, as many as the HUD has player slots.
  w.userColors = {{0.95f, 0.3f, 0.3f, 1}, {0.3f, 0.6f, 0.95f, 1},  {0.35f, 0.85f, 0.4f, 1},
                  {0.98f, 0.8f, 0.2f, 1}, {0.7f, 0.4f, 0.95f, 1},  {0.98f, 0.55f, 0.2f, 1},
                  {0.3f, 0.9f, 0.9f, 1},  {0.95f, 0.45f, 0.75f, 1}};
  auto& anim = node.GetObject().AddComponent<WhistleAnimHelper>();
  // Indicator and animation helper point at each other and sit on the same node, so neither
  // outlives the other for long.
  anim.whistleIndicator = &w;
  w.anim = &anim;
  return w;
}

}  // namespace game::PaintAndSeek
