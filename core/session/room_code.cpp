/*
 * Makes and checks room codes. Both ways of creating one end in the overload that takes a
 * generator; the other only chooses the generator. Codes are read as decoded characters rather
 * than bytes, so a multi-byte character counts once towards the length, and NimbraRegions handles
 * the region character in both directions.
 */
#include "core/session/room_code.h"

#include <memory>

#include "core/session/nimbra_regions.h"
#include "engine/app.h"
#include "engine/random.h"
#include "engine/text.h"

namespace game {

namespace {

struct RoomCodeGenerator {
  std::unique_ptr<engine::Random> rnd;
};

}  // namespace

engine::Random& RoomCode::Generator(engine::App& app) {
  auto& state = app.State<RoomCodeGenerator>();
  if (!state.rnd) state.rnd = std::make_unique<engine::Random>(engine::Random::OsSeed());
  return *state.rnd;
}

std::string RoomCode::Create(std::string_view region) {
  engine::App* app = engine::App::CurrentOrNull();
  if (app) return Create(region, Generator(*app));
  // Without a current App there is nowhere to keep a generator, so such a call seeds its own.
  engine::Random rnd(engine::Random::OsSeed());
  return Create(region, rnd);
}

std::string RoomCode::Create(std::string_view region, engine::Random& rnd) {
  std::string code;
  // The last place is left for the region. A draw must stay below 33, the size of Alphabet,
  // because the index is not checked.
  for (size_t i = 0; i < Length - 1; ++i)
    code += Alphabet[static_cast<size_t>(rnd.Range(0, static_cast<int>(Alphabet.size())))];
  code += NimbraRegions::RegionToChar(region);
  return code;
}

std::string RoomCode::ExtractRegion(std::string_view code) {
  if (engine::text::IsNullOrWhiteSpace(code)) return NimbraRegions::AllRegions[0];
  std::u32string chars = engine::text::DecodeUtf8Lossy(code);
  if (chars.size() != Length) return NimbraRegions::AllRegions[0];
  return NimbraRegions::CharToRegion(chars[Length - 1]);
}

bool RoomCode::IsThisRoomCodeValid(std::string_view code) {
  if (engine::text::IsNullOrWhiteSpace(code)) return false;
  std::u32string chars = engine::text::DecodeUtf8Lossy(code);
  if (chars.size() != Length) return false;
  for (char32_t& c : chars) c = engine::text::ToUpperInvariant(c);
  for (size_t i = 0; i < Length - 1; ++i) {
    // The range test has to come before the cast: U+0141 would otherwise shrink to 0x41 and pass
    // as 'A'.
    if (chars[i] > 0x7f || Alphabet.find(static_cast<char>(chars[i])) == std::string_view::npos)
      return false;
  }
  return NimbraRegions::IsRegionChar(chars[Length - 1]);
}

}  // namespace game
