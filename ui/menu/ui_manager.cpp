/*
 * Switches the phase panels and keeps the gold label up to date. Phase changes come from
 * GameManager and go through OnPhase to the panels; gold changes come from CurrencyManager's
 * event, which shows the signed amount and delays the new total. The click methods pass the button
 * presses on to the current GameManager and do nothing if there is none.
 */
#include "ui/menu/ui_manager.h"

#include <string>

#include "core/app/currency_manager.h"
#include "core/app/game_manager.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tweens.h"

namespace game {
namespace {

// The cast drops the fraction, so 12.9 is shown as 12.
std::string Decimal(float value) {
  return std::to_string(static_cast<long long>(value));
}

}  // namespace

UiManager* UiManager::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<UiManager>() : nullptr;
}

void UiManager::Awake() {
  GetApp().SetSingleton<UiManager>(this);
}

void UiManager::Start() {
  if (GameManager* manager = GameManager::I()) {
    subscribedTo_ = manager;
    phaseHandle_ = manager->OnGamePhaseChange.Add([this](GamePhase p) { OnPhase(p); });
  } else {
    engine::LogWarning("UiManager: no GameManager to follow");
  }
  // Added even without a GameManager: the gold label works when no phases arrive.
  CurrencyManager::OnAnimateGoldChange().Add(this, [this](int amount) { StartGoldAnim(amount); });
  SetGoldAndGemValues();
}

void UiManager::OnDestroy() {
  // The delayed call holds `this`, so it must not outlive the object.
  pendingRefresh_.Kill();
  if (subscribedTo_ && subscribedTo_ == GameManager::I())
    subscribedTo_->OnGamePhaseChange.Remove(phaseHandle_);
  CurrencyManager::OnAnimateGoldChange().RemoveAll(this);
}

void UiManager::OnPhase(GamePhase phase) {
  const int value = static_cast<int>(phase);
  // An empty slot is skipped but still takes up its index. A phase value beyond the list hides
  // every panel.
  for (int i = 0; i < static_cast<int>(Uis.size()); ++i) {
    if (!Uis[i]) continue;
    if (i == value)
      Uis[i]->ShowUi();
    else
      Uis[i]->HideUi();
  }
}

void UiManager::SetGoldAndGemValues() {
  const int gold = CurrencyManager::gold();
  if (goldText) goldText->text = std::to_string(gold);
  targetGold = static_cast<float>(gold);
  currentGem = static_cast<float>(gold);
}

void UiManager::ChangeGemValue(float targetValue) {
  targetGold = targetValue;
  if (goldText) goldText->text = Decimal(targetValue);
}

void UiManager::StartGoldAnim(int changeAmount) {
  if (plusGold) {
    // Switching the node off and on runs its OnEnable handlers again, even if the last change is
    // still on show. The text is set in between, so they start with the new amount.
    plusGold->GetObject().SetActive(false);
    std::string amount = std::to_string(changeAmount);
    // Negative numbers bring their own sign: 50 gives "+50", -20 gives "-20" and 0 stays "0".
    if (changeAmount > 0) amount.insert(0, 1, '+');
    plusGold->text = amount;
    plusGold->GetObject().SetActive(true);
  }
  UpgradeGoldAmount();
}

void UiManager::UpgradeGoldAmount() {
  // Each change restarts the wait: changes at 0 s and 0.6 s give a single refresh at about 1.6 s,
  // with the total read at the second change.
  pendingRefresh_.Kill();
  targetGold = static_cast<float>(CurrencyManager::gold());
  pendingRefresh_ = GetApp().Tweens().DelayedCall(1, [this] { StopInvoke(); });
  pendingRefresh_.SetTarget(&GetObject());
}

void UiManager::StopInvoke() {
  pendingRefresh_ = {};
  if (goldText) goldText->text = Decimal(targetGold);
}

void UiManager::OnClickNextLevel() {
  if (GameManager* manager = GameManager::I()) manager->OnClickNextLevel();
}

void UiManager::OnClickRestart() {
  if (GameManager* manager = GameManager::I()) manager->OnClickRestart();
}

void UiManager::OnClickPlayButton() {
  if (GameManager* manager = GameManager::I()) manager->StartLevel();
}

void UiManager::OpenCloseBgFade(bool open) {
  if (bg) engine::ui::TweenAlpha(*bg, open ? 0.8f : 0.0f, 0.5f);
}

}  // namespace game
