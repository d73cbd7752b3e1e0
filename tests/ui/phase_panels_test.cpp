// The phase switcher, the menu panel's own rule and the gold label.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/app/currency_manager.h"
#include "core/app/game_manager.h"
#include "core/app/save_load.h"
#include "engine/ui/text.h"
#include "tests/ui/ui_fixture.h"
#include "ui/menu/shell_factory.h"
#include "ui/menu/ui_manager.h"
#include "ui/menu/ui_menu.h"

namespace game {
namespace {

// Writes "S<index>" or "H<index>" to a shared log.
class RecordingPanel : public UiBase {
 public:
  // The log is borrowed, not owned, so it has to outlive the panel's calls.
  RecordingPanel(int index, std::string* log) : index_(index), log_(log) {}
  // The trailing space separates the entries. As all panels append to one string, comparing it
  // checks the order of the calls as well as which were made.
  void ShowUi() override { log_->append(1, 'S').append(std::to_string(index_)).append(1, ' '); }
  void HideUi() override { log_->append(1, 'H').append(std::to_string(index_)).append(1, ' '); }

 private:
  int index_;
  std::string* log_;
};

class PhasePanelsTest : public UiFixture {
 protected:
  // Does not step, unlike the other fixtures here, so that a test can add panels, labels or saved
  // gold before the components first run.
  PhasePanelsTest()
      : gm(app.CreateObject("GameManager").AddComponent<GameManager>()),
        save(app.CreateObject("SaveLoad").AddComponent<SaveLoad>()),
        ui(app.CreateObject("UiManager").AddComponent<UiManager>()) {}
  engine::ui::Text& Label(const char* name) {
    return Box(name, 0, 0, 200, 60).GetObject().AddComponent<engine::ui::Text>();
  }
  // A panel's index equals its place in Uis only while the list starts empty, so call this once
  // per test.
  void AddPanels(int count) {
    for (int i = 0; i < count; ++i)
      ui.Uis.push_back(&app.CreateObject("Panel").AddComponent<RecordingPanel>(i, &log));
  }
  GameManager& gm;
  SaveLoad& save;
  UiManager& ui;
  std::string log;
};

TEST_F(PhasePanelsTest, ShowsThePanelOfThePhaseAndHidesTheOthersInIndexOrder) {
  AddPanels(4);
  Step();
  EXPECT_EQ(UiManager::I(), &ui);
  const struct {
    GamePhase phase;
    const char* expected;
  } cases[] = {{GamePhase::Lobby, "H0 S1 H2 H3 "},
               {GamePhase::Game, "H0 H1 S2 H3 "},
               {GamePhase::End, "H0 H1 H2 S3 "},
               {GamePhase::Menu, "S0 H1 H2 H3 "}};
  // The phase's number picks the panel: Lobby is 1, so panel 1 is shown and 0, 2 and 3 are hidden.
  // Clearing the log keeps the cases apart.
  for (const auto& c : cases) {
    log.clear();
    gm.ChangeGameState(c.phase);
    EXPECT_EQ(log, c.expected) << GamePhaseName(c.phase);
  }
  // A phase beyond the panels leaves them all hidden.
  ui.Uis.resize(2);
  // Only panels 0 and 1 are left, and Game is 2, so no index matches and nothing past the end of
  // the list may be touched.
  log.clear();
  gm.ChangeGameState(GamePhase::Game);
  EXPECT_EQ(log, "H0 H1 ");
}

TEST_F(PhasePanelsTest, MenuPanelIsShownInMenuAndLobbyOnly) {
  auto& menu = app.CreateObject("Menu").AddComponent<Ui_Menu>();
  menu.UIMenuHolder = &app.CreateObject("UIMenuHolder");
  Step();
  const struct {
    GamePhase phase;
    bool shown;
  } cases[] = {{GamePhase::Game, false},
               {GamePhase::Lobby, true},
               {GamePhase::Menu, true},
               {GamePhase::End, false}};
  for (const auto& c : cases) {
    gm.ChangeGameState(c.phase);
    EXPECT_EQ(menu.UIMenuHolder->ActiveSelf(), c.shown) << GamePhaseName(c.phase);
  }
  // Disabled, it stops following; enabled again, it follows.
  gm.ChangeGameState(GamePhase::Menu);
  // Disabled while its holder is visible, so the holder staying visible in Game proves that the
  // change was not followed.
  menu.SetEnabled(false);
  gm.ChangeGameState(GamePhase::Game);
  EXPECT_TRUE(menu.UIMenuHolder->ActiveSelf());
  // The phase is already Game at this point; the test sets it again before expecting the holder to
  // be hidden.
  menu.SetEnabled(true);
  gm.ChangeGameState(GamePhase::Game);
  EXPECT_FALSE(menu.UIMenuHolder->ActiveSelf());
}

TEST_F(PhasePanelsTest, GoldChangesPopUpEachTimeAndTheAmountRefreshesOnceAfterTheLast) {
  // Set before the first step, so that the label starts from the saved amount.
  save.playerProgress.gold = 10;
  ui.goldText = &Label("Gold");
  ui.plusGold = &Label("Plus");
  Step();
  EXPECT_EQ(ui.goldText->text, "10");

  // Hidden by hand, so that the first change has to switch it on.
  ui.plusGold->GetObject().SetActive(false);
  struct Change {
    int amount;
    const char* shown;
  };
  const Change changes[] = {{5, "+5"}, {-3, "-3"}, {0, "0"}};
  for (const Change& c : changes) {
    // SpendGold takes a positive amount, so -3 is spent as 3. Zero goes through GainGold and is
    // shown without a sign.
    if (c.amount >= 0)
      CurrencyManager::GainGold(c.amount);
    else
      ASSERT_TRUE(CurrencyManager::SpendGold(-c.amount));
    EXPECT_EQ(ui.plusGold->text, c.shown);
    EXPECT_TRUE(ui.plusGold->GetObject().ActiveSelf());
    // The third check comes 0.9 s after the first change, and the label still reads 10 because
    // only the last change's wait counts.
    StepSeconds(0.3);
    EXPECT_EQ(ui.goldText->text, "10") << "refreshed before 1 s after the last change";
  }
  // 0.3 + 0.6 = 0.9 s after the last change is still too early; the next 0.2 s pass the one second
  // mark, and the label jumps to 10 + 5 - 3 + 0 = 12.
  StepSeconds(0.6);
  EXPECT_EQ(ui.goldText->text, "10");
  StepSeconds(0.2);
  EXPECT_EQ(ui.goldText->text, "12");
  EXPECT_EQ(ui.targetGold, 12.0f);
}

// The gold bar as the menu scene builds it: each change pops its label in, which then fades
// and ends hidden; a change during the fade starts it over.
class GoldBarTest : public UiFixture {
 protected:
  // The game and save managers are created before the gold bar, and the step lets all three start
  // before a test changes the gold.
  GoldBarTest() {
    app.CreateObject("GameManager").AddComponent<GameManager>();
    app.CreateObject("SaveLoad").AddComponent<SaveLoad>();
    ui = &CreateUiManager(canvas->GetObject(), {});
    Step();
  }
  float Scale() const { return ui->plusGold->GetTransform().localScale.x; }
  UiManager* ui = nullptr;
};

TEST_F(GoldBarTest, TheChangeLabelPopsInFadesAndEndsHidden) {
  engine::SceneObject& label = ui->plusGold->GetObject();
  EXPECT_FALSE(label.ActiveSelf());
  // The second round begins 1.4 s into the first, in the middle of the fade, so the same checks
  // prove that alpha and scale start over.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    CurrencyManager::GainGold(4);
    EXPECT_EQ(ui->plusGold->text, "+4");
    EXPECT_TRUE(label.ActiveSelf());
    EXPECT_EQ(ui->plusGold->color.a, 1.0f);
    EXPECT_LT(Scale(), 0.9f) << "no pop";
    // At 0.5 s the pop has settled at full size, but the fade has not begun.
    StepSeconds(0.5);
    EXPECT_NEAR(Scale(), 1.0f, 1e-3f);
    EXPECT_EQ(ui->plusGold->color.a, 1.0f);
    StepSeconds(0.9);
    EXPECT_TRUE(label.ActiveSelf());
    EXPECT_GT(ui->plusGold->color.a, 0.0f);
    EXPECT_LT(ui->plusGold->color.a, 1.0f) << "not fading";
  }
  // 1.4 + 0.5 = 1.9 s after the last gain the fade is over and the label hidden. The amount has
  // refreshed too: two gains of 4 make 8.
  StepSeconds(0.5);
  EXPECT_FALSE(label.ActiveSelf());
  EXPECT_EQ(ui->goldText->text, "8");
}

TEST_F(PhasePanelsTest, PlayButtonStartsTheLevel) {
  Step();
  ui.OnClickPlayButton();
  EXPECT_EQ(gm.currentGamePhase, GamePhase::Game);
}

}  // namespace
}  // namespace game
