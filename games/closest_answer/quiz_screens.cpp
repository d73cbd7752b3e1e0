/*
 * Builds the quiz's screen in code, as one canvas under the given owner. Each builder creates a
 * group of nodes, adds the component that runs them and hands it pointers to its widgets; where
 * the logic or the flow has to call a component, it gets a pointer back. From then on the
 * components do the work, and what still runs from here is the click handlers, the host-only
 * visibility and the banner's closing animation. Nodes that wait for their moment are built
 * inactive. The order of building matters, because later nodes draw over earlier ones.
 */
#include "games/closest_answer/quiz_screens.h"

#include <string>

#include "core/app/game_manager.h"
#include "core/app/phase_subscription.h"
#include "engine/animator.h"
#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/typewriter.h"
#include "engine/ui/ui_tweens.h"
#include "games/closest_answer/current_question_indicator.h"
#include "games/closest_answer/game_flow_manager.h"
#include "games/closest_answer/game_logic.h"
#include "games/closest_answer/next_level_anim_ui.h"
#include "games/closest_answer/numpad_ui.h"
#include "games/closest_answer/player_name_indicator.h"
#include "games/closest_answer/question_ui.h"
#include "games/closest_answer/ui_gameplay.h"
#include "ui/hud/hud_factory.h"
#include "ui/lobby/player_picture_ui.h"
#include "ui/menu/placeholder_widgets.h"

