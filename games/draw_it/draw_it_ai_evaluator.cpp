/*
 * Sends a round's drawings to the judge worker in one POST and hands back verdicts. The routine
 * goes through checks, an optional login token, the request and the parsing, and each early exit
 * calls Finish with a result list before it returns. Awake has to run first where the URLs are to
 * come from the app's settings.
 */
#include "games/draw_it/draw_it_ai_evaluator.h"

#include <memory>

#include "core/session/nimbra_auth_client.h"
#include "engine/app.h"
#include "engine/http_client.h"
#include "engine/log.h"
#include "engine/text.h"
#include "games/draw_it/judge_settings.h"
#include "games/draw_it/text_limits.h"

namespace game::DrawIt {

namespace {

void Finish(const DrawItAIEvaluator::Completion& onComplete,
            const std::vector<JudgeVerdict>& verdicts) {
  if (onComplete) onComplete(verdicts);
}

}  // namespace

void DrawItAIEvaluator::Awake() {
  const JudgeSettings& settings = GetApp().State<JudgeSettings>();
  // Values already set on the component win; the settings fill in empty ones only.
  if (workerUrl.empty()) workerUrl = settings.workerUrl;
  if (authTokenEndpoint.empty()) authTokenEndpoint = settings.authTokenEndpoint;
}

void DrawItAIEvaluator::EvaluateAll(std::vector<JudgeSubmission> submissions, std::string prompt,
                                    Completion onComplete) {
  StartRoutine(Exchange(std::move(submissions), std::move(prompt), std::move(onComplete)));
}

// The parameters are taken by value so they live in the routine's frame across the waits; the
// submissions are needed after the request too, to build backup verdicts or to parse the answer.
engine::Routine DrawItAIEvaluator::Exchange(std::vector<JudgeSubmission> submissions,
                                            std::string prompt, Completion onComplete) {
  // Tested before the URL, so a round with no drawings finishes with an empty list and logs no
  // error.
  if (submissions.empty()) {
    Finish(onComplete, {});
    co_return;
  }
  if (engine::text::IsNullOrWhiteSpace(workerUrl)) {
    engine::LogError("[DrawItAIEvaluator] Worker URL is empty.");
    Finish(onComplete, BuildFallbackResults(submissions, judge_text::kUnavailable));
    co_return;
  }
  // The drawings travel over https, or plain http to this machine only.
  if (!NimbraAuthClient::IsAllowedEndpoint(workerUrl)) {
    engine::LogError(
        "[DrawItAIEvaluator] Worker URL refused: " + NimbraAuthClient::LoggableText(workerUrl) +
        " (it must use https unless it is a loopback address)");
    Finish(onComplete, BuildFallbackResults(submissions, judge_text::kUnavailable));
    co_return;
  }
  engine::App& app = GetApp();
  std::string token;
  // Reached only with an accepted worker URL, so no token is requested for a refused one. A failed
  // login is not fatal: token stays empty and the Authorization header is left out.
  if (!authTokenEndpoint.empty()) {
    const JudgeSettings& settings = app.State<JudgeSettings>();
    bool got = false;
    co_await NimbraAuthClient::RequestAuthenticationValues(
        app, authTokenEndpoint, 0, settings.authTimeoutSeconds, settings.appVersion,
        [&](const NimbraAuthTokenResult& result) {
          if (result.Success && result.AuthValues) token = result.AuthValues->AuthToken();
          got = !token.empty();
        });
    if (!got)
      engine::LogWarning("[DrawItAIEvaluator] No login token; asking the judge without one.");
  }

  engine::HttpRequestOptions options;
  options.method = "POST";
  options.url = workerUrl;
  options.body = BuildWorkerRequestJson(submissions, prompt);
  options.headers = {{"Content-Type", "application/json"}};
  if (!token.empty()) options.headers.emplace_back("Authorization", "Bearer " + token);
  options.timeoutSeconds = timeoutSeconds;
  options.maxResponseBytes = kMaxAnswerBytes;
  // Held by this frame: a stopped routine drops the request, which ends the transfer.
  std::shared_ptr<engine::HttpRequest> http = app.Http().Send(std::move(options));
  if (!http->IsDone()) {
    // The predicate captures a plain pointer; the shared one in this frame keeps the request alive
    // during the wait.
    engine::HttpRequest* raw = http.get();
    co_await engine::WaitUntil([raw] { return raw->IsDone(); });
  }

  // A transfer can succeed and still carry an error status: a 500 counts as a failure here, while
  // a 204 passes on to the empty-body check.
  if (http->Result() != engine::HttpResult::Success || http->Status() >= 400) {
    engine::LogError(engine::text::Format(
        "[DrawItAIEvaluator] Worker request failed.\nError: {0}\nStatus Code: {1}\nResponse:\n{2}",
        CutUtf8(http->Error(), kMaxLoggedAnswerBytes), http->Status(),
        CutUtf8(http->Body(), kMaxLoggedAnswerBytes)));
    Finish(onComplete,
           BuildFallbackResults(submissions,
                                GetFallbackComment(http->Error(), http->Status(), timeoutSeconds)));
    co_return;
  }
  if (engine::text::IsNullOrWhiteSpace(http->Body())) {
    engine::LogError("[DrawItAIEvaluator] Worker returned an empty response.");
    Finish(onComplete, BuildFallbackResults(submissions, judge_text::kEmptyAnswer));
    co_return;
  }
  Finish(onComplete, ParseAIResponse(http->Body(), submissions));
}

}  // namespace game::DrawIt
