#pragma once

namespace game::DrawIt {

class PlayerController;

// Gives the controller's animator small clips of its own for its triggers: "Idle" settles the
// character, "Win" hops and spins, "Lose" slumps.
void AddCharacterMoves(PlayerController& controller);

}  // namespace game::DrawIt
