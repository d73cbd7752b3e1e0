#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/event.h"

namespace engine {

class Adverts;
class SceneObject;
namespace ui {
class Button;
class Text;
}  // namespace ui

// How the desktop's advert stand-in behaves: loads finish after `loadSeconds`; the first loads
// fail with the codes of `loadFailures` (one code per load, in order) and the first shows with
// those of `showFailures`; an advert on screen can be closed after `countdownSeconds`.
struct AdvertSimulationSettings {
  double loadSeconds = 1.0;
  double countdownSeconds = 5.0;
  std::vector<int> loadFailures;
  std::vector<int> showFailures;
};

struct AdvertSimulationSettingsResult {
  std::optional<AdvertSimulationSettings> settings;
  std::string error;  // names the file and the fault when settings is empty
  bool Ok() const { return settings.has_value(); }
};

// A JSON object with any of "loadSeconds", "countdownSeconds" (0 to 600), "loadFailures" and
// "showFailures" (arrays of at most 64 integer error codes). `fileName` is only used in errors.
AdvertSimulationSettingsResult ParseAdvertSimulationSettings(std::string_view json,
                                                             std::string_view fileName);
AdvertSimulationSettingsResult LoadAdvertSimulationSettings(const std::filesystem::path& file);

// Runs the advert stand-in on a desktop: finishes its loads on time (or fails them as the
// settings say) and shows each advert as a full-screen overlay on a canvas of its own, with
// "Advert", a countdown and a close button. The callbacks come in the order a mediation SDK
// raises them: loaded, displayed, hidden, revenue paid. With `closeByItself` (headless runs,
// where nobody can tap) the advert closes when the countdown ends.
class AdvertStandInOverlay : public Component {
 public:
  static constexpr int kSortingOrder = 32000;
  static constexpr double kRevenuePerImpression = 0.0015;

  AdvertSimulationSettings settings;
  bool closeByItself = false;

  // Makes a kept-on-load object with the overlay on `app`.
  static AdvertStandInOverlay& Install(App& app, AdvertSimulationSettings settings,
                                       bool closeByItself);

  bool IsShowingAdvert() const { return !showingUnit_.empty(); }
  // Seconds left before the close button appears.
  double CountdownLeft() const;
  // The close button (or closeByItself): hides the advert, then pays its revenue.
  void CloseAdvert();

 protected:
  void Awake() override;
  void OnDestroy() override;
  void Update() override;

 private:
  struct PendingLoad {
    std::string unit;
    double due = 0;
  };
  void BuildOverlay();
  void OnLoadRequested(const std::string& unit);
  void OnShowStarted(const std::string& unit);
  void ShowOverlay(bool visible);
  void RefreshCountdown();
  double Now() const;

  Adverts* adverts_ = nullptr;
  std::vector<PendingLoad> loads_;
  std::vector<std::string> showsToStart_;
  size_t loadFailuresUsed_ = 0;
  size_t showFailuresUsed_ = 0;
  std::string showingUnit_;
  double shownAt_ = 0;
  SceneObject* panel_ = nullptr;
  ui::Text* countdownText_ = nullptr;
  ui::Button* closeButton_ = nullptr;
};

}  // namespace engine
