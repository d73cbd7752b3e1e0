// The token login against the reference token service on 127.0.0.1.

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "core/session/nimbra_auth_client.h"
#include "engine/app.h"
#include "engine/component.h"
#include "engine/http_client.h"
#include "engine/log.h"
#include "relay/auth_token.h"
#include "tools/token_service/token_service.h"

namespace game {
// GoogleTest finds this by argument-dependent lookup, so it has to stay in namespace game beside
// the type. A failed EXPECT_EQ on a failure then prints its code name, error code and quoted
// message.
void PrintTo(const NimbraAuthFailure& f, std::ostream* os) {
  *os << NimbraAuthFailureCodeName(f.Code) << " " << f.ErrorCode << " '" << f.Message << "'";
}
}  // namespace game

namespace {

using game::NimbraAuthClient;
using game::NimbraAuthFailure;
using game::NimbraAuthFailureCode;
using game::NimbraAuthTokenResult;

// The service signs with this and VerifyToken checks against it, so any Options built from scratch
// has to set it again.
constexpr const char* kSecret = "relay-secret-for-tests";

struct Owner : engine::Component {};

// Each test gets its own running service and its own App. Requests only progress while the App is
// stepped, which Request does.
class TokenLoginTest : public ::testing::Test {
 protected:
  // A fatal assertion here keeps GoogleTest from running the test body, so the tests can use app_
  // and owner_ without null checks.
  void SetUp() override {
    tokensvc::Options o;
    o.secret = kSecret;
    service_ = std::make_unique<tokensvc::TokenService>(o);
    ASSERT_TRUE(service_->Start()) << service_->Error();
    engine::AppOptions options;
    options.seed = 1;
    app_ = std::make_unique<engine::App>(options);
    owner_ = &app_->CreateObject("owner").AddComponent<Owner>();
  }

  // Edits a copy of the options in force, so the secret and whatever else was set before survive
  // the change.
  void Configure(std::function<void(tokensvc::Options&)> change) {
    tokensvc::Options o = service_->GetOptions();
    change(o);
    service_->SetOptions(o);
  }

