#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/routine.h"
#include "games/draw_it/judge_protocol.h"

namespace game::DrawIt {

// The drawing game's client of the AI judge service: posts one round's drawings, waits across
// frames and always answers with one verdict per drawing (backup scores on any failure).
class DrawItAIEvaluator : public engine::Component {
 public:
  static constexpr size_t kMaxAnswerBytes = 64 * 1024;
  using Completion = std::function<void(const std::vector<JudgeVerdict>&)>;

  // Taken from the App's JudgeSettings when the component is created.
  std::string workerUrl;
  int timeoutSeconds = 25;
  std::string authTokenEndpoint;

  // Starts the exchange as a routine of this component and returns at once. `onComplete` runs
  // exactly once on the main thread, unless the component goes first.
  void EvaluateAll(std::vector<JudgeSubmission> submissions, std::string prompt,
                   Completion onComplete);

 protected:
  void Awake() override;

 private:
  engine::Routine Exchange(std::vector<JudgeSubmission> submissions, std::string prompt,
                           Completion onComplete);
};

}  // namespace game::DrawIt
