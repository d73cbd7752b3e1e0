#pragma once

#include <string>
#include <string_view>

namespace engine {
class App;
class Random;
}  // namespace engine

namespace game {

// Room codes: four characters from an alphabet without look-alikes, then the region character.
// The generator is seeded by the operating system (once per App), so two hosts never draw the
// same sequence.
class RoomCode {
 public:
  static constexpr std::string_view Alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ123456789";
  static constexpr size_t Length = 5;

  // A new code for the region, drawn from the current App's room-code generator.
  static std::string Create(std::string_view region);
  static std::string Create(std::string_view region, engine::Random& rnd);
  // The region named by the fifth character; the first region for a text of another length.
  static std::string ExtractRegion(std::string_view code);
  static bool IsThisRoomCodeValid(std::string_view code);

  // The App's generator, made on first use from an operating-system seed.
  static engine::Random& Generator(engine::App& app);
};

}  // namespace game
