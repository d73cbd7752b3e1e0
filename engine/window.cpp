/*
 * Connects an SDL window and its OpenGL context to an App. Open builds everything and registers
 * two frame systems: PumpEvents in the input phase turns SDL events into Input calls, and Draw in
 * the render phase renders, reads back any wanted pixels and swaps. Positions reach Input in
 * drawable pixels with y pointing up. UpdateScreenSize and PumpEvents share lastOrientation_ to
 * tell a resize from a request made by code. The App must outlive the Window, whose destructor
 * removes both systems from it.
 */
#include "engine/window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>

#include "engine/app.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/render/gl.h"
#include "engine/render/png.h"
#include "engine/render/renderer.h"
#include "engine/render/screen_capture.h"
#include "engine/render/ttf_font.h"
#include "engine/ui/ui_system.h"

namespace engine {

namespace {

std::optional<Key> MapKey(SDL_Keycode k) {
  // Letters and digits are mapped by offset, so Key must keep A to Z and Num0 to Num9 contiguous
  // and in order. Keys not listed give nothing and are ignored by the caller.
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9)
    return static_cast<Key>(static_cast<int>(Key::Num0) + (k - SDLK_0));
  switch (k) {
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      return Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Return;
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    case SDLK_DELETE:
      return Key::Delete;
    default:
      return std::nullopt;
  }
}

bool IsPortrait(ScreenOrientation o) {
  return o == ScreenOrientation::Portrait || o == ScreenOrientation::PortraitUpsideDown;
}

}  // namespace

Window::Window(App& app) : app_(app) {}

std::unique_ptr<Window> Window::Open(App& app, const WindowOptions& options) {
  App::Scope scope(app);
  // The mouse and touches stay apart: no synthesised events either way.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    LogWarning(std::string("Window: no display: ") + SDL_GetError());
    return nullptr;
  }
  // Context attributes must be set before the window is created, since SDL picks the pixel format
  // from them.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                      options.gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, options.gles ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  // Owned from here on, so each early return below runs the destructor, which undoes just the
  // steps that were reached.
  std::unique_ptr<Window> w(new Window(app));
  w->window_ =
      SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       std::max(options.width, 1), std::max(options.height, 1), flags);
  if (!w->window_) {
    LogWarning(std::string("Window: cannot open a window: ") + SDL_GetError());
    return nullptr;
  }
  w->context_ = SDL_GL_CreateContext(w->window_);
  if (!w->context_) {
    LogWarning(std::string("Window: no ") + (options.gles ? "OpenGL ES 3.0" : "OpenGL 3.3 core") +
               " context: " + SDL_GetError());
    return nullptr;
  }
  SDL_GL_MakeCurrent(w->window_, w->context_);
  SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  LogInfo(std::string("Window: OpenGL ") + (version ? version : "?") + " on " +
          (renderer ? renderer : "?"));
  w->renderer_ = std::make_unique<Renderer>(app, options.gles);
  if (!w->renderer_->Ok()) return nullptr;
  w->font_ = TtfFont::Open();
  if (w->font_) ui::UiSystem::Of(app).SetFont(w->font_);
  SDL_StartTextInput();
  w->UpdateScreenSize();
  // Recorded so that the first PumpEvents doesn't take the starting orientation for a request to
  // turn the window.
  w->lastOrientation_ = static_cast<int>(app.GetScreen().orientation);
  // The systems capture the raw pointer because `w` itself is moved out to the caller; the
  // Window's address stays the same.
  Window* self = w.get();
  w->inputSystem_ = app.AddSystem(FramePhase::Input, [self] { self->PumpEvents(); });
  w->renderSystem_ = app.AddSystem(FramePhase::Render, [self] { self->Draw(); });
  return w;
}

// The order matters. The systems go first so that no callback reaches a half-destroyed window; the
// context is made current before the renderer is freed, because its GL objects belong to that
// context; the context goes before its window.
Window::~Window() {
  App::Scope scope(app_);
  if (inputSystem_) app_.RemoveSystem(inputSystem_);
  if (renderSystem_) app_.RemoveSystem(renderSystem_);
  if (font_) {
    ui::UiSystem& ui = ui::UiSystem::Of(app_);
    // Resets the font only if the UI still uses this window's; one set later by other code stays.
    if (ui.FontPtr() == font_) ui.SetFont(nullptr);
  }
  if (window_ && context_) SDL_GL_MakeCurrent(window_, context_);
  renderer_.reset();
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_StopTextInput();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

glm::ivec2 Window::DrawableSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  // Never below 1, so that callers can divide by the size.
  return {std::max(w, 1), std::max(h, 1)};
}

