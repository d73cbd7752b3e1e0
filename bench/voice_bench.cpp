// The voice call's costs: bytes on the wire per speaker, mouth-to-ear delay through the
// loopback relay with file microphones and captured speakers, the CPU time of encoding and
// decoding 8 speakers per second of audio, and a device's whole frame in a silent room of 8.

#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "call/voice_recorder.h"
#include "call/voice_speaker.h"
#include "engine/app.h"
#include "engine/audio.h"
#include "engine/audio_stream_source.h"
#include "engine/microphone.h"
#include "engine/opus_codec.h"
#include "engine/scene_object.h"
#include "net/network_config.h"
#include "net/network_runner.h"
#include "net/protocol.h"
#include "relay/loopback_cloud.h"
#include "tests/call/voice_signal.h"

namespace {

constexpr double kDt = 1.0 / 60.0;
constexpr net::NetworkPrefabId kVoiceProbe = 0x564F0001;
// UDP over IPv4 (28) and ENet's header with one unreliable send command (12).
constexpr double kTransportHeaderBytes = 40;

struct Peer {
  std::unique_ptr<engine::App> app;
  net::NetworkRunner* runner = nullptr;
  std::vector<float> heard;
};

// A host and clients whose objects carry only the voice recorder and speaker, on one loopback
// region. Every App is made before any steps, so all share one clock.
struct VoiceRig {
  relay::LoopbackCloud cloud;
  std::deque<Peer> peers;

