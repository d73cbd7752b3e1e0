/*
 * Stands in for an analytics service and a social one by noting events in up to three ways: a text
 * line through Record, structured fields through Emit, and a typed copy in a capped list that
 * callers can read back. Strings are moved into that copy last, since the first two steps still
 * need them. Remote values live in one map of texts and are converted only when read, so a value
 * of the wrong type shows up as the caller's fallback and not as a load error.
 */
#include "engine/platform_analytics.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "engine/json_util.h"
#include "engine/log.h"
#include "engine/platform_adverts.h"

namespace engine {

namespace {

constexpr size_t kMaxEvents = 4096;

template <class T>
void Keep(std::vector<T>& list, T item) {
  // A full list loses its older half in one go, from 4096 down to 2048, and then takes the new
  // item; dropping one at a time would shift the whole list on each add. Positions in these lists
  // are therefore not stable.
  if (list.size() >= kMaxEvents) list.erase(list.begin(), list.begin() + kMaxEvents / 2);
  list.push_back(std::move(item));
}

// Also drops one leading '+', which std::from_chars does not accept. " +12 " becomes "12", but
// "+-5" is left alone so that it fails to parse instead of passing as -5.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  if (s.size() > 1 && s.front() == '+' && s[1] != '-') s.remove_prefix(1);
  return s;
}

template <class T>
std::optional<T> Parse(std::string_view text) {
  text = Trimmed(text);
  T v{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The end check refuses leftovers: read as an int, "12abc" and "3.5" both give nothing, as does
  // "3000000000", which is out of range.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return v;
}

// Gives six significant digits for the text record: 0.1f becomes 0.1, and 1234567 becomes
// 1.23457e+06. The emitted fields carry the float itself.
std::string Num(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

}  // namespace

std::string_view ProgressionStatusName(ProgressionStatus status) {
  switch (status) {
    case ProgressionStatus::Start:
      return "Start";
    case ProgressionStatus::Complete:
      return "Complete";
    case ProgressionStatus::Fail:
      return "Fail";
  }
  return "Unknown";
}

std::string_view ErrorSeverityName(ErrorSeverity severity) {
  switch (severity) {
    case ErrorSeverity::Debug:
      return "Debug";
    case ErrorSeverity::Info:
      return "Info";
    case ErrorSeverity::Warning:
      return "Warning";
    case ErrorSeverity::Error:
      return "Error";
    case ErrorSeverity::Critical:
      return "Critical";
  }
  return "Unknown";
}

std::string_view AdActionName(AdAction action) {
  switch (action) {
    case AdAction::Loaded:
      return "Loaded";
    case AdAction::Show:
      return "Show";
    case AdAction::Clicked:
      return "Clicked";
    case AdAction::FailedShow:
      return "FailedShow";
    case AdAction::RewardReceived:
      return "RewardReceived";
    case AdAction::Request:
      return "Request";
  }
  return "Unknown";
}

std::string_view AdTypeName(AdType type) {
  switch (type) {
    case AdType::Interstitial:
      return "Interstitial";
    case AdType::RewardedVideo:
      return "RewardedVideo";
    case AdType::Banner:
      return "Banner";
  }
  return "Unknown";
}

// "Unknown" is both a category and the answer for a value outside the enum, so the name alone does
// not tell them apart.
std::string_view AdErrorCategoryName(AdErrorCategory category) {
  switch (category) {
    case AdErrorCategory::Undefined:
      return "Undefined";
    case AdErrorCategory::Unknown:
      return "Unknown";
    case AdErrorCategory::Offline:
      return "Offline";
    case AdErrorCategory::NoFill:
      return "NoFill";
    case AdErrorCategory::InternalError:
      return "InternalError";
  }
  return "Unknown";
}

// Values loaded or set before this call appear in the remote_config event; later changes can be
// read but are not emitted.
void Analytics::Initialize() {
  initialized_ = true;
  remoteReady_ = true;
  Record("Initialize");
  Emit("analytics_initialize", {});
  // Starts as an object so that an empty configuration is emitted as {} and not as null.
  nlohmann::ordered_json values = nlohmann::ordered_json::object();
  for (auto& [k, v] : remote_) values[k] = v;
  Emit("remote_config", {{"ready", remoteReady_}, {"values", values}});
}

std::optional<std::map<std::string, std::string>> Analytics::ParseRemoteConfig(
    std::string_view text, std::string& error) {
  auto parsed = ParseJson(text, &error);
  if (!parsed || !parsed->is_object()) {
    if (parsed) error = "not a JSON object of keys and values";
    return std::nullopt;
  }
  std::map<std::string, std::string> values;
  // Strings are taken as they are, since dumping them would add quotes. Numbers, null and nested
  // values become JSON text, such as 5 as "5".
  for (auto it = parsed->begin(); it != parsed->end(); ++it) {
    const nlohmann::json& v = it.value();
    // The SDK hands every value over as text.
    if (v.is_string())
      values[it.key()] = v.get<std::string>();
    else if (v.is_boolean())
      values[it.key()] = v.get<bool>() ? "true" : "false";
    else
      values[it.key()] = DumpCompact(v);
  }
  return values;
}

bool Analytics::LoadRemoteConfig(const std::filesystem::path& file, std::string& error) {
  constexpr size_t kMaxBytes = 1024 * 1024;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file.string() + ": cannot be read";
    return false;
  }
  std::string text(kMaxBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > kMaxBytes) {
    error = file.string() + ": too large for a remote configuration";
    return false;
  }
  auto values = ParseRemoteConfig(text, error);
  if (!values) {
    error = file.string() + ": " + error;
    return false;
  }
  // Reached only after every check, so a failed load keeps the old values. The new map replaces
  // the old one whole, including what SetRemoteValue put there.
  remote_ = std::move(*values);
  Record("LoadRemoteConfig " + std::to_string(remote_.size()) + " values");
  return true;
}

void Analytics::AddDesignEvent(std::string name, std::optional<float> value) {
  std::string call = "Design " + name;
  if (value) call.append(1, ' ').append(Num(*value));
  Record(std::move(call));
  nlohmann::ordered_json f = {{"name", name}};
  // The key is left out when there is no value, which keeps that case apart from a value of 0.
  if (value) f["value"] = *value;
  Emit("design", f);
  Keep(design_, DesignEvent{std::move(name), value});
}

void Analytics::AddProgressionEvent(ProgressionStatus status, std::string progression01,
                                    std::string progression02, std::string progression03) {
  std::string call =
      "Progression " + std::string(ProgressionStatusName(status)) + " " + progression01;
  // Empty levels are left out of the text but emitted as empty strings. So "w1" with only a third
  // level "s3" reads "Progression Start w1 s3", just as it would with "s3" as the second level;
  // the fields tell them apart.
  if (!progression02.empty()) call += " " + progression02;
  if (!progression03.empty()) call += " " + progression03;
  Record(std::move(call));
  Emit("progression", {{"status", ProgressionStatusName(status)},
                       {"progression01", progression01},
                       {"progression02", progression02},
                       {"progression03", progression03}});
  Keep(progression_, ProgressionEvent{status, std::move(progression01), std::move(progression02),
                                      std::move(progression03)});
}

void Analytics::AddErrorEvent(ErrorSeverity severity, std::string text) {
  // The false keeps this record out of the log: a logged error could be forwarded here again as a
  // new one, without end.
  Record("Error " + std::string(ErrorSeverityName(severity)) + " " + text, false);
  Emit("error", {{"severity", ErrorSeverityName(severity)}, {"text", text}});
  Keep(errors_, ErrorEvent{severity, std::move(text)});
}

void Analytics::AddAdEvent(AdAction action, AdType type, std::string network, std::string placement,
                           std::optional<AdErrorCategory> error) {
  std::string call = "Ad " + std::string(AdActionName(action)) + " " +
                     std::string(AdTypeName(type)) + " " + network + " " + placement;
  if (error) call.append(1, ' ').append(AdErrorCategoryName(*error));
  Record(std::move(call));
  nlohmann::ordered_json f = {{"action", AdActionName(action)},
                              {"adType", AdTypeName(type)},
                              {"network", network},
                              {"placement", placement}};
  if (error) f["error"] = AdErrorCategoryName(*error);
  Emit("ad", f);
  Keep(ads_, AdEvent{action, type, std::move(network), std::move(placement), error});
}

void Analytics::SetCustomDimension01(std::string value) {
  Record("CustomDimension01 " + value);
  Emit("custom_dimension01", {{"value", value}});
  dimension01_ = std::move(value);
}

void Analytics::SubscribeImpressionRevenue() {
  impressionsSubscribed_ = true;
  Record("SubscribeImpressionRevenue");
}

void Analytics::RecordImpression(const AdInfo& info) {
  // Impressions that come before SubscribeImpressionRevenue are dropped, neither counted nor held
  // for later.
  if (!impressionsSubscribed_) return;
  ++impressions_;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6f", info.revenue);
  Record("Impression " + info.adUnitId + " " + buf);
  Emit("impression",
       {{"adUnitId", info.adUnitId}, {"network", info.networkName}, {"revenue", info.revenue}});
}

// A key present with an empty text gives that empty text, not the fallback. The typed reads below
// cannot parse an empty text and do return the fallback.
std::string Analytics::GetRemoteValue(const std::string& key, std::string fallback) const {
  auto it = remote_.find(key);
  return it == remote_.end() ? fallback : it->second;
}

int Analytics::GetRemoteInt(const std::string& key, int fallback) const {
  auto it = remote_.find(key);
  if (it == remote_.end()) return fallback;
  return Parse<int>(it->second).value_or(fallback);
}

float Analytics::GetRemoteFloat(const std::string& key, float fallback) const {
  auto it = remote_.find(key);
  if (it == remote_.end()) return fallback;
  auto v = Parse<float>(it->second);
  // std::from_chars reads "inf" and "nan" as floats, so they are turned away here.
  return v && std::isfinite(*v) ? *v : fallback;
}

bool Analytics::GetRemoteBool(const std::string& key, bool fallback) const {
  auto it = remote_.find(key);
  if (it == remote_.end()) return fallback;
  // Case and outer spaces do not matter: " TRUE " and "1" are true, while "yes" gives the
  // fallback.
  std::string v(Trimmed(it->second));
  for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (v == "true" || v == "1") return true;
  if (v == "false" || v == "0") return false;
  return fallback;
}

void SocialEvents::Initialize(std::function<void()> onComplete) {
  initialized_ = initSucceeds_;
  Record(std::string("Initialize ") + (initialized_ ? "ok" : "failed"));
  Emit("social_initialize", {{"ok", initialized_}});
  // Runs after a failed initialisation too, so the callback has to ask IsInitialized for the
  // outcome.
  if (onComplete) onComplete();
}

void SocialEvents::ActivateApp() {
  if (!initialized_) {
    LogWarning("[SocialEvents] ActivateApp before initialisation ignored");
    return;
  }
  Record("ActivateApp");
  Emit("social_activate_app", {});
}

void SocialEvents::LogAppEvent(std::string name, std::optional<float> value,
                               std::map<std::string, std::string> parameters) {
  std::string call = "AppEvent " + name;
  if (value) call.append(1, ' ').append(Num(*value));
  // The map iterates in key order, so the text does not depend on the order in which the
  // parameters were given.
  for (auto& [k, v] : parameters) call += " " + k + "=" + v;
  Record(std::move(call));
  nlohmann::ordered_json f = {{"name", name}};
  if (value) f["value"] = *value;
  if (!parameters.empty()) f["parameters"] = parameters;
  Emit("social_app_event", f);
  Keep(events_, AppEvent{std::move(name), value, std::move(parameters)});
}

}  // namespace engine
