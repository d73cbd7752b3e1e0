/*
 * Builds the settings popups in code, one for each catalogue game that has settings, under a
 * single manager. Each popup is a modal card with a theme step and a level step in the same place,
 * plus the navigation and back buttons below them. The builders only create nodes, fill the
 * components' pointers and connect taps; which step, text or mark shows later is up to those
 * components. Popups and level steps are left inactive, to be opened when needed.
 */
#include <string>

#include "core/app/game_data.h"
#include "core/app/resources_manager.h"
#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "ui/lobby/game_settings_popup.h"
#include "ui/lobby/game_settings_popup_manager.h"
#include "ui/lobby/level_selection_ui.h"
#include "ui/lobby/lobby_factories.h"
#include "ui/lobby/lobby_session.h"
#include "ui/lobby/lobby_widgets.h"
#include "ui/lobby/theme_selection_ui.h"

namespace game {

namespace P = Placeholder;
namespace W = LobbyWidgets;

namespace {

constexpr int kThemeButtons = 6;
constexpr int kLevelColumns = 4;
constexpr float kLevelPitch = 190;

// The level-button colours: played, next, locked; and marked.
constexpr glm::vec4 kPlayed{0.16f, 0.72f, 0.42f, 1};
constexpr glm::vec4 kNext{0.98f, 0.58f, 0.16f, 1};
constexpr glm::vec4 kMarked{0.22f, 0.47f, 0.98f, 1};

// Builds the host's and the client's line at the same spot on each peer and hands their objects
// back through the references, which are the step's own fields. The role isn't known here, so
// neither line is preferred.
engine::SceneObject& TopTexts(engine::SceneObject& step, const char* host, const char* client,
                              engine::SceneObject*& hostText, engine::SceneObject*& clientText) {
  hostText =
      &W::TextAt(step, "TopTextHost", host, 44, {0.5f, 1}, {860, 70}, {0, -40}, W::kGrey, true)
           .GetObject();
  clientText =
      &W::TextAt(step, "TopTextClient", client, 44, {0.5f, 1}, {860, 70}, {0, -40}, W::kGrey, true)
           .GetObject();
  return step;
}

ThemeSelectionUI& BuildThemeStep(engine::SceneObject& card) {
  engine::ui::RectTransform& step = P::Node(card, "ThemeStep", {0.5f, 1}, {900, 1060}, {0, -700});
  auto& ui = step.GetObject().AddComponent<ThemeSelectionUI>();
  ui.holder = &step.GetObject();
  TopTexts(step.GetObject(), "Choose a theme", "The host is choosing a theme...", ui.topTextHost,
           ui.topTextClient);
  for (int i = 0; i < kThemeButtons; ++i) {
    // Slots run downwards 160 apart and are 140 high, which leaves a gap of 20: slot 0 sits at
    // -170 and slot 5 at -970.
    engine::ui::RectTransform& slot =
        P::Node(step.GetObject(), ("Theme" + std::to_string(i)).c_str(), {0.5f, 1}, {820, 140},
                {0, -170 - i * 160.0f});
    auto& button = slot.GetObject().AddComponent<ThemeButton>();
    button.themeIndex = i;
    button.themeSelectionUI = &ui;
    engine::ui::RectTransform& shadow =
        P::Node(slot.GetObject(), "Shadow", {0.5f, 0.5f}, {820, 140}, {0, -8});
    button.bgShadow = &P::Panel(shadow, {0.05f, 0.02f, 0.15f, 0.75f}, 36);
    // The shadow and the highlight's panels take no raycasts, so a tap reaches the holder's panel,
    // where the Button is.
    button.bgShadow->raycastTarget = false;
    engine::ui::RectTransform& holder = P::FullNode(slot.GetObject(), "Holder");
    button.holder = &holder;
    P::Panel(holder, P::kPurple, 36);
    auto& tap = holder.GetObject().AddComponent<engine::ui::Button>();
    // The capture refers to the component itself, not to a loop variable, so it still holds after
    // this turn of the loop. The component is also the listener's owner key.
    tap.onClick.Add(&button, [&button] { button.OnClickedButton(); });
    engine::ui::RectTransform& highlight = P::FullNode(holder.GetObject(), "Highlight");
    P::Panel(highlight, W::kGold, 36).raycastTarget = false;
    engine::ui::RectTransform& inner = P::FullNode(highlight.GetObject(), "Inner");
    // Insetting the purple panel by 8 on each side leaves the gold one visible only as a border.
    inner.FillParent({8, 8, 8, 8});
    P::Panel(inner, P::kPurple, 30).raycastTarget = false;
    auto& group = highlight.GetObject().AddComponent<engine::ui::CanvasGroup>();
    // The highlight starts invisible but active, so its component only has to change the group's
    // alpha.
    group.alpha = 0;
    group.blocksRaycasts = false;
    button.highlight = &group;
    engine::ui::RectTransform& name = P::FullNode(holder.GetObject(), "Name");
    button.themeNameText = &P::Label(name, "", 50, P::kWhite);
    button.themeNameText->bold = true;
    ui.themeButtons.push_back(&button);
  }
  return ui;
}

// Fills the same rectangle as the theme step, which is why it is switched off before it is
// returned. The buttons are made up to kMaxButtons whatever the game, so a theme with more levels
// than that can't show them all.
GameSettings::LevelSelectionUI& BuildLevelStep(engine::SceneObject& card) {
  engine::ui::RectTransform& step = P::Node(card, "LevelStep", {0.5f, 1}, {900, 1060}, {0, -700});
  auto& ui = step.GetObject().AddComponent<GameSettings::LevelSelectionUI>();
  ui.holder = &step.GetObject();
  TopTexts(step.GetObject(), "Choose a level", "The host is choosing a level...", ui.topTextHost,
           ui.topTextClient);
  ui.themeNameText = &W::TextAt(step.GetObject(), "ThemeName", "", 52, {0.5f, 1}, {860, 80},
                                {0, -110}, P::kPurple, true);
  for (int i = 0; i < GameSettings::LevelSelectionUI::kMaxButtons; ++i) {
    // Cells fill row by row, with the columns centred on the step: x is -285, -95, 95 or 285.
    // Button 6 is column 2, row 1, so it lands at x = (2 - 1.5) * 190 = 95 and y = -260 - 190 =
    // -450.
    const int column = i % kLevelColumns, row = i / kLevelColumns;
    engine::ui::RectTransform& node =
        P::Node(step.GetObject(), ("Level" + std::to_string(i)).c_str(), {0.5f, 1}, {170, 170},
                {(column - (kLevelColumns - 1) / 2.0f) * kLevelPitch, -260 - row * kLevelPitch});
    // A clear panel gives the whole cell something to tap, as the coloured visuals over it have
    // raycasts turned off.
    P::Panel(node, {0, 0, 0, 0}, 0);
    auto& button = node.GetObject().AddComponent<GameSettings::LevelButton>();
    button.levelIndex = i;
    auto& tap = node.GetObject().AddComponent<engine::ui::Button>();
    tap.onClick.Add(&button, [&button] { button.OnClickedButton(); });
    // Colours and names must keep the same order, since stateVisuals is filled from it: 0 played,
    // 1 next, 2 locked.
    const glm::vec4 states[] = {kPlayed, kNext, W::kLocked};
    const char* names[] = {"Played", "Next", "Locked"};
    for (int s = 0; s < 3; ++s) {
      engine::ui::RectTransform& visual = P::FullNode(node.GetObject(), names[s]);
      engine::ui::Image& image = P::Panel(visual, states[s], 36);
      image.raycastTarget = false;
      button.stateVisuals.push_back(&image);
    }
    engine::ui::RectTransform& marked = P::FullNode(node.GetObject(), "Selected");
    P::Panel(marked, W::kGold, 36).raycastTarget = false;
    engine::ui::RectTransform& markedInner = P::FullNode(marked.GetObject(), "Inner");
    markedInner.FillParent({10, 10, 10, 10});
    P::Panel(markedInner, kMarked, 28).raycastTarget = false;
    marked.GetObject().SetActive(false);
    button.selectedVisual = &marked.GetObject();
    engine::ui::RectTransform& label = P::FullNode(node.GetObject(), "Number");
    // Indices count from 0 and labels from 1, so button 0 reads "1". The label is added last to
    // lie over the state visuals and the mark.
    button.levelIndexText = &P::Label(label, std::to_string(i + 1), 64, P::kWhite);
    button.levelIndexText->bold = true;
    ui.levelButtons.push_back(&button);
  }
  step.GetObject().SetActive(false);
  return ui;
}

// The popup component sits on the card's parent, so switching the holder off takes the card with
// it. It keeps a pointer to game, which must therefore outlive the popup.
GameSettingsPopUp& BuildPopUp(engine::SceneObject& parent, GameData& game) {
  engine::ui::RectTransform& card = W::ModalCard(parent, game.gameKey.c_str(), {960, 1480});
  engine::SceneObject& holder = *card.GetObject().Parent();
  auto& popUp = holder.AddComponent<GameSettingsPopUp>();
  popUp.gameData = &game;
  popUp.holder = &holder;
  popUp.gameNameText = &W::TextAt(card.GetObject(), "GameName", game.GameName, 66, {0.5f, 1},
                                  {880, 100}, {0, -90}, P::kInk, true);
  popUp.themeSelection = &BuildThemeStep(card.GetObject());
  popUp.uiLevelSelection = &BuildLevelStep(card.GetObject());

  engine::ui::Button& navigation = P::LabelButton(card.GetObject(), "NavigationButton", "Next",
                                                  {0.5f, 0}, {460, 130}, {180, 110}, P::kGreen, 54);
  navigation.onClick.Add(&popUp, [&popUp] { popUp.Host_OnClickedNavigationButton(); });
  popUp.startGameButton = &navigation.GetObject();
  // Depends on P::LabelButton naming its text child "Label".
  popUp.navigationButtonText =
      navigation.GetObject().FindChild("Label")->GetComponent<engine::ui::Text>();
  engine::ui::Button& back = P::LabelButton(card.GetObject(), "BackButton", "Back", {0.5f, 0},
                                            {300, 130}, {-260, 110}, W::kGrey, 54);
  // The role is asked at the tap, not while building, because one popup serves the peer both as
  // host and as client.
  back.onClick.Add(&popUp, [&popUp] {
    if (IsSessionHost())
      popUp.Host_OnClickedBackButton();
    else
      popUp.Client_OnClickedBackButton();
  });
  popUp.backButton = &back.GetObject();
  holder.SetActive(false);
  return popUp;
}

}  // namespace

// The catalogue is read once, here, so it has to be loaded before this call; with no
// ResourcesManager the manager comes back without popups.
GameSettingsPopUpManager& CreateGameSettingsPopUps(engine::SceneObject& parent) {
  engine::ui::RectTransform& root = P::FullNode(parent, "GameSettings");
  auto& manager = root.GetObject().AddComponent<GameSettingsPopUpManager>();
  if (ResourcesManager* resources = ResourcesManager::I())
    for (const auto& game : resources->GameList)
      if (game && game->hasSettings)
        manager.gameSettingsPopUps.push_back(&BuildPopUp(root.GetObject(), *game));
  return manager;
}

}  // namespace game
