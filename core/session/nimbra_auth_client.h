#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/routine.h"
#include "net/net_types.h"

namespace engine {
class App;
}

namespace game {

enum class NimbraAuthFailureCode : int32_t {
  CountryBlocked = 0,
  ClientVersionUnsupported = 1,
  InvalidPackage = 2,
  NetworkOrServerError = 3,
  InvalidResponse = 4,
};
const char* NimbraAuthFailureCodeName(NimbraAuthFailureCode code);

// Why a token login failed; the message is meant for the player.
struct NimbraAuthFailure {
  static constexpr const char* GenericErrorCode = "AUTHENTICATION_FAILED";
  static constexpr const char* GenericMessage =
      "Could not authenticate. Please check your connection and try again.";

  NimbraAuthFailureCode Code = NimbraAuthFailureCode::NetworkOrServerError;
  std::string ErrorCode;
  std::string Message;

  NimbraAuthFailure(NimbraAuthFailureCode code, std::string errorCode, std::string message)
      : Code(code), ErrorCode(std::move(errorCode)), Message(std::move(message)) {}
  static NimbraAuthFailure Generic();
  bool operator==(const NimbraAuthFailure&) const = default;
};

struct NimbraAuthTokenResult {
  bool Success = false;
  std::optional<net::AuthenticationValues> AuthValues;  // set on success
  std::optional<NimbraAuthFailure> Failure;             // set on failure
};

// One request to the token service: the app's identity as JSON in, a token out. The service
// address must be https unless it is a loopback address; certificates are always checked; the
// token never reaches the log; an answer over 64 KiB is a failure.
class NimbraAuthClient {
 public:
  static constexpr size_t MaxResponseBytes = 64 * 1024;
  // Longest piece of the service's text that reaches a log line or the console.
  static constexpr size_t MaxLoggedText = 512;
  static constexpr const char* RetryMessage = "Could not authenticate. Please try again.";

  struct TokenRequest {
    std::string packageName;
    int64_t versionCode = 0;
    std::string appVersion;
    std::string platform;
  };

  struct TokenResponse {
    bool success = false;
    std::string authToken;
    std::string token;
    std::string errorCode;
    std::string message;
    int64_t expiresAt = 0;
  };

  using Completion = std::function<void(const NimbraAuthTokenResult&)>;

  // A routine that calls `completion` exactly once. The request is dropped (and the transfer
  // ended) when the routine ends or is stopped.
  static engine::Routine RequestAuthenticationValues(engine::App& app, std::string tokenEndpoint,
                                                     int editorAndroidVersionCode,
                                                     float timeoutSeconds, std::string appVersion,
                                                     Completion completion);

  static std::string GetPackageName(engine::App& app);
  static int64_t GetAndroidVersionCode(engine::App& app, int editorAndroidVersionCode);
  static TokenRequest BuildRequest(engine::App& app, std::string_view appVersion,
                                   int editorAndroidVersionCode);
  // Keys in the order packageName, versionCode, appVersion, platform.
  static std::string SerializeRequest(const TokenRequest& request);
  // None for an empty answer or one that is not a JSON object (logged).
  static std::optional<TokenResponse> TryParseResponse(std::string_view text);
  static NimbraAuthFailure BuildFailure(const std::optional<TokenResponse>& response);
  static NimbraAuthFailureCode MapFailureCode(std::string_view errorCode);
  // max(1, the timeout rounded up to whole seconds).
  static int RequestTimeoutSeconds(float timeoutSeconds);
  // https anywhere; http only to a loopback host (127.0.0.0/8, ::1, localhost).
  static bool IsAllowedEndpoint(std::string_view url);
  // The service's text as it may be shown: no control characters (so no line breaks), at most
  // MaxLoggedText bytes, whole characters.
  static std::string LoggableText(std::string_view text);
  // The answer as it may be logged: token values replaced, controls dropped, length capped.
  static std::string RedactForLog(std::string_view body);
};

}  // namespace game
