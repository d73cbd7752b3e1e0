#pragma once

namespace engine {
class SceneObject;
}

namespace game {

class OnBoardingManager;

// The onboarding flow under `parent` ("OnBoarding", full screen, hidden until it opens) over
// the main menu's `menuHolder`, with its two off-screen character studios as scene roots: the
// avatars' pictures and the player's character of the permission step.
OnBoardingManager& CreateOnBoarding(engine::SceneObject& parent, engine::SceneObject& menuHolder);

}  // namespace game
