/*
 * Recomputes the repeat counts from the node's current rect on each update, so a resize needs no
 * event.
 */
#include "ui/menu/ui_tile_fit.h"

#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace game {

void UiTileFit::Update() {
  if (!image || tileSize <= 0) return;
  engine::ui::RectTransform* rect = image->GetRectTransform();
  if (!rect) return;
  const engine::ui::Rect r = rect->GetRect();
  // A width of 1080 at the default 216 gives 5 tiles.
  image->uvRect.z = r.width / tileSize;
  image->uvRect.w = r.height / tileSize;
}

}  // namespace game
