/*
 * Changes the gold in the progress record, saves it and announces the signed change through an
 * event held by the current App. Without a record, reads give 0 and changes are dropped with a
 * warning.
 */
#include "core/app/currency_manager.h"

#include <limits>

#include "core/app/save_load.h"
#include "engine/app.h"
#include "engine/log.h"

namespace game {

namespace {

struct CurrencyEvents {
  engine::Event<int> animateGoldChange;
};

// Adds in 64 bits and clamps, so a full purse stays at the int maximum instead of wrapping to a
// negative amount.
int SaturatingAdd(int a, int b) {
  long long sum = static_cast<long long>(a) + b;
  if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(sum);
}

// The lowest int has no positive counterpart, and negating it would overflow.
int SaturatingNegate(int a) {
  return a == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : -a;
}

SaveLoad* Record(const char* operation) {
  SaveLoad* save = SaveLoad::I();
  if (!save)
    engine::LogWarning(std::string("[CurrencyManager] No progress record for ") + operation);
  return save;
}

}  // namespace

engine::Event<int>& CurrencyManager::OnAnimateGoldChange() {
  return engine::App::Current().State<CurrencyEvents>().animateGoldChange;
}

int CurrencyManager::gold() {
  SaveLoad* save = SaveLoad::I();
  return save ? save->playerProgress.gold : 0;
}

void CurrencyManager::gold(int value) {
  if (SaveLoad* save = Record("setting gold")) save->playerProgress.gold = value;
}

void CurrencyManager::GainGold(int amount) {
  SaveLoad* save = Record("GainGold");
  if (!save) return;
  save->playerProgress.gold = SaturatingAdd(save->playerProgress.gold, amount);
  // Listeners run before the save here, but after it in SpendGold; both already see the new total.
  OnAnimateGoldChange().Invoke(amount);
  save->SaveToJson();
}

bool CurrencyManager::SpendGold(int amount) {
  SaveLoad* save = Record("SpendGold");
  if (!save || save->playerProgress.gold < amount) return false;
  save->playerProgress.gold = SaturatingAdd(save->playerProgress.gold, SaturatingNegate(amount));
  save->SaveToJson();
  OnAnimateGoldChange().Invoke(SaturatingNegate(amount));
  return true;
}

}  // namespace game
