// Frame cost of a menu-sized UI tree: headless (layout, events, tweens), the
// draw-list build alone, and a whole frame under software GL at 540x960
// (an Xvfb of its own is started when there is no display).

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "engine/app.h"
#include "engine/render/renderer.h"
#include "engine/scene_object.h"
#include "engine/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_tweens.h"
#include "engine/window.h"

namespace {

using namespace engine;
using namespace engine::ui;

// Puts both anchors on one point, which makes sizeDelta the node's whole size instead of an offset
// from a stretched parent. Nodes that should stretch use AddNode with FillParent, and the children
// of layout groups use AddNode alone.
RectTransform& Node(SceneObject& parent, const char* name, glm::vec2 anchor, glm::vec2 pos,
                    glm::vec2 size) {
  RectTransform& r = AddNode(parent, name);
  r.anchorMin = r.anchorMax = anchor;
  r.sizeDelta = size;
  r.SetAnchoredPosition(pos);
  return r;
}

ui::Image& Img(RectTransform& r, glm::vec4 color, float radius = 0) {
  ui::Image& i = r.GetObject().AddComponent<ui::Image>();
  i.color = color;
  i.cornerRadius = radius;
  return i;
}

// The label stretches over its parent and centres its text there, so callers size the parent and
// never the label.
Text& Label(SceneObject& parent, const char* text, float size, glm::vec4 color = {1, 1, 1, 1}) {
  RectTransform& r = AddNode(parent, "Label");
  r.FillParent();
  Text& t = r.GetObject().AddComponent<Text>();
  t.text = text;
  t.fontSize = size;
  t.color = color;
  t.alignment = TextAnchor::MiddleCenter;
  // A label covers the whole button it names; left as a raycast target it would take the presses
  // meant for the graphic underneath.
  t.raycastTarget = false;
  return t;
}

// Holds plain pointers into the App's scene, so a Menu is usable only while that App lives. The
// benchmarks declare the App first for this reason.
struct Menu {
  std::vector<RectTransform*> cards;
  Text* clock = nullptr;
  int nodes = 0;
};

// A main menu: background, top bar, a carousel of 13 cards, pager dots,
// bottom buttons, a scrolling list, and hidden popups and toasts.
Menu BuildMenu(App& app) {
  Menu m;
  Canvas& canvas = CreateCanvas(app, "Canvas");
  auto* scaler = canvas.GetObject().GetComponent<CanvasScaler>();
  scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1080, 1920};
  // 1 scales by height alone: a 960-pixel-high screen against the 1920 reference gives 0.5, so
  // 540x960 pixels hold exactly 1080x1920 canvas units.
  scaler->matchWidthOrHeight = 1;
  SceneObject& root = canvas.GetObject();
  RectTransform& bg = AddNode(root, "Background");
  bg.FillParent();
  Img(bg, {0.2f, 0.3f, 0.6f, 1});
  RectTransform& top = Node(root, "Top", {0.5f, 1}, {0, -80}, {1000, 120});
  Img(top, {0, 0, 0, 0.4f}, 60);
  Label(top.GetObject(), "1250", 56);
  m.clock = &Label(top.GetObject(), "00:00", 40);
  RectTransform& cards = Node(root, "Cards", {0.5f, 0.55f}, {0, 0}, {1080, 1000});
  for (int i = 0; i < 13; ++i) {
    // A spacing of 727 leaves 87 units between unscaled cards 640 wide. Animate divides by the
    // same 727, so the two numbers must change together.
    RectTransform& c = Node(cards.GetObject(), "Card", {0.5f, 0.5f}, {727.0f * i, 0}, {640, 900});
    Img(c, {1, 1, 1, 1}, 48);
    c.GetObject().AddComponent<Button>();
    RectTransform& pic = Node(c.GetObject(), "Picture", {0.5f, 0.6f}, {0, 0}, {580, 580});
    // The picture lets presses through to the card's own image, where the Button sits.
    Img(pic, {0.3f + 0.05f * static_cast<float>(i % 5), 0.5f, 0.7f, 1}, 32).raycastTarget = false;
    RectTransform& name = Node(c.GetObject(), "Name", {0.5f, 0.15f}, {0, 0}, {600, 90});
    Label(name.GetObject(), "Game name here", 54, {0, 0, 0, 1});
    RectTransform& count = Node(c.GetObject(), "Count", {0.5f, 0.05f}, {0, 0}, {600, 60});
    Label(count.GetObject(), "2-8 Players", 40, {0.3f, 0.3f, 0.3f, 1});
    m.cards.push_back(&c);
  }
  RectTransform& dots = Node(root, "Dots", {0.5f, 0.22f}, {0, 0}, {300, 20});
  auto& row = dots.GetObject().AddComponent<HorizontalLayoutGroup>();
  row.spacing = 6;
  row.childAlignment = TextAnchor::MiddleLeft;
  // Without expansion the dots keep their preferred 14 units: 13 * 14 + 12 * 6 = 254, which fits
  // the 300-unit strip.
  row.childForceExpandWidth = row.childForceExpandHeight = false;
  dots.GetObject().AddComponent<Mask>();
  Img(dots, {1, 1, 1, 0});
  for (int i = 0; i < 13; ++i) {
    RectTransform& d = AddNode(dots.GetObject(), "Dot");
    auto& le = d.GetObject().AddComponent<LayoutElement>();
    le.preferredWidth = le.preferredHeight = 14;
    Img(d, {1, 1, 1, 0.45f}, 7);
  }
  RectTransform& bar = Node(root, "Bottom", {0.5f, 0}, {0, 200}, {1000, 300});
  auto& col = bar.GetObject().AddComponent<VerticalLayoutGroup>();
  // Three gaps of 20 take 60 of the bar's 300 units and leave 240 for the four buttons, which set
  // no preferred height of their own.
  col.spacing = 20;
  for (const char* t : {"Find match", "Play with friends", "Join with code", "Single player"}) {
    RectTransform& b = AddNode(bar.GetObject(), "Button");
    Img(b, {0.1f, 0.7f, 0.3f, 1}, 30);
    b.GetObject().AddComponent<Button>();
    Label(b.GetObject(), t, 44);
  }
  RectTransform& list = Node(root, "List", {0, 0.5f}, {150, 0}, {260, 600});
  Img(list, {0, 0, 0, 0.3f});
  list.GetObject().AddComponent<Mask>();
  auto& scroll = list.GetObject().AddComponent<ScrollRect>();
  RectTransform& content = AddNode(list.GetObject(), "Content");
  // Anchoring and pivoting at the top left keeps the first row in place while the content's height
  // grows downwards.
  content.anchorMin = content.anchorMax = content.pivot = {0, 1};
  content.sizeDelta = {260, 0};
  auto& lg = content.GetObject().AddComponent<VerticalLayoutGroup>();
  // Rows keep their preferred 80 units, so 20 of them ask for 1600 in a list 600 high. That gives
  // the ScrollRect something to scroll and the Mask something to clip.
  lg.childForceExpandHeight = false;
  content.GetObject().AddComponent<ContentSizeFitter>().verticalFit =
      ContentSizeFitter::FitMode::PreferredSize;
  scroll.content = &content;
  scroll.horizontal = false;
  for (int i = 0; i < 20; ++i) {
    RectTransform& r = AddNode(content.GetObject(), "Row");
    r.GetObject().AddComponent<LayoutElement>().preferredHeight = 80;
    Img(r, {1, 1, 1, 0.1f});
    Label(r.GetObject(), "Player name", 32);
  }
  RectTransform& popup = AddNode(root, "JoinPopup");
  popup.FillParent();
  Img(popup, {0, 0, 0, 0.6f});
  RectTransform& field = Node(popup.GetObject(), "Field", {0.5f, 0.5f}, {0, 0}, {700, 120});
  Img(field, {1, 1, 1, 1}, 20);
  auto& f = field.GetObject().AddComponent<InputField>();
  f.textComponent = &Label(field.GetObject(), "", 60, {0, 0, 0, 1});
  // Switched off only once its field and label are built, so the popup stays in the tree as hidden
  // content.
  popup.GetObject().SetActive(false);
  RectTransform& toasts = Node(root, "Toasts", {0.5f, 0.9f}, {0, 0}, {900, 600});
  toasts.GetObject().AddComponent<VerticalLayoutGroup>().childForceExpandHeight = false;
  for (int i = 0; i < 5; ++i) {
    RectTransform& t = AddNode(toasts.GetObject(), "Toast");
    t.GetObject().AddComponent<LayoutElement>().preferredHeight = 90;
    t.GetObject().AddComponent<CanvasGroup>();
    Img(t, {0.08f, 0.09f, 0.13f, 1}, 24);
    Label(t.GetObject(), "player11 joined the room", 36);
    // Only the first toast starts active; the other four are there as inactive nodes.
    t.GetObject().SetActive(i == 0);
  }
  // Counted last, when the whole tree exists; the headless benchmark reports the figure.
  root.VisitObjects(true, [&](SceneObject&) { ++m.nodes; });
  return m;
}

