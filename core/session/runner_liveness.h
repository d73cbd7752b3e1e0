#pragma once

namespace engine {
class App;
}
namespace net {
class NetworkRunner;
}

namespace game {

// True when `runner` is still a live runner of the App. Looks the pointer up among the App's
// objects without dereferencing it, so a runner destroyed from outside is never touched.
bool IsLiveRunner(engine::App& app, const net::NetworkRunner* runner);

}  // namespace game
