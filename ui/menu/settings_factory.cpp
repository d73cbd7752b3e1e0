/*
 * Builds the settings panel, the in-game gear menu and the main menu's gear button in code, as
 * scene nodes and components joined by pointers and click listeners. CreateSettingsScreens has to
 * run first, because both gears need the UI_Settings it returns. Slider moves and clicks go to
 * UI_Settings, while the in-game drop-down follows the "isOpen" flag of an Animator shared by the
 * gear's component and GearMenuLook. Components that must run while their nodes are hidden sit on
 * separate objects under the parent.
 */
#include "ui/menu/settings_factory.h"

#include <initializer_list>
#include <string>

#include "core/app/game_manager.h"
#include "core/app/phase_subscription.h"
#include "engine/animator.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tweens.h"
#include "ui/menu/placeholder_widgets.h"
#include "ui/menu/settings_manager.h"
#include "ui/menu/ui_in_game_settings_button.h"
#include "ui/menu/ui_settings.h"
#include "ui/menu/ui_settings_toggle.h"

namespace game {

namespace P = Placeholder;

namespace {

constexpr glm::vec4 kTrack{0.84f, 0.85f, 0.91f, 1};
constexpr glm::vec4 kMuted{0.45f, 0.46f, 0.55f, 1};
constexpr glm::vec4 kToggleOff{0.5f, 0.5f, 0.5f, 1};
constexpr const char* kGearMenuTweenId = "InGameSettings";

// A gear: a toothed ring with a hole, drawn from rounded shapes; it takes no touches.
void GearIcon(engine::SceneObject& parent, float size, glm::vec4 color, glm::vec4 holeColor) {
  // Each bar runs through the centre and makes two teeth, so four bars turned by 0, 45, 90 and 135
  // degrees give eight.
  for (int i = 0; i < 4; ++i) {
    engine::ui::RectTransform& tooth =
        P::Node(parent, "Tooth" + std::to_string(i), {0.5f, 0.5f}, {size * 0.22f, size});
    engine::ui::SetRotationZ(tooth, 45.0f * static_cast<float>(i));
    P::Panel(tooth, color, size * 0.05f).raycastTarget = false;
  }
  engine::ui::RectTransform& ring =
      P::Node(parent, "Ring", {0.5f, 0.5f}, {size * 0.76f, size * 0.76f});
  P::Panel(ring, color, size * 0.38f).raycastTarget = false;
  // The hole is a disc painted over the ring, not a cut-out, so `holeColor` has to match what lies
  // behind the icon, and the disc must come after the teeth and the ring.
  engine::ui::RectTransform& hole =
      P::Node(parent, "Hole", {0.5f, 0.5f}, {size * 0.32f, size * 0.32f});
  P::Panel(hole, holeColor, size * 0.16f).raycastTarget = false;
}

// A round gear button.
engine::ui::Button& GearButton(engine::SceneObject& parent, const std::string& name,
                               glm::vec2 anchor, glm::vec2 offset, glm::vec4 color) {
  engine::ui::RectTransform& node = P::Node(parent, name, anchor, {120, 120}, offset);
  P::Panel(node, color, 60);
  auto& button = node.GetObject().AddComponent<engine::ui::Button>();
  engine::ui::RectTransform& icon = P::Node(node.GetObject(), "Icon", {0.5f, 0.5f}, {72, 72});
  GearIcon(icon.GetObject(), 72, P::kWhite, color);
  return button;
}

struct SliderRow {
  engine::ui::Slider* slider;
  engine::ui::Text* value;
};

// A labelled 0..100 slider with its number on the right.
SliderRow BuildSliderRow(engine::SceneObject& card, const std::string& name,
                         const std::string& label, float y) {
  // Node places the centre, so `y` is where the row's middle lies from the card's top edge,
  // negative downwards: -270 with a height of 170 covers -185 to -355.
  engine::ui::RectTransform& row = P::Node(card, name, {0.5f, 1}, {780, 170}, {0, y});
  // An offset of half the width puts an edge on the anchor: 560 / 2 = 280 starts the label at the
  // row's left edge, and -90 ends the 180-wide number at the right edge.
  engine::ui::RectTransform& title =
      P::Node(row.GetObject(), "Label", {0, 1}, {560, 70}, {280, -35});
  P::Label(title, label, 46, P::kInk, engine::ui::TextAnchor::MiddleLeft).bold = true;
  engine::ui::RectTransform& number =
      P::Node(row.GetObject(), "Value", {1, 1}, {180, 70}, {-90, -35});
  engine::ui::Text& valueText =
      P::Label(number, "0", 46, P::kBlue, engine::ui::TextAnchor::MiddleRight);
  valueText.bold = true;

  engine::ui::RectTransform& track =
      P::Node(row.GetObject(), "Slider", {0.5f, 0}, {780, 56}, {0, 40});
  P::Panel(track, kTrack, 28);
  engine::ui::RectTransform& fillArea = P::FullNode(track.GetObject(), "FillArea");
  engine::ui::RectTransform& fill = P::FullNode(fillArea.GetObject(), "Fill");
  // Fill, handle and dot take no touches, so a press on them is left to the track, whose object
  // carries the Slider.
  P::Panel(fill, P::kBlue, 28).raycastTarget = false;
  engine::ui::RectTransform& handleArea = P::FullNode(track.GetObject(), "HandleArea");
  handleArea.FillParent({36, 36, 0, 0});
  engine::ui::RectTransform& handle =
      P::Node(handleArea.GetObject(), "Handle", {0, 0.5f}, {76, 76});
  P::Panel(handle, P::kWhite, 38).raycastTarget = false;
  engine::ui::RectTransform& dot = P::Node(handle.GetObject(), "Dot", {0.5f, 0.5f}, {36, 36});
  P::Panel(dot, P::kBlue, 18).raycastTarget = false;

  auto& slider = track.GetObject().AddComponent<engine::ui::Slider>();
  slider.fillRect = &fill;
  slider.handleRect = &handle;
  // The range is set before a listener is attached, so these assignments cannot reach UI_Settings.
  // It equals the range that SettingsManager clamps stored values to.
  slider.minValue = 0;
  slider.maxValue = 100;
  slider.transition = engine::ui::Selectable::Transition::None;
  return {&slider, &valueText};
}

// A labelled switch bound to `key`.
UI_SettingsToggle& BuildToggleRow(engine::SceneObject& card, const std::string& name,
                                  const std::string& label, const std::string& key, float y) {
  engine::ui::RectTransform& row = P::Node(card, name, {0.5f, 1}, {780, 110}, {0, y});
  engine::ui::RectTransform& title =
      P::Node(row.GetObject(), "Label", {0, 0.5f}, {560, 80}, {280, 0});
  P::Label(title, label, 46, P::kInk, engine::ui::TextAnchor::MiddleLeft).bold = true;
  engine::ui::RectTransform& trackNode =
      P::Node(row.GetObject(), "Toggle", {1, 0.5f}, {150, 80}, {-75, 0});
  engine::ui::Image& track = P::Panel(trackNode, kToggleOff, 40);
  // The knob starts in the closed position, 35 left of the centre, and reaches from -67 to -3 in a
  // track from -75 to 75. That leaves 8 at the end, the same as (80 - 64) / 2 above and below.
  engine::ui::RectTransform& knobNode =
      P::Node(trackNode.GetObject(), "Knob", {0.5f, 0.5f}, {64, 64}, {-35, 0});
  engine::ui::Image& knob = P::Panel(knobNode, P::kWhite, 32);
  knob.raycastTarget = false;
  auto& toggle = trackNode.GetObject().AddComponent<UI_SettingsToggle>();
  toggle.prefKey = key;
  // The nodes are built in the off look although the default is on; the component gets both
  // colours and both knob positions to show either state.
  toggle.defaultValue = true;
  toggle.toggleBg = &track;
  toggle.toggleHandle = &knob;
  toggle.bgOpenColor = P::kGreen;
  toggle.bgClosedColor = kToggleOff;
  toggle.toggleClosedPos = {-35, 0};
  toggle.toggleOpenPos = {35, 0};
  return toggle;
}

// The look of the gear menu: the drop-down follows the animator's "isOpen".
class GearMenuLook : public engine::Component {
 public:
  engine::Animator* anim = nullptr;
  engine::ui::RectTransform* dropdown = nullptr;

