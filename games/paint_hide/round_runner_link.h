#pragma once

namespace engine {
class App;
}
namespace net {
class NetworkRunner;
class INetworkRunnerCallbacks;
}  // namespace net

namespace game::PaintAndSeek {

// A collector's place on the callbacks of the round's runner (the one the game runs on; an app
// may hold others, such as a prober): joined once the round logic has one, and left only while
// that runner still exists.
class RoundRunnerLink {
 public:
  void Join(net::INetworkRunnerCallbacks& callbacks);
  void Leave(engine::App& app, net::INetworkRunnerCallbacks& callbacks);

 private:
  net::NetworkRunner* runner_ = nullptr;
};

}  // namespace game::PaintAndSeek
