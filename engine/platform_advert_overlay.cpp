/*
 * Plays an advert network on a desktop: reads timing and failure settings from JSON, then answers
 * the requests made to Adverts with a timed full-screen overlay. Awake subscribes to the load and
 * show events; their handlers just queue work, and Update finishes it through CompleteLoad and
 * CompleteShow, so the game does not get a result from inside its own request. While showingUnit_
 * is non-empty an advert is up, the countdown runs and further shows fail; CloseAdvert ends that
 * state and pays the revenue.
 */
#include "engine/platform_advert_overlay.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/app.h"
#include "engine/json_util.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/scene_object.h"
#include "engine/text.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace engine {

namespace {

constexpr size_t kMaxFailureCodes = 64;
constexpr double kMaxSeconds = 600;
constexpr size_t kMaxSettingsBytes = 64 * 1024;

// An absent key is no error: `out` keeps its default. The contains check has to come first,
// because operator[] on a const json must not be given a missing key.
bool ReadSeconds(const nlohmann::json& j, const char* key, double& out, std::string& error) {
  if (!j.contains(key)) return true;
  const nlohmann::json& v = j[key];
  if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0 ||
      v.get<double>() > kMaxSeconds) {
    error = std::string("\"") + key + "\" must be a number of seconds from 0 to 600";
    return false;
  }
  out = v.get<double>();
  return true;
}

bool ReadCodes(const nlohmann::json& j, const char* key, std::vector<int>& out,
               std::string& error) {
  if (!j.contains(key)) return true;
  const nlohmann::json& v = j[key];
  if (!v.is_array() || v.size() > kMaxFailureCodes) {
    error = std::string("\"") + key + "\" must be an array of at most 64 error codes";
    return false;
  }
  for (const nlohmann::json& code : v) {
    // The range is checked in 64 bits before the cast, so 3000000000 is refused instead of
    // wrapping to a negative int.
    if (!code.is_number_integer() || code.get<int64_t>() < INT32_MIN ||
        code.get<int64_t>() > INT32_MAX) {
      error = std::string("\"") + key + "\" holds a value that is not an integer error code";
      return false;
    }
    out.push_back(static_cast<int>(code.get<int64_t>()));
  }
  return true;
}

ui::RectTransform& Centered(SceneObject& parent, const char* name, glm::vec2 anchor, glm::vec2 size,
                            glm::vec2 offset) {
  ui::RectTransform& r = ui::AddNode(parent, name);
  r.anchorMin = r.anchorMax = anchor;
  r.sizeDelta = size;
  r.SetAnchoredPosition(offset);
  return r;
}

ui::Text& Label(ui::RectTransform& node, const char* text, float size, glm::vec4 color) {
  auto& label = node.GetObject().AddComponent<ui::Text>();
  label.text = text;
  label.fontSize = size;
  label.bold = true;
  label.color = color;
  label.alignment = ui::TextAnchor::MiddleCenter;
  label.raycastTarget = false;
  return label;
}

}  // namespace

AdvertSimulationSettingsResult ParseAdvertSimulationSettings(std::string_view json,
                                                             std::string_view fileName) {
  AdvertSimulationSettingsResult r;
  std::string error;
  auto parsed = ParseJson(json, &error);
  if (!parsed || !parsed->is_object()) {
    r.error = std::string(fileName) + ": " + (parsed ? "not a JSON object" : error);
    return r;
  }
  // The readers fill a local that reaches the result only when all four pass, so a fault in the
  // last key leaves no half-read settings behind.
  AdvertSimulationSettings s;
  if (!ReadSeconds(*parsed, "loadSeconds", s.loadSeconds, error) ||
      !ReadSeconds(*parsed, "countdownSeconds", s.countdownSeconds, error) ||
      !ReadCodes(*parsed, "loadFailures", s.loadFailures, error) ||
      !ReadCodes(*parsed, "showFailures", s.showFailures, error)) {
    r.error = std::string(fileName) + ": " + error;
    return r;
  }
  r.settings = std::move(s);
  return r;
}

