#pragma once

#include <string>

#include "app/command_line.h"

namespace engine {
class App;
}

namespace game {

// The events file analytics and social events go to, in the data folder.
inline constexpr const char* kAnalyticsEventsFile = "analytics.jsonl";

// Readies the app services of a partygame run: adds them to the main scene, gives the
// platform the app's version, the events file, the remote configuration (--remote-config),
// the advert stand-in's overlay (--advert-settings; it closes adverts by itself when
// headless) and the desktop's store review (the store's web page), and stores --nickname.
// False with `error` set on a bad file or nickname.
bool SetUpAppServices(engine::App& app, const CommandLine& options, bool windowed,
                      std::string& error);

}  // namespace game
