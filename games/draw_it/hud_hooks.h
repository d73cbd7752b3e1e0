#pragma once

// The HUD pieces every game shares, as the drawing game calls them: the strip of players who
// pressed continue and the end screen's podium.

#include <vector>

#include <glm/glm.hpp>

namespace engine {
class SceneObject;
}

namespace game {
class InGameUserDataContainer;
class UI_ContinueByUserConsent;
}  // namespace game

namespace game::DrawIt {

// The strip under `parent`, centred on `anchor` and moved by `offset`.
UI_ContinueByUserConsent* BuildConsentStrip(engine::SceneObject& parent, glm::vec2 anchor,
                                            glm::vec2 offset);
void ConsentConfigPictures(UI_ContinueByUserConsent* strip,
                           const std::vector<const InGameUserDataContainer*>& records);
void ConsentUserChecked(UI_ContinueByUserConsent* strip, const InGameUserDataContainer* record);
void ConsentResetChecks(UI_ContinueByUserConsent* strip);
// The end screen's podium with the level's best (at most three) records.
void ShowLevelEndPodium(const std::vector<InGameUserDataContainer*>& ranking);

}  // namespace game::DrawIt
