/*
 * Listens to the engine log and hands its warnings and errors to the analytics SDK. Each line
 * reaches OnLogLine, which gathers the player names and a game prefix, lets LogForwarding decide
 * and sends the event it returns. Update polls for the report of refused lines as well, so it goes
 * out even when nothing more is logged.
 */
#include "services/analytics_sdk_manager.h"

#include "core/app/game_manager.h"
#include "core/app/user_data.h"
#include "core/room/lobby_info.h"
#include "core/room/player_registry.h"
#include "engine/app.h"
#include "engine/platform.h"

namespace game::SDK {

AnalyticsSdkManager* AnalyticsSdkManager::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<AnalyticsSdkManager>() : nullptr;
}

void AnalyticsSdkManager::Awake() {
  // A later instance stops here, so it neither replaces the registered one nor initializes the SDK
  // again.
  if (I()) return;
  GetApp().SetSingleton<AnalyticsSdkManager>(this);
  GetApp().GetPlatform().Analytics().Initialize();
}

void AnalyticsSdkManager::Start() {
  GetApp().GetPlatform().Analytics().SubscribeImpressionRevenue();
}

void AnalyticsSdkManager::OnEnable() {
  // Zero means that no listener is registered. The check keeps a repeated enable from adding a
  // second one, which would forward each line twice.
  if (listener_) return;
  listener_ = GetApp().GetLog().AddListener(
      [this](engine::LogLevel level, const std::string& text) { OnLogLine(level, text); });
}

void AnalyticsSdkManager::OnDisable() {
  if (listener_) GetApp().GetLog().RemoveListener(listener_);
  listener_ = 0;
}

void AnalyticsSdkManager::OnDestroy() {
  OnDisable();
}

double AnalyticsSdkManager::Now() const {
  return GetApp().GetTime().unscaledTime;
}

void AnalyticsSdkManager::Update() {
  if (auto report = forwarding_.TakeDroppedReport(Now())) Send(*report);
}

void AnalyticsSdkManager::Send(const LogForwarding::ErrorEvent& event) {
  GetApp().GetPlatform().Analytics().AddErrorEvent(event.severity, event.text);
}

void AnalyticsSdkManager::OnLogLine(engine::LogLevel level, const std::string& text) {
  // What is logged while a line is forwarded (by the SDK or by the lookups below) stays local.
  if (forwarding_line_ || !LogForwarding::SeverityOf(level)) return;
  forwarding_line_ = true;
  engine::App::Scope scope(GetApp());
  // The report has to be taken before Accept: while refused lines are pending, Accept opens no new
  // window and would refuse this line too.
  if (auto report = forwarding_.TakeDroppedReport(Now())) Send(*report);
  std::string prefix;
  GameManager* gm = GameManager::I();
  // The index is put straight before the text, with no separator: an error "Failed" in game 3 goes
  // out as "3Failed". Warnings get no prefix.
  if (level == engine::LogLevel::Error && gm && gm->currentGamePhase == GamePhase::Game)
    if (LobbyInfo* lobby = LobbyInfo::I())
      prefix = std::to_string(lobby->currentSelectedGameIndex.Get());
  std::vector<std::string> names = PlayerRegistry::GetPlayerNames();
  names.push_back(UserData::Nickname());
  if (auto event = forwarding_.Accept(level, text, Now(), names, prefix)) Send(*event);
  forwarding_line_ = false;
}

void AnalyticsSdkManager::SetPlayedWithFriendsDimensionEvent(bool playedWithFriends) {
  GetApp().GetPlatform().Analytics().SetCustomDimension01(playedWithFriends ? PlayedWithFriends
                                                                            : NotPlayedWithFriends);
}

}  // namespace game::SDK