AdvertSimulationSettingsResult LoadAdvertSimulationSettings(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {std::nullopt, file.string() + ": cannot be read"};
  // Asks for one byte more than the limit: a file of exactly 65536 bytes passes, while a longer
  // one fills all 65537 and is refused without being read whole.
  std::string text(kMaxSettingsBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > kMaxSettingsBytes) return {std::nullopt, file.string() + ": too large"};
  return ParseAdvertSimulationSettings(text, file.string());
}

AdvertStandInOverlay& AdvertStandInOverlay::Install(App& app, AdvertSimulationSettings settings,
                                                    bool closeByItself) {
  App::Scope scope(app);
  ui::Canvas& canvas = ui::CreateCanvas(app, "AdvertOverlay");
  canvas.sortingOrder = kSortingOrder;
  auto& scaler = *canvas.GetObject().GetComponent<ui::CanvasScaler>();
  scaler.uiScaleMode = ui::CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler.referenceResolution = {1080, 1920};
  scaler.matchWidthOrHeight = 0.5f;
  canvas.GetObject().SetKeepOnLoad(true);
  auto& overlay = canvas.GetObject().AddComponent<AdvertStandInOverlay>();
  // Assigned after AddComponent, so Awake and BuildOverlay must not depend on `settings` or
  // `closeByItself`.
  overlay.settings = std::move(settings);
  overlay.closeByItself = closeByItself;
  return overlay;
}

void AdvertStandInOverlay::Awake() {
  adverts_ = &GetApp().GetPlatform().Adverts();
  // `this` is both captured and passed as the key, so OnDestroy can remove these handlers before
  // the captured pointer goes stale.
  adverts_->OnLoadRequested.Add(this, [this](const std::string& unit) { OnLoadRequested(unit); });
  adverts_->OnShowStarted.Add(this, [this](const std::string& unit) { OnShowStarted(unit); });
  BuildOverlay();
}

void AdvertStandInOverlay::OnDestroy() {
  if (!adverts_) return;
  adverts_->OnLoadRequested.RemoveAll(this);
  adverts_->OnShowStarted.RemoveAll(this);
}

void AdvertStandInOverlay::BuildOverlay() {
  ui::RectTransform& root = ui::AddNode(GetObject(), "Panel");
  root.FillParent();
  // The panel takes every touch while an advert is up.
  root.GetObject().AddComponent<ui::Image>().color = {0.05f, 0.05f, 0.08f, 0.97f};

  ui::RectTransform& card = Centered(root.GetObject(), "Creative", {0.5f, 0.5f}, {860, 860}, {});
  auto& cardImage = card.GetObject().AddComponent<ui::Image>();
  cardImage.color = {0.95f, 0.78f, 0.20f, 1};
  cardImage.cornerRadius = 48;
  cardImage.raycastTarget = false;
  ui::RectTransform& title = Centered(card.GetObject(), "Title", {0.5f, 0.5f}, {800, 200}, {0, 60});
  Label(title, "Advert", 150, {0.12f, 0.10f, 0.16f, 1});
  ui::RectTransform& note = Centered(card.GetObject(), "Note", {0.5f, 0.5f}, {800, 90}, {0, -110});
  Label(note, "Stand-in interstitial", 48, {0.25f, 0.22f, 0.30f, 1});

  ui::RectTransform& countdown =
      Centered(root.GetObject(), "Countdown", {1, 1}, {420, 90}, {-250, -90});
  countdownText_ = &Label(countdown, "", 46, {1, 1, 1, 0.9f});

  ui::RectTransform& close =
      Centered(root.GetObject(), "CloseButton", {1, 1}, {120, 120}, {-90, -90});
  auto& closeImage = close.GetObject().AddComponent<ui::Image>();
  closeImage.color = {1, 1, 1, 0.92f};
  closeImage.cornerRadius = 60;
  ui::RectTransform& cross = ui::AddNode(close.GetObject(), "Label");
  cross.FillParent();
  Label(cross, "X", 60, {0.10f, 0.10f, 0.14f, 1});
  closeButton_ = &close.GetObject().AddComponent<ui::Button>();
  closeButton_->onClick.Add(this, [this] { CloseAdvert(); });
  close.GetObject().SetActive(false);

  panel_ = &root.GetObject();
  panel_->SetActive(false);
}

double AdvertStandInOverlay::Now() const {
  return GetApp().GetTime().unscaledTime;
}

