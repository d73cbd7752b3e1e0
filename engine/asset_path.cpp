/*
 * Finds asset files by relative path and reads them whole. FindAsset refuses paths that could
 * leave the folder and returns the first regular file among the roots; ReadAssetText builds on it
 * and turns each failure into a message.
 */
#include "engine/asset_path.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "engine/assets.h"

namespace engine {

namespace {

constexpr std::uintmax_t kMaxAssetBytes = 16u << 20;

std::vector<std::filesystem::path> Roots() {
  // The assets folder (engine/assets.h), then one next to the program.
  std::vector<std::filesystem::path> roots{AssetsDir()};
  std::error_code ec;
  // A Linux link; where it cannot be read, only AssetsDir() is searched. For build/bin/app the
  // extra roots are build/bin/assets and build/assets.
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    roots.push_back(exe.parent_path() / "assets");
    roots.push_back(exe.parent_path().parent_path() / "assets");
  }
  return roots;
}

}  // namespace

std::optional<std::filesystem::path> FindAsset(std::string_view relative) {
  const std::filesystem::path rel(relative);
  if (relative.empty() || rel.is_absolute()) return std::nullopt;
  // Checked part by part, so "a..b" passes and "a/../b" does not.
  for (const auto& part : rel)
    if (part == "..") return std::nullopt;
  for (const auto& root : Roots()) {
    std::error_code ec;
    const std::filesystem::path p = root / rel;
    if (std::filesystem::is_regular_file(p, ec)) return p;
  }
  return std::nullopt;
}

std::optional<std::string> ReadAssetText(std::string_view relative, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<std::string> {
    if (error) *error = why;
    return std::nullopt;
  };
  auto path = FindAsset(relative);
  if (!path) return fail("asset not found: " + std::string(relative));
  std::error_code ec;
  // On failure file_size returns the largest value, so it is refused too.
  if (std::filesystem::file_size(*path, ec) > kMaxAssetBytes || ec)
    return fail("asset too large or unreadable: " + path->string());
  std::ifstream in(*path, std::ios::binary);
  if (!in) return fail("cannot open " + path->string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace engine
