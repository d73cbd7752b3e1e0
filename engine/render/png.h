#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/image.h"

namespace engine {

// RGBA PNG files through libpng. Failures come back as false / none with a
// message; nothing throws.
bool WritePng(const std::filesystem::path& file, const Image& image, std::string* error = nullptr);
std::optional<Image> ReadPng(const std::filesystem::path& file, std::string* error = nullptr);
std::optional<Image> DecodePng(const std::vector<uint8_t>& bytes, std::string* error = nullptr);
// The PNG file of an image, in memory.
std::optional<std::vector<uint8_t>> EncodePng(const Image& image, std::string* error = nullptr);

}  // namespace engine
