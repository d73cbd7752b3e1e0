/*
 * Fetches a login token over HTTP and turns whatever happens into one result for the caller's
 * completion. RequestAuthenticationValues drives the rest: it checks the address, builds and sends
 * the JSON body, waits for the transfer, parses the answer, and then reports either authentication
 * values or a failure. Failures carry a code for the program and a message for the player, while
 * details go to the log through the redacting and shortening helpers. The helpers keep no state
 * between calls; what a request needs lives in the routine's own frame.
 */
#include "core/session/nimbra_auth_client.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "engine/app.h"
#include "engine/http_client.h"
#include "engine/json_util.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/text.h"

namespace game {

namespace {

constexpr const char* kRedacted = "<redacted>";

// Parser messages quote what they read last; cut that off so no answer text leaks into the log.
std::string ParserMessage(const std::string& error) {
  // Without the marker, find gives npos and substr returns the whole message.
  size_t at = error.find("; last read:");
  return error.substr(0, at);
}

// Works in place and at any depth, so a token string inside a nested object or an array element is
// replaced too.
void RedactTokens(nlohmann::json& j) {
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      if ((it.key() == "authToken" || it.key() == "token") && it->is_string())
        *it = kRedacted;
      else
        RedactTokens(*it);
    }
  } else if (j.is_array()) {
    for (auto& e : j) RedactTokens(e);
  }
}

// Accepts exactly four decimal parts of one to three digits, each at most 255, the first being
// 127. Short forms such as 127.1 are refused.
bool IsLoopbackIpv4(std::string_view host) {
  int parts = 0, first = -1;
  size_t start = 0;
  // Equality is allowed so that a trailing dot yields one more, empty part, which is then refused.
  while (start <= host.size()) {
    size_t dot = host.find('.', start);
    std::string_view part =
        host.substr(start, dot == std::string_view::npos ? host.npos : dot - start);
    // Three digits at most also keep the value below 1000, so the sum cannot overflow.
    if (part.empty() || part.size() > 3) return false;
    int value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    if (value > 255) return false;
    if (parts == 0) first = value;
    ++parts;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts == 4 && first == 127;
}

// For answers that arrived but cannot be used, as opposed to those where the service gave its own
// reason.
NimbraAuthFailure InvalidResponse(const char* errorCode) {
  return NimbraAuthFailure(NimbraAuthFailureCode::InvalidResponse, errorCode,
                           NimbraAuthClient::RetryMessage);
}

}  // namespace

const char* NimbraAuthFailureCodeName(NimbraAuthFailureCode code) {
  switch (code) {
    case NimbraAuthFailureCode::CountryBlocked:
      return "CountryBlocked";
    case NimbraAuthFailureCode::ClientVersionUnsupported:
      return "ClientVersionUnsupported";
    case NimbraAuthFailureCode::InvalidPackage:
      return "InvalidPackage";
    case NimbraAuthFailureCode::NetworkOrServerError:
      return "NetworkOrServerError";
    case NimbraAuthFailureCode::InvalidResponse:
      return "InvalidResponse";
  }
  // Reached for a value outside the enumerators, such as one cast from an integer.
  return "Unknown";
}

NimbraAuthFailure NimbraAuthFailure::Generic() {
  return NimbraAuthFailure(NimbraAuthFailureCode::NetworkOrServerError, GenericErrorCode,
                           GenericMessage);
}

std::string NimbraAuthClient::GetPackageName(engine::App& app) {
  return app.GetPlatform().OsBridge().PackageName();
}

int64_t NimbraAuthClient::GetAndroidVersionCode(engine::App& app,
                                                int /*editorAndroidVersionCode*/) {
  // The OS bridge stands in for the phone's package manager.
  return app.GetPlatform().OsBridge().VersionCode();
}

NimbraAuthClient::TokenRequest NimbraAuthClient::BuildRequest(engine::App& app,
                                                              std::string_view appVersion,
                                                              int editorAndroidVersionCode) {
  TokenRequest r;
  r.packageName = GetPackageName(app);
  r.versionCode = GetAndroidVersionCode(app, editorAndroidVersionCode);
  r.appVersion = std::string(appVersion);
  r.platform = app.GetPlatform().OsBridge().PlatformName();
  return r;
}

std::string NimbraAuthClient::SerializeRequest(const TokenRequest& request) {
  // The ordered type keeps insertion order; the plain json type would sort the keys by name.
  nlohmann::ordered_json j;
  j["packageName"] = request.packageName;
  j["versionCode"] = request.versionCode;
  j["appVersion"] = request.appVersion;
  j["platform"] = request.platform;
  return engine::DumpCompact(j);
}

