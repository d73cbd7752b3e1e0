/*
 * Gives the shared HUD calls empty bodies: BuildConsentStrip returns null and the others ignore
 * their arguments, so callers must cope with having no strip.
 */
#include "games/draw_it/hud_hooks.h"

namespace game::DrawIt {

UI_ContinueByUserConsent* BuildConsentStrip(engine::SceneObject&, glm::vec2, glm::vec2) {
  return nullptr;
}
void ConsentConfigPictures(UI_ContinueByUserConsent*,
                           const std::vector<const InGameUserDataContainer*>&) {}
void ConsentUserChecked(UI_ContinueByUserConsent*, const InGameUserDataContainer*) {}
void ConsentResetChecks(UI_ContinueByUserConsent*) {}
void ShowLevelEndPodium(const std::vector<InGameUserDataContainer*>&) {}

}  // namespace game::DrawIt
