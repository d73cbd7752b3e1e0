#pragma once

namespace engine {
class App;
}

namespace game {

// The app services of the main scene, one object each: the analytics SDK manager (first, so
// the SDK is up before the others start), the played-time events, the social events, the
// interstitial advert policy, the review prompt's schedule and handler, and the store page.
void CreateAppServices(engine::App& app);

}  // namespace game
