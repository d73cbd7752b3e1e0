/*
 * Builds the disconnect panel, the confirm dialog and the gold bar with its UiManager, each from
 * plain nodes under the given parent. The two modal screens share ModalCard for their dimmed
 * background and card, then hand pointers to their nodes to a controller component. Each
 * controller sits on an object beside its nodes, so hiding a panel does not switch off the code
 * that has to show it again. The functions do not depend on each other's results.
 */
#include "ui/menu/shell_factory.h"

#include <utility>

#include "engine/scene_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "ui/menu/confirm_dialog.h"
#include "ui/menu/disconnect_ui.h"
#include "ui/menu/placeholder_widgets.h"
#include "ui/menu/ui_manager.h"
#include "ui/menu/ui_pop_and_fade.h"

namespace game {

namespace P = Placeholder;

namespace {

// A dimmed full-screen holder that swallows touches, with a centred card.
engine::ui::RectTransform& ModalCard(engine::SceneObject& parent, const char* name,
                                     glm::vec2 size) {
  // Returns the full-screen root, since that is what gets shown and hidden. The callers find the
  // card by the name "Card", so the name here and in their lookups must match.
  engine::ui::RectTransform& root = P::FullNode(parent, name);
  P::Panel(root, P::kDim, 0);
  engine::ui::RectTransform& card = P::Node(root.GetObject(), "Card", {0.5f, 0.5f}, size);
  P::Panel(card, P::kPanel, 36);
  return root;
}

}  // namespace

DisconnectUI& CreateDisconnectPanel(engine::SceneObject& parent) {
  engine::ui::RectTransform& root = ModalCard(parent, "DisconnectPanel", {880, 620});
  engine::SceneObject& card = *root.GetObject().FindChild("Card");
  auto& ui = parent.CreateChild("DisconnectUI").AddComponent<DisconnectUI>();
  ui.disconnectPanel = &root.GetObject();

  engine::ui::RectTransform& title = P::Node(card, "Title", {0.5f, 1}, {800, 90}, {0, -80});
  P::Label(title, "Disconnected", 54).bold = true;
  engine::ui::RectTransform& message = P::Node(card, "Message", {0.5f, 0.5f}, {780, 260}, {0, 20});
  ui.disconnectMessage = &P::Label(message, "", 38);

  // The visible buttons stay centred in their row.
  engine::ui::RectTransform& row = P::Node(card, "Buttons", {0.5f, 0}, {760, 110}, {0, 100});
  auto& layout = row.GetObject().AddComponent<engine::ui::HorizontalLayoutGroup>();
  layout.spacing = 40;
  layout.childAlignment = engine::ui::TextAnchor::MiddleCenter;
  // Without forced expansion the buttons keep their preferred width. Two take 320 + 40 + 320 = 680
  // of the row's 760, leaving 40 at each side; a single visible one is centred with 220 at each
  // side.
  layout.childForceExpandWidth = layout.childForceExpandHeight = false;
  auto rowButton = [&](const char* name, const char* label,
                       glm::vec4 color) -> engine::ui::Button& {
    engine::ui::Button& b =
        P::LabelButton(row.GetObject(), name, label, {0.5f, 0.5f}, {320, 110}, {0, 0}, color);
    // The layout group sizes its children from this element, so the numbers repeat the size given
    // to LabelButton.
    auto& element = b.GetObject().AddComponent<engine::ui::LayoutElement>();
    element.preferredWidth = 320;
    element.preferredHeight = 110;
    return b;
  };
  engine::ui::Button& ok = rowButton("OkButton", "OK", P::kBlue);
  ok.onClick.Add(&ui, [&ui] { ui.OnDisconnectButtonClicked(); });
  engine::ui::Button& update = rowButton("UpdateAppButton", "Update", P::kGreen);
  update.onClick.Add(&ui, [&ui] { ui.OnClickUpdateApp(); });
  // The whole object is handed over, not the Button component, so the button can be taken out of
  // the row and the layout closes the gap.
  ui.updateAppButton = &update.GetObject();
  root.GetObject().SetActive(false);
  return ui;
}

ConfirmDialog& CreateConfirmDialog(engine::SceneObject& parent) {
  engine::ui::RectTransform& root = ModalCard(parent, "ConfirmDialog", {860, 520});
  engine::SceneObject& card = *root.GetObject().FindChild("Card");
  engine::ui::RectTransform& title = P::Node(card, "Title", {0.5f, 1}, {780, 90}, {0, -80});
  engine::ui::Text& titleText = P::Label(title, "Are you sure?", 54);
  titleText.bold = true;
  engine::ui::RectTransform& message = P::Node(card, "Message", {0.5f, 0.5f}, {760, 160}, {0, 30});
  engine::ui::Text& messageText = P::Label(message, "", 38);
  // Centres at -180 and 180 with a width of 320 leave 40 between the two buttons. Their clicks are
  // not wired here; the dialog receives the buttons themselves.
  engine::ui::Button& yes =
      P::LabelButton(card, "YesButton", "Yes", {0.5f, 0}, {320, 110}, {-180, 100}, P::kRed);
  engine::ui::Button& cancel =
      P::LabelButton(card, "CancelButton", "Cancel", {0.5f, 0}, {320, 110}, {180, 100}, P::kBlue);
  // The dialog object is created after its references, so its creation hook can close it.
  auto& dialog = parent.CreateChild("ConfirmDialogController").AddComponent<ConfirmDialog>();
  dialog.root = &root.GetObject();
  dialog.titleText = &titleText;
  dialog.messageText = &messageText;
  dialog.yesButton = &yes;
  dialog.cancelButton = &cancel;
  // Comes after the assignments because `root` is still unset while AddComponent runs.
  dialog.Hide();
  return dialog;
}

UiManager& CreateUiManager(engine::SceneObject& parent, std::vector<UiBase*> phasePanels) {
  engine::ui::RectTransform& bar = P::Node(parent, "GoldBar", {1, 1}, {300, 96}, {-190, -90});
  P::Panel(bar, {0, 0, 0, 0.35f}, 48);
  // The coin covers 20 to 84 from the bar's left edge. The amount is 180 wide and centred 40 right
  // of the middle, so it starts at 100 and clears the coin by 16.
  engine::ui::RectTransform& coin = P::Node(bar.GetObject(), "Coin", {0, 0.5f}, {64, 64}, {52, 0});
  P::Panel(coin, {1.0f, 0.8f, 0.2f, 1}, 32);
  engine::ui::RectTransform& amount =
      P::Node(bar.GetObject(), "Gold", {0.5f, 0.5f}, {180, 80}, {40, 0});
  engine::ui::Text& goldText = P::Label(amount, "0", 44, P::kWhite);
  goldText.bold = true;
  engine::ui::RectTransform& plus =
      P::Node(bar.GetObject(), "PlusGold", {0.5f, 0}, {200, 60}, {40, -40});
  engine::ui::Text& plusGold = P::Label(plus, "", 36, {1.0f, 0.85f, 0.3f, 1});
  plusGold.bold = true;
  plus.GetObject().AddComponent<UiPopAndFade>();
  // The gain label starts hidden; the manager gets a pointer to its text below.
  plus.GetObject().SetActive(false);

  auto& manager = parent.CreateChild("UiManager").AddComponent<UiManager>();
  // Takes over the list, but the panels it points to are not owned here and must outlive their use
  // by the manager.
  manager.Uis = std::move(phasePanels);
  manager.goldText = &goldText;
  manager.plusGold = &plusGold;
  return manager;
}

}  // namespace game
