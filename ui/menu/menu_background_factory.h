#pragma once

#include <memory>

namespace engine {
class SceneObject;
class Texture;
}  // namespace engine

namespace game {

class UiTileAnim;

// A square tile of soft diagonal stripes and dots that repeats seamlessly.
std::shared_ptr<engine::Texture> MakeMenuTileTexture(int size = 128);

// A full-screen tiled background under `parent` ("MenuBackground"), drawn first and catching no
// pointers; its UiTileAnim scrolls the tiles.
UiTileAnim& CreateMenuBackground(engine::SceneObject& parent);

}  // namespace game
