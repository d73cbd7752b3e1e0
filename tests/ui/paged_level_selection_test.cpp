// The paged level panel: sixteen levels a page, played / playable / unplayed / selected marks
// from the viewer's progress, paging with its slide, and a client viewer that only watches.

#include <string>

#include <gtest/gtest.h>

#include "core/app/game_manager.h"
#include "engine/ui/inspect.h"
#include "engine/ui/text.h"
#include "tests/ui/ui_fixture.h"
#include "ui/lobby/lobby_factories.h"
#include "ui/lobby/ui_level_selection.h"

namespace game {
namespace {

using engine::ui::NodeActive;

class PagedLevelSelectionTest : public UiFixture {
 protected:
  PagedLevelSelectionTest() : gm(app.CreateObject("GameManager").AddComponent<GameManager>()) {
    engine::App::Scope scope(app);
    panel = &CreatePagedLevelSelection(canvas->GetObject(), 20);
    Step();
  }
  // The shown slots as letters: P played, C playable (not completed), U unplayed, S selected.
  std::string Page() {
    std::string out;
    for (Ui_LevelButton* b : panel->levelButtons) {
      if (!b->GetObject().ActiveSelf()) continue;
      out += b->playedGo->ActiveSelf()                         ? 'P'
             : b->PlayableButNotCompletedLevelGo->ActiveSelf() ? 'C'
             : b->selectedGo->ActiveSelf()                     ? 'S'
                                                               : 'U';
    }
    return out;
  }
  void Open(int progress, int selected, ViewerType viewer) {
    engine::App::Scope scope(app);
    gm.ChangeGameState(GamePhase::Game);
    panel->OpenLevelSelectionUI(progress, selected, viewer);
    Step();
  }
  GameManager& gm;
  Ui_LevelSelection* panel = nullptr;
};

TEST_F(PagedLevelSelectionTest, PagesOfSixteenWithTheProgressMarks) {
  // Only a running game opens it.
  panel->OpenLevelSelectionUI(3, 3, ViewerType::Host);
  EXPECT_FALSE(panel->isOpen);

  Open(3, 3, ViewerType::Host);
  ASSERT_TRUE(panel->isOpen);
  EXPECT_EQ(Page(), "PPPSUUUUUUUUUUUU");
  EXPECT_EQ(panel->levelButtons[0]->levelText->text, "1");
  EXPECT_EQ(panel->levelButtons[15]->levelText->text, "16");
  EXPECT_TRUE(NodeActive(app, "Canvas/LevelSelection/Card/BotButtons/PlayButton"));
  EXPECT_TRUE(NodeActive(app, "Canvas/LevelSelection/Card/ChooseALevel"));
  EXPECT_EQ(panel->playText->text, "Play");

  // Level 6 is beyond the progress; level 2 is played and may be picked.
  panel->levelButtons[5]->OnClickLevel();
  StepSeconds(0.1);
  EXPECT_EQ(panel->currentSelectedLevel, 3);
  panel->levelButtons[1]->OnClickLevel();
  StepSeconds(0.1);
  EXPECT_EQ(Page(), "PSPCUUUUUUUUUUUU");

  // The next page slides in with the last four levels; next again stays there.
  panel->OnClickNextPage();
  StepSeconds(1);
  EXPECT_EQ(panel->currentPage, 1);
  EXPECT_EQ(Page(), "UUUU");
  EXPECT_EQ(panel->levelButtons[3]->levelText->text, "20");
  EXPECT_NEAR(panel->levelsHolder->AnchoredPosition().x, panel->midPos->AnchoredPosition().x, 1);
  panel->OnClickNextPage();
  StepSeconds(1);
  EXPECT_EQ(panel->currentPage, 1);
  panel->OnClickPreviousPage();
  StepSeconds(1);
  EXPECT_EQ(panel->currentPage, 0);

  // Back in the lobby it closes.
  gm.ChangeGameState(GamePhase::Lobby);
  EXPECT_FALSE(panel->isOpen);
  EXPECT_FALSE(NodeActive(app, "Canvas/LevelSelection"));
}

TEST_F(PagedLevelSelectionTest, AClientViewerOnlyWatches) {
  Open(3, 3, ViewerType::Client);
  EXPECT_TRUE(NodeActive(app, "Canvas/LevelSelection/Card/HostIsChoosing"));
  EXPECT_FALSE(NodeActive(app, "Canvas/LevelSelection/Card/ChooseALevel"));
  EXPECT_FALSE(NodeActive(app, "Canvas/LevelSelection/Card/BotButtons/PlayButton"));
  panel->levelButtons[0]->OnClickLevel();
  StepSeconds(0.1);
  EXPECT_EQ(panel->currentSelectedLevel, 3);
}

TEST_F(PagedLevelSelectionTest, AStateOutsideTheListIsAnError) {
  EXPECT_FALSE(panel->levelButtons[0]->ConfigButton(static_cast<LevelButtonPlayedState>(7), 1));
  EXPECT_TRUE(app.GetLog().Contains("buttonState"));
}

}  // namespace
}  // namespace game
