#pragma once

#include "engine/component.h"
#include "engine/routine.h"

namespace game::Others {

// Runs the store's in-app review flow and, when it fails, opens this app's page of the store.
class RateUsHandler : public engine::Component {
 public:
  // Set when the first one is created.
  static RateUsHandler* I();

  // Starts the review routine.
  void OnClickRateUs();
  bool IsReviewRunning() const { return routine_ != 0 && IsRoutineRunning(routine_); }

 protected:
  void Awake() override;

 private:
  engine::Routine Review();
  void OpenStoreAppPage();

  engine::RoutineHandle routine_ = 0;
};

}  // namespace game::Others