namespace game::ClosestAnswer {

namespace P = Placeholder;
using engine::ui::RectTransform;

namespace {

constexpr glm::vec4 kNight{0.08f, 0.09f, 0.20f, 0.92f};
constexpr glm::vec4 kCard{0.98f, 0.97f, 1.0f, 1};
constexpr glm::vec4 kKey{0.93f, 0.94f, 0.99f, 1};
constexpr glm::vec4 kGold{1, 0.80f, 0.25f, 1};
constexpr glm::vec4 kMuted{0.45f, 0.47f, 0.58f, 1};

// A flat panel that lets pointers through (the stage's drag reads them).
engine::ui::Image& Box(RectTransform& node, glm::vec4 color, float radius) {
  engine::ui::Image& image = P::Panel(node, color, radius);
  image.raycastTarget = false;
  return image;
}

// The anchor is a point of the parent in fractions from 0 to 1, and the offset is measured from it
// with y upwards: {0.5f, 1} with a negative y hangs the label from the top middle. Wrapping is
// turned on here, so a caller that wants a single line turns it off afterwards.
engine::ui::Text& Line(engine::SceneObject& parent, const std::string& name, glm::vec2 anchor,
                       glm::vec2 size, glm::vec2 offset, const std::string& text, float fontSize,
                       glm::vec4 color, bool bold = false) {
  RectTransform& node = P::Node(parent, name, anchor, size, offset);
  engine::ui::Text& label = P::Label(node, text, fontSize, color);
  label.bold = bold;
  label.wrap = true;
  return label;
}

// The typewriter is added to the text's own object, so switching that object on or off takes both
// along.
engine::ui::Typewriter& Writer(engine::ui::Text& text) {
  auto& writer = text.GetObject().AddComponent<engine::ui::Typewriter>();
  writer.text = &text;
  // Typing follows scaled time, unlike the typing sounds in QuestionUI, which are spaced in
  // unscaled time.
  writer.useUnscaledTime = false;
  return writer;
}

// A bar whose fill follows the slider's value.
engine::ui::Slider& Bar(engine::SceneObject& parent, const std::string& name, glm::vec2 offset,
                        glm::vec4 fill) {
  RectTransform& node = P::Node(parent, name, {0.5f, 0.5f}, {760, 22}, offset);
  Box(node, {1, 1, 1, 0.18f}, 11);
  RectTransform& fillNode = engine::ui::AddNode(node.GetObject(), "Fill");
  // Anchors in opposite corners with a zero sizeDelta make the fill cover the whole bar; the
  // slider then drives it through fillRect.
  fillNode.anchorMin = {0, 0};
  fillNode.anchorMax = {1, 1};
  fillNode.sizeDelta = {0, 0};
  Box(fillNode, fill, 11);
  auto& slider = node.GetObject().AddComponent<engine::ui::Slider>();
  slider.fillRect = &fillNode;
  // The bar only displays a value: it has no look for hover or press and takes no input.
  slider.transition = engine::ui::Selectable::Transition::None;
  slider.SetInteractable(false);
  // Starts full, as the countdown runs from 1 down to 0, and raises no change event.
  slider.SetValueWithoutNotify(1);
  return slider;
}

void BuildQuestionPanel(engine::SceneObject& root, GameLogic& logic) {
  // The component gets an object of its own, not the panel's. It switches the panel off and on
  // itself, and its OnDisable would drop the GameLogic subscriptions if it went off with the
  // panel.
  auto& ui = root.CreateChild("QuestionUI").AddComponent<QuestionUI>();
  ui.gameLogic = &logic;
  logic.questionUI = &ui;

  // Heights are measured from the canvas top with centred pivots: the panel covers 405 to 705 and
  // the result panel below it 720 to 870. Moving or resizing one means checking the other.
  RectTransform& panel = P::Node(root, "QuestionPanel", {0.5f, 1}, {1000, 300}, {0, -555});
  Box(panel, kNight, 36);
  ui.questionPanel = &panel.GetObject();
  engine::ui::Text& question = Line(panel.GetObject(), "QuestionText", {0.5f, 0.5f}, {920, 190},
                                    {0, -40}, "", 48, P::kWhite, true);
  ui.questionText = &Writer(question);

  // Phase label, sliders and seconds along the panel's top.
  RectTransform& time = P::Node(panel.GetObject(), "TimeStuff", {0.5f, 1}, {1000, 110}, {0, -55});
  ui.timeStuffHolder = &time.GetObject();
  ui.currentPhaseIndicatorText =
      &Line(time.GetObject(), "Phase", {0.5f, 0.5f}, {400, 50}, {-250, 18}, "Get ready!", 40,
            ui.questionDisplayPhaseColor, true);
  ui.currentPhaseIndicatorText->alignment = engine::ui::TextAnchor::MiddleLeft;
  ui.timeText = &Line(time.GetObject(), "Seconds", {0.5f, 0.5f}, {160, 60}, {400, 18}, "", 48,
                      P::kWhite, true);
  // Both countdown bars take the same place, so just one holder may be active; QuestionUI swaps
  // them when the state changes.
  RectTransform& questionBar =
      P::Node(time.GetObject(), "QuestionSlider", {0.5f, 0.5f}, {760, 22}, {-60, -28});
  ui.questionSliderHolder = &questionBar.GetObject();
  ui.questionShowSlider = &Bar(questionBar.GetObject(), "Slider", {0, 0}, kGold);
  RectTransform& answerBar =
      P::Node(time.GetObject(), "AnswerSlider", {0.5f, 0.5f}, {760, 22}, {-60, -28});
  ui.answerSliderHolder = &answerBar.GetObject();
  ui.answerPhaseSlider = &Bar(answerBar.GetObject(), "Slider", {0, 0}, ui.answerPhaseColor);
  answerBar.GetObject().SetActive(false);

  // The correct answer, under the question.
  RectTransform& result = P::Node(root, "ResultPanel", {0.5f, 1}, {640, 150}, {0, -795});
  Box(result, kGold, 40);
  Line(result.GetObject(), "Caption", {0.5f, 1}, {600, 40}, {0, -30}, "The answer is", 32, P::kInk);
  ui.answerText = &Line(result.GetObject(), "AnswerText", {0.5f, 0.5f}, {620, 80}, {0, -18}, "", 62,
                        P::kInk, true);
  // Keeps the answer on one line while it grows character by character.
  ui.answerText->wrap = false;
  ui.resultPanel = &result.GetObject();
  // ShowAnswer turns the result panel on, and SetQuestion the question panel.
  result.GetObject().SetActive(false);
  panel.GetObject().SetActive(false);

  // Stands where the question panel is, but as a child of the root. The NextQuestion state hides
  // the question's text and shows this one; QuestionDisplay hides it again.
  engine::ui::Text& next = Line(root, "NextQuestionText", {0.5f, 1}, {900, 90}, {0, -555},
                                "Next question...", 64, P::kWhite, true);
  ui.nextQuestionAnimation = &Writer(next);
  next.GetObject().SetActive(false);

  // The progress pips over the panel.
  RectTransform& pips = P::Node(root, "QuestionPips", {0.5f, 1}, {1000, 30}, {0, -385});
  auto& indicator = pips.GetObject().AddComponent<CurrentQuestionIndicator>();
  indicator.gameLogic = &logic;
  // Read once, so questionsPerBundle must have its final value before the screens are built; no
  // pips are added here later.
  const int count = logic.questionsPerBundle;
  for (int i = 0; i < count; ++i) {
    // Centres the row on 0 with 84 units between pips: five pips stand at -168, -84, 0, 84 and
    // 168, four at -126, -42, 42 and 126.
    const float x = (static_cast<float>(i) - (count - 1) * 0.5f) * 84;
    RectTransform& pip = P::Node(pips.GetObject(), "Pip" + std::to_string(i), {0.5f, 0.5f},
                                 {indicator.normalWidth, indicator.height}, {x, 0});
    Box(pip, indicator.unansweredColor, 10);
    // Pips are added from left to right, so a pip's index in the list is its place in the row.
    indicator.indicators.push_back(&pip);
  }
  indicator.UpdateIndicators();
}

void BuildGameplayPanel(engine::SceneObject& root, GameLogic& logic) {
  auto& gameplay = root.CreateChild("UI_Gameplay").AddComponent<UI_Gameplay>();
  gameplay.gameLogic = &logic;
  // The fact slides down from behind the answer.
  RectTransform& area = P::Node(root, "FactArea", {0.5f, 0}, {960, 10}, {0, 700});
  RectTransform& fact = P::Node(area.GetObject(), "FactPanel", {0.5f, 0.5f}, {960, 170},
                                {0, UI_Gameplay::kFactHiddenY});
  // With the pivot on the top edge, the position names that edge and the card hangs below it.
  fact.pivot = {0.5f, 1};
  Box(fact, kCard, 30);
  engine::ui::Text& factText =
      Line(fact.GetObject(), "FactText", {0.5f, 0.5f}, {900, 150}, {0, 0}, "", 36, P::kInk);
  gameplay.questionFactUIHolder = &fact;
  gameplay.factTypeWriter = &Writer(factText);
  fact.GetObject().SetActive(false);

  engine::ui::Button& next = P::LabelButton(root, "NextQuestionButton", "Next question", {0.5f, 0},
                                            {620, 140}, {0, 250}, P::kGreen, 50);
  // `gameplay` is itself a reference, so the handler is bound to the component and not to a local
  // that ends with this function. It holds as long as the component lives, and both are under the
  // same root. The other handlers here rely on the same rule.
  next.onClick.Add([&gameplay] { gameplay.OnClick_ShowNextQuestionButton(); });
  gameplay.nextQuestionButton = &next;
  gameplay.nextQuestionButtonUIHolder = &next.GetObject();
  next.GetObject().SetActive(false);

  gameplay.continueByUserConsentUI = &CreateContinueConsentStrip(root);
  // One picture per slot, for the ready pictures (nothing shows them yet).
  RectTransform& row = P::Node(root, "ReadyPictures", {0.5f, 0}, {1000, 110}, {0, 560});
  for (int i = 0; i < 8; ++i) {
    // The centres run from -420 to 420 in steps of 120, which leaves 20 units between pictures 100
    // wide and keeps all eight inside the row's 1000.
    PlayerPictureUI& picture = CreatePlayerPicture(
        row.GetObject(), ("Ready" + std::to_string(i)).c_str(), 100, {-420.0f + 120.0f * i, 0});
    picture.GetObject().SetActive(false);
    gameplay.playerAvatars.push_back(&picture);
  }
}

engine::ui::Button& Key(engine::SceneObject& parent, const std::string& name,
                        const std::string& label, glm::vec2 offset, glm::vec2 size, glm::vec4 color,
                        glm::vec4 labelColor = P::kInk) {
  // Keys are placed from the top middle of their parent, so the y offsets go down as negative
  // numbers.
  engine::ui::Button& key = P::LabelButton(parent, name, label, {0.5f, 1}, size, offset, color, 64);
  // The name has to match the one P::LabelButton gives its text child.
  if (auto* text = key.GetObject().FindChild("Label")->GetComponent<engine::ui::Text>())
    text->color = labelColor;
  return key;
}

void BuildNumpad(engine::SceneObject& root, GameLogic& logic) {
  // As with QuestionUI, the component is kept off the nodes it is given to show and hide.
  auto& numpad = root.CreateChild("NumpadUI").AddComponent<NumpadUI>();
  numpad.gameLogic = &logic;
  logic.numpadUI = &numpad;
  RectTransform& holder = P::FullNode(root, "Numpad");
  numpad.holder = &holder.GetObject();
  RectTransform& body = P::Node(holder.GetObject(), "Body", {0.5f, 0}, {1040, 700}, {0, 0});
  // With the pivot on the bottom edge, a y of 0 puts the keypad right on the screen's lower edge.
  // It starts at kHiddenY instead.
  body.pivot = {0.5f, 0};
  body.SetAnchoredPosition({0, NumpadUI::kHiddenY});
  numpad.numpadUIHolder = &body;
  // The body takes the pointer: a drag on the keypad does not turn the stage.
  P::Panel(body, kNight, 40);

  // The typed answer with its unit, the timer and its fill bar.
  RectTransform& display = P::Node(body.GetObject(), "Display", {0.5f, 1}, {980, 120}, {0, -80});
  Box(display, kCard, 28);
  // The value spans -470 to 290 in the display, and the timer 345 to 475, so a long number does
  // not run into the seconds.
  numpad.displayText = &Line(display.GetObject(), "Value", {0.5f, 0.5f}, {760, 110}, {-90, 0}, "",
                             60, P::kInk, true);
  numpad.displayText->wrap = false;
  // With wrapping off, the font size is what gives way when a number is too long; 60 is its upper
  // limit.
  numpad.displayText->autoSize = true;
  numpad.displayText->maxSize = 60;
  // Shares the value's box, since it stands in for the number while nothing is typed.
  engine::ui::Text& hint = Line(display.GetObject(), "EmptyHint", {0.5f, 0.5f}, {760, 110},
                                {-90, 0}, "Type your guess", 44, kMuted);
  numpad.emptyInputAnimation = &hint.GetObject();
  numpad.emptyInputUnitIndicator =
      &Line(display.GetObject(), "Unit", {0.5f, 0.5f}, {200, 60}, {-90, -40}, "", 30, kMuted);
  numpad.emptyInputUnitIndicator->GetObject().SetActive(false);
  numpad.timerText =
      &Line(display.GetObject(), "Timer", {1, 0.5f}, {130, 110}, {-80, 0}, "10", 60, P::kInk, true);
  RectTransform& fill = P::Node(body.GetObject(), "TimerFill", {0.5f, 1}, {980, 14}, {0, -158});
  Box(fill, {1, 1, 1, 0.15f}, 7);
  RectTransform& fillBar = P::FullNode(fill.GetObject(), "Used");
  engine::ui::Image& used = Box(fillBar, kGold, 7);
  // A filled image draws only the fillAmount share of itself, so this bar starts empty, unlike the
  // question panel's bars, which start full.
  used.type = engine::ui::Image::Type::Filled;
  used.fillMethod = engine::ui::Image::FillMethod::Horizontal;
  used.fillAmount = 0;
  numpad.timerSlider = &used;

  // Keys: 1 2 3 / 4 5 6 / 7 8 9 / . 0 delete, and the send key beside them.
  const glm::vec2 keySize{220, 110};
  const float left = -380;
  for (int d = 1; d <= 9; ++d) {
    // Digit 6 has d - 1 = 5, so row 1 and column 2, which puts it at x = -380 + 480 = 100 and y =
    // -240 - 125 = -365. Steps of 240 and 125 leave gaps of 20 and 15 between keys of 220 by 110.
    const int row = (d - 1) / 3;
    const int column = (d - 1) % 3;
    engine::ui::Button& key = Key(body.GetObject(), "Key" + std::to_string(d), std::to_string(d),
                                  {left + column * 240.0f, -240.0f - row * 125.0f}, keySize, kKey);
    // `d` is captured by value; a reference would point at a loop variable that is gone by the
    // time of the click.
    key.onClick.Add([&numpad, d] { numpad.OnDigitPressed(d); });
  }
  // The fourth row of the same grid: -240 - 3 * 125 = -615.
  Key(body.GetObject(), "KeyDot", ".", {left, -615}, keySize, kKey).onClick.Add([&numpad] {
    numpad.OnDotPressed();
  });
  Key(body.GetObject(), "Key0", "0", {left + 240, -615}, keySize, kKey).onClick.Add([&numpad] {
    numpad.OnDigitPressed(0);
  });
  Key(body.GetObject(), "KeyDelete", "Del", {left + 480, -615}, keySize, {1, 0.86f, 0.86f, 1})
      .onClick.Add([&numpad] { numpad.OnBackspacePressed(); });
  // Spans all four rows: 485 high around -427.5 reaches from -185, the top of the first row, to
  // -670, the bottom of the last. A change to the row step has to be carried over here.
  engine::ui::Button& submit = Key(body.GetObject(), "SubmitButton", "Send", {360, -427.5f},
                                   {220, 485}, P::kGreen, P::kWhite);
  submit.onClick.Add([&numpad] { numpad.OnSubmitPressed(); });
  numpad.submitButton = &submit;
  submit.GetObject().SetActive(false);

  // Has the display's size and place and is built after it, so it covers the typed value when
  // shown.
  RectTransform& sent =
      P::Node(body.GetObject(), "SubmittedIndicator", {0.5f, 1}, {980, 120}, {0, -80});
  Box(sent, P::kGreen, 28);
  Line(sent.GetObject(), "Text", {0.5f, 0.5f}, {900, 110}, {0, 0}, "Answer sent!", 54, P::kWhite,
       true);
  numpad.submittedIndicator = &sent.GetObject();
  sent.GetObject().SetActive(false);
}

// Shows its target to the host only, in the Game phase.
class HostOnlyInGame : public engine::Component {
 public:
  engine::SceneObject* target = nullptr;
  GameFlowManager* flow = nullptr;

