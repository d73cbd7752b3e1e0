#pragma once

#include "engine/event.h"

namespace game {

// Facade over the gold of the stored progress record (SaveLoad::I()).
class CurrencyManager {
 public:
  // The record's gold (0 without a record); writing does not save.
  static int gold();
  static void gold(int value);

  // gold += amount, animates +amount, then saves.
  static void GainGold(int amount);
  // With enough gold: gold -= amount, saves, animates -amount, true.
  // Otherwise nothing changes and false.
  static bool SpendGold(int amount);

  // Asks the UI to animate a gold change (signed amount); the menus subscribe.
  static engine::Event<int>& OnAnimateGoldChange();

  CurrencyManager() = delete;
};

}  // namespace game