// What a menu frame changes: the carousel's arc and the clock text.
void Animate(Menu& m, int frame) {
  // The sine swings the carousel 300 units either way and repeats after about 126 frames, roughly
  // 2.1 s at 60 frames a second.
  float offset = 300.0f * std::sin(static_cast<float>(frame) * 0.05f);
  for (size_t i = 0; i < m.cards.size(); ++i) {
    float x = offset + 727.0f * static_cast<float>(i);
    // t is the distance from the centre in card spacings. At t = 0.5 a card drops 30 units and has
    // scale 0.85; at t = 1 it drops 120 and has scale 0.7. The scale stops shrinking there, while
    // the drop keeps growing with the square.
    float t = x / 727.0f;
    m.cards[i]->SetLocalPosition({x, -120 * t * t, 0});
    float s = 1 + (0.7f - 1) * std::min(std::abs(t), 1.0f);
    m.cards[i]->GetObject().GetTransform().localScale = {s, s, 1};
  }
  // The text is assigned on every call but its content changes once in 60 frames: frame 3900 gives
  // 65 seconds, shown as "01:05".
  int secs = frame / 60;
  m.clock->text = (secs / 60 < 10 ? "0" : "") + std::to_string(secs / 60) + ":" +
                  (secs % 60 < 10 ? "0" : "") + std::to_string(secs % 60);
}

