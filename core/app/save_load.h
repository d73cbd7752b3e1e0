#pragma once

#include <string>

#include "core/app/player_progress.h"
#include "engine/component.h"

namespace game {

// Holds the progress record in memory and keeps it in the preference store as
// JSON. The first one created becomes I(); a second copy stays inert.
class SaveLoad : public engine::Component {
 public:
  static SaveLoad* I();

  static constexpr const char* kDefaultSaveName = "PlayerSave";

  explicit SaveLoad(std::string saveName = kDefaultSaveName, PlayerProgress initial = {});

  // The preference key.
  std::string playerSaveName;
  PlayerProgress playerProgress;

  // Stores the record as compact JSON under playerSaveName and saves the store.
  void SaveToJson();
  // Writes the in-memory record when nothing is stored, else reads the stored one.
  // An unreadable stored text keeps the in-memory record and is left as it is
  // until the next save.
  void LoadFromJson();

 protected:
  void Awake() override;
  void Update() override;

 private:
  bool warnedUnreadable_ = false;
};

}  // namespace game
