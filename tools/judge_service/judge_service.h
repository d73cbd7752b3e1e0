#pragma once

// The reference AI judge for the drawing game, for tests and local play. It takes the game's
// request ({"prompt", "submissions": [{"index", "nickname", "imageBase64"}]}) and answers in the
// chat-completion envelope whose choices[0].message.content holds the verdicts as a JSON array
// of {"index", "score", "comment"}. Two ways to score:
//  - upstream: the drawings go to a chat-completion endpoint that takes images, as image parts
//    with a fixed judging instruction (no nicknames: the index is enough), with the key read from
//    a file; the endpoint's answer is passed through. The key lives only in this service.
//  - local: each drawing is scored from its own pixels (ink coverage, spread, strokes and a
//    stable variation per drawing) with a short comment.
// It checks a bearer token signed with the relay's secret when given one, caps the request
// size, limits requests per address and never logs image data, tokens or the key. It serves on
// the token service's HTTP server (its own threads, time-outs and connection caps); it is a
// stand-in for the outside service, not part of the app.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tokensvc {
class HttpServer;
}

namespace judgesvc {

struct Options {
  // When set, requests need "Authorization: Bearer TOKEN" signed with it.
  std::optional<std::string> secret;
  // A chat-completion endpoint that takes images (https, or http to this machine); empty scores
  // locally.
  std::string upstreamUrl;
  std::string upstreamKey;
  std::string upstreamModel = "gpt-4o-mini";
  int upstreamTimeoutSeconds = 20;
  size_t maxRequestBytes = 4 * 1024 * 1024;
  size_t maxUpstreamAnswerBytes = 256 * 1024;
  // Requests one address may make in a burst, and how many come back per minute.
  int rateBurst = 12;
  int ratePerMinute = 30;
};

// What the game sends, read and checked.
struct Drawing {
  int index = 0;
  std::vector<uint8_t> png;
};
struct JudgeRequest {
  std::string prompt;
  std::vector<Drawing> drawings;
};
inline constexpr size_t kMaxDrawings = 16;
// Reads the game's body. False with `error` set on anything malformed.
bool ParseJudgeRequest(const std::string& body, JudgeRequest& out, std::string& error);

// One verdict of the local judge.
struct LocalVerdict {
  int index = 0;
  int score = 0;
  std::string comment;
};
// What the local judge measures of a drawing.
struct DrawingFeatures {
  bool readable = false;
  double coverage = 0;  // share of inked pixels
  double spread = 0;    // share of the picture the ink's bounding box covers
  int strokes = 0;      // separate inked regions
  int colours = 0;      // distinct ink colours (coarse)
  uint64_t fingerprint = 0;
};
DrawingFeatures MeasureDrawing(const std::vector<uint8_t>& png);
LocalVerdict ScoreLocally(const Drawing& drawing, const std::string& prompt);
// The chat-completion envelope around a reply text.
std::string WrapAsChatCompletion(const std::string& content);
// The upstream request: the instruction, the prompt and one image part per drawing.
std::string BuildUpstreamRequest(const JudgeRequest& request, const std::string& model);

// The reading of an upstream address: scheme, host and port, and the path.
struct Endpoint {
  std::string origin;  // "https://host:port"
  std::string path;
  bool loopback = false;
  bool https = false;
};
std::optional<Endpoint> ParseEndpoint(const std::string& url);

class JudgeService {
 public:
  explicit JudgeService(Options options);
  ~JudgeService();
  JudgeService(const JudgeService&) = delete;
  JudgeService& operator=(const JudgeService&) = delete;

  // Binds host:port (0 picks a free port) and serves on a thread. False with Error() on failure.
  bool Start(const std::string& host = "127.0.0.1", int port = 0);
  void Stop();
  int Port() const { return port_; }
  // "http://HOST:PORT/judge".
  std::string Url() const;
  const std::string& Error() const { return error_; }

  struct Reply {
    int status = 200;
    std::string body;
  };
  // The answer to one request, as the server gives it. `authorization` is the header's value.
  Reply Handle(const std::string& body, const std::string& remoteAddress,
               const std::string& authorization, int64_t nowUnix);

  int Requests() const { return requests_; }
  int UpstreamCalls() const { return upstreamCalls_; }
  // Every line the service wrote, for tests (never image data, tokens or the key).
  std::vector<std::string> LogLines() const;

 private:
  bool TakeRateToken(const std::string& address, int64_t nowMillis);
  Reply AskUpstream(const JudgeRequest& request);
  void Note(const std::string& line);

  Options options_;
  std::optional<Endpoint> upstream_;
  std::unique_ptr<tokensvc::HttpServer> server_;
  std::string host_;
  int port_ = 0;
  std::string error_;
  std::atomic<int> requests_{0};
  std::atomic<int> upstreamCalls_{0};

  mutable std::mutex mutex_;
  struct Bucket {
    double tokens = 0;
    int64_t lastMillis = 0;
  };
  std::map<std::string, Bucket> buckets_;
  std::vector<std::string> log_;
};

}  // namespace judgesvc