 protected:
  void Start() override {
    phase_.Subscribe("QuizSettingsButton", [this](GamePhase phase) { Apply(phase); });
    // Applies the current phase once, so the target is right even if the Game phase began before
    // this component started.
    if (GameManager* phases = GameManager::I()) Apply(phases->currentGamePhase);
  }
  // The callback holds `this`, so it must be gone before the component is.
  void OnDestroy() override { phase_.Unsubscribe(); }

 private:
  void Apply(GamePhase phase) {
    // The flow is checked for null and then for validity before it is asked about authority;
    // failing either hides the target.
    if (target)
      target->SetActive(phase == GamePhase::Game && flow && flow->IsValid() &&
                        flow->HasStateAuthority());
  }
  PhaseSubscription phase_;
};

// The host's settings button: the settings popup at the next theme, the round paused meanwhile.
void BuildSettingsButton(engine::SceneObject& root, GameFlowManager& flow) {
  engine::ui::Button& button = P::LabelButton(root, "SettingsButton", "Themes", {1, 1}, {220, 56},
                                              {-150, -330}, P::kBlue, 34);
  button.onClick.Add([&flow] { flow.OnClickInGameGameSettingsPopUp(); });
  // Sits beside the button and not on it, so that switching the button off leaves the component
  // that has to switch it on again running.
  auto& visibility = root.CreateChild("SettingsButtonVisibility").AddComponent<HostOnlyInGame>();
  visibility.target = &button.GetObject();
  visibility.flow = &flow;
  // Hidden until Apply finds the host in the Game phase, so other players do not see it flash up.
  button.GetObject().SetActive(false);
}

void BuildNextLevelBanner(engine::SceneObject& root, GameFlowManager& flow) {
  auto& banner = root.CreateChild("NextLevelAnimUI").AddComponent<NextLevelAnimUI>();
  RectTransform& holder = P::Node(root, "NextLevelBanner", {0.5f, 0.5f}, {900, 220}, {0, 120});
  Box(holder, kGold, 50);
  Line(holder.GetObject(), "Text", {0.5f, 0.5f}, {860, 180}, {0, 0}, "Next level!", 90, P::kInk,
       true);
  banner.holder = &holder.GetObject();
  holder.GetObject().SetActive(false);
  // The banner's closing animation: it shrinks away, then hides.
  auto& anim = holder.GetObject().AddComponent<engine::Animator>();
  anim.onTrigger = [&banner, &holder](const std::string& trigger) {
    if (trigger != NextLevelAnimUI::Close) return;
    // Starts the closing from full size, whatever scale the banner was left at.
    holder.GetTransform().localScale = glm::vec3(1);
    // InBack first moves a little the wrong way, so the banner swells slightly before it shrinks
    // to nothing in 0.3 seconds.
    engine::ui::TweenScale(holder, 0, 0.3f)
        .SetEase(engine::Ease::InBack)
        .OnComplete([&banner, &holder] {
          banner.OnCloseEvent();
          // Without this the banner would still have scale 0 the next time it is shown.
          holder.GetTransform().localScale = glm::vec3(1);
        });
  };
  banner.anim = &anim;
  flow.nextLevelAnimUI = &banner;
}

}  // namespace

// `logic` and `flow` keep pointers to the components made here. A second call would build another
// canvas and point them at the new components, leaving the first set in place.
void BuildQuizScreens(engine::SceneObject& owner, GameLogic& logic, GameFlowManager& flow) {
  engine::SceneObject& canvasObject = owner.CreateChild("QuizScreens");
  canvasObject.AddComponent<RectTransform>();
  auto& canvas = canvasObject.AddComponent<engine::ui::Canvas>();
  // Under the HUD (end screen, popups, the game panel), over the stage.
  canvas.sortingOrder = -1;
  auto& scaler = canvasObject.AddComponent<engine::ui::CanvasScaler>();
  scaler.uiScaleMode = engine::ui::CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler.referenceResolution = {1080, 1920};
  // A match of 1 scales by height alone, so the canvas stays 1920 units high and only its width
  // follows the window's shape. A screen 2560 pixels high gets a scale of 2560 / 1920, about 1.33.
  // The vertical offsets in this code count on that height.
  scaler.matchWidthOrHeight = 1;

  // Labels first: every panel draws over them.
  RectTransform& labels = P::FullNode(canvasObject, "NameLabels");
  auto& manager = canvasObject.CreateChild("PlayerNameIndicatorManager")
                      .AddComponent<PlayerNameIndicatorManager>();
  manager.canvasRoot = &labels;
  manager.logic = &logic;

  // Covers 312 to 368 units from the top, just above the pips, which begin at 370.
  logic.levelText =
      &Line(canvasObject, "LevelText", {0.5f, 1}, {400, 56}, {0, -340}, "", 40, P::kWhite, true);
  BuildQuestionPanel(canvasObject, logic);
  BuildGameplayPanel(canvasObject, logic);
  BuildNumpad(canvasObject, logic);
  BuildSettingsButton(canvasObject, flow);
  BuildNextLevelBanner(canvasObject, flow);
}

}  // namespace game::ClosestAnswer