void Window::UpdateScreenSize() {
  glm::ivec2 d = DrawableSize();
  Screen& s = app_.GetScreen();
  // With the size unchanged, the orientation is left alone. Draw calls this every frame, and
  // without the early return it would overwrite an orientation that code has just asked for.
  if (s.width == d.x && s.height == d.y) return;
  s.width = d.x;
  s.height = d.y;
  bool portrait = d.y >= d.x;
  // Changed only when the shape flips, so PortraitUpsideDown survives a resize that stays
  // portrait. A square counts as portrait.
  if (portrait != IsPortrait(s.orientation))
    s.orientation = portrait ? ScreenOrientation::Portrait : ScreenOrientation::LandscapeLeft;
  lastOrientation_ = static_cast<int>(s.orientation);
}

// Maps SDL's arbitrary finger numbers to small ids from 0, giving a new finger the lowest free
// one: with 0 and 1 held, lifting 0 lets the next finger take 0 again. An unknown finger without
// `create` gives -100, which callers reject by testing for id >= 0, clear of the mouse's -1 to -3.
int Window::TouchId(int64_t finger, bool create) {
  auto it = touches_.find(finger);
  if (it != touches_.end()) return it->second;
  if (!create) return -100;
  int id = 0;
  for (bool taken = true; taken; ++id) {
    taken = false;
    for (auto& [f, i] : touches_) taken = taken || i == id;
    // Leaves before the loop's ++id, so the free id found is the one stored.
    if (!taken) break;
  }
  touches_[finger] = id;
  return id;
}

void Window::PumpEvents() {
  Input& in = app_.GetInput();
  int ww = 1, wh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  glm::ivec2 d = DrawableSize();
  // Mouse events come in window units with y down, which differ from pixels on a high-density
  // display. With an 800x600 window and a 1600x1200 drawable, (100, 50) becomes (200, 1100).
  auto toScreen = [&](float x, float y) {
    return glm::vec2(x * static_cast<float>(d.x) / static_cast<float>(std::max(ww, 1)),
                     (static_cast<float>(wh) - y) * static_cast<float>(d.y) /
                         static_cast<float>(std::max(wh, 1)));
  };
  // Every button other than left and right shares -3.
  auto mouseId = [](Uint8 button) {
    return button == SDL_BUTTON_LEFT ? -1 : button == SDL_BUTTON_RIGHT ? -2 : -3;
  };
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    switch (ev.type) {
      case SDL_QUIT:
        app_.Quit();
        break;
      case SDL_WINDOWEVENT:
        switch (ev.window.event) {
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            app_.SetFocused(true);
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            // The releases may never arrive once focus is gone, so everything held is let go now.
            // With touches_ emptied, later motion or lift events of those fingers find no id and
            // are dropped.
            in.ReleaseAll();
            touches_.clear();
            app_.SetFocused(false);
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
            if (!minimized_) {
              minimized_ = true;
              app_.SetPaused(true);
            }
            break;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED:
          case SDL_WINDOWEVENT_SHOWN:
            // The flag pairs each resume with an earlier pause, so the event for first showing the
            // window doesn't unpause the App.
            if (minimized_) {
              minimized_ = false;
              app_.SetPaused(false);
            }
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          // SDL can send both events for one resize; the second finds the size unchanged and does
          // nothing.
          case SDL_WINDOWEVENT_RESIZED:
            UpdateScreenSize();
            break;
          case SDL_WINDOWEVENT_CLOSE:
            app_.Quit();
            break;
          default:
            break;
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (ev.button.which == SDL_TOUCH_MOUSEID) break;
        in.PushPointerDown(mouseId(ev.button.button), toScreen(static_cast<float>(ev.button.x),
                                                               static_cast<float>(ev.button.y)));
        break;
      case SDL_MOUSEBUTTONUP:
        if (ev.button.which == SDL_TOUCH_MOUSEID) break;
        in.PushPointerUp(mouseId(ev.button.button), toScreen(static_cast<float>(ev.button.x),
                                                             static_cast<float>(ev.button.y)));
        break;
      case SDL_MOUSEMOTION: {
        if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
        glm::vec2 p = toScreen(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y));
        // The left pointer follows the mouse even with no button down, which lets hovering work.
        // The other two move only while their button is held.
        in.PushPointerMove(-1, p);
        if (ev.motion.state & SDL_BUTTON_RMASK) in.PushPointerMove(-2, p);
        if (ev.motion.state & SDL_BUTTON_MMASK) in.PushPointerMove(-3, p);
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // Finger positions are fractions of the window, so they scale straight to pixels: (0.25,
        // 0.25) on 1600x1200 becomes (400, 900).
        glm::vec2 p(ev.tfinger.x * static_cast<float>(d.x),
                    (1.0f - ev.tfinger.y) * static_cast<float>(d.y));
        int64_t finger = static_cast<int64_t>(ev.tfinger.fingerId);
        if (ev.type == SDL_FINGERDOWN) {
          in.PushPointerDown(TouchId(finger, true), p);
        } else if (ev.type == SDL_FINGERMOTION) {
          int id = TouchId(finger, false);
          if (id >= 0) in.PushPointerMove(id, p);
        } else {
          int id = TouchId(finger, false);
          if (id >= 0) in.PushPointerUp(id, p);
          // Erased only after the lift is pushed, since that still needs the id.
          touches_.erase(finger);
        }
        break;
      }
      case SDL_KEYDOWN: {
        SDL_Keycode sym = ev.key.keysym.sym;
        // Ctrl+V sends the clipboard as text and stops there, so no press of V is reported. SDL
        // allocates the string, hence SDL_free.
        if (sym == SDLK_v && (ev.key.keysym.mod & KMOD_CTRL)) {
          if (char* t = SDL_GetClipboardText()) {
            in.PushText(t);
            SDL_free(t);
          }
          break;
        }
        auto key = MapKey(sym);
        if (!key) break;
        if (*key == Key::Escape) {
          // Escape and the system back key arrive only as PushBack, once per press; the key-up
          // branch leaves them out to match.
          if (!ev.key.repeat) in.PushBack();
          break;
        }
        if (ev.key.repeat) {
          // Held editing keys repeat as fresh presses.
          if (*key == Key::Backspace || *key == Key::Delete || *key == Key::Left ||
              *key == Key::Right) {
            in.PushKeyUp(*key);
            in.PushKeyDown(*key);
          }
          break;
        }
        in.PushKeyDown(*key);
        break;
      }
      case SDL_KEYUP: {
        auto key = MapKey(ev.key.keysym.sym);
        if (key && *key != Key::Escape) in.PushKeyUp(*key);
        break;
      }
      case SDL_TEXTINPUT:
        in.PushText(ev.text.text);
        break;
      default:
        break;
    }
  }
  // Code that asks for the other orientation turns the window.
  Screen& s = app_.GetScreen();
  // UpdateScreenSize records the orientations it sets, so a difference here means that other code
  // changed it. Swapping the window's sides then turns 800x600 into 600x800; going from Portrait
  // to PortraitUpsideDown resizes nothing.
  if (static_cast<int>(s.orientation) != lastOrientation_) {
    lastOrientation_ = static_cast<int>(s.orientation);
    bool portraitNow = d.y >= d.x;
    if (IsPortrait(s.orientation) != portraitNow) SDL_SetWindowSize(window_, wh, ww);
  }
}

