/*
 * Loads the progress record from the preference store on Awake and writes it back when Space is
 * pressed or SaveToJson is called. The component that holds the singleton slot is the one that
 * loads and reacts to the key.
 */
#include "core/app/save_load.h"

#include "engine/app.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/preferences.h"

namespace game {

SaveLoad* SaveLoad::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<SaveLoad>() : nullptr;
}

SaveLoad::SaveLoad(std::string saveName, PlayerProgress initial)
    : playerSaveName(std::move(saveName)), playerProgress(initial) {}

void SaveLoad::Awake() {
  // With the slot already taken, this copy neither registers nor loads.
  if (I()) return;
  GetApp().SetSingleton<SaveLoad>(this);
  LoadFromJson();
}

void SaveLoad::Update() {
  if (I() != this) return;
  if (GetApp().GetInput().GetKeyDown(engine::Key::Space)) SaveToJson();
}

void SaveLoad::SaveToJson() {
  engine::Preferences& prefs = GetApp().Prefs();
  prefs.SetString(playerSaveName, playerProgress.ToJson());
  prefs.Save();
}

void SaveLoad::LoadFromJson() {
  engine::Preferences& prefs = GetApp().Prefs();
  if (!prefs.HasKey(playerSaveName)) {
    SaveToJson();
    return;
  }
  std::string error;
  // Parsing fills a separate record, so playerProgress is replaced only after a complete,
  // successful read.
  PlayerProgress stored;
  if (!PlayerProgress::FromJson(prefs.GetString(playerSaveName, ""), stored, &error)) {
    // Repeated loads of unreadable text log one warning per component.
    if (!warnedUnreadable_) {
      warnedUnreadable_ = true;
      engine::LogWarning("[SaveLoad] Stored \"" + playerSaveName + "\" is unreadable (" + error +
                         "); keeping the record in memory and the stored text until the next save");
    }
    return;
  }
  playerProgress = stored;
}

}  // namespace game