void AdvertStandInOverlay::OnLoadRequested(const std::string& unit) {
  loads_.push_back({unit, Now() + settings.loadSeconds});
}

void AdvertStandInOverlay::OnShowStarted(const std::string& unit) {
  // Raised inside ShowInterstitial: the callbacks come from the next frame, as an SDK's do.
  showsToStart_.push_back(unit);
}

// Zero also means that no advert is up, so test IsShowingAdvert where that matters. With 5 seconds
// set, an advert shown at 10 has 2.6 left at 12.4.
double AdvertStandInOverlay::CountdownLeft() const {
  if (!IsShowingAdvert()) return 0;
  return std::max(0.0, settings.countdownSeconds - (Now() - shownAt_));
}

void AdvertStandInOverlay::ShowOverlay(bool visible) {
  if (panel_) panel_->SetActive(visible);
  // Hidden whichever way the panel goes, so the next advert does not open with the last one's
  // button; RefreshCountdown brings it back.
  if (closeButton_) closeButton_->GetObject().SetActive(false);
}

// Rounds up, so the text does not reach 0 before the button appears: 2.6 seconds left read "Close
// in 3", and 0.1 still reads 1.
void AdvertStandInOverlay::RefreshCountdown() {
  double left = CountdownLeft();
  bool closable = left <= 0;
  if (countdownText_)
    countdownText_->text =
        closable ? "" : text::Format("Close in {0}", static_cast<int>(std::ceil(left)));
  if (closeButton_ && closeButton_->GetObject().ActiveSelf() != closable)
    closeButton_->GetObject().SetActive(closable);
}

void AdvertStandInOverlay::CloseAdvert() {
  if (!IsShowingAdvert() || CountdownLeft() > 0) return;
  // The state is cleared before Close raises its callback: a listener then finds no advert on
  // screen, and a nested CloseAdvert returns at once. The explicit clear is needed because a
  // moved-from string may still hold text.
  std::string unit = std::move(showingUnit_);
  showingUnit_.clear();
  ShowOverlay(false);
  adverts_->Close(unit);
  adverts_->PayRevenue(unit, kRevenuePerImpression);
}

void AdvertStandInOverlay::Update() {
  const double now = Now();
  // Loads that are due, in the order they were asked for.
  std::vector<PendingLoad> due;
  // Due loads leave loads_ before any callback runs, because a listener may ask for another load
  // and so push onto loads_ in mid-loop. Such a load waits for the next Update even with
  // loadSeconds 0.
  std::erase_if(loads_, [&](const PendingLoad& l) {
    if (l.due > now) return false;
    due.push_back(l);
    return true;
  });
  for (const PendingLoad& l : due) {
    if (!adverts_->IsLoadPending(l.unit)) continue;
    // Codes are spent one per finished load: with {204, 3} the first two loads fail with those
    // codes and the third succeeds.
    if (loadFailuresUsed_ < settings.loadFailures.size())
      adverts_->CompleteLoad(l.unit, false, settings.loadFailures[loadFailuresUsed_++]);
    else
      adverts_->CompleteLoad(l.unit, true);
  }

  // Taken as a batch for the same reason: a show started by a listener is queued for the next
  // Update.
  std::vector<std::string> shows = std::move(showsToStart_);
  showsToStart_.clear();
  for (const std::string& unit : shows) {
    if (!adverts_->IsShowing(unit)) continue;
    // One advert at a time: a show that comes while another is up fails too, with the next
    // configured code if one is left and -1 if not.
    if (showFailuresUsed_ < settings.showFailures.size() || IsShowingAdvert()) {
      int code = showFailuresUsed_ < settings.showFailures.size()
                     ? settings.showFailures[showFailuresUsed_++]
                     : -1;
      adverts_->CompleteShow(unit, false, code);
      continue;
    }
    // Set before CompleteShow, so a listener to the displayed callback already finds
    // IsShowingAdvert true and the full countdown left.
    showingUnit_ = unit;
    shownAt_ = now;
    ShowOverlay(true);
    adverts_->CompleteShow(unit, true);
  }

  if (!IsShowingAdvert()) return;
  RefreshCountdown();
  // With countdownSeconds 0 this closes an advert in the same Update that displayed it.
  if (closeByItself && CountdownLeft() <= 0) CloseAdvert();
}

}  // namespace engine
