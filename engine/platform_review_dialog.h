#pragma once

#include <array>
#include <string>

#include "engine/component.h"

namespace engine {

class App;
class SceneObject;
namespace ui {
class Button;
class Text;
}  // namespace ui

// The store's in-app review prompt on a desktop: a small dialog on a canvas of its own, shown
// when a review flow is launched, with the prompt's title, a row of five stars, "Not Now" and
// "Submit" (once a star is picked). It opens nothing else: the store never says whether a
// review was written.
class ReviewStandInDialog : public Component {
 public:
  // Over the screens, under the advert overlay.
  static constexpr int kSortingOrder = 31000;
  static constexpr int kStars = 5;

  // Makes a kept-on-load object with the dialog on `app` and has every launched review open it.
  static ReviewStandInDialog& Install(App& app, const std::string& appName);

  bool IsOpen() const;
  // Stars picked, 0 for none.
  int Rating() const { return rating_; }
  void Open();
  void PickStars(int stars);
  void Submit();
  void Dismiss();

 protected:
  void OnDestroy() override;

 private:
  void Build(const std::string& appName);
  void Close();

  SceneObject* panel_ = nullptr;
  std::array<ui::Text*, kStars> stars_{};
  ui::Button* submit_ = nullptr;
  int rating_ = 0;
};

}  // namespace engine
