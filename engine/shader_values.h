#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

class App;

// Named shader values: the global ones every shader sees and those of one
// material. The renderer reads them; until it exists they are only stored.
class ShaderValues {
 public:
  void SetFloat(int id, float value) { floats_[id] = value; }
  void SetInt(int id, int value) { ints_[id] = value; }
  void SetVector(int id, const glm::vec4& value) { vectors_[id] = value; }
  void SetVectorArray(int id, const std::vector<glm::vec4>& values) { vectorArrays_[id] = values; }

  void SetFloat(std::string_view name, float value);
  void SetInt(std::string_view name, int value);
  void SetVector(std::string_view name, const glm::vec4& value);
  void SetVectorArray(std::string_view name, const std::vector<glm::vec4>& values);

  // Defaults (0, the zero vector, an empty array) when never set.
  float GetFloat(std::string_view name) const;
  int GetInt(std::string_view name) const;
  glm::vec4 GetVector(std::string_view name) const;
  std::vector<glm::vec4> GetVectorArray(std::string_view name) const;
  bool HasValue(std::string_view name) const;

 private:
  std::unordered_map<int, float> floats_;
  std::unordered_map<int, int> ints_;
  std::unordered_map<int, glm::vec4> vectors_;
  std::unordered_map<int, std::vector<glm::vec4>> vectorArrays_;
};

// One material's values.
class Material : public ShaderValues {
 public:
  explicit Material(std::string name = {}) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
};

namespace shader {
// The id of a shader property name: a hash of the name, so the same name gives
// the same id everywhere.
int PropertyToID(std::string_view name);
// The current App's global shader values.
ShaderValues& Globals();
ShaderValues& Globals(App& app);
}  // namespace shader

}  // namespace engine