  // Runs one request to completion (stepping the App in real time) and returns its result.
  std::optional<NimbraAuthTokenResult> Request(const std::string& endpoint, float timeout = 5) {
    std::optional<NimbraAuthTokenResult> result;
    // Counted apart from the result, because a second callback would just overwrite the first and
    // go unnoticed.
    int calls = 0;
    engine::App::Scope scope(*app_);
    owner_->StartRoutine(NimbraAuthClient::RequestAuthenticationValues(
        *app_, endpoint, 4, timeout, "1.4.2", [&](const NimbraAuthTokenResult& r) {
          result = r;
          ++calls;
        }));
    // A wall-clock limit, so a callback that never comes ends the loop with an empty result
    // instead of hanging the test. Each pass gives the App 1/60 s but sleeps only about 1 ms, so
    // App time can run ahead of this clock.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!result && std::chrono::steady_clock::now() < until) {
      app_->Step(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One more step after the result gives a repeated callback the chance to show up in the count.
    // The check is an EXPECT since ASSERT macros cannot be used in a function that returns a
    // value.
    app_->Step(1.0 / 60);
    EXPECT_EQ(calls, 1);
    return result;
  }

  bool Logged(const std::string& fragment) const { return app_->GetLog().Contains(fragment); }
  std::string LogText() const {
    std::string all;
    for (auto& l : app_->GetLog().Lines()) all += l.text + "\n";
    return all;
  }

  // Members are destroyed in reverse order, so the App and its requests go before the service they
  // talk to.
  std::unique_ptr<tokensvc::TokenService> service_;
  std::unique_ptr<engine::App> app_;
  Owner* owner_ = nullptr;
};

TEST_F(TokenLoginTest, ATokenTheRelayAcceptsAndThatNeverReachesTheLog) {
  auto result = Request(service_->Url());
  ASSERT_TRUE(result);
  ASSERT_TRUE(result->Success);
  ASSERT_TRUE(result->AuthValues);
  EXPECT_FALSE(result->Failure);
  EXPECT_EQ(result->AuthValues->authType, net::AuthenticationValues::Type::Custom);
  ASSERT_EQ(result->AuthValues->parameters.size(), 1u);
  std::string token = result->AuthValues->AuthToken();
  auto check = relay::VerifyToken(kSecret, token, std::time(nullptr));
  EXPECT_TRUE(check.Ok());
  // The subject joins package name, version code and app version with slashes. The last part is
  // the "1.4.2" that Request passes in.
  EXPECT_EQ(check.subject, "com.partygame.app/1/1.4.2");
  EXPECT_TRUE(Logged("[NimbraAuth] Requesting token. Endpoint: " + service_->Url() +
                     ", package: com.partygame.app, versionCode: 1"));
  EXPECT_TRUE(Logged("[NimbraAuth] Token received. Nimbra custom auth enabled."));
  EXPECT_FALSE(Logged(token));
  // Looks for the part before the first dot as well, which catches a log line that holds only a
  // piece of the token. Without a dot, substr would give the whole token again.
  EXPECT_FALSE(Logged(token.substr(0, token.find('.'))));
}

TEST_F(TokenLoginTest, AnswersAndRefusalsGiveTheirFailures) {
  struct Case {
    const char* name;
    std::function<void(tokensvc::Options&)> setup;
    NimbraAuthFailure failure;
    // An empty string means the case makes no claim about the log.
    const char* logLine;
  };
  const std::string generic = NimbraAuthFailure::GenericMessage;
  const std::string retry = NimbraAuthClient::RetryMessage;
  using Code = NimbraAuthFailureCode;
  // Unusable answers give InvalidResponse with the retry text, while an oversized one counts as a
  // failed request. A refusal keeps the service's error code even when it maps to no known
  // failure, as "country_blocked" shows, and its message, with the generic text standing in when
  // there is none.
  const Case cases[] = {
      {"success without token",
       [](auto& o) { o.answer = tokensvc::Answer::MissingToken; },
       {Code::InvalidResponse, "MISSING_AUTH_TOKEN", retry},
       ""},
      {"empty answer",
       [](auto& o) { o.answer = tokensvc::Answer::Empty; },
       {Code::InvalidResponse, "INVALID_AUTH_RESPONSE", retry},
       ""},
      {"not JSON",
       [](auto& o) { o.answer = tokensvc::Answer::NotJson; },
       {Code::InvalidResponse, "INVALID_AUTH_RESPONSE", retry},
       "[NimbraAuth] Could not parse auth response: "},
      {"answer over 64 KiB",
       [](auto& o) { o.answer = tokensvc::Answer::Huge; },
       {Code::NetworkOrServerError, "AUTHENTICATION_FAILED", generic},
       "[NimbraAuth] Token request failed. Result: DataProcessingError"},
      {"403 country blocked with message",
       [](auto& o) {
         o.refuseCode = "COUNTRY_BLOCKED";
         o.refuseMessage = "Not available in your country.";
       },
       {Code::CountryBlocked, "COUNTRY_BLOCKED", "Not available in your country."},
       "[NimbraAuth] Token request failed. Result: ProtocolError, HTTP: 403, "},
      {"403 version unsupported without message",
       [](auto& o) { o.refuseCode = "CLIENT_VERSION_UNSUPPORTED"; },
       {Code::ClientVersionUnsupported, "CLIENT_VERSION_UNSUPPORTED", generic},
       ""},
      {"200 refusal: invalid package",
       [](auto& o) {
         // With status 200 the request itself succeeded, so the log says "Token rejected" where
         // the 403 cases say "Token request failed".
         o.refuseCode = "INVALID_PACKAGE";
         o.refuseStatus = 200;
       },
       {Code::InvalidPackage, "INVALID_PACKAGE", generic},
       "[NimbraAuth] Token rejected. HTTP: 200, code: INVALID_PACKAGE, message: "},
      {"error codes are case-sensitive",
       [](auto& o) { o.refuseCode = "country_blocked"; },
       {Code::NetworkOrServerError, "country_blocked", generic},
       ""},
      {"unknown package checked by the service",
       [](auto& o) { o.package = "com.other"; },
       {Code::InvalidPackage, "INVALID_PACKAGE", "This app is not known to the service."},
       ""},
      {"old version code checked by the service",
       [](auto& o) { o.minVersionCode = 5; },
       {Code::ClientVersionUnsupported, "CLIENT_VERSION_UNSUPPORTED", "Please update the app."},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from default options plus the secret, so nothing set by an earlier row
    // carries over. The log is cleared for the same reason.
    tokensvc::Options o;
    o.secret = kSecret;
    c.setup(o);
    service_->SetOptions(o);
    app_->GetLog().Clear();
    auto result = Request(service_->Url());
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->Success);
    EXPECT_FALSE(result->AuthValues);
    ASSERT_TRUE(result->Failure);
    EXPECT_EQ(*result->Failure, c.failure) << LogText();
    if (*c.logLine) {
      EXPECT_TRUE(Logged(c.logLine));
    }
  }
}

TEST_F(TokenLoginTest, TheTokenFieldIsUsedWhenAuthTokenIsEmpty) {
  Configure([](auto& o) { o.answer = tokensvc::Answer::TokenField; });
  auto result = Request(service_->Url());
  ASSERT_TRUE(result && result->Success);
  // Verifying the token, not just Success, proves that the value picked up is one the service
  // signed.
  EXPECT_TRUE(
      relay::VerifyToken(kSecret, result->AuthValues->AuthToken(), std::time(nullptr)).Ok());
}

TEST_F(TokenLoginTest, UnusableEndpointsFailWithTheGenericFailure) {
  struct Case {
    std::string endpoint;
    // All these endpoints end in the same generic failure, so the "Requesting token." line is what
    // tells a refused address from a failed connection.
    bool requestMade;
  };
  // A port nobody listens on: bind one and close it.
  int closedPort = 0;
  {
    // The probe is destroyed at the end of this block, which frees its port before the cases use
    // it.
    tokensvc::TokenService probe(service_->GetOptions());
    ASSERT_TRUE(probe.Start());
    closedPort = probe.Port();
  }
  const Case cases[] = {
      {"", false},
      {"   ", false},
      {"http://example.com/token", false},  // plain http off the machine
      {"ftp://127.0.0.1/token", false},
      {"http://127.0.0.1:" + std::to_string(closedPort) + "/token", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.endpoint);
    app_->GetLog().Clear();
    auto result = Request(c.endpoint);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->Success);
    ASSERT_TRUE(result->Failure);
    EXPECT_EQ(*result->Failure, NimbraAuthFailure::Generic());
    EXPECT_EQ(Logged("[NimbraAuth] Requesting token."), c.requestMade);
  }
  // The log is cleared at the start of each case, so this sees only the last one. The closed-port
  // case has to stay at the end of the table.
  EXPECT_TRUE(Logged("[NimbraAuth] Token request failed. Result: ConnectionError, HTTP: 0, "));
}

TEST_F(TokenLoginTest, StoppingTheRoutineDropsTheRequest) {
  engine::App::Scope scope(*app_);
  bool called = false;
  auto handle = owner_->StartRoutine(NimbraAuthClient::RequestAuthenticationValues(
      *app_, service_->Url(), 4, 10, "1.4.2",
      [&](const NimbraAuthTokenResult&) { called = true; }));
  // No step has run yet, so this also shows that StartRoutine runs the routine up to its request
  // at once.
  EXPECT_EQ(app_->Http().ActiveCount(), 1u);
  owner_->StopRoutine(handle);
  // The count is read after one step, so the request may be dropped during that step and need not
  // vanish inside StopRoutine.
  app_->Step(1.0 / 60);
  EXPECT_EQ(app_->Http().ActiveCount(), 0u);
  EXPECT_FALSE(called);
}

// A self-signed certificate for 127.0.0.1, made in memory.
struct SelfSigned {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  SelfSigned() {
    key = EVP_EC_gen("P-256");
    cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    // This pointer belongs to the certificate: the entry is added in place and the name must not
    // be freed here.
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer equal to subject is what makes the certificate self-signed. Signing comes last
    // because the signature covers all the fields set above.
    X509_set_issuer_name(cert, name);
    X509_sign(cert, key, EVP_sha256());
  }
  ~SelfSigned() {
    // X509_set_pubkey took its own reference to the key, so both objects are released here.
    X509_free(cert);
    EVP_PKEY_free(key);
  }
};

TEST_F(TokenLoginTest, CertificatesAreChecked) {
  SelfSigned identity;
  ASSERT_TRUE(identity.key && identity.cert);
  httplib::SSLServer tls(identity.cert, identity.key);
  ASSERT_TRUE(tls.is_valid());
  // Written on the server thread but read only after join, which orders the two, so a plain int is
  // enough.
  int answered = 0;
  tls.Post("/token", [&](const httplib::Request&, httplib::Response& res) {
    ++answered;
    res.set_content(R"({"success":true,"authToken":"x.y"})", "application/json");
  });
  int port = tls.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  // listen_after_bind blocks until stop, hence the thread. The wait that follows makes sure the
  // request and the later stop meet a running server.
  std::thread serving([&] { tls.listen_after_bind(); });
  while (!tls.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  auto result = Request("https://127.0.0.1:" + std::to_string(port) + "/token");
  // Stop and join come before the first ASSERT: returning early with a joinable std::thread would
  // terminate the whole test program.
  tls.stop();
  serving.join();
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->Success);
  EXPECT_EQ(*result->Failure, NimbraAuthFailure::Generic());
  EXPECT_EQ(answered, 0);  // the handshake failed before any request
  EXPECT_TRUE(Logged("[NimbraAuth] Token request failed. Result: ConnectionError, HTTP: 0, "))
      << LogText();
}

TEST(TokenRulesTest, PureRules) {
  struct Timeout {
    float seconds;
    int sent;
  };
  // Fractions round up to whole seconds and the result is at least 1: 10.1 gives 11, 1.0001 gives
  // 2, and both 0 and -3 give 1.
  for (auto [s, sent] : {Timeout{0.2f, 1}, Timeout{10.1f, 11}, Timeout{10, 10}, Timeout{0, 1},
                         Timeout{-3, 1}, Timeout{1.0f, 1}, Timeout{1.0001f, 2}})
    EXPECT_EQ(NimbraAuthClient::RequestTimeoutSeconds(s), sent) << s;

  struct Endpoint {
    const char* url;
    bool allowed;
  };
  const Endpoint endpoints[] = {
      {"https://auth.example.com/token", true},
      {"HTTPS://auth.example.com", true},
      {"http://127.0.0.1:8080/token", true},
      {"http://127.5.6.7/token", true},
      {"http://localhost:9/x", true},
      {"http://[::1]:9/x", true},
      {"http://auth.example.com/token", false},
      {"http://127.0.0.1.example.com/", false},
      {"http://localhost.example.com/", false},
      {"http://127.0.0.1@example.com/", false},
      {"http://128.0.0.1/", false},
      {"http://127.0.0.256/", false},
      {"http://127.1/", false},
      {"ws://127.0.0.1/", false},
      {"127.0.0.1:8080/token", false},
      {"https://", false},
      {"http://[::1/", false},
  };
  for (const auto& e : endpoints)
    EXPECT_EQ(NimbraAuthClient::IsAllowedEndpoint(e.url), e.allowed) << e.url;

  NimbraAuthClient::TokenRequest r{"com.partygame.app", 4, "1.4.2", "Android"};
  // Compares the exact text, so field order matters as well as the values.
  EXPECT_EQ(NimbraAuthClient::SerializeRequest(r),
            R"({"packageName":"com.partygame.app","versionCode":4,"appVersion":"1.4.2",)"
            R"("platform":"Android"})");

  engine::App app;
  engine::App::Scope scope(app);
  EXPECT_FALSE(NimbraAuthClient::TryParseResponse("  "));
  // Valid JSON, but the top level has to be an object.
  EXPECT_FALSE(NimbraAuthClient::TryParseResponse("[1,2]"));
  auto parsed = NimbraAuthClient::TryParseResponse(
      R"({"success":true,"authToken":7,"token":"t","errorCode":"E","expiresAt":12,"extra":1})");
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(parsed->success);
  EXPECT_EQ(parsed->authToken, "");  // a number where text belongs keeps the default
  EXPECT_EQ(parsed->token, "t");
  EXPECT_EQ(parsed->expiresAt, 12);
  EXPECT_EQ(NimbraAuthClient::BuildFailure(std::nullopt), NimbraAuthFailure::Generic());
  // The only text here that is not empty is a single space, and it counts as no text at all.
  EXPECT_EQ(NimbraAuthClient::BuildFailure(NimbraAuthClient::TokenResponse{false, "", "", " ", ""}),
            NimbraAuthFailure::Generic());

  // Log text of an answer: tokens are replaced wherever they sit, controls are dropped.
  EXPECT_EQ(NimbraAuthClient::RedactForLog(
                R"({"authToken":"secret1","data":{"token":"secret2"},"message":"no"})"),
            R"({"authToken":"<redacted>","data":{"token":"<redacted>"},"message":"no"})");
  // Control characters are removed without leaving a space, so an answer cannot break a log entry
  // into several lines.
  EXPECT_EQ(NimbraAuthClient::RedactForLog("bad\r\ngateway"), "badgateway");
  // Long answers are shortened: 600 characters come back as 515.
  EXPECT_EQ(NimbraAuthClient::RedactForLog(std::string(600, 'x')).size(), 515u);
}

}  // namespace
