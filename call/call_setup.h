#pragma once

namespace engine {
class App;
}
namespace net {
class NetworkConfig;
}

namespace game {

// Adds the call to the room's networked objects on one peer (after the room's templates are
// registered): the call state joins the room manager object, and every player's object gets
// its call membership, voice runtime, level meter, pause recovery, recorder and speaker.
// Registering again does nothing.
void RegisterCallTemplates(net::NetworkConfig& config);

// The call's managers of the main scene: the local call hub and the permission manager, and
// the call templates on the App's network settings.
void CreateCallManagers(engine::App& app);

}  // namespace game
