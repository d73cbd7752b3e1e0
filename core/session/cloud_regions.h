#pragma once

#include <string>
#include <string_view>

namespace net {
struct CloudSettings;
}

namespace game {

// A cloud whose regions room codes cannot name would host rooms nobody can join: every region
// must be one of the region table's codes, spelt as there. Returns "" when they all are, else an
// error naming the first other region and the known ones. fileName is only used in the text.
std::string CheckCloudRegions(const net::CloudSettings& cloud, std::string_view fileName);

}  // namespace game