std::optional<NimbraAuthClient::TokenResponse> NimbraAuthClient::TryParseResponse(
    std::string_view text) {
  // A blank body gives none without a log line; the caller reports the failure itself.
  if (engine::text::IsNullOrWhiteSpace(text)) return std::nullopt;
  std::string error;
  auto j = engine::ParseJson(text, &error);
  if (!j) {
    engine::LogWarning("[NimbraAuth] Could not parse auth response: " + ParserMessage(error));
    return std::nullopt;
  }
  // An array or a bare number is valid JSON but has no named fields to read.
  if (!j->is_object()) {
    engine::LogWarning("[NimbraAuth] Could not parse auth response: not a JSON object");
    return std::nullopt;
  }
  TokenResponse r;
  engine::ReadBool(*j, "success", r.success);
  engine::ReadString(*j, "authToken", r.authToken);
  engine::ReadString(*j, "token", r.token);
  engine::ReadString(*j, "errorCode", r.errorCode);
  engine::ReadString(*j, "message", r.message);
  engine::ReadInt64(*j, "expiresAt", r.expiresAt);
  return r;
}

// Fills gaps in the service's answer with the generic texts. An unfamiliar error code is kept as
// text in ErrorCode even though its enum value becomes NetworkOrServerError.
NimbraAuthFailure NimbraAuthClient::BuildFailure(const std::optional<TokenResponse>& response) {
  if (!response) return NimbraAuthFailure::Generic();
  std::string errorCode = engine::text::IsNullOrWhiteSpace(response->errorCode)
                              ? NimbraAuthFailure::GenericErrorCode
                              : response->errorCode;
  std::string message = engine::text::IsNullOrWhiteSpace(response->message)
                            ? NimbraAuthFailure::GenericMessage
                            : response->message;
  // Must come before the next line, which moves errorCode away.
  NimbraAuthFailureCode code = MapFailureCode(errorCode);
  return NimbraAuthFailure(code, std::move(errorCode), std::move(message));
}

// Matches exact upper-case codes; anything else, including the generic code, falls to
// NetworkOrServerError.
NimbraAuthFailureCode NimbraAuthClient::MapFailureCode(std::string_view errorCode) {
  if (errorCode == "COUNTRY_BLOCKED") return NimbraAuthFailureCode::CountryBlocked;
  if (errorCode == "CLIENT_VERSION_UNSUPPORTED")
    return NimbraAuthFailureCode::ClientVersionUnsupported;
  if (errorCode == "INVALID_PACKAGE") return NimbraAuthFailureCode::InvalidPackage;
  return NimbraAuthFailureCode::NetworkOrServerError;
}

int NimbraAuthClient::RequestTimeoutSeconds(float timeoutSeconds) {
  // Written as a negated comparison because every comparison with NaN is false. Zero and negative
  // timeouts end here too.
  if (!(timeoutSeconds > 1.0f)) return 1;  // also NaN
  // For example 1.2 becomes 2. A double holds the largest int exactly, which a float cannot, so
  // the limit test below is precise.
  double up = std::ceil(static_cast<double>(timeoutSeconds));
  // Converting a value beyond int's range would be undefined; infinity is caught here as well.
  if (up >= static_cast<double>(std::numeric_limits<int>::max()))
    return std::numeric_limits<int>::max();
  return static_cast<int>(up);
}

// Cuts the host out of the address step by step, then judges scheme and host together. An address
// without a scheme or a host is refused, even under https.
bool NimbraAuthClient::IsAllowedEndpoint(std::string_view url) {
  size_t sep = url.find("://");
  if (sep == std::string_view::npos) return false;
  std::string scheme = engine::text::ToLowerInvariant(url.substr(0, sep));
  std::string_view rest = url.substr(sep + 3);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // What precedes the last @ is user information, not the host. Without this cut, "localhost:x@"
  // in front of another host would pass for loopback.
  if (size_t at = authority.rfind('@'); at != std::string_view::npos)
    authority = authority.substr(at + 1);
  std::string host;
  // An IPv6 host contains colons itself, so it is taken from between its brackets instead of being
  // cut at the first colon.
  if (!authority.empty() && authority.front() == '[') {
    size_t close = authority.find(']');
    if (close == std::string_view::npos) return false;
    host = std::string(authority.substr(1, close - 1));
  } else {
    host = std::string(authority.substr(0, authority.find(':')));
  }
  if (host.empty()) return false;
  if (scheme == "https") return true;
  if (scheme != "http") return false;
  host = engine::text::ToLowerInvariant(host);
  // The IPv6 loopback address is compared as text, so just these two spellings of it match.
  return host == "localhost" || host == "::1" || host == "0:0:0:0:0:0:0:1" || IsLoopbackIpv4(host);
}

std::string NimbraAuthClient::LoggableText(std::string_view text) {
  std::string clean = engine::text::StripControlChars(text);
  if (clean.size() <= MaxLoggedText) return clean;
  // The cut steps back over UTF-8 continuation bytes to the start of a character. If a three-byte
  // character fills bytes 511 to 513, the cut moves from 512 to 511. The dots are added after it.
  size_t cut = MaxLoggedText;
  while (cut > 0 && (static_cast<unsigned char>(clean[cut]) & 0xC0) == 0x80) --cut;
  return clean.substr(0, cut) + "...";
}

