/*
 * Builds the whole onboarding flow in code: two off-screen character studios, a manager, and six
 * step screens under one full-screen root. Small helpers make the repeated pieces, and a builder
 * per step adds the step's component, fills its pointers, connects its button if it has one, and
 * leaves its screen inactive. The studios come first because the portraits copy their texture and
 * tile rectangles, and the manager comes before the steps because each step keeps a pointer to it.
 * Everything ends switched off, and the returned manager holds the links to the screens.
 */
#include "ui/menu/on_boarding_factory.h"

#include <array>
#include <string>

#include "core/app/character_model_config.h"
#include "engine/animator.h"
#include "engine/app.h"
#include "engine/particle_system.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tweens.h"
#include "ui/lobby/avatar_select_ui.h"
#include "ui/menu/character_studio.h"
#include "ui/menu/on_boarding_character_selection.h"
#include "ui/menu/on_boarding_manager.h"
#include "ui/menu/on_boarding_name_selection.h"
#include "ui/menu/on_boarding_permission.h"
#include "ui/menu/on_boarding_rating.h"
#include "ui/menu/on_boarding_social.h"
#include "ui/menu/on_boarding_welcome.h"
#include "ui/menu/placeholder_widgets.h"
#include "ui/menu/star_shape.h"

namespace game {

namespace P = Placeholder;
using engine::ui::RectTransform;

namespace {

constexpr glm::vec4 kBackdrop{0.24f, 0.13f, 0.58f, 1};
constexpr glm::vec4 kSoftWhite{1, 1, 1, 0.10f};
constexpr glm::vec4 kPale{0.86f, 0.84f, 1.0f, 1};
constexpr glm::vec4 kYellow{1.0f, 0.82f, 0.22f, 1};
constexpr glm::vec4 kTile{0.93f, 0.91f, 1.0f, 1};
constexpr glm::vec4 kFieldColor{0.97f, 0.96f, 1.0f, 1};
constexpr glm::vec4 kGrey{0.55f, 0.56f, 0.64f, 1};
// The studios stand far below anything a game's camera sees.
constexpr glm::vec3 kAvatarStudioAt{0, -5000, 0};
// Set 100 units to the side of the avatar studio, so that the two sets of models do not stand in
// the same place.
constexpr glm::vec3 kPermissionStudioAt{100, -5000, 0};

// Both pointers refer to components on the same button object, which owns them. A step needs the
// button for its clicks and the animator for sending triggers.
struct ContinueParts {
  engine::ui::Button* button;
  engine::Animator* animator;
};

// A continue button whose animator's "Close" shrinks it away.
ContinueParts ContinueButton(engine::SceneObject& parent, const std::string& label,
                             glm::vec2 offset, glm::vec4 color = P::kGreen) {
  engine::ui::Button& button =
      P::LabelButton(parent, "ContinueButton", label, {0.5f, 0}, {640, 150}, offset, color, 56);
  auto& animator = button.GetObject().AddComponent<engine::Animator>();
  engine::ui::RectTransform* rect = engine::ui::RectOf(button.GetObject());
  // The rect pointer is captured by value because the local variable is gone by the time a trigger
  // arrives. Trigger names other than "Close" do nothing.
  animator.onTrigger = [rect](const std::string& trigger) {
    if (trigger == "Close" && rect) engine::ui::TweenScale(*rect, 0.0f, 0.25f);
  };
  return {&button, &animator};
}

// Offsets count from the parent's centre with up as positive. Text larger than the default
// 120-high box needs a box of its own, as the 170-size room count has.
engine::ui::Text& Line(engine::SceneObject& parent, const std::string& name,
                       const std::string& text, float size, glm::vec2 offset,
                       glm::vec4 color = P::kWhite, glm::vec2 box = {980, 120}) {
  RectTransform& node = P::Node(parent, name, {0.5f, 0.5f}, box, offset);
  engine::ui::Text& label = P::Label(node, text, size, color);
  label.bold = true;
  return label;
}

// One alpha on the node covers everything beneath it, so a step can fade a whole block with a
// single tween. Starting at 0 keeps the block unseen while its object is active.
engine::ui::CanvasGroup& Group(RectTransform& node, float alpha) {
  auto& group = node.GetObject().AddComponent<engine::ui::CanvasGroup>();
  group.alpha = alpha;
  return group;
}

engine::ParticleSystem& Emitter(engine::SceneObject& parent, const std::string& name,
                                glm::vec2 offset = {0, 0}) {
  RectTransform& node = P::Node(parent, name, {0.5f, 0.5f}, {40, 40}, offset);
  return node.GetObject().AddComponent<engine::ParticleSystem>();
}

// A title over a lead line in a node of its own, which its step fades in from alpha 0.
engine::ui::CanvasGroup& Heading(engine::SceneObject& screen, const std::string& name,
                                 const std::string& title, const std::string& lead, float y,
                                 float titleSize, float leadSize) {
  RectTransform& node = P::Node(screen, name, {0.5f, 0.5f}, {1000, 280}, {0, y});
  Line(node.GetObject(), "Title", title, titleSize, {0, 55});
  Line(node.GetObject(), "Lead", lead, leadSize, {0, -50}, kPale);
  return Group(node, 0);
}

// A continue button in a full-screen holder of its own, hidden until its step shows it.
struct HeldContinue {
  engine::SceneObject* holder;
  ContinueParts parts;
};
// Only the holder is switched off, not the button inside it, so a step shows the button by
// activating the returned holder.
HeldContinue ContinueInHolder(engine::SceneObject& screen, const std::string& label,
                              glm::vec2 offset) {
  RectTransform& holder = P::FullNode(screen, "ContinueHolder");
  ContinueParts parts = ContinueButton(holder.GetObject(), label, offset);
  holder.GetObject().SetActive(false);
  return {&holder.GetObject(), parts};
}

// Soft circles behind the steps.
void Bubbles(engine::SceneObject& parent) {
  RectTransform& layer = P::FullNode(parent, "Bubbles");
  // Each entry is x, y and diameter. Half the diameter as corner radius turns the square panel
  // into a circle: 260 wide gets a radius of 130.
  const std::array<glm::vec3, 6> bubbles = {{{-380, 760, 260},
                                             {420, 540, 180},
                                             {-460, -420, 320},
                                             {360, -760, 240},
                                             {80, 880, 120},
                                             {-120, -860, 140}}};
  int i = 0;
  for (const glm::vec3& b : bubbles) {
    RectTransform& node = P::Node(layer.GetObject(), "Bubble" + std::to_string(i++), {0.5f, 0.5f},
                                  {b.z, b.z}, {b.x, b.y});
    // Decoration must not catch taps meant for the controls, so raycasts are turned off here and
    // on the other ornamental panels.
    P::Panel(node, kSoftWhite, b.z / 2).raycastTarget = false;
  }
}

// A picture of an avatar: tile `index` of the studio's texture in a circle.
engine::ui::RawImage& Portrait(engine::SceneObject& parent, const std::string& name, float size,
                               glm::vec2 offset, CharacterStudio& studio, int index,
                               glm::vec2 anchor = {0.5f, 0.5f}) {
  RectTransform& frame = P::Node(parent, name, anchor, {size, size}, offset);
  P::Panel(frame, kTile, size / 2).raycastTarget = false;
  // The mask clips the child picture to the round panel; without it the square tile's corners
  // would show outside the circle.
  frame.GetObject().AddComponent<engine::ui::Mask>();
  RectTransform& pictureNode = P::FullNode(frame.GetObject(), "Picture");
  auto& picture = pictureNode.GetObject().AddComponent<engine::ui::RawImage>();
  picture.texture = studio.target;
  // The tile rectangle is worked out once, here. The studio therefore has to be framed before a
  // portrait is made, and a later change to its layout would not reach this picture.
  picture.uvRect = studio.TileUv(index);
  picture.raycastTarget = false;
  return picture;
}

// A yellow star.
RectTransform& Star(engine::SceneObject& parent, const std::string& name, glm::vec2 offset,
                    float size) {
  RectTransform& node = P::Node(parent, name, {0.5f, 0.5f}, {size, size}, offset);
  auto& star = node.GetObject().AddComponent<StarShape>();
  star.color = kYellow;
  star.raycastTarget = false;
  return node;
}

// Here the component sits on the screen's own object, while the other steps put theirs on the
// root, so switching this screen off switches off the step's object too.
OnBoarding_Welcome& BuildWelcome(engine::SceneObject& root, OnBoardingManager& manager) {
  RectTransform& holder = P::FullNode(root, "Welcome");
  engine::SceneObject& main = holder.GetObject();
  Line(main, "Title", "partygame", 130, {0, 640});
  Line(main, "Subtitle", "Eight friends, thirteen games", 48, {0, 500}, kPale);

  RectTransform& area = P::FullNode(main, "SlideArea");
  RectTransform& glow = P::Node(area.GetObject(), "Glow", {0.5f, 0.5f}, {760, 760}, {0, 40});
  P::Panel(glow, {1, 1, 1, 0.12f}, 380).raycastTarget = false;
  RectTransform& sparkle = Star(area.GetObject(), "Sparkle", {0, 40}, 300);

  RectTransform& card = P::Node(area.GetObject(), "Card", {0.5f, 0}, {920, 1000});
  // With the pivot on the bottom edge, the position below places that edge 500 under the parent's
  // bottom. The card is 1000 high, so its upper half stands in view and the rest waits below for
  // the slide. The position is set after the pivot because it is measured to the pivot.
  card.pivot = {0.5f, 0};
  card.SetAnchoredPosition({0, -500});
  P::Panel(card, P::kPanel, 64).raycastTarget = false;
  RectTransform& grip = P::Node(card.GetObject(), "Grip", {0.5f, 1}, {160, 16}, {0, -40});
  P::Panel(grip, {0.75f, 0.74f, 0.84f, 1}, 8).raycastTarget = false;
  for (int i = 0; i < 2; ++i) {
    RectTransform& chevron = P::Node(card.GetObject(), "Chevron" + std::to_string(i), {0.5f, 1},
                                     {60, 60}, {0, -120.0f - 40.0f * static_cast<float>(i)});
    // A chevron is a square turned by 45 degrees with a second square in the card's colour laid
    // over it. The cut's offset of (-16, -16) is in the turned frame, which comes out as about 23
    // straight down, so only the two upper edges stay visible and the mark points up.
    engine::ui::SetRotationZ(chevron, 45);
    // The upper chevron is opaque and the lower one has alpha 0.55, which makes the pair fade away
    // from the direction of the slide.
    P::Panel(chevron, {P::kPurple.r, P::kPurple.g, P::kPurple.b, 1.0f - 0.45f * i}, 8)
        .raycastTarget = false;
    RectTransform& cut = P::Node(chevron.GetObject(), "Cut", {0.5f, 0.5f}, {60, 60}, {-16, -16});
    P::Panel(cut, P::kPanel, 6).raycastTarget = false;
  }
  RectTransform& hint = P::Node(card.GetObject(), "Hint", {0.5f, 1}, {820, 90}, {0, -290});
  P::Label(hint, "Slide up to start", 60, P::kInk).bold = true;
  RectTransform& more = P::Node(card.GetObject(), "More", {0.5f, 1}, {820, 80}, {0, -380});
  P::Label(more, "Your friends are waiting", 42, kGrey);

  auto& welcome = main.AddComponent<OnBoarding_Welcome>();
  welcome.mainHolder = &main;
  welcome.manager = &manager;
  welcome.glowRect = &glow;
  welcome.slideHolder = &card;
  welcome.particle = &sparkle;
  // Called once the pointers and the card's resting position are set, so the step starts from the
  // finished layout.
  welcome.Prepare();
  main.SetActive(false);
  return welcome;
}

OnBoarding_Social& BuildSocial(engine::SceneObject& root, OnBoardingManager& manager,
                               CharacterStudio& studio) {
  RectTransform& holder = P::FullNode(root, "Social");
  engine::SceneObject& screen = holder.GetObject();
  // The component goes on the root, not on the screen, so deactivating the screen leaves the
  // step's own object as it was.
  auto& social = root.AddComponent<OnBoarding_Social>();
  social.manager = &manager;
  social.holder = &screen;
  // The screen's group starts opaque while the text and image groups inside it start at 0.
  // Activating the screen thus shows the button at once, and the other two blocks only when their
  // groups are raised.
  social.holderGroup = &Group(holder, 1);

  RectTransform& text = P::Node(screen, "TopText", {0.5f, 0.5f}, {1000, 700}, {0, 420});
  social.textRect = &text;
  social.topTextHolder = &Group(text, 0);
  Line(text.GetObject(), "Heading", "Play together", 84, {0, 250});
  Line(text.GetObject(), "Lead", "Friends have already made", 48, {0, 130}, kPale);
  social.roomAmountText =
      &Line(text.GetObject(), "RoomAmount", "0", 170, {0, -20}, kYellow, {1000, 220});
  Line(text.GetObject(), "Rooms", "party rooms", 56, {0, -170});

  RectTransform& images = P::Node(screen, "Images", {0.5f, 0.5f}, {1000, 500}, {0, -300});
  social.imageHolderRect = &images;
  social.imagesHolder = &Group(images, 0);
  // Each place is x, y and diameter, mirrored about the middle, with the largest portrait in the
  // centre.
  const std::array<glm::vec3, 5> places = {
      {{-360, 20, 200}, {-180, 120, 230}, {0, 0, 280}, {180, 120, 230}, {360, 20, 200}}};
  // These are tile numbers in the avatar studio, listed from left to right. Each must stay below
  // kCharacterAvatarCount, or there is no matching tile to show.
  const std::array<int, 5> avatars = {3, 1, 0, 2, 5};
  for (size_t i = 0; i < places.size(); ++i)
    Portrait(images.GetObject(), "Player" + std::to_string(i), places[i].z,
             {places[i].x, places[i].y}, studio, avatars[i]);

  ContinueParts next = ContinueButton(screen, "Continue", {0, 220});
  // The lambda holds the component by reference, so the component must live as long as the button
  // can be clicked. It sits on the root, above the button in the tree.
  next.button->onClick.Add(&social, [&social] { social.OnClickContinue(); });
  social.continueButton = next.button;
  social.continueAnimation = next.animator;
  screen.SetActive(false);
  return social;
}

OnBoarding_NameSelection& BuildNameSelection(engine::SceneObject& root,
                                             OnBoardingManager& manager) {
  RectTransform& holder = P::FullNode(root, "NameSelection");
  engine::SceneObject& screen = holder.GetObject();
  auto& step = root.AddComponent<OnBoarding_NameSelection>();
  step.manager = &manager;
  step.holder = &holder;
  step.inputGroup = &Group(holder, 0);

  RectTransform& glow = P::Node(screen, "Glow", {0.5f, 0.5f}, {900, 900}, {0, 120});
  // Fully shown it is a lighter disc of the backdrop's violet.
  step.bgGlow = &P::Panel(glow, {0.33f, 0.22f, 0.68f, 1}, 450);
  step.bgGlow->raycastTarget = false;
  // The disc gets its full colour first and is then made transparent, so raising the alpha alone
  // brings it in.
  step.bgGlow->SetAlpha(0);
  step.bgParticle = &Emitter(screen, "BgParticles");
  // This emitter begins at zero scale, unlike the two burst emitters on the name field, which keep
  // their normal size.
  if (auto* rect = engine::ui::RectOf(step.bgParticle->GetObject()))
    rect->GetTransform().localScale = glm::vec3(0);

  Line(screen, "Title", "What's your name?", 80, {0, 460});
  Line(screen, "Lead", "Friends see it on your player card", 42, {0, 360}, kPale);

  RectTransform& fieldNode = P::Node(screen, "NameField", {0.5f, 0.5f}, {760, 170}, {0, 140});
  // Raycasts stay on for this panel, unlike the decorations, because it is the surface a tap has
  // to hit to reach the input field.
  P::Panel(fieldNode, kFieldColor, 40);
  RectTransform& placeholderNode = P::FullNode(fieldNode.GetObject(), "Placeholder");
  step.placeholderText = &P::Label(placeholderNode, "", 72, kGrey);
  RectTransform& textNode = P::FullNode(fieldNode.GetObject(), "Text");
  engine::ui::Text& typed = P::Label(textNode, "", 72);
  typed.bold = true;
  // A long name stays on one line instead of wrapping out of the 170-high field.
  typed.wrap = false;
  auto& field = fieldNode.GetObject().AddComponent<engine::ui::InputField>();
  field.textComponent = &typed;
  field.placeholder = step.placeholderText;
  field.characterLimit = 32;
  field.onValueChanged.Add(&step, [&step](const std::string&) { step.OnInputValueChanged(); });
  step.inputField = &field;
  step.typeParticle = &Emitter(fieldNode.GetObject(), "TypeBurst");
  step.deleteParticle = &Emitter(fieldNode.GetObject(), "DeleteBurst");

  RectTransform& error = P::Node(screen, "Error", {0.5f, 0.5f}, {900, 90}, {0, -10});
  step.errorText = &P::Label(error, "", 44, {1.0f, 0.55f, 0.55f, 1});
  step.errorText->bold = true;
  // The message node starts inactive and empty, and the step keeps the text pointer to fill it.
  error.GetObject().SetActive(false);

  // The starting colour is read from the step itself, so the button first appears in the same
  // colour the step holds as its ready colour.
  engine::ui::Button& next = P::LabelButton(screen, "NextButton", "Next", {0.5f, 0.5f}, {640, 150},
                                            {0, -240}, step.buttonReadyColor, 56);
  next.onClick.Add(&step, [&step] { step.OnClickNext(); });
  step.buttonImage = next.GetObject().GetComponent<engine::ui::Image>();
  screen.SetActive(false);
  return step;
}

OnBoarding_CharacterSelection& BuildCharacterSelection(engine::SceneObject& root,
                                                       OnBoardingManager& manager,
                                                       CharacterStudio& studio) {
  RectTransform& holder = P::FullNode(root, "CharacterSelection");
  engine::SceneObject& screen = holder.GetObject();
  auto& step = root.AddComponent<OnBoarding_CharacterSelection>();
  step.manager = &manager;
  step.holder = &screen;
  step.bgParticle = &Emitter(screen, "BgParticles");

  step.headerGroup =
      &Heading(screen, "Header", "Pick your character", "You can change it later", 620, 80, 42);

  RectTransform& grid = P::Node(screen, "Avatars", {0.5f, 0.5f}, {1040, 600}, {0, 120});
  for (int i = 0; i < kCharacterAvatarCount; ++i) {
    // Four tiles to a row, 260 apart and centred. Tile 5 is in column 1 of the lower row, at x =
    // -390 + 260 = -130 and y = -140. There are only two rows, so the grid holds eight; a ninth
    // tile would land on top of tile 4.
    const float x = -390.0f + 260.0f * static_cast<float>(i % 4);
    const float y = i < 4 ? 140.0f : -140.0f;
    RectTransform& tile =
        P::Node(grid.GetObject(), "Avatar" + std::to_string(i), {0.5f, 0.5f}, {190, 190}, {x, y});
    // At 212 against the tile's 190, the border shows as a ring 11 wide around the portrait. It is
    // created before the portrait so that it lies underneath.
    RectTransform& border = P::Node(tile.GetObject(), "Selected", {0.5f, 0.5f}, {212, 212});
    P::Panel(border, kYellow, 106).raycastTarget = false;
    Portrait(tile.GetObject(), "Frame", 190, {0, 0}, studio, i);
    // The tile takes the taps: a clear graphic under the picture.
    P::Panel(tile, {0, 0, 0, 0}, 95);
    // The inspector's choice in onboarding mode, over the character's portrait.
    auto& choice = tile.GetObject().AddComponent<AvatarSelectUI>();
    choice.index = i;
    choice.isOnboarding = true;
    choice.onboarding = &step;
    choice.selectedBorder = &border.GetObject();
    auto& button = tile.GetObject().AddComponent<engine::ui::Button>();
    // The tile's own graphic is fully clear, so a tint on press would not be seen; the yellow
    // border is what shows the choice.
    button.transition = engine::ui::Selectable::Transition::None;
    button.onClick.Add(&choice, [&choice] { choice.OnClicked(); });
    choice.SetUnselected();
    // Both lists grow in the same pass, so a position in either equals choice.index.
    // OnClickAvatarImage relies on this to find the tapped avatar.
    step.avatarImages.push_back(&choice);
    step.avatarRects.push_back(&tile);
  }

  ContinueParts next = ContinueButton(screen, "Continue", {0, 300});
  next.button->onClick.Add(&step, [&step] { step.CloseCharSelection(); });
  step.continueButton = next.button;
  step.botButton = next.animator;
  // Has to follow the loop: it takes the tiles' current grid places as their homes before
  // scattering them, and with empty lists it would record nothing.
  step.Prepare();
  screen.SetActive(false);
  return step;
}

OnBoarding_Permission& BuildPermission(engine::SceneObject& root, OnBoardingManager& manager,
                                       CharacterStudio& studio) {
  RectTransform& holder = P::FullNode(root, "Permission");
  engine::SceneObject& screen = holder.GetObject();
  auto& step = root.AddComponent<OnBoarding_Permission>();
  step.onboarding = &manager;
  step.holder = &screen;
  // This is the same object that CreateOnBoarding switches off at the end, so it must be active
  // again before the character can be drawn.
  step.offScreenCamSetup = &studio.GetObject();
  // Needs a studio with at least one rig, since front() on an empty list is undefined.
  step.charModel = studio.rigs.front();
  step.particle = &Emitter(screen, "Particles");

  step.topText = &Heading(screen, "TopText", "Talk with your friends",
                          "Allow the microphone for voice calls", 700, 76, 42);

  // The holder is parked with its centre 1600 below the screen's. Being 1000 high, its top edge
  // lies 1100 below the centre, and the step gets the rect so that it can be moved into place.
  RectTransform& charHolder = P::Node(screen, "CharHolder", {0.5f, 0.5f}, {620, 1000}, {0, -1600});
  step.charHolder = &charHolder;
  RectTransform& stage = P::Node(charHolder.GetObject(), "Stage", {0.5f, 0.5f}, {620, 1000});
  P::Panel(stage, {1, 1, 1, 0.12f}, 80).raycastTarget = false;
  RectTransform& name =
      P::Node(charHolder.GetObject(), "PlayerName", {0.5f, 1}, {600, 110}, {0, -80});
  step.playerNameText = &P::Label(name, "", 70, P::kWhite);
  step.playerNameText->bold = true;
  RectTransform& imageNode =
      P::Node(charHolder.GetObject(), "CharImage", {0.5f, 0.5f}, {560, 840}, {0, -40});
  auto& image = imageNode.GetObject().AddComponent<engine::ui::RawImage>();
  image.texture = studio.target;
  image.uvRect = studio.TileUv(0);
  image.raycastTarget = false;
  step.charImage = &image;

  // No camera picture yet: a camera mark with a slash.
  RectTransform& noImage =
      P::Node(charHolder.GetObject(), "NoImage", {1, 1}, {130, 130}, {-80, -80});
  P::Panel(noImage, P::kInk, 65).raycastTarget = false;
  RectTransform& body = P::Node(noImage.GetObject(), "Body", {0.5f, 0.5f}, {64, 44}, {-8, 0});
  P::Panel(body, P::kWhite, 8).raycastTarget = false;
  RectTransform& lens = P::Node(noImage.GetObject(), "Lens", {0.5f, 0.5f}, {22, 30}, {32, 0});
  P::Panel(lens, P::kWhite, 4).raycastTarget = false;
  RectTransform& slash = P::Node(noImage.GetObject(), "Slash", {0.5f, 0.5f}, {100, 12});
  engine::ui::SetRotationZ(slash, 45);
  P::Panel(slash, P::kRed, 6).raycastTarget = false;
  step.noImageHolder = &noImage.GetObject();
  RectTransform& live =
      P::Node(charHolder.GetObject(), "LiveFootage", {1, 1}, {200, 260}, {-120, -150});
  live.GetObject().AddComponent<engine::ui::RawImage>().raycastTarget = false;
  // The live picture overlaps the no-camera mark in the same top right corner. It starts inactive,
  // so the mark is what shows at first.
  live.GetObject().SetActive(false);
  step.liveFootageImage = &live.GetObject();

  HeldContinue next = ContinueInHolder(screen, "Continue", {0, 180});
  next.parts.button->onClick.Add(&step, [&step] { step.OnClickNext(); });
  step.continueButton = next.parts.button;
  step.continueButtonAnimator = next.parts.animator;
  step.continueButtonHolder = next.holder;
  screen.SetActive(false);
  return step;
}

OnBoarding_Rating& BuildRating(engine::SceneObject& root, OnBoardingManager& manager) {
  RectTransform& holder = P::FullNode(root, "Rating");
  engine::SceneObject& screen = holder.GetObject();
  auto& step = root.AddComponent<OnBoarding_Rating>();
  step.manager = &manager;
  step.holder = &screen;
  step.particle = &Emitter(screen, "Particles");

  step.topTextHolder = &Heading(screen, "TopText", "Enjoying the party?",
                                "A rating helps more friends find us", 420, 80, 44);
  RectTransform& stars = P::Node(screen, "Stars", {0.5f, 0.5f}, {1000, 200}, {0, 60});
  // The stars stand at x = -360, -180, 0, 180 and 360. At 150 wide they leave gaps of 30. They are
  // ornaments that take no taps; the only control on this screen is the button below.
  for (int i = 0; i < 5; ++i)
    Star(stars.GetObject(), "Star" + std::to_string(i), {-360.0f + 180.0f * i, 0}, 150);

  HeldContinue next = ContinueInHolder(screen, "Let's play!", {0, 220});
  next.parts.button->onClick.Add(&step, [&step] { step.CloseScreen(); });
  step.continueButton = next.parts.button;
  step.continueButtonAnimator = next.parts.animator;
  step.continueButtonHolder = next.holder;
  screen.SetActive(false);
  return step;
}

}  // namespace

OnBoardingManager& CreateOnBoarding(engine::SceneObject& parent, engine::SceneObject& menuHolder) {
  engine::App& app = parent.GetApp();
  // The framed area is 1.9 - 0.95 = 0.95 high and 0.95 wide, so each tile is square and fits the
  // round portraits without stretching. Changing one of these values means changing the others
  // with it.
  CharacterStudio::Framing avatars;
  avatars.count = kCharacterAvatarCount;
  avatars.bottom = 0.95f;
  avatars.top = 1.9f;
  avatars.tileWidth = 0.95f;
  avatars.tilePixelHeight = 256;
  avatars.turnDegrees = -15;
  CharacterStudio& avatarStudio = CharacterStudio::Create(app.CreateObject("OnBoardingStudio"),
                                                          "Avatars", kAvatarStudioAt, avatars);
  // Rig i is set up as character i, which is what lets a portrait ask for tile i and a choice
  // store i as its index.
  for (int i = 0; i < kCharacterAvatarCount; ++i) avatarStudio.rigs[i]->ConfigChar(i, false);

  CharacterStudio::Framing player;
  // The framed area is 2.15 high and 1.43 wide, a ratio of about 0.665. That matches the 560 by
  // 840 picture on the permission screen, and the tile's pixel height equals the picture's height,
  // so the figure is neither stretched nor scaled up in layout units.
  player.bottom = -0.15f;
  player.top = 2.0f;
  player.tileWidth = 1.43f;
  player.tilePixelHeight = 840;
  player.turnDegrees = -20;
  CharacterStudio& playerStudio = CharacterStudio::Create(
      app.CreateObject("OnBoardingPlayerStudio"), "Player", kPermissionStudioAt, player);

  // The manager gets an object beside the flow, not inside it, so it stays active when the flow is
  // switched off below.
  auto& manager = parent.CreateChild("OnBoardingManager").AddComponent<OnBoardingManager>();
  RectTransform& root = P::FullNode(parent, "OnBoarding");
  engine::SceneObject& flow = root.GetObject();
  manager.holder = &flow;
  // Raycasts are left on, so the backdrop stops taps from falling through to what lies behind the
  // onboarding.
  manager.bgImage = &P::Panel(root, kBackdrop, 0);
  manager.bgAlpha = kBackdrop;
  manager.group = &Group(root, 1);
  // Added before the screens because earlier siblings are drawn first.
  Bubbles(flow);
  manager.particle = &Emitter(flow, "Particles");
  manager.menuHolder = &menuHolder;
  // The parent of the studio's object is taken, so one switch covers the studio and whatever hangs
  // beside it. It must exist, as it is used without a check below.
  manager.onboardingCam = avatarStudio.GetObject().Parent();

  manager.welcomeScreen = &BuildWelcome(flow, manager);
  manager.socialScreen = &BuildSocial(flow, manager, avatarStudio);
  manager.nameSelection = &BuildNameSelection(flow, manager);
  manager.charSelectionScreen = &BuildCharacterSelection(flow, manager, avatarStudio);
  manager.permissionScreen = &BuildPermission(flow, manager, playerStudio);
  manager.ratingScreen = &BuildRating(flow, manager);

  // The two studios are switched separately: this one through the object the permission step
  // holds, the avatar studio through onboardingCam.
  playerStudio.GetObject().SetActive(false);
  manager.onboardingCam->SetActive(false);
  // Done last, over screens that are already inactive one by one. Activating the flow later
  // therefore brings up just the shared backdrop, bubbles and emitter until a screen is activated
  // too.
  flow.SetActive(false);
  return manager;
}

}  // namespace game
