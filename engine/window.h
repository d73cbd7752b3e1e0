#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include <glm/glm.hpp>

#include "engine/image.h"

struct SDL_Window;

namespace engine {

class App;
class Renderer;
class TtfFont;

struct WindowOptions {
  std::string title = "partygame";
  // Portrait 9:16 by default.
  int width = 540;
  int height = 960;
  bool resizable = true;
  // Not shown on screen (tests, screenshots); it still draws.
  bool hidden = false;
  bool vsync = true;
  // An OpenGL ES 3.0 context instead of desktop GL 3.3 core (the shaders are the same).
  bool gles = false;
};

// The app's window: an SDL2 window with an OpenGL 3.3 core context that
// runs as two systems of its App. In the input phase it turns SDL events into
// engine::Input (the mouse is pointer -1, touches get ids from 0, Escape is
// the back button, typed text and Ctrl+V paste go to text input), focus and
// minimise into App::SetFocused / SetPaused, and the drawable size into the
// App's screen (screen pixels have y up). In the render phase it draws the
// App's scene and UI and swaps. One window per process. Without a window the
// App runs the same and nothing is drawn.
class Window {
 public:
  // None (logged) when there is no display, no GL 3.3 context or the shaders fail.
  static std::unique_ptr<Window> Open(App& app, const WindowOptions& options = {});
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  App& GetApp() const { return app_; }
  Renderer& GetRenderer() const { return *renderer_; }
  SDL_Window* Handle() const { return window_; }
  glm::ivec2 DrawableSize() const;

  // The next frame drawn is read back before it is shown.
  void RequestCapture() { captureRequested_ = true; }
  // The frame read back after RequestCapture, once; none before.
  std::optional<Image> TakeCapture();

 private:
  Window(App& app);
  void PumpEvents();
  void Draw();
  void UpdateScreenSize();
  int TouchId(int64_t finger, bool create);

  App& app_;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
  std::shared_ptr<TtfFont> font_;
  int inputSystem_ = 0;
  int renderSystem_ = 0;
  bool minimized_ = false;
  bool captureRequested_ = false;
  std::optional<Image> capture_;
  std::unordered_map<int64_t, int> touches_;
  int lastOrientation_ = -1;
};

// Renders `frames` frames of `dt` and writes the last one to a PNG file.
// False (logged) when the file cannot be written.
bool SaveScreenshot(Window& window, const std::string& file, int frames, double dt = 1.0 / 60.0);

}  // namespace engine
