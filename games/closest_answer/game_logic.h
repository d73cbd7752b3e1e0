#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "core/room/seat_plan.h"
#include "core/room/seat_roster.h"
#include "engine/event.h"
#include "engine/routine.h"
#include "games/closest_answer/in_level_state.h"
#include "games/closest_answer/peer_refusals.h"
#include "games/closest_answer/question.h"
#include "net/network_behaviour.h"
#include "net/network_collections.h"
#include "net/network_object.h"
#include "net/rpc.h"
#include "net/tick_timer.h"

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine
namespace engine::ui {
class Text;
}

namespace game {
class InGameUserDataContainer;
class NetworkPlayerController;
}  // namespace game

namespace game::ClosestAnswer {

class EnvironmentManager;
class GC_ClosestAnswer;
class GameFlowManager;
class NumpadUI;
class PlayerController;
class QuestionUI;

// One level of the quiz: the host seats the players (and three bots for a player alone), asks
// the level's questions one after another on its tick, keeps one answer per seat, ranks them
// and tells every peer each seat's result; every peer follows the phases through the state RPC
// and raises the events the seats, stage and screens follow.
class GameLogic : public net::NetworkBehaviour {
  using S = net::RpcSources;
  using T = net::RpcTargets;

 public:
  GameLogic();

  static GameLogic* I();

  // Bot seats: players 100, 101 and 102 (100 + their number among the bots).
  static constexpr int kFirstBotId = 100;
  static constexpr BotIds kBotIds{kFirstBotId, BotIds::Counting::Bot, false};
  static constexpr int kSoloBots = 3;
  static constexpr int kMaxSeats = 8;
  // Seconds a peer's set-up waits for the seats before it goes on with those it has.
  static constexpr double kSetUpTimeout = 10;
  // A question index from the network past this is refused.
  static constexpr int kMaxQuestionIndex = 1000;

  // Settings.
  float levelStartDelay = 3;
  float questionDisplayTime = 3;
  float answeringTime = 10;
  int questionsPerBundle = 10;
  // Seconds between the last answer (or ready notice) and the next phase.
  float answerCutTime = 0.5f;
  float nextQuestionTime = 2;

  // Scene references.
  GC_ClosestAnswer* gameController = nullptr;
  GameFlowManager* gameFlowManager = nullptr;
  QuestionUI* questionUI = nullptr;
  NumpadUI* numpadUI = nullptr;
  EnvironmentManager* environmentManager = nullptr;
  engine::ui::Text* levelText = nullptr;
  engine::Transform* spawnPoint = nullptr;
  net::NetworkPrefabId playerController = 0;
  std::function<InGameUserDataContainer&(engine::SceneObject& parent)> dataContainerPrefab;

  // Networked state, written by the host.
  net::Networked<InLevelState> NetworkedState{this};
  net::Networked<int32_t> NetworkedQuestionIndex{this};
  net::Networked<net::TickTimer> PhaseTimer{this};
  net::Networked<bool> IsPaused{this};
  net::Networked<int32_t> ReadyForNextCount{this};
  net::Networked<net::NetworkDictionary<net::PlayerRef, float, kMaxSeats>> SubmittedAnswers{this};

  // Local state.
  InLevelState currentInLevelState = InLevelState::LevelStart;
  int currentQuestionIndex = 0;
  const QuestionBundle* currentLevelData = nullptr;
  // The seats registered here, in seat order (PlayerInGameIndex) on every peer.
  std::vector<PlayerController*> spawnedPlayers;
  PlayerController* localPlayerController = nullptr;
  // One record per seat in seat order, built when the set-up is done; a leaver's stays.
  std::vector<InGameUserDataContainer*> allPlayerInGameData;
  bool isConfigDone = false;

  // Events.
  engine::Event<InLevelState> OnInLevelStateChanged;
  engine::Event<const Question&> OnNewQuestion;
  engine::Event<const std::map<net::PlayerRef, float>&, float> OnResultsReady;
  engine::Event<net::PlayerRef, int> OnPlayerRankReveal;
  engine::Event<net::PlayerRef> OnAnswerSubmittedBy;
  engine::Event<float> OnTimerUpdated;
  engine::Event<net::PlayerRef> OnPlayerClickedContinueToNextQuestion;
  engine::Event<> OnConfigDoneAndPlayersSpawned;
  engine::Event<int> OnPlayerLeft;
  engine::Event<> OnLevelEnded;