 protected:
  // Compares the flag with `shown_` and acts only on a difference, so a tween starts once per
  // change and not every frame. The null check lets BuildInGameGear set the pointers after
  // AddComponent.
  void LateUpdate() override {
    if (!anim || !dropdown) return;
    bool open = anim->GetBool("isOpen");
    if (open == shown_) return;
    shown_ = open;
    // Stops a closing tween that is still running, since its completion would otherwise hide the
    // drop-down just after it was opened again.
    GetApp().Tweens().Kill(kGearMenuTweenId);
    if (open) {
      dropdown->GetObject().SetActive(true);
      dropdown->GetTransform().localScale = glm::vec3(0.6f);
      engine::ui::TweenScale(*dropdown, 1.0f, 0.15f)
          .SetEase(engine::Ease::OutBack)
          .SetUpdate(true)
          .SetId(kGearMenuTweenId);
    } else {
      // The object stays active until the shrink ends, or the animation would not be seen. The
      // callback holds the node's pointer, not this component.
      engine::ui::RectTransform* d = dropdown;
      engine::ui::TweenScale(*dropdown, 0.6f, 0.1f)
          .SetUpdate(true)
          .SetId(kGearMenuTweenId)
          .OnComplete([d] { d->GetObject().SetActive(false); });
    }
  }

