// Temporary stand-in bodies until each piece lands.
#include <random>

#include "engine/audio.h"
#include "engine/http_client.h"
#include "engine/input.h"
#include "engine/platform.h"
#include "engine/preferences.h"
#include "engine/random.h"
#include "engine/tween.h"

namespace engine {
Preferences::Preferences(std::filesystem::path) {}
HttpClient::HttpClient() = default;
HttpClient::~HttpClient() = default;
void HttpClient::Poll() {}
AudioSystem::AudioSystem(bool) {}
AudioSystem::~AudioSystem() = default;
void AudioSystem::Update(float) {}
void Input::BeginFrame() {}
void TweenManager::Update(float, float) {}
int TweenManager::KillTarget(const void*) { return 0; }
Random::Random(uint64_t) {}
uint64_t Random::OsSeed() { return std::random_device{}(); }
Platform::Platform() = default;
Platform::~Platform() = default;
}  // namespace engine