  VoiceRig(int count, double pingMs) : cloud({{"eu", pingMs, 0}}) {
    for (int i = 0; i < count; ++i) {
      Peer p;
      engine::AppOptions o;
      o.name = "peer" + std::to_string(i);
      o.seed = 1;
      p.app = std::make_unique<engine::App>(o);
      auto& config = net::NetworkConfig::Of(*p.app);
      config.SetTransport(cloud.Transport());
      config.FixedRegion = "eu";
      config.RegisterTemplate(kVoiceProbe, "VoiceProbe", [](engine::SceneObject& so) {
        auto& speaker = so.AddComponent<game::VoiceSpeaker>();
        so.AddComponent<game::VoiceRecorder>();
        speaker.output = &so.AddComponent<engine::AudioStreamSource>();
      });
      peers.push_back(std::move(p));
    }
  }
  void Frame() {
    for (auto& p : peers) {
      p.app->Step(kDt);
      std::vector<float> stereo = p.app->Audio().TakeCaptured();
      for (size_t i = 0; i + 1 < stereo.size(); i += 2)
        p.heard.push_back(0.5f * (stereo[i] + stereo[i + 1]));
    }
    cloud.Advance(kDt);
  }
  bool Start() {
    for (size_t i = 0; i < peers.size(); ++i) {
      Peer& p = peers[i];
      engine::App::Scope scope(*p.app);
      net::NetworkRunnerTemplate t;
      p.runner = &t.Instantiate(*p.app, "VoiceRunner");
      net::StartGameArgs args;
      args.Mode = i == 0 ? net::GameMode::Host : net::GameMode::Client;
      args.SessionName = "VOICE";
      args.PlayerCount = 8;
      if (i > 0) args.ConnectionToken = {'2', '|', '1', '.', '0', '|', '0'};
      auto task = p.runner->StartGame(args);
      for (int f = 0; f < 600 && !task.IsCompleted(); ++f) Frame();
      if (!task.IsCompleted() || task.IsFaulted() || !task.Result().Ok) return false;
    }
    {
      engine::App::Scope scope(*peers[0].app);
      for (net::PlayerRef player : peers[0].runner->ActivePlayers())
        peers[0].runner->Spawn(kVoiceProbe, glm::vec3(0), glm::quat(1, 0, 0, 0), player);
    }
    for (int f = 0; f < 600; ++f) {
      Frame();
      bool all = true;
      for (auto& p : peers) all = all && p.runner->Objects().size() == peers.size();
      if (all) return true;
    }
    return false;
  }
  game::VoiceRecorder* OwnRecorder(Peer& p) {
    for (auto* r : p.app->FindObjectsOfType<game::VoiceRecorder>())
      if (r->HasInputAuthority()) return r;
    return nullptr;
  }
};

// One client speaks a tone and a chirp; another listens.
void BM_VoiceThroughLoopbackRelay(benchmark::State& state) {
  const double pingMs = static_cast<double>(state.range(0));
  double bytesPerSecond = 0, wirePerSecond = 0, delayMs = 0, snr = 0;
  for (auto _ : state) {
    VoiceRig rig(3, pingMs);
    if (!rig.Start()) {
      state.SkipWithError("could not build the room");
      return;
    }
    Peer& speaker = rig.peers[1];
    Peer& listener = rig.peers[2];
    const std::vector<float> spoken = calltest::ToneThenChirp(0.2, 1.0);
    engine::UseMicrophoneSound(*speaker.app, spoken);
    game::VoiceRecorder* rec = rig.OwnRecorder(speaker);
    rec->SetRecordingEnabled(true);
    rec->SetTransmitEnabled(true);
    listener.app->Audio().SetCapture(true);
    listener.heard.clear();
    const double start = listener.app->GetTime().unscaledTime;
    const double spokenStart = speaker.app->GetTime().unscaledTime;
    const auto before = rec->GetStats();
    const int frames = 3 * 60;
    for (int f = 0; f < frames; ++f) rig.Frame();
    const auto after = rec->GetStats();
    const double seconds = frames * kDt;
    const double packets = static_cast<double>(after.datagramsSent - before.datagramsSent);
    const double relayHeader =
        static_cast<double>(net::EncodePayload(net::MsgType::Voice, std::vector<uint8_t>{}).size());
    bytesPerSecond = static_cast<double>(after.bytesSent - before.bytesSent) / seconds;
    wirePerSecond = bytesPerSecond + packets * (relayHeader + kTransportHeaderBytes) / seconds;
    // Both Apps share one clock: align the heard sound to the spoken one.
    const size_t offset = static_cast<size_t>((spokenStart - start) * calltest::kRate);
    std::vector<float> heard(listener.heard.begin() + static_cast<std::ptrdiff_t>(offset),
                             listener.heard.end());
    const size_t chirp = static_cast<size_t>(1.3 * calltest::kRate), n = calltest::kRate / 2;
    const size_t lag = calltest::BestLag(spoken, heard, chirp, n, calltest::kRate / 2);
    delayMs = 1000.0 * static_cast<double>(lag) / calltest::kRate;
    snr = calltest::SnrDb(spoken, heard, chirp, n, lag);
  }
  state.counters["payload_B_per_s"] = bytesPerSecond;
  state.counters["wire_B_per_s"] = wirePerSecond;
  state.counters["mouth_to_ear_ms"] = delayMs;
  state.counters["snr_dB"] = snr;
}
BENCHMARK(BM_VoiceThroughLoopbackRelay)
    ->Arg(0)
    ->Arg(20)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// `encoders` speakers encode one second of speech-like sound and `decoders` decoders decode
// it: 8 and 8 for the whole room, 1 and 7 for one phone of a room of 8.
void BM_VoiceCodec(benchmark::State& state) {
  const int encoders = static_cast<int>(state.range(0));
  const int decoders = static_cast<int>(state.range(1));
  const std::vector<float> sound = calltest::ToneThenChirp(0, 0.5);
  std::vector<std::unique_ptr<engine::VoiceEncoder>> enc;
  std::vector<std::unique_ptr<engine::VoiceDecoder>> dec;
  for (int i = 0; i < encoders; ++i) enc.push_back(std::make_unique<engine::VoiceEncoder>());
  for (int i = 0; i < decoders; ++i) dec.push_back(std::make_unique<engine::VoiceDecoder>());
  // Encoded once up front for the decoders.
  std::vector<std::vector<uint8_t>> packets;
  {
    engine::VoiceEncoder e;
    for (int frame = 0; frame < 50; ++frame)
      packets.push_back(e.Encode(std::span<const float>(
          sound.data() + frame * engine::kVoiceFrameSamples, engine::kVoiceFrameSamples)));
  }
  std::vector<float> out(engine::kVoiceFrameSamples);
  int64_t seconds = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (int frame = 0; frame < 50; ++frame) {
      std::span<const float> in(sound.data() + frame * engine::kVoiceFrameSamples,
                                engine::kVoiceFrameSamples);
      for (auto& e : enc) benchmark::DoNotOptimize(e->Encode(in).size());
      for (auto& d : dec) {
        d->Decode(packets[static_cast<size_t>(frame)], out);
        benchmark::DoNotOptimize(out.data());
      }
    }
    ++seconds;
  }
  // Time per second of audio, as a share of one core.
  const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  state.counters["core_percent"] = 100.0 * spent / static_cast<double>(seconds);
}
// One client's whole frame in a room of eight whose microphones hear nothing (the null
// microphone), as a share of one core: capture, the voice gate, the speakers' playout and the
// runner; the datagrams it sent and received per second.
void BM_SilentRoomOfEight(benchmark::State& state) {
  VoiceRig rig(8, 20);
  if (!rig.Start()) {
    state.SkipWithError("could not build the room");
    return;
  }
  for (Peer& p : rig.peers) {
    game::VoiceRecorder* rec = rig.OwnRecorder(p);
    rec->SetRecordingEnabled(true);
    rec->SetTransmitEnabled(true);
  }
  for (int f = 0; f < 60; ++f) rig.Frame();
  Peer& device = rig.peers[1];
  const auto stats0 = device.runner->GetStats();
  double spent = 0;
  int frames = 0;
  for (auto _ : state) {
    for (Peer& p : rig.peers) {
      const auto t0 = std::chrono::steady_clock::now();
      p.app->Step(kDt);
      if (&p == &device)
        spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    rig.cloud.Advance(kDt);
    ++frames;
  }
  const double seconds = frames * kDt;
  const auto stats1 = device.runner->GetStats();
  state.counters["core_percent"] = 100.0 * spent / seconds;
  state.counters["sent_per_s"] =
      static_cast<double>(stats1.packetsSent - stats0.packetsSent) / seconds;
  state.counters["received_per_s"] =
      static_cast<double>(stats1.packetsReceived - stats0.packetsReceived) / seconds;
}
BENCHMARK(BM_SilentRoomOfEight)->Iterations(600)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_VoiceCodec)
    ->Args({8, 8})
    ->Args({1, 7})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
