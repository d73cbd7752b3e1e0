#pragma once

// Frame-by-frame stepping for tests with several Apps on one virtual clock: a fixture says
// what one frame is (step its Apps, advance its cloud); the rest is built on that.

#include <functional>

namespace testsupport {

class FrameStepper {
 public:
  static constexpr double kDt = 1.0 / 60.0;

  explicit FrameStepper(double defaultWaitSeconds) : defaultWait_(defaultWaitSeconds) {}
  virtual ~FrameStepper() = default;

  virtual void Frame(double dt = kDt) = 0;
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }
  // Steps until `done` or the wait (the fixture's default when negative); true when done.
  bool StepUntil(const std::function<bool()>& done, double maxSeconds = -1) {
    if (maxSeconds < 0) maxSeconds = defaultWait_;
    for (int i = 0; i < maxSeconds * 60; ++i) {
      if (done()) return true;
      Frame();
    }
    return done();
  }

 private:
  double defaultWait_;
};

}  // namespace testsupport