// No window is opened here, so the screen size is set by hand before the canvas is built. Animate
// runs inside the timed loop and is part of the figure.
void BM_MenuFrameHeadless(benchmark::State& state) {
  App app;
  app.GetScreen().width = 540;
  app.GetScreen().height = 960;
  Menu m = BuildMenu(app);
  // Loops without end, so a tween is still running in every measured step however many iterations
  // the library picks.
  TweenPunchScale(*m.cards[0], glm::vec3(0.05f), 0.5f).SetLoops(-1);
  int frame = 0;
  for (auto _ : state) {
    Animate(m, frame++);
    app.Step(1.0 / 60.0);
  }
  state.counters["nodes"] = m.nodes;
}
BENCHMARK(BM_MenuFrameHeadless)->Unit(benchmark::kMicrosecond);

// Calls the UI system directly instead of stepping the App. The canvases are updated before the
// lists are built, so the lists show the positions Animate has just written; both calls are timed.
void BM_MenuDrawLists(benchmark::State& state) {
  App app;
  app.GetScreen().width = 540;
  app.GetScreen().height = 960;
  Menu m = BuildMenu(app);
  std::vector<CanvasDrawList> lists;
  UiSystem& ui = UiSystem::Of(app);
  int frame = 0;
  size_t vertices = 0;
  for (auto _ : state) {
    Animate(m, frame++);
    ui.UpdateCanvases();
    BuildDrawLists(ui, lists);
    // Takes the first canvas's list only; the counter shows the value from the last iteration.
    vertices = lists.empty() ? 0 : lists[0].vertices.size();
  }
  state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_MenuDrawLists)->Unit(benchmark::kMicrosecond);

// An Xvfb for the GL figure when there is no display.
pid_t StartXvfb() {
  const char* d = std::getenv("DISPLAY");
  // An empty DISPLAY counts as no display. Returning 0 tells main that there is no server to stop.
  if (d && *d) return 0;
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    // The child keeps only the write end, which stays open across exec for Xvfb to report on.
    close(fds[0]);
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive the benchmark
    freopen("/dev/null", "w", stderr);
    std::string fd = std::to_string(fds[1]);
    // With -displayfd the server picks a free display number itself and writes it, followed by a
    // newline, once it is ready. This avoids both guessing a number and sleeping until startup is
    // over.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
           "tcp", static_cast<char*>(nullptr));
    // Reached only when exec fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent, and closing the pipe lets the parent see end of file at once.
    _exit(127);
  }
  // The parent must drop its write end, or a child that dies would never produce end of file and
  // the read loop would sit out its timeout.
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return -1;
  }
  std::string number;
  // Each byte may take up to 5 seconds. The loop ends at the newline, at end of file, on an error
  // or on a timeout.
  pollfd p{fds[0], POLLIN, 0};
  char c;
  while (poll(&p, 1, 5000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  // No digits means the server never came up; it is stopped and reaped so that no process is left
  // behind.
  if (number.empty()) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  // Digits "99" become ":99". This has to be in the environment before Window::Open looks for a
  // display, and the next variable makes Mesa render in software.
  setenv("DISPLAY", (":" + number).c_str(), 1);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  return pid;
}

void BM_MenuFrameSoftwareGl(benchmark::State& state) {
  App app;
  WindowOptions o;
  // With vsync on, the loop would measure the wait for the display's refresh instead of the
  // frame's cost.
  o.vsync = false;
  auto window = Window::Open(app, o);
  // A missing display skips this benchmark alone; the other two need no window and still give
  // figures.
  if (!window) {
    state.SkipWithError("no OpenGL window (no display)");
    return;
  }
  Menu m = BuildMenu(app);
  int frame = 0;
  for (auto _ : state) {
    Animate(m, frame++);
    app.Step(1.0 / 60.0);
  }
  // These counters describe the last frame drawn, not an average over the run.
  const auto& stats = window->GetRenderer().LastStats();
  state.counters["draw_calls"] = stats.drawCalls;
  state.counters["ui_batches"] = stats.uiBatches;
  glm::ivec2 size = window->DrawableSize();
  state.SetLabel(std::to_string(size.x) + "x" + std::to_string(size.y));
}
BENCHMARK(BM_MenuFrameSoftwareGl)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

// Written out instead of using BENCHMARK_MAIN because the display server must be up before the
// benchmarks run and be stopped after them.
int main(int argc, char** argv) {
  pid_t xvfb = StartXvfb();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The test must be for a positive pid: kill with 0 signals the caller's own process group, and
  // with -1 every process it is allowed to signal.
  if (xvfb > 0) {
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
  }
  return 0;
}
