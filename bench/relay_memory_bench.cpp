// Resident memory of partyrelay beside a bare ENet forwarder, each a process of its own, with
// 50 rooms of 8 peers on 127.0.0.1: every tick (60 Hz) each host sends its room a small reliable
// packet and each client sends its host a small unreliable one. Prints each process's resident
// memory (VmRSS) before any peer and under load, and its peak; partyrelay runs once anonymous
// and once checking tokens, as deployed.
//   relay_memory_bench [SECONDS]      default: 3 seconds of traffic

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/relay_bench_room.h"
#include "relay/auth_token.h"
#include "tests/support/child_process.h"

namespace {

// Together with kClients this makes 400 ENet connections for each measured server, all driven from
// this process's one thread. A tick offers 50 host packets, which should become 350 deliveries,
// and 350 client packets.
constexpr int kRooms = 50;
constexpr int kClients = 7;
constexpr double kTick = 1.0 / 60.0;

// The -1 values mean "not measured yet". A non-empty error makes main drop the figures of all
// runs.
struct Figures {
  long startKb = -1;
  long loadedKb = -1;
  long peakKb = -1;
  double delivered = 0;  // share of the hosts' packets that reached their clients
  std::string error;
};

// The number after the last ':' or ' ' of a line, or 0.
uint16_t PortIn(const std::string& line) {
  // For "port 4242" the last separator is the space, so atoi reads "4242". An empty line has no
  // separator and gives 0, which Measure takes as a failed start.
  size_t at = line.find_last_of(": ");
  return at == std::string::npos ? 0 : static_cast<uint16_t>(std::atoi(line.c_str() + at + 1));
}

Figures Measure(const std::string& path, const std::vector<std::string>& args,
                const std::string& readyLine, bool bare, const std::string& token, double seconds) {
  Figures f;
  testsupport::ChildProcess server(path, args);
  std::string line = server.WaitFor(readyLine, 5);
  // Text from " (" on is cut off first, or PortIn could pick a separator inside it. Without " (",
  // find returns npos and substr keeps the whole line.
  uint16_t port = PortIn(line.substr(0, line.find(" (")));
  if (!port) {
    f.error = "no port from " + path + ": " + server.Output();
    return f;
  }
  // The baseline is read after a short pause and before any room opens, so it holds no per-peer
  // memory.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  f.startKb = server.ResidentKb();

  std::vector<bench::RelayBenchRoom> rooms(kRooms);
  for (int r = 0; r < kRooms; ++r) {
    // Name, bare flag and token must be set before polling and joining: PollAll picks the stream
    // type from bare, and Join sends the name and token.
    rooms[r].name = "ROOM" + std::to_string(r);
    rooms[r].bare = bare;
    rooms[r].authToken = token;
    rooms[r].Open(port, kClients);
  }
  auto pollAll = [&] {
    for (auto& r : rooms) r.PollAll();
  };
  auto flushAll = [&] {
    for (auto& r : rooms)
      for (auto& p : r.peers) p->link->Flush();
  };
  if (!bench::PollUntil(
          pollAll,
          [&] {
            for (auto& r : rooms)
              if (!r.Connected()) return false;
            return true;
          },
          20)) {
    f.error = "peers did not connect";
    return f;
  }
  for (auto& r : rooms) {
    // Join waits on one room at a time, so its poll services all 50; otherwise the links of the
    // other rooms would go unpolled meanwhile.
    if (!r.Join([&] {
          pollAll();
          flushAll();
        })) {
      f.error = "room " + r.name + " did not form";
      return f;
    }
  }

  std::vector<uint8_t> tick = net::EncodePayload(net::MsgType::ToAll, std::vector<uint8_t>(12, 1));
  std::vector<uint8_t> input =
      net::EncodePayload(net::MsgType::ToHost, std::vector<uint8_t>(24, 2));
  uint64_t before = 0;
  for (auto& r : rooms) before += r.Streamed();
  uint64_t sent = 0;
  auto start = bench::Clock::now();
  // The default 3 seconds gives 180 ticks, so with every send accepted the clients should receive
  // 180 * 50 * 7 = 63000 packets.
  for (int t = 0; t < static_cast<int>(seconds / kTick); ++t) {
    for (auto& r : rooms) {
      // A refused send adds nothing, so the delivered share is measured against accepted packets
      // only.
      sent += r.peers[0]->link->Send(net::Channel::Reliable, tick) ? kClients : 0;
      for (size_t i = 1; i < r.peers.size(); ++i)
        r.peers[i]->link->Send(net::Channel::Unreliable, input);
    }
    flushAll();
    // Each deadline is computed from start, not from the previous wake-up, so lateness does not
    // add up. A tick that overruns its deadline skips the polling loop and the next one follows at
    // once.
    auto next = start + std::chrono::duration<double>((t + 1) * kTick);
    while (bench::Clock::now() < next) {
      pollAll();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  // Let the last packets land.
  bench::PollUntil(
      pollAll, [] { return false; }, 0.3);
  uint64_t after = 0;
  for (auto& r : rooms) after += r.Streamed();
  f.delivered = sent ? static_cast<double>(after - before) / static_cast<double>(sent) : 0;
  // Read while rooms is still in scope, so the peers' links still exist and their state counts
  // towards the loaded figure.
  f.loadedKb = server.ResidentKb();
  f.peakKb = server.PeakResidentKb();
  // One lost peer fails the whole run, since the load was then smaller than intended. If several
  // rooms lost peers, the last one is named.
  for (auto& r : rooms)
    if (r.Lost()) f.error = "a peer of " + r.name + " lost its connection";
  return f;
}

void Print(const char* name, const Figures& f) {
  std::printf(
      "  %-20s start %6ld kB, loaded %6ld kB, peak %6ld kB, %.1f%% of host packets delivered\n",
      name, f.startKb, f.loadedKb, f.peakKb, 100 * f.delivered);
}

}  // namespace

int main(int argc, char** argv) {
  // atof gives 0 for text that is not a number, so such an argument falls back to 3 seconds, as do
  // zero and negative values.
  double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  if (seconds <= 0) seconds = 3.0;
  const std::string secret = "relay-memory-bench-secret";
  // The process id in the name keeps runs at the same time from overwriting each other's secret.
  std::filesystem::path secretFile =
      std::filesystem::temp_directory_path() / ("relay_memory_bench_" + std::to_string(getpid()));
  // The temporary stream closes at the end of this statement, so the secret is on file before the
  // server that reads it starts.
  std::ofstream(secretFile) << secret;
  std::string token = relay::SignToken(secret, "bench", std::time(nullptr) + 3600);

  // Every bench peer comes from 127.0.0.1: no caps per address, room for every lookup.
  std::vector<std::string> relayArgs = {"--bind",
                                        "127.0.0.1",
                                        "--regions",
                                        "eu=0",
                                        "--status-interval",
                                        "3600",
                                        "--max-peers-per-address",
                                        "0",
                                        "--lookup-burst",
                                        "1000",
                                        "--address-lookup-burst",
                                        "1000",
                                        "--max-rooms-per-address",
                                        "0"};
  std::vector<std::string> tokenArgs = relayArgs;
  // The secret file is the only difference in arguments from the anonymous run, so the two can be
  // compared directly.
  tokenArgs.insert(tokenArgs.end(), {"--auth-secret-file", secretFile.string()});
  Figures anonymous =
      Measure(PARTYRELAY_PATH, relayArgs, "[partyrelay] serving", false, "", seconds);
  Figures tokens =
      Measure(PARTYRELAY_PATH, tokenArgs, "[partyrelay] serving", false, token, seconds);
  Figures bare = Measure(BARE_FORWARDER_PATH, {}, "port ", true, "", seconds);
  // Removed before the errors are checked, so a failed measurement does not leave the file behind.
  std::filesystem::remove(secretFile);
  for (const Figures* f : {&anonymous, &tokens, &bare}) {
    if (!f->error.empty()) {
      std::fprintf(stderr, "relay_memory_bench: %s\n", f->error.c_str());
      return 1;
    }
  }
  std::printf("resident memory, %d rooms x %d peers, %.1f s of 60 Hz traffic:\n", kRooms,
              kClients + 1, seconds);
  Print("partyrelay", anonymous);
  Print("partyrelay, tokens", tokens);
  Print("bare ENet forwarder", bare);
  // Compares the loaded totals, baseline included: 3000 kB against 1500 kB for the bare forwarder
  // gives 2.00.
  auto ratio = [&](const Figures& f) {
    return static_cast<double>(f.loadedKb) / static_cast<double>(bare.loadedKb);
  };
  std::printf("  loaded, partyrelay / bare: %.2f anonymous, %.2f with tokens\n", ratio(anonymous),
              ratio(tokens));
  return 0;
}
