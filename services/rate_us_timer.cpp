/*
 * Decides when the player may be asked for a review and keeps the record in the preferences, so
 * the limits outlast a restart. The end of a game and RateUsManually take the same path: check the
 * yearly cap and the cooldown, start the handler, then mark the prompt as made.
 */
#include "services/rate_us_timer.h"

#include <ctime>
#include <string>

#include "engine/app.h"
#include "engine/preferences.h"
#include "services/rate_us_handler.h"

namespace game::Others {

namespace {

// One tick is 100 nanoseconds.
constexpr int64_t kTicksPerSecond = 10'000'000;
// Ticks from 0001-01-01 to 1970-01-01.
constexpr int64_t kUnixEpochTicks = 621355968000000000LL;

// The preferences are written here as 32-bit ints, so the 64-bit tick count is split over two
// keys.
std::string HiKey() {
  return std::string(RateUsTimer::KeyLastPromptUtcTicks) + "_hi";
}
std::string LoKey() {
  return std::string(RateUsTimer::KeyLastPromptUtcTicks) + "_lo";
}

// A new calendar year starts its count at 0; true when it did.
bool StartYearIfNew(engine::Preferences& prefs, int year) {
  if (prefs.GetInt(RateUsTimer::KeyYear, 0) == year) return false;
  prefs.SetInt(RateUsTimer::KeyYear, year);
  prefs.SetInt(RateUsTimer::KeyCountThisYear, 0);
  return true;
}

}  // namespace

RateUsTimer* RateUsTimer::I() {
  engine::App* app = engine::App::CurrentOrNull();
  return app ? app->Singleton<RateUsTimer>() : nullptr;
}

int RateUsTimer::UtcYear(int64_t ticks) {
  int64_t seconds = (ticks - kUnixEpochTicks) / kTicksPerSecond;
  // Division rounds towards zero, so times before 1970 need a step down: half a second before it
  // is -5,000,000 ticks, which divides to 0 and becomes -1 here.
  if ((ticks - kUnixEpochTicks) % kTicksPerSecond < 0) --seconds;
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  if (!gmtime_r(&t, &utc)) return 1;
  return utc.tm_year + 1900;
}

void RateUsTimer::WriteLastPromptTicks(engine::Preferences& prefs, int64_t ticks) {
  const auto bits = static_cast<uint64_t>(ticks);
  prefs.SetInt(HiKey(), static_cast<int32_t>(static_cast<uint32_t>(bits >> 32)));
  prefs.SetInt(LoKey(), static_cast<int32_t>(static_cast<uint32_t>(bits & 0xffffffffu)));
}

std::optional<int64_t> RateUsTimer::ReadLastPromptTicks(const engine::Preferences& prefs) {
  if (!prefs.HasKey(HiKey()) || !prefs.HasKey(LoKey())) return std::nullopt;
  const auto hi = static_cast<uint32_t>(prefs.GetInt(HiKey(), 0));
  // Read back as unsigned before widening: a low half of 0xffffffff is stored as -1, and widening
  // that with its sign would set all the upper bits too.
  const auto lo = static_cast<uint32_t>(prefs.GetInt(LoKey(), 0));
  return static_cast<int64_t>((static_cast<uint64_t>(hi) << 32) | lo);
}

bool RateUsTimer::CanPromptNow() {
  engine::App& app = engine::App::Current();
  engine::Preferences& prefs = app.Prefs();
  const int64_t now = app.GetTime().UtcTicks();
  // The check may write: a stored year other than the current one resets the count. Only the cap
  // is skipped then; the cooldown below still applies.
  if (StartYearIfNew(prefs, UtcYear(now)))
    prefs.Save();  // the yearly cap does not apply this time
  else if (prefs.GetInt(KeyCountThisYear, 0) > MaxPromptsPerYear - 1)
    return false;
  std::optional<int64_t> last = ReadLastPromptTicks(prefs);
  if (!last || *last <= 0) return true;
  if (*last > now) {
    // A prompt dated in the future (the clock was changed): it counts as made now.
    WriteLastPromptTicks(prefs, now);
    prefs.Save();
    return false;
  }
  return now - *last >= CooldownTicks;
}

void RateUsTimer::MarkPromptedNow() {
  engine::App& app = engine::App::Current();
  engine::Preferences& prefs = app.Prefs();
  const int64_t now = app.GetTime().UtcTicks();
  // Repeated here so that the count goes to the right year even if the year changed since the
  // check.
  StartYearIfNew(prefs, UtcYear(now));
  int count = prefs.GetInt(KeyCountThisYear, 0);
  prefs.SetInt(KeyCountThisYear, count < 0 ? 1 : count + (count < INT32_MAX ? 1 : 0));
  WriteLastPromptTicks(prefs, now);
  prefs.Save();
}

void RateUsTimer::Awake() {
  if (!I()) GetApp().SetSingleton<RateUsTimer>(this);
}

void RateUsTimer::Start() {
  phase_.Subscribe("RateUsTimer", [this](GamePhase p) { OnGamePhaseChange(p); });
}

void RateUsTimer::OnDestroy() {
  phase_.Unsubscribe();
}

void RateUsTimer::OnGamePhaseChange(GamePhase phase) {
  if (phase == GamePhase::End) PromptIfAllowed();
}

void RateUsTimer::RateUsManually() {
  PromptIfAllowed();
}

void RateUsTimer::PromptIfAllowed() {
  engine::App::Scope scope(GetApp());
  RateUsHandler* handler = RateUsHandler::I();
  // The handler is looked up first, so without one the preferences stay untouched and no prompt is
  // counted.
  if (!handler || !CanPromptNow()) return;
  handler->OnClickRateUs();
  // Marked as soon as the routine is started, without waiting for its outcome, so a review flow
  // that fails also uses up one prompt and restarts the cooldown.
  MarkPromptedNow();
}

}  // namespace game::Others