void Window::Draw() {
  UpdateScreenSize();
  glm::ivec2 d = DrawableSize();
  renderer_->RenderFrame(d.x, d.y);
  // Pixels are read after rendering but before the swap, because the back buffer's contents are
  // undefined afterwards.
  if (captureRequested_) {
    capture_ = renderer_->ReadPixels(d.x, d.y);
    captureRequested_ = false;
  }
  if (ScreenCapture& screen = ScreenCapture::Of(app_); screen.Pending())
    screen.Deliver(capture_ ? *capture_ : renderer_->ReadPixels(d.x, d.y));
  SDL_GL_SwapWindow(window_);
}

std::optional<Image> Window::TakeCapture() {
  auto c = std::move(capture_);
  // A moved-from optional still counts as holding a value, so without the reset the next call
  // would return an emptied image.
  capture_.reset();
  return c;
}

bool SaveScreenshot(Window& window, const std::string& file, int frames, double dt) {
  App& app = window.GetApp();
  frames = std::max(frames, 1);
  for (int i = 0; i < frames; ++i) {
    // Requested just before the last step, so the picture shows the state after all the frames. A
    // count of 0 or less still runs one.
    if (i == frames - 1) window.RequestCapture();
    app.Step(dt);
  }
  App::Scope scope(app);
  auto image = window.TakeCapture();
  if (!image) {
    LogError("Screenshot: no frame was drawn");
    return false;
  }
  std::string error;
  if (!WritePng(file, *image, &error)) {
    LogError("Screenshot: " + error);
    return false;
  }
  LogInfo("Screenshot: wrote " + file);
  return true;
}

}  // namespace engine
