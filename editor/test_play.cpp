/*
 * Turns the field into level text, then starts the game on it in a nested run.
 */
#include "editor/test_play.h"

#include "editor/level_file.h"
#include "editor/play_file.h"
#include "mouse/mouse.h"
#include "platform/machine.h"

namespace editor {

bool PlayLevel(const game::FieldCodes& cells, std::string& error) {
  PlayFile file;
  std::string level;
  if (!file.Create(LevelText(cells, ""), level, error)) return false;
  // A failed write has returned before this, so the arrow stays untouched.
  mouse::MouseHide();
  platform::RunNested([&level] {
    game::ResetGame();
    game::GameStart(level);
  });
  return true;
}

}  // namespace editor
