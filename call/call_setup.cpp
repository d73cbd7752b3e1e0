/*
 * Adds the voice call to an App by wrapping the room's network templates and creating the call's
 * managers. A wrapped template runs its former build first and then adds the call components, so
 * objects built from it come with those parts already connected. The room's templates must be
 * registered beforehand, because an id without a template is skipped silently.
 */
#include "call/call_setup.h"

#include <functional>
#include <string>

#include "call/app_permission_manager.h"
#include "call/local_video_call_controller.h"
#include "call/networked_video_call_controller.h"
#include "call/player_voice_level_tracker.h"
#include "call/player_voice_runtime.h"
#include "call/veltro_live_target_replicator.h"
#include "call/voice_pause_recovery.h"
#include "call/voice_recorder.h"
#include "call/voice_speaker.h"
#include "core/room/player_object.h"
#include "core/room/room_templates.h"
#include "engine/app.h"
#include "engine/audio_stream_source.h"
#include "engine/scene_object.h"
#include "net/network_config.h"

namespace game {

namespace {

constexpr const char* kWithCall = " +call";

// Re-registers a template with `more` run after its own build, once.
void Extend(net::NetworkConfig& config, net::NetworkPrefabId id,
            std::function<void(engine::SceneObject&)> more) {
  const net::NetworkObjectTemplate* t = config.FindTemplate(id);
  // The name suffix doubles as the "already extended" marker: a template named "A" becomes "A
  // +call", and a second pass sees the ending and returns, so no object gets its call parts twice.
  if (!t || t->name.ends_with(kWithCall)) return;
  // Copied, and captured by value below, because registering under the same id may replace the
  // template that t points to.
  auto base = t->build;
  config.RegisterTemplate(id, t->name + kWithCall, [base, more](engine::SceneObject& o) {
    if (base) base(o);
    more(o);
  });
}

void AddPlayerCallParts(engine::SceneObject& o) {
  auto& replicator = o.AddComponent<VeltroLiveTargetReplicator>();
  auto& runtime = o.AddComponent<PlayerVoiceRuntime>();
  auto& tracker = o.AddComponent<PlayerVoiceLevelTracker>();
  auto& recovery = o.AddComponent<VoicePauseRecovery>();
  auto& recorder = o.AddComponent<VoiceRecorder>();
  auto& speaker = o.AddComponent<VoiceSpeaker>();
  auto& source = o.AddComponent<engine::AudioStreamSource>();
  replicator.playerVoice = &tracker;
  runtime.recorder = &recorder;
  runtime.voiceAudioSource = &source;
  // Relies on the template's former build having run first, since this function doesn't add a
  // PlayerObject itself.
  runtime.playerObject = o.GetComponent<PlayerObject>();
  runtime.speaker = &speaker;
  // The tracker measures the same recorder and speaker that the runtime uses, so the meter follows
  // the real voice path.
  tracker.recorder = &recorder;
  tracker.speaker = &speaker;
  recovery.recorder = &recorder;
  speaker.output = &source;
}

}  // namespace

void RegisterCallTemplates(net::NetworkConfig& config) {
  Extend(config, kRoomManagerTemplateId,
         [](engine::SceneObject& o) { o.AddComponent<NetworkedVideoCallController>(); });
  Extend(config, kPlayerObjectTemplateId, AddPlayerCallParts);
}

void CreateCallManagers(engine::App& app) {
  engine::App::Scope scope(app);
  RegisterCallTemplates(net::NetworkConfig::Of(app));
  // The hub registers itself as the singleton in Awake, so a later call finds it and creates no
  // second one.
  if (!app.Singleton<LocalVideoCallController>())
    app.CreateObject("LocalVideoCallController").AddComponent<LocalVideoCallController>();
  if (!app.Singleton<AppPermissionManager>())
    app.CreateObject("AppPermissionManager").AddComponent<AppPermissionManager>();
}

}  // namespace game
