/*
 * Builds the drawing game's screen in code: one overlay canvas whose layers are made by the Build
 * functions below. BuildDrawItHud adds the UIManager first, and each Build function then creates
 * its widgets under the root and stores plain pointers to them in the manager, the game logic or
 * the input collector. Those pointers don't own anything and are good only while the scene objects
 * live. Clicks travel the other way, from a button's onClick to the UIManager or the
 * DrawItInputCollector. The order of the calls matters twice: it sets which layer lies over which,
 * and BuildDrawingPanel needs the level info that BuildTopBar stores.
 */
#include "games/draw_it/draw_it_hud.h"

#include <string>

#include "engine/scene_object.h"
#include "engine/text.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/typewriter.h"
#include "games/draw_it/brush_texture.h"
#include "games/draw_it/draw_it_input_collector.h"
#include "games/draw_it/drawing_canvas.h"
#include "games/draw_it/game_logic.h"
#include "games/draw_it/player_name_indicator.h"
#include "games/draw_it/ranking_element_ui.h"
#include "games/draw_it/tool_button.h"
#include "games/draw_it/ui_level_info.h"
#include "games/draw_it/ui_manager.h"
#include "ui/hud/continue_by_user_consent.h"
#include "ui/hud/hud_factory.h"
#include "ui/lobby/player_picture_ui.h"
#include "ui/menu/placeholder_widgets.h"

