// The editor's test-play: the level as it stands, played in the game itself on the
// machine, from a file of its own that the game reads as lv1.txt.
#pragma once

#include <string>

#include "game/game.h"

namespace editor {

// Plays `cells` in the game until the game ends (q there comes back), leaving the display
// as the game left it. False, with `error` saying why, when the level could not be written
// for the game: nothing was played then.
bool PlayLevel(const game::FieldCodes& cells, std::string& error);

// Removes the test-play levels that killed runs left in the temporary folder: those of this
// user that no running editor holds. Only where the system cannot reach an open file
// without its name are there any.
void SweepPlayFiles();

}  // namespace editor
