#pragma once

#include "core/app/audio_service.h"
#include "engine/synth.h"

namespace engine {
class App;
}

namespace game::Audio {

// The generated tone of a sound id: each id gets its own pitch and shape.
engine::ToneSpec PlaceholderToneSpec(SoundType type);
engine::ToneSpec PlaceholderLoopToneSpec(LoopSoundType type);

// One generated clip per SoundType / LoopSoundType, in enum order; made once per App.
ClipTable PlaceholderSoundClips(engine::App& app);
ClipTable PlaceholderLoopClips(engine::App& app);

}  // namespace game::Audio