  // Host to all: the phase and the question it is about.
  net::Rpc<InLevelState, int32_t> RPC_OnStateChanged{
      this, "RPC_OnStateChanged", S::StateAuthority, T::All,
      [this](InLevelState state, int32_t index) { StateChanged(state, index); }};
  net::Rpc<> RPC_ResetScores{this, "RPC_ResetScores", S::StateAuthority, T::All,
                             [this] { ResetScores(); }};
  net::Rpc<net::PlayerRef, float, float, int32_t, int32_t> RPC_SendPlayerResult{
      this, "RPC_SendPlayerResult", S::StateAuthority, T::All,
      [this](net::PlayerRef player, float answer, float correct, int32_t points, int32_t rank) {
        PlayerResult(player, answer, correct, points, rank);
      }};
  // Any peer to all: the sender tapped the next-question button. Counted by sender; the host
  // sends on only a notice it counted.
  net::Rpc<net::PlayerRef> RPC_PlayerReadyForNext{
      this, "RPC_PlayerReadyForNext", S::All, T::All,
      [this](net::PlayerRef player, const net::RpcInfo& info) {
        return PlayerReadyForNext(player, info);
      }};

  // Every peer, once while the game has not started: seats, the host's spawns, the set-up.
  void InitGameLogic();
  void StartLevel(const QuestionBundle& level);
  void LoadNextLevel(const QuestionBundle& newLevel, float startDelay);
  void OnPlayerControllerSpawned(PlayerController* pc);
  void OnPlayerControllerDespawned(NetworkPlayerController* controller);
  // The seats' answer RPCs on every peer.
  void OnPlayerSubmittedAnswer(net::PlayerRef player, float answer);
  // Host: whether an answer is refused (not a number of 0 or more, no seat, not answering now,
  // not the first), so that it goes no further.
  bool RefusesAnswer(net::PlayerRef player, float answer);
  // The question being played, or null.
  const Question* GetCurrentQuestion() const;
  PlayerController* GetPlayerController(net::PlayerRef player) const;
  // The seats of the set-up: the room's players in the registry's order, and the bots when
  // one player is alone.
  static std::vector<PlannedSeat> SeatPlan();
  // The record of seat number `seat`, or null.
  InGameUserDataContainer* RecordOfSeat(int seat) const;
  // The host's ChangeInLevelState.
  void ChangeInLevelState(InLevelState newState);
  // The seats a ready notice must come from: the registered human ones.
  int HumanSeatCount() const;
  bool IsBotRef(net::PlayerRef player) const;

 protected:
  void Awake() override;
  void OnDestroy() override;
  void Update() override;
  void FixedUpdateNetwork() override;
  void Despawned(net::NetworkRunner* runner, bool hasState) override;

 private:
  void HostSpawnAllPlayerControllers(const std::vector<PlannedSeat>& plan);
  // Where seat `seat` sits, facing the stage's centre.
  void SeatPose(int seat, glm::vec3& position, glm::quat& rotation) const;
  engine::Routine ConfigSequence();
  void OnConfigDone();
  InGameUserDataContainer& MakeRecord(const PlayerController& seat, bool local);
  void StartQuestionFlow();
  void FillMissingAnswers();
  void CalculateAndSendResults();
  bool AllAnswersReceived() const;
  void HostCheckAllReadyForNextQuestion();
  void SetPhaseTimer(float seconds);

  void StateChanged(InLevelState state, int32_t index);
  void ResetScores();
  void PlayerResult(net::PlayerRef player, float answer, float correct, int32_t points,
                    int32_t rank);
  net::RpcResult PlayerReadyForNext(net::PlayerRef player, const net::RpcInfo& info);
  void OnLevelStartState();
  void OnQuestionDisplayState();
  void OnResultDisplayState();
  void OnLevelEndState();
  bool LocalPlayerInGame() const;

  std::map<net::PlayerRef, int> _answerSubmissionOrder;
  int _submissionCounter = 0;
  // Host: the players whose ready notice this result phase counted.
  std::set<net::PlayerRef> readyPlayers_;
  PeerRefusals refusals_;
  SeatRoster<PlayerController> seats_;
  // The seat numbers of allPlayerInGameData's records, same order.
  std::vector<int> recordSeats_;
};

}  // namespace game::ClosestAnswer
