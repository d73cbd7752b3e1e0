/*
 * Moves RGBA images between memory, PNG bytes and files through libpng's simplified API. Both
 * writers check and describe the image through one helper before handing its pixels to libpng.
 * Reading a file loads its bytes and passes them to the in-memory decoder, so size limits and
 * error texts are the same for both. When libpng fails, the message is copied out first and the
 * png_image freed after.
 */
#include "engine/render/png.h"

#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace engine {

namespace {
// 67,108,864 pixels, which is 256 MiB at four bytes each.
constexpr uint64_t kMaxPixels = 8192ull * 8192ull;

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// The write description of a whole, well-formed RGBA image; false (with the error) otherwise.
bool DescribeForWrite(const Image& image, png_image& png, std::string* error) {
  // The casts make the product size_t arithmetic, not int. A 2x3 image must hold exactly 24 bytes.
  if (image.Empty() || image.pixels.size() != static_cast<size_t>(image.width) *
                                                  static_cast<size_t>(image.height) * 4) {
    SetError(error, "empty or malformed image");
    return false;
  }
  // libpng expects the struct zeroed and the version set before its first call.
  std::memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGBA;
  return true;
}
}  // namespace

bool WritePng(const std::filesystem::path& file, const Image& image, std::string* error) {
  png_image png;
  if (!DescribeForWrite(image, png, error)) return false;
  std::error_code ec;
  // The error code is ignored: if the folder is missing, the write below fails and reports it.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  if (!png_image_write_to_file(&png, file.string().c_str(), 0, image.pixels.data(), 0, nullptr)) {
    SetError(error, std::string("cannot write ") + file.string() + ": " + png.message);
    png_image_free(&png);
    return false;
  }
  return true;
}

std::optional<std::vector<uint8_t>> EncodePng(const Image& image, std::string* error) {
  png_image png;
  if (!DescribeForWrite(image, png, error)) return std::nullopt;
  // Pictures made in memory travel at once: speed over the last bytes of compression.
  png.flags = PNG_IMAGE_FLAG_FAST;
  // With a null buffer the first call just reports the size needed; the second one encodes.
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr)) {
    SetError(error, std::string("cannot encode PNG: ") + png.message);
    png_image_free(&png);
    return std::nullopt;
  }
  std::vector<uint8_t> bytes(size);
  if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.pixels.data(), 0, nullptr)) {
    SetError(error, std::string("cannot encode PNG: ") + png.message);
    png_image_free(&png);
    return std::nullopt;
  }
  bytes.resize(size);
  return bytes;
}

std::optional<Image> DecodePng(const std::vector<uint8_t>& bytes, std::string* error) {
  png_image png;
  std::memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  if (bytes.empty() || !png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
    SetError(error, std::string("not a PNG: ") + (bytes.empty() ? "empty" : png.message));
    png_image_free(&png);
    return std::nullopt;
  }
  // Checked before the pixels are allocated, since the header alone sets the size. 16384x4096 just
  // passes, 16384x4097 does not.
  if (png.width == 0 || png.height == 0 || png.width > 16384 || png.height > 16384 ||
      static_cast<uint64_t>(png.width) * png.height > kMaxPixels) {
    SetError(error, "PNG size out of range");
    png_image_free(&png);
    return std::nullopt;
  }
  // Asks libpng to convert whatever the file holds to four 8-bit channels, matching the Image
  // buffer.
  png.format = PNG_FORMAT_RGBA;
  Image img(static_cast<int>(png.width), static_cast<int>(png.height));
  if (!png_image_finish_read(&png, nullptr, img.pixels.data(), 0, nullptr)) {
    SetError(error, std::string("broken PNG: ") + png.message);
    png_image_free(&png);
    return std::nullopt;
  }
  return img;
}

std::optional<Image> ReadPng(const std::filesystem::path& file, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    SetError(error, "cannot open " + file.string());
    return std::nullopt;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  return DecodePng(bytes, error);
}

}  // namespace engine
