#pragma once

#include <optional>

#include "engine/app.h"
#include "engine/image.h"

namespace engine {

// Frames read back after they are drawn, for code that samples what the screen shows (an
// eyedropper). A request asks for the next frame drawn; the window delivers it after drawing.
// Without a window nothing is delivered, unless a test does it.
class ScreenCapture {
 public:
  static ScreenCapture& Of(App& app) { return app.State<ScreenCapture>(); }

  void Request() { requested_ = true; }
  bool Pending() const { return requested_; }
  // The drawing side hands the frame it drew (rows top to bottom).
  void Deliver(Image image) {
    frame_ = std::move(image);
    requested_ = false;
  }
  // The frame drawn after the last request, once; none before it is drawn.
  std::optional<Image> Take() {
    auto f = std::move(frame_);
    frame_.reset();
    return f;
  }

 private:
  bool requested_ = false;
  std::optional<Image> frame_;
};

}  // namespace engine
