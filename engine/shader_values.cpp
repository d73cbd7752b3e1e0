/*
 * Stores shader values under integer ids and lets callers use names instead, by hashing the name
 * on the way in and out. The four value types live in separate maps, so one name can hold a float
 * and a vector at once without either replacing the other. The global set is an ordinary
 * ShaderValues held in the App's state.
 */
#include "engine/shader_values.h"

#include <cstdint>

#include "engine/app.h"

namespace engine {

namespace shader {

namespace {
struct GlobalShaderValues {
  ShaderValues values;
};
}  // namespace

int PropertyToID(std::string_view name) {
  // FNV-1a: a pure function of the name, the same in every App and process.
  uint32_t hash = 2166136261u;
  // Bytes are read as unsigned; a signed char above 0x7F would sign-extend and change the hash.
  for (unsigned char c : name) {
    hash ^= c;
    hash *= 16777619u;
  }
  // Hashes from 2^31 up become negative ids, for example 2166136261 turns into -2128831035; they
  // work as map keys like the rest.
  return static_cast<int>(hash);
}

ShaderValues& Globals(App& app) {
  return app.State<GlobalShaderValues>().values;
}
ShaderValues& Globals() {
  return Globals(App::Current());
}

}  // namespace shader

void ShaderValues::SetFloat(std::string_view name, float value) {
  SetFloat(shader::PropertyToID(name), value);
}
void ShaderValues::SetInt(std::string_view name, int value) {
  SetInt(shader::PropertyToID(name), value);
}
void ShaderValues::SetVector(std::string_view name, const glm::vec4& value) {
  SetVector(shader::PropertyToID(name), value);
}
void ShaderValues::SetVectorArray(std::string_view name, const std::vector<glm::vec4>& values) {
  SetVectorArray(shader::PropertyToID(name), values);
}

float ShaderValues::GetFloat(std::string_view name) const {
  // The getters use find because operator[] would insert a default, after which HasValue would
  // report a value nobody set.
  auto it = floats_.find(shader::PropertyToID(name));
  return it == floats_.end() ? 0.0f : it->second;
}
int ShaderValues::GetInt(std::string_view name) const {
  auto it = ints_.find(shader::PropertyToID(name));
  return it == ints_.end() ? 0 : it->second;
}
glm::vec4 ShaderValues::GetVector(std::string_view name) const {
  auto it = vectors_.find(shader::PropertyToID(name));
  return it == vectors_.end() ? glm::vec4(0.0f) : it->second;
}
std::vector<glm::vec4> ShaderValues::GetVectorArray(std::string_view name) const {
  auto it = vectorArrays_.find(shader::PropertyToID(name));
  return it == vectorArrays_.end() ? std::vector<glm::vec4>{} : it->second;
}
// True for a stored zero as well, which is how to tell it from a value that was not set.
bool ShaderValues::HasValue(std::string_view name) const {
  int id = shader::PropertyToID(name);
  return floats_.count(id) || ints_.count(id) || vectors_.count(id) || vectorArrays_.count(id);
}

}  // namespace engine