std::string NimbraAuthClient::RedactForLog(std::string_view body) {
  if (auto j = engine::ParseJson(body); j && (j->is_object() || j->is_array())) {
    // Tokens are replaced before the text is shortened, because a shortened body would no longer
    // parse as JSON.
    RedactTokens(*j);
    return LoggableText(engine::DumpCompact(*j));
  }
  return LoggableText(body);
}

// The strings and the completion are taken by value so that they live in the routine's frame
// across the wait; app is a reference and must outlive the routine. If the routine is stopped
// during the wait, completion is not called.
engine::Routine NimbraAuthClient::RequestAuthenticationValues(
    engine::App& app, std::string tokenEndpoint, int editorAndroidVersionCode, float timeoutSeconds,
    std::string appVersion, Completion completion) {
  // Capturing by reference works because completion is a parameter held in the same frame. An
  // empty completion is skipped.
  auto finish = [&completion](NimbraAuthTokenResult result) {
    if (completion) completion(result);
  };
  auto fail = [&finish](NimbraAuthFailure failure) {
    NimbraAuthTokenResult result;
    result.Failure = std::move(failure);
    finish(std::move(result));
  };

  if (engine::text::IsNullOrWhiteSpace(tokenEndpoint)) {
    fail(NimbraAuthFailure::Generic());
    co_return;
  }
  // Checked before the request is built, so nothing is sent to a refused address. The player gets
  // the generic message; the reason goes to the log.
  if (!IsAllowedEndpoint(tokenEndpoint)) {
    engine::LogWarning("[NimbraAuth] Token endpoint refused: " + LoggableText(tokenEndpoint) +
                       " (it must use https unless it is a loopback address)");
    fail(NimbraAuthFailure::Generic());
    co_return;
  }

  TokenRequest request = BuildRequest(app, appVersion, editorAndroidVersionCode);
  std::string body = SerializeRequest(request);
  engine::LogInfo("[NimbraAuth] Requesting token. Endpoint: " + tokenEndpoint + ", " +
                  engine::text::Format("package: {0}, versionCode: {1}", request.packageName,
                                       request.versionCode));

  engine::HttpRequestOptions options;
  options.method = "POST";
  options.url = tokenEndpoint;
  options.body = std::move(body);
  options.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
  options.timeoutSeconds = RequestTimeoutSeconds(timeoutSeconds);
  options.maxResponseBytes = MaxResponseBytes;
  // Held by this frame: stopping the routine drops it, which ends the transfer.
  std::shared_ptr<engine::HttpRequest> http = app.Http().Send(std::move(options));
  // Waits are built in their own statement (see session_routines.h).
  if (!http->IsDone()) {
    // The condition holds a plain pointer so that it does not prolong the request's life; the
    // frame's shared pointer keeps the object alive while waiting.
    engine::HttpRequest* raw = http.get();
    engine::WaitFor done = engine::WaitUntil([raw] { return raw->IsDone(); });
    co_await done;
  }

  std::string text = http->Body();
  // Parsed before the result is checked, since a failed request may still carry a reason. A body
  // with COUNTRY_BLOCKED then reaches the caller as CountryBlocked rather than as a generic
  // failure.
  std::optional<TokenResponse> response = TryParseResponse(text);
  if (http->Result() != engine::HttpResult::Success) {
    engine::LogWarning("[NimbraAuth] Token request failed. " +
                       engine::text::Format("Result: {0}, HTTP: {1}, ",
                                            engine::HttpResultName(http->Result()),
                                            static_cast<int64_t>(http->Status())) +
                       "error: " + LoggableText(http->Error()) + ", body: " + RedactForLog(text));
    fail(BuildFailure(response));
    co_return;
  }
  if (!response) {
    fail(InvalidResponse("INVALID_AUTH_RESPONSE"));
    co_return;
  }
  if (response->success) {
    // authToken wins when both fields are filled; token is the fallback.
    std::string token = engine::text::IsNullOrWhiteSpace(response->authToken) ? response->token
                                                                              : response->authToken;
    // A claimed success without a token is reported as an invalid response, so Success is not set
    // without a token.
    if (engine::text::IsNullOrWhiteSpace(token)) {
      fail(InvalidResponse("MISSING_AUTH_TOKEN"));
      co_return;
    }
    NimbraAuthTokenResult result;
    result.Success = true;
    result.AuthValues.emplace();
    result.AuthValues->authType = net::AuthenticationValues::Type::Custom;
    // The parameter is named authToken whichever field the token came from.
    result.AuthValues->AddAuthParameter("authToken", token);
    engine::LogInfo("[NimbraAuth] Token received. Nimbra custom auth enabled.");
    finish(std::move(result));
    co_return;
  }
  // The transfer worked and the answer parsed, but success is false, so the service's own code and
  // message decide the failure.
  engine::LogWarning("[NimbraAuth] Token rejected. " +
                     engine::text::Format("HTTP: {0}, code: {1}, ",
                                          static_cast<int64_t>(http->Status()),
                                          LoggableText(response->errorCode)) +
                     "message: " + LoggableText(response->message));
  fail(BuildFailure(response));
}

}  // namespace game
