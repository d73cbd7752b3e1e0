#pragma once

#include <memory>
#include <vector>

namespace engine {
class App;
struct Sprite;
}  // namespace engine

namespace game {

// The avatar pictures, painted once per App from the character looks: entry 0 the bot, entry
// n + 1 avatar n (the same order as the looks).
const std::vector<std::shared_ptr<engine::Sprite>>& AvatarSprites(engine::App& app);

}  // namespace game
