// End to end: partyrelay on 127.0.0.1 and three headless partygame processes. The host hears a
// WAV file as its microphone; the two clients write what they hear to WAV files, which must
// hold the host's tone.

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <regex>
#include <thread>

#include "engine/wav_file.h"
#include "tests/support/child_process.h"

namespace e2evoice {
namespace {

namespace fs = std::filesystem;
using testsupport::ChildProcess;

constexpr int kRate = 48000;
constexpr double kToneHz = 440;

// Signal-to-noise ratio in dB of a window against the best-fitting sine at kToneHz.
double ToneSnrDb(const std::vector<float>& s, size_t from, size_t n) {
  double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0, yy = 0;
  for (size_t i = from; i < from + n; ++i) {
    const double t = 2 * std::numbers::pi * kToneHz * static_cast<double>(i) / kRate;
    const double si = std::sin(t), co = std::cos(t), y = s[i];
    ss += si * si, sc += si * co, cc += co * co, ys += y * si, yc += y * co, yy += y * y;
  }
  const double det = ss * cc - sc * sc;
  const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
  const double fit = a * ys + b * yc;  // energy of the fitted sine
  return 10 * std::log10(fit / std::max(yy - fit, 1e-12));
}

class VoiceEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* path : {PARTYRELAY_PATH, PARTYGAME_PATH})
      if (!fs::exists(path)) GTEST_SKIP() << "missing " << path;
    std::signal(SIGPIPE, SIG_IGN);
    dir_ = fs::temp_directory_path() / ("party_e2e_voice_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    games_.clear();
    relay_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  void StartRelay() {
    relay_ = std::make_unique<ChildProcess>(
        PARTYRELAY_PATH, std::vector<std::string>{"--bind", "127.0.0.1", "--regions", "eu=0"});
    ASSERT_TRUE(relay_->Started());
    std::string line = relay_->WaitFor("[partyrelay] serving", 10);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(line, m, std::regex(R"(eu=127\.0\.0\.1:(\d+))"))) << line;
    cloud_ = (dir_ / "cloud.json").string();
    std::ofstream(cloud_) << R"({"regions": {"eu": "127.0.0.1:)" << m[1] << R"("}})";
  }

  ChildProcess& Game(const std::string& name, std::vector<std::string> more) {
    fs::path data = dir_ / name;
    fs::create_directories(data);
    std::vector<std::string> args = {"--headless",  "--cloud",   cloud_, "--data-dir",
                                     data.string(), "--seconds", "60"};
    args.insert(args.end(), more.begin(), more.end());
    games_.push_back(std::make_unique<ChildProcess>(PARTYGAME_PATH, args));
    EXPECT_TRUE(games_.back()->Started());
    return *games_.back();
  }

  fs::path dir_;
  std::string cloud_;
  std::unique_ptr<ChildProcess> relay_;
  std::vector<std::unique_ptr<ChildProcess>> games_;
};

TEST_F(VoiceEndToEnd, TheHostsMicrophoneFileComesOutOfBothClients) {
  StartRelay();
  std::vector<float> tone(static_cast<size_t>(40 * kRate));
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] = 0.4f * static_cast<float>(std::sin(2 * std::numbers::pi * kToneHz * i / kRate));
  const fs::path toneFile = dir_ / "tone.wav";
  ASSERT_TRUE(engine::WriteWav(toneFile, kRate, 1, tone));

  ChildProcess& host = Game("host", {"--host", "--voice-in", toneFile.string()});
  std::string room = host.WaitFor("session: room ", 30);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(room, m, std::regex(R"(session: room ([A-Z1-9]{5}))"))) << room;
  const std::string code = m[1];
  const fs::path heardA = dir_ / "a.wav", heardB = dir_ / "b.wav";
  ChildProcess& a = Game("a", {"--join", code, "--voice-out", heardA.string()});
  ChildProcess& b = Game("b", {"--join", code, "--voice-out", heardB.string()});
  for (ChildProcess* p : {&a, &b})
    ASSERT_NE(p->WaitFor("session: phase Lobby", 30), "") << p->Output();
  ASSERT_NE(host.WaitFor("session: players 3", 20), "") << host.Output();
  // Two seconds of the call.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  // The listeners stop first, so their files end while the host still speaks.
  for (auto it = games_.rbegin(); it != games_.rend(); ++it) {
    (*it)->Send("quit");
    EXPECT_TRUE((*it)->Wait(10));
  }
  for (const fs::path& file : {heardA, heardB}) {
    std::string error;
    auto heard = engine::ReadWav(file, &error);
    ASSERT_TRUE(heard) << error;
    ASSERT_EQ(heard->sampleRate, kRate);
    std::vector<float> mono = heard->Mono();
    ASSERT_GT(mono.size(), static_cast<size_t>(2 * kRate)) << file;
    // A starved process may drop a frame or two (concealment shifts the tone's phase), so
    // the test asks for one whole second of clean tone rather than a fixed window.
    const size_t window = kRate / 4;
    int run = 0, best = 0;
    double bestSnr = -1e9;
    for (size_t w = 0; w + window <= mono.size(); w += window) {
      const double snr = ToneSnrDb(mono, w, window);
      bestSnr = std::max(bestSnr, snr);
      run = snr > 15 ? run + 1 : 0;
      best = std::max(best, run);
    }
    EXPECT_GE(best, 4) << file << ": best window " << bestSnr << " dB";
    std::cout << "[voice e2e] " << file.filename() << ": " << best * 0.25
              << " s of clean tone, best window " << bestSnr << " dB\n";
  }
}

}  // namespace
}  // namespace e2evoice
