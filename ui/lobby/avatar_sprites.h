#pragma once

#include <memory>
#include <vector>

namespace engine {
class App;
struct Sprite;
}  // namespace engine

namespace game {

// The round player pictures: entry 0 the bot's, entry n + 1 avatar n's, drawn once per App from
// the character looks' colours.
const std::vector<std::shared_ptr<engine::Sprite>>& AvatarSprites(engine::App& app);

}  // namespace game