 private:
  bool shown_ = false;
};

// Shows its node in the Game phase only.
class ShowInGamePhase : public engine::Component {
 public:
  engine::SceneObject* target = nullptr;

 protected:
  void Start() override {
    phase_.Subscribe("InGameSettings", [this](GamePhase phase) { Apply(phase); });
    // A phase may already be set by the time of the subscription, so the current one is applied
    // too. Without a GameManager the target keeps its state until a phase is reported.
    if (GameManager* gm = GameManager::I()) Apply(gm->currentGamePhase);
  }
  // The callback captures `this`, so it must not outlive the component.
  void OnDestroy() override { phase_.Unsubscribe(); }

 private:
  void Apply(GamePhase phase) {
    if (target) target->SetActive(phase == GamePhase::Game);
  }
  PhaseSubscription phase_;
};

UI_Settings& BuildSettingsPanel(engine::SceneObject& parent) {
  engine::ui::RectTransform& root = P::FullNode(parent, "SettingsPanel");
  engine::SceneObject& holder = root.GetObject();
  engine::ui::Image& bg = P::Panel(root, P::kDim, 0);

  engine::ui::RectTransform& cardNode = P::Node(holder, "Card", {0.5f, 0.5f}, {920, 1240});
  P::Panel(cardNode, P::kPanel, 48);
  engine::SceneObject& card = cardNode.GetObject();
  engine::ui::RectTransform& title = P::Node(card, "Title", {0.5f, 1}, {600, 110}, {0, -90});
  P::Label(title, "Settings", 66).bold = true;

  // On objects of their own, so they start with the scene although the panel is hidden.
  auto& ui = parent.CreateChild("UI_Settings").AddComponent<UI_Settings>();
  auto& manager = parent.CreateChild("SettingsManager").AddComponent<SettingsManager>();
  ui.holder = &holder;
  ui.bgImage = &bg;
  ui.settingsManager = &manager;
  ui.privacyUrl = kPrivacyUrl;
  ui.termsUrl = kTermsUrl;

  engine::ui::Button& close =
      P::LabelButton(card, "CloseButton", "X", {1, 1}, {96, 96}, {-80, -80}, P::kRed, 44);
  close.onClick.Add(&ui, [&ui] { ui.CloseSettings(); });

  // Slider rows are 170 high and 190 apart, which leaves 20 between them. The switch at -830 is
  // 110 high and starts at -775, 40 below the last slider row's end at -735.
  SliderRow effects = BuildSliderRow(card, "EffectsVolume", "Sound effects", -270);
  SliderRow call = BuildSliderRow(card, "CallVolume", "Call volume", -460);
  SliderRow graphics = BuildSliderRow(card, "GraphicQuality", "Graphics quality", -650);
  ui.volumeSlider = effects.slider;
  ui.volumeText = effects.value;
  ui.callVolumeSlider = call.slider;
  ui.callVolumeText = call.value;
  ui.graphicQualitySlider = graphics.slider;
  ui.graphicQualityText = graphics.value;
  effects.slider->onValueChanged.Add(&ui, [&ui](float v) { ui.OnVolumeChanged(v); });
  call.slider->onValueChanged.Add(&ui, [&ui](float v) { ui.OnCallVolumeChanged(v); });
  graphics.slider->onValueChanged.Add(&ui, [&ui](float v) { ui.OnGraphicQualityChanged(v); });

  // SettingsManager::OnSettingChanged compares against this same constant, so the switch and the
  // haptics depend on one key.
  ui.toggles.push_back(
      &BuildToggleRow(card, "Vibration", "Vibration", SettingsManager::HapticKey, -830));

  engine::ui::Button& privacy = P::LabelButton(card, "PrivacyButton", "Privacy Policy", {0.5f, 0},
                                               {380, 100}, {-200, 200}, P::kPurple, 40);
  privacy.onClick.Add(&ui, [&ui] { ui.OnClickPrivacy(); });
  engine::ui::Button& terms = P::LabelButton(card, "TermsButton", "Terms of Use", {0.5f, 0},
                                             {380, 100}, {200, 200}, P::kPurple, 40);
  terms.onClick.Add(&ui, [&ui] { ui.OnClickTermsOfUse(); });

  engine::ui::RectTransform& version = P::Node(card, "Version", {0.5f, 0}, {600, 70}, {0, 80});
  ui.versionText = &P::Label(version, "", 38, kMuted);

  // Only `holder` is switched off; `ui` and `manager` hang under `parent` beside it and stay
  // active.
  holder.SetActive(false);
  return ui;
}

void BuildInGameGear(engine::SceneObject& parent, UI_Settings& settings) {
  // The open menu's bounds: the gear and its drop-down below it, under the gold label.
  engine::ui::RectTransform& menu =
      P::Node(parent, "InGameSettings", {1, 1}, {400, 330}, {-230, -335});
  engine::SceneObject& menuObject = menu.GetObject();
  auto& gear = menuObject.AddComponent<Ui_InGameSettingsButton>();
  auto& animator = menuObject.AddComponent<engine::Animator>();
  gear.anim = &animator;
  gear.settings = &settings;
  gear.rect = &menu;
  gear.panelBounds = &menu;
  // The root canvas is taken here, at build time, so `parent` must already sit under its canvas.
  gear.canvas = menu.RootCanvas();

  engine::ui::Button& gearButton =
      GearButton(menuObject, "GearButton", {1, 1}, {-70, -70}, {0.10f, 0.11f, 0.18f, 0.85f});
  gearButton.onClick.Add(&gear, [&gear] { gear.OnClickInGameSettingsButton(); });

  engine::ui::RectTransform& dropdown =
      P::Node(menuObject, "Dropdown", {1, 1}, {360, 150}, {-180, -235});
  P::Panel(dropdown, P::kPanel, 32);
  // Moves the pivot to the top-right corner so the drop-down scales out of that corner. The
  // position changes with it to keep the place: centred at (-180, -235) with size 360 x 150, the
  // corner was at (0, -160).
  dropdown.pivot = {1, 1};
  dropdown.SetAnchoredPosition({0, -160});
  engine::ui::Button& entry = P::LabelButton(dropdown.GetObject(), "SettingsButton", "Settings",
                                             {0.5f, 0.5f}, {320, 110}, {0, 0}, P::kBlue, 44);
  entry.onClick.Add(&gear, [&gear] { gear.OnClickSubSettingsButton(); });
  dropdown.GetObject().SetActive(false);

  auto& look = menuObject.AddComponent<GearMenuLook>();
  look.anim = &animator;
  look.dropdown = &dropdown;

  // On an object of its own, because `menuObject` is switched off below and could not wake itself.
  auto& visibility = parent.CreateChild("InGameSettingsVisibility").AddComponent<ShowInGamePhase>();
  visibility.target = &menuObject;
  menuObject.SetActive(false);
}

// Looks up each name from the node found for the one before; the first miss gives null, and an
// empty list gives `from` itself.
engine::SceneObject* FindPath(engine::SceneObject& from, std::initializer_list<const char*> names) {
  engine::SceneObject* at = &from;
  for (const char* name : names) {
    at = at->FindChild(name);
    if (!at) return nullptr;
  }
  return at;
}

}  // namespace

UI_Settings& CreateSettingsScreens(engine::SceneObject& parent) {
  UI_Settings& settings = BuildSettingsPanel(parent);
  BuildInGameGear(parent, settings);
  // The panel draws over the gear.
  if (auto* rect = engine::ui::RectOf(*settings.holder)) rect->SetAsLastSibling();
  return settings;
}

// Makes the button even when the menu lacks the expected row. The click listener captures
// `settings` by reference, so it must live as long as the button can be clicked.
void CreateMenuSettingsButton(engine::SceneObject& menuRoot, UI_Settings& settings) {
  engine::SceneObject* row =
      FindPath(menuRoot, {"MainMenu", "HostJoin", "GameActions", "JoinOrHost", "Row"});
  glm::vec2 anchor{0.5f, 0.5f}, offset{420, 52};
  if (!row) {
    engine::LogWarning(
        "[Settings] The main menu has no bottom bar; the settings button goes to "
        "the corner");
    // The fallback anchor is the bottom-right corner; a 120-wide button centred 100 inwards keeps
    // 40 from both edges.
    row = &menuRoot;
    anchor = {1, 0};
    offset = {-100, 100};
  }
  engine::ui::Button& button = GearButton(*row, "MenuSettingsButton", anchor, offset, P::kPurple);
  button.GetObject().AddComponent<UI_MenuSettingsButton>();
  button.onClick.Add(&settings, [&settings] { settings.OpenSettings(); });
}

}  // namespace game