namespace game::DrawIt {

namespace {

using engine::SceneObject;
using engine::ui::RectTransform;
using engine::ui::TextAnchor;
namespace P = Placeholder;

constexpr glm::vec4 kCard{1, 1, 1, 1};
constexpr glm::vec4 kNight{0.14f, 0.12f, 0.26f, 0.94f};
constexpr glm::vec4 kGold{1.0f, 0.80f, 0.20f, 1};
constexpr glm::vec4 kGrey{0.62f, 0.63f, 0.70f, 1};
// Leaves room for the whole card: 1390 less the 30 units of inset gives a card 1360 high. The
// drawing area ends 440 + 535 = 975 below its top, so 385 units remain for the tools and the
// bottom row.
constexpr float kPanelHeight = 1390;

// The anchor is a fraction of the parent and the offset is added to it in canvas units. The level
// text, for example, has anchor x 0, offset 150 and width 220, so its left edge is 40 units inside
// the bar.
engine::ui::Text& TextIn(SceneObject& parent, const std::string& name, const std::string& text,
                         float size, glm::vec2 anchor, glm::vec2 box, glm::vec2 offset,
                         glm::vec4 color, bool bold = true,
                         TextAnchor align = TextAnchor::MiddleCenter) {
  RectTransform& node = P::Node(parent, name, anchor, box, offset);
  engine::ui::Text& t = P::Label(node, text, size, color, align);
  t.bold = bold;
  return t;
}

// A tool button: a rounded key with its glyph and name, a ring when selected, greyed when it
// cannot be pressed.
UI::ToolButton& Tool(SceneObject& row, const char* name, const char* glyph, const char* caption,
                     float x, glm::vec4 color) {
  RectTransform& node = P::Node(row, name, {0.5f, 0.5f}, {170, 150}, {x, 0});
  engine::ui::Image& bg = P::Panel(node, glm::vec4(1), 36);
  auto& button = node.GetObject().AddComponent<engine::ui::Button>();
  button.targetGraphic = &bg;
  // The ring reaches 8 units past the key on each side. As the first sibling it stays behind the
  // glyph and caption, and it is no raycast target, so it takes no presses itself.
  RectTransform& ring = P::FullNode(node.GetObject(), "Selected");
  engine::ui::Image& ringImage = P::Panel(ring, kGold, 36);
  ringImage.raycastTarget = false;
  ring.SetOffsetMin({-8, -8});
  ring.SetOffsetMax({8, 8});
  ring.SetAsFirstSibling();
  // An empty node: ToolButton gets an object for the unselected look, but nothing extra is drawn.
  RectTransform& unselected = P::Node(node.GetObject(), "Unselected", {0.5f, 0.5f}, {1, 1});
  RectTransform& on = P::FullNode(node.GetObject(), "Interactable");
  TextIn(on.GetObject(), "Glyph", glyph, 64, {0.5f, 0.62f}, {150, 80}, {0, 0}, color);
  TextIn(on.GetObject(), "Caption", caption, 28, {0.5f, 0.18f}, {170, 40}, {0, 0}, P::kInk, false);
  // The greyed face repeats the glyph and caption at the same places, so switching faces changes
  // only the colour. It starts inactive because a new key is pressable.
  RectTransform& off = P::FullNode(node.GetObject(), "NonInteractable");
  TextIn(off.GetObject(), "Glyph", glyph, 64, {0.5f, 0.62f}, {150, 80}, {0, 0}, kGrey);
  TextIn(off.GetObject(), "Caption", caption, 28, {0.5f, 0.18f}, {170, 40}, {0, 0}, kGrey, false);
  off.GetObject().SetActive(false);
  auto& tool = node.GetObject().AddComponent<UI::ToolButton>();
  tool.selectedImage = &ring.GetObject();
  tool.unselectedImage = &unselected.GetObject();
  tool.interactableImage = &on.GetObject();
  tool.nonInteractableImage = &off.GetObject();
  tool.button = &button;
  // Comes after the pointers are set, so the button starts unselected with its parts already
  // linked. BuildDrawingPanel then selects the pen.
  tool.SetSelected(false);
  return tool;
}

// Fills hud.levelInfo, which BuildDrawingPanel dereferences without a check, so this has to run
// first.
void BuildTopBar(SceneObject& root, UI::UIManager& hud) {
  // Under the strip of the app's shared in-game buttons (back, call, levels, leave, settings).
  RectTransform& bar = P::Node(root, "TopBar", {0.5f, 1.0f}, {1000, 180}, {0, -440});
  P::Panel(bar, kNight, 48).raycastTarget = false;
  auto& info = bar.GetObject().AddComponent<UI::UILevelInfo>();
  info.levelText = &TextIn(bar.GetObject(), "Level", "Level 1", 40, {0, 0.78f}, {220, 60}, {150, 0},
                           kGold, true, TextAnchor::MiddleLeft);
  RectTransform& dots = P::Node(bar.GetObject(), "Dots", {0.5f, 0.78f}, {460, 60}, {110, 0});
  // Centres are 90 units apart, from -180 for the first dot to 180 for the fifth, which keeps the
  // row symmetric. The dots and dotLabels lists grow together, so one index addresses a dot and
  // its label.
  for (int i = 0; i < 5; ++i) {
    RectTransform& dot = P::Node(dots.GetObject(), "Dot" + std::to_string(i), {0.5f, 0.5f},
                                 {25, 25}, {-180.0f + 90.0f * static_cast<float>(i), 0});
    engine::ui::Image& image = P::Panel(dot, info.inactiveColor, 12.5f);
    image.raycastTarget = false;
    info.dots.push_back(&image);
    engine::ui::Text& label =
        TextIn(dot.GetObject(), "Label", "1", 22, {0.5f, 0.5f}, {80, 30}, {0, 0}, P::kInk);
    label.GetObject().SetActive(false);
    info.dotLabels.push_back(&label);
  }
  TextIn(bar.GetObject(), "DrawLabel", "DRAW", 32, {0.5f, 0.32f}, {140, 50}, {-390, 0},
         glm::vec4(1, 1, 1, 0.7f), true, TextAnchor::MiddleLeft);
  engine::ui::Text& prompt = TextIn(bar.GetObject(), "Prompt", "", 72, {0.5f, 0.32f}, {760, 100},
                                    {60, 0}, glm::vec4(1), true, TextAnchor::MiddleLeft);
  // Prompts differ in length, so the size may vary between 40 and 80 to suit the box.
  prompt.autoSize = true;
  prompt.minSize = 40;
  prompt.maxSize = 80;
  info.promptTypeWriter = &prompt.GetObject().AddComponent<engine::ui::Typewriter>();
  info.promptTypeWriter->text = &prompt;
  hud.levelInfo = &info;
}

// Creates the local canvas and its input collector on one object, and gives the same canvas to
// both the logic and the HUD. Requires hud.levelInfo to be set.
void BuildDrawingPanel(SceneObject& root, UI::UIManager& hud, GameLogic& logic) {
  RectTransform& panel = engine::ui::AddNode(root, "DrawingPanel");
  // Anchor and pivot are both at the bottom centre, so the y position is the height of the panel's
  // lower edge above the bottom of the screen. Changing y alone slides the panel, which starts at
  // the closed position. Its width equals the canvas's reference width.
  panel.anchorMin = panel.anchorMax = {0.5f, 0.0f};
  panel.pivot = {0.5f, 0.0f};
  panel.sizeDelta = {1080, kPanelHeight};
  panel.SetAnchoredPosition({0, hud.drawingAreaClosedYPos});
  RectTransform& card = P::FullNode(panel.GetObject(), "Card");
  card.SetOffsetMin({20, 20});
  card.SetOffsetMax({-20, -10});
  P::Panel(card, kCard, 56);
  hud.drawingArea = &panel;

  engine::ui::Text& prompt =
      TextIn(card.GetObject(), "Prompt", "", 46, {0.5f, 1.0f}, {900, 70}, {0, -48}, P::kInk);
  hud.levelInfo->currentDrawingPromptDrawingArea = &prompt;

  RectTransform& area =
      P::Node(card.GetObject(), "DrawingArea", {0.5f, 1.0f}, {880, 880}, {0, -535});
  auto& frame =
      P::Panel(P::Node(card.GetObject(), "CanvasFrame", {0.5f, 1.0f}, {896, 896}, {0, -535}),
               glm::vec4(0.85f, 0.83f, 0.9f, 1), 14);
  frame.raycastTarget = false;
  // The frame is created after the area and is 16 units larger, so without this it would cover the
  // drawing. With the area on top, 8 units of frame show on each side.
  area.SetAsLastSibling();
  auto& raw = area.GetObject().AddComponent<engine::ui::RawImage>();
  // The pointer handlers of the collector sit on this same object, so this image has to be the
  // target that catches presses and drags.
  raw.raycastTarget = true;
  auto& canvas = area.GetObject().AddComponent<DrawingCanvas>();
  canvas.brushTexture = MakeSoftBrushTexture();
  auto& input = area.GetObject().AddComponent<DrawItInputCollector>();
  logic.drawingCanvas = &canvas;
  hud.localDrawingCanvas = &canvas;
  hud.inputCollector = &input;

  RectTransform& tools = P::Node(card.GetObject(), "Tools", {0.5f, 0.0f}, {1000, 160}, {0, 290});
  input.penToolButton = &Tool(tools.GetObject(), "Pen", "\u270E", "Pen", -400, P::kBlue);
  input.eraserToolButton =
      &Tool(tools.GetObject(), "Eraser", "\u25AD", "Eraser", -200, glm::vec4(1, 0.45f, 0.6f, 1));
  input.undoButton = &Tool(tools.GetObject(), "Undo", "\u21B6", "Undo", 0, P::kInk);
  input.redoButton = &Tool(tools.GetObject(), "Redo", "\u21B7", "Redo", 200, P::kInk);
  UI::ToolButton& clear = Tool(tools.GetObject(), "Clear", "\u2716", "Clear", 400, P::kRed);
  // Capturing the reference binds each handler to the component itself, not to a local name, so
  // the handlers stay usable after this function returns. The component has to live as long as the
  // buttons can be clicked.
  input.penToolButton->button->onClick.Add([&input] { input.OnClickPenButton(); });
  input.eraserToolButton->button->onClick.Add([&input] { input.OnClickEraserButton(); });
  input.undoButton->button->onClick.Add([&input] { input.OnClickUndoCanvas(); });
  input.redoButton->button->onClick.Add([&input] { input.OnClickRedo(); });
  clear.button->onClick.Add([&input] { input.OnClickResetCanvas(); });
  // Matches the collector's initial isEraserSelected of false. It sets only the button's look, so
  // no eraser event is sent while the screen is being built.
  input.penToolButton->SetSelected(true);

  // The bottom row leaves the bottom-left corner to the shared call button.
  // The timer: a clock face with its hand and the seconds left. The hand is a short mark on the
  // rim (its pivot, the face's centre, lies below it) so it never crosses the digits.
  RectTransform& timer = P::Node(card.GetObject(), "Timer", {0.0f, 0.0f}, {150, 150}, {290, 120});
  P::Panel(timer, kNight, 75).raycastTarget = false;
  RectTransform& hand = P::Node(timer.GetObject(), "ClockHand", {0.5f, 0.5f}, {12, 20}, {0, 0});
  // The pivot is measured in heights of the hand: 2.6 * 20 = 52 units below its lower edge. The
  // mark therefore covers 52 to 72 units from the centre, just inside the face's radius of 75, and
  // turning the hand moves it along the rim.
  hand.pivot = {0.5f, -2.6f};
  P::Panel(hand, kGold, 6).raycastTarget = false;
  hud.timeText = &TextIn(timer.GetObject(), "Seconds", "45", 52, {0.5f, 0.5f}, {150, 80}, {0, 0},
                         glm::vec4(1));
  hud.clockPiece = &hand;
  hud.timeHolder = &timer.GetObject();

  engine::ui::Button& submit = P::LabelButton(card.GetObject(), "Submit", "Submit", {1.0f, 0.0f},
                                              {380, 130}, {-230, 120}, P::kGreen, 54);
  submit.onClick.Add([&hud] { hud.OnClickSubmit(); });
  hud.submitButton = &submit;
  // Has the size and position of the Submit button, so it can take the button's place without
  // moving the row. The two are separate objects, and each must be switched on or off by itself.
  RectTransform& submitted =
      P::Node(card.GetObject(), "Submitted", {1.0f, 0.0f}, {380, 130}, {-230, 120});
  P::Panel(submitted, glm::vec4(0.85f, 0.95f, 0.88f, 1), 40).raycastTarget = false;
  TextIn(submitted.GetObject(), "Text", "\u2713 Submitted", 46, {0.5f, 0.5f}, {380, 130}, {0, 0},
         P::kGreen);
  submitted.GetObject().SetActive(false);
  hud.submittedIndicator = &submitted.GetObject();
  hud.submitCountText =
      &TextIn(card.GetObject(), "SubmitCount", engine::text::Format(kSubmitCountLabel, 0, 0), 40,
              {0.0f, 0.0f}, {260, 60}, {500, 120}, P::kInk, true);
}

void BuildJudgeIndicator(SceneObject& root, UI::UIManager& hud) {
  RectTransform& card = P::Node(root, "AiDeciding", {0.5f, 0.5f}, {760, 300}, {0, -640});
  P::Panel(card, kNight, 60).raycastTarget = false;
  TextIn(card.GetObject(), "Icon", "\u2696", 110, {0.5f, 0.68f}, {200, 140}, {0, 0}, kGold);
  TextIn(card.GetObject(), "Text", "The judge is deciding...", 52, {0.5f, 0.27f}, {720, 80}, {0, 0},
         glm::vec4(1));
  // Hidden in two ways: to show the card, the object must be activated and its scale also raised
  // from zero.
  card.GetObject().GetTransform().localScale = glm::vec3(0);
  card.GetObject().SetActive(false);
  hud.aiDecidingIndicatorHolder = &card.GetObject();
}

// The panel and the Next button are hidden separately, so activating the panel shows the comment
// while Next stays hidden until it is activated too.
void BuildResultPanel(SceneObject& root, UI::UIManager& hud, GameLogic& logic) {
  RectTransform& panel = P::FullNode(root, "ResultPanel");
  RectTransform& comment =
      P::Node(panel.GetObject(), "CommentBox", {0.5f, 0.0f}, {1000, 300}, {0, 420});
  P::Panel(comment, kNight, 48).raycastTarget = false;
  TextIn(comment.GetObject(), "Judge", "JUDGE", 30, {0.5f, 1.0f}, {900, 50}, {0, -40}, kGold);
  engine::ui::Text& text = TextIn(comment.GetObject(), "Comment", "", 44, {0.5f, 0.5f}, {920, 190},
                                  {0, -18}, glm::vec4(1), false);
  // The comment is shown as plain text, so any markup characters in it appear as written instead
  // of changing the style.
  text.richText = false;
  hud.resultCommentTypeWriter = &text.GetObject().AddComponent<engine::ui::Typewriter>();
  hud.resultCommentTypeWriter->text = &text;
  hud.resulAICommentHolder = &comment.GetObject();
  engine::ui::Button& next = P::LabelButton(panel.GetObject(), "Next", "Next \u25B6", {0.5f, 0.0f},
                                            {420, 140}, {0, 170}, P::kBlue, 56);
  next.onClick.Add([&hud] { hud.OnClickNext(); });
  next.GetObject().SetActive(false);
  hud.nextButton = &next;
  // The strip of players who pressed Next, over the comment box.
  UI_ContinueByUserConsent& strip = CreateContinueConsentStrip(panel.GetObject());
  // Moves the strip only if its holder has a rect; otherwise it keeps the place its factory gave
  // it.
  if (auto* holder = engine::ui::RectOf(*strip.holder)) holder->SetAnchoredPosition({0, 640});
  hud.continueButtonPlayerConsentUI = &strip;
  panel.GetObject().SetActive(false);
  hud.resultPanel = &panel.GetObject();
  (void)logic;
}

// Builds a fixed set of rows up front, to be filled and revealed later. A row's place in
// hud.rankingElements is its place from the top.
void BuildRanking(SceneObject& root, UI::UIManager& hud) {
  // Between the top bar and the Next button.
  RectTransform& panel = P::Node(root, "Ranking", {0.5f, 0.5f}, {940, 1060}, {0, -110});
  P::Panel(panel, kNight, 56).raycastTarget = false;
  RectTransform& header = P::Node(panel.GetObject(), "Header", {0.5f, 1.0f}, {900, 90}, {0, -70});
  auto& headerGroup = header.GetObject().AddComponent<engine::ui::CanvasGroup>();
  TextIn(header.GetObject(), "Title", "Round ranking", 56, {0.5f, 0.5f}, {900, 90}, {0, 0}, kGold);
  hud.rankingNameScoreHeaderCG = &headerGroup;
  // The order counts: a colour's index here becomes its index in each row's rankingImages.
  static const glm::vec4 kMedals[] = {
      {1.0f, 0.80f, 0.20f, 1}, {0.78f, 0.80f, 0.86f, 1}, {0.85f, 0.55f, 0.30f, 1}};
  // Rows are 104 high at steps of 110, which leaves gaps of 6. The last one is centred at -185 -
  // 770 = -955 and ends at -1007, inside the panel's height of 1060.
  for (int i = 0; i < 8; ++i) {
    RectTransform& row = P::Node(panel.GetObject(), "Row" + std::to_string(i), {0.5f, 1.0f},
                                 {860, 104}, {0, -185.0f - 110.0f * static_cast<float>(i)});
    P::Panel(row, glm::vec4(1, 1, 1, 0.1f), 30).raycastTarget = false;
    auto& element = row.GetObject().AddComponent<UI::DrawItRankingElementUI>();
    for (int m = 0; m < 3; ++m) {
      RectTransform& medal =
          P::Node(row.GetObject(), "Medal" + std::to_string(m), {0, 0.5f}, {76, 76}, {56, 0});
      engine::ui::Image& image = P::Panel(medal, kMedals[m], 38);
      image.raycastTarget = false;
      medal.GetObject().SetActive(false);
      element.rankingImages.push_back(&image);
    }
    // Shares its centre with the three medals and is created after them, so the number lies over
    // whichever medal is active.
    element.rankText =
        &TextIn(row.GetObject(), "Rank", "#1", 38, {0, 0.5f}, {90, 60}, {56, 0}, P::kInk);
    element.avatarImage = &CreatePlayerPicture(row.GetObject(), "Avatar", 84, {0, 0});
    if (auto* r = engine::ui::RectOf(element.avatarImage->GetObject())) {
      // The picture is created at a default place and then anchored to the row's left edge. At 84
      // units wide it covers 118 to 202, and the nickname's box starts at 220.
      r->anchorMin = r->anchorMax = {0, 0.5f};
      r->SetAnchoredPosition({160, 0});
    }
    element.nicknameText = &TextIn(row.GetObject(), "Nickname", "", 42, {0, 0.5f}, {480, 70},
                                   {460, 0}, glm::vec4(1), true, TextAnchor::MiddleLeft);
    element.nicknameText->richText = false;
    element.scoreText =
        &TextIn(row.GetObject(), "Score", "0", 48, {1, 0.5f}, {150, 70}, {-90, 0}, kGold);
    // Called once the row's texts and images are linked, so the row starts hidden even when the
    // panel is first activated.
    element.SetHiddenInstant();
    hud.rankingElements.push_back(&element);
  }
  panel.GetObject().SetActive(false);
  hud.rankingPanel = &panel.GetObject();
}

// A label: the player's picture and nickname on a small card.
UI::PlayerNameIndicator* MakeLabel(SceneObject& canvas) {
  // Both at the canvas's centre, where the projected points are measured from; the card sits
  // on its point.
  RectTransform& root = P::Node(canvas, "NameIndicator", {0.5f, 0.5f}, {0, 0});
  // The component goes on the zero-sized root, which marks the projected point, while the visible
  // card is a child that can be handled apart from it.
  auto& label = root.GetObject().AddComponent<UI::PlayerNameIndicator>();
  RectTransform& onScreen = P::Node(root.GetObject(), "OnScreen", {0.5f, 0.5f}, {330, 84});
  // With the pivot at the bottom centre, the card extends upwards from the point and doesn't cover
  // what lies below it.
  onScreen.pivot = {0.5f, 0.0f};
  P::Panel(onScreen, glm::vec4(0.1f, 0.09f, 0.2f, 0.78f), 42).raycastTarget = false;
  label.onScreenRoot = &onScreen;
  // The picture is larger than the card is high, 110 against 84, so it stands out by 13 units
  // above and below.
  label.playerPicture = &CreatePlayerPicture(onScreen.GetObject(), "Picture", 110, {0, 0});
  if (auto* r = engine::ui::RectOf(label.playerPicture->GetObject())) {
    r->anchorMin = r->anchorMax = {0, 0.5f};
    r->SetAnchoredPosition({42, 0});
  }
  // Marks the same spot as the centre of the name text, so the two offsets of 196 must be changed
  // together.
  RectTransform& textPos = P::Node(onScreen.GetObject(), "TextPos", {0, 0.5f}, {1, 1}, {196, 0});
  label.targetTextPos = &textPos.GetObject();
  label.onScreenNameText = &TextIn(onScreen.GetObject(), "Name", "", 36, {0, 0.5f}, {230, 60},
                                   {196, 0}, glm::vec4(1), true);
  label.onScreenNameText->richText = false;
  // Long nicknames shrink from 36 down to 20 to suit the 230 unit box.
  label.onScreenNameText->autoSize = true;
  label.onScreenNameText->minSize = 20;
  label.onScreenNameText->maxSize = 36;
  return &label;
}

}  // namespace

// Needs a logic object that outlives the HUD, since the manager and the name labels keep its
// address. Call it once for each game object, as every call adds another canvas and replaces
// logic.uiManager.
void BuildDrawItHud(SceneObject& gameObject, GameLogic& logic) {
  RectTransform& rootRect = engine::ui::AddNode(gameObject, "DrawItHud");
  auto& canvas = rootRect.GetObject().AddComponent<engine::ui::Canvas>();
  canvas.renderMode = engine::ui::RenderMode::ScreenSpaceOverlay;
  // Under the app's screens, whose shared in-game buttons (back, settings, call) sit on top.
  canvas.sortingOrder = -1;
  auto& scaler = rootRect.GetObject().AddComponent<engine::ui::CanvasScaler>();
  scaler.uiScaleMode = engine::ui::CanvasScaler::ScaleMode::ScaleWithScreenSize;
  // The sizes and offsets in the Build functions are written for this resolution, so changing it
  // means laying out the whole screen again.
  scaler.referenceResolution = {1080, 1920};
  scaler.matchWidthOrHeight = 1;
  SceneObject& root = rootRect.GetObject();

  // The name labels sit under every other layer.
  RectTransform& labels = P::FullNode(root, "NameIndicators");
  auto& indicators = labels.GetObject().AddComponent<UI::PlayerNameIndicatorManager>();
  indicators.canvasRoot = &labels;
  indicators.logic = &logic;
  // A factory function, not a ready label: it builds a new one under the parent it is given.
  indicators.labelTemplate = MakeLabel;
  indicators.defaultWorldOffset = {0, 2.1f, 0};

  // Added before the layers are built because each builder writes its widgets into this manager.
  // The logic and the manager are linked both ways.
  auto& hud = root.AddComponent<UI::UIManager>();
  hud.gameLogic = &logic;
  logic.uiManager = &hud;
  BuildTopBar(root, hud);
  BuildJudgeIndicator(root, hud);
  BuildResultPanel(root, hud, logic);
  BuildRanking(root, hud);
  // Built last, so the drawing panel lies over the top bar, the results and the ranking when it
  // slides across them.
  BuildDrawingPanel(root, hud, logic);
}

}  // namespace game::DrawIt
