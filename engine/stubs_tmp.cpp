// Temporary stand-in bodies until each piece lands.

namespace engine {}  // namespace engine
