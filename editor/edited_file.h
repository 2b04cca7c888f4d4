// The level file that the editor edits, as the session sees it: opening it, saving it, the
// recovery files that keep changes an end the user did not choose would lose, and the
// lines on the terminal about all of it.
#pragma once

#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/field_edit.h"
#include "game/game.h"

namespace editor {

struct EditedFile {
  std::string path;        // the level file
  std::string shown;       // its name on the screen and the terminal
  std::string program;     // the program's name, starting its lines on the terminal
  game::FieldCodes saved;  // the field as the file holds it
  std::string tail;        // what follows the field in the file
  std::string saved_tail;  // and that as the file holds it
  std::string tail_unkept;  // why not all that follows the field is kept: no save over it
  std::string offered;     // a recovery file of the level, offered at the start
  std::vector<std::string> later;  // the older ones, offered in turn after it
  std::string recovery;    // the recovery file the changes came from; removed once they
                           // are saved
};

// A line on the terminal, after the program's name.
void Report(const EditedFile& file, const std::string& line);

// The field or what follows it differs from the file's.
bool Modified(const EditedFile& file, const FieldEdit& field);

// Removes what killed runs left: their half-written saves of the level at `path`, their
// test-play levels.
void SweepLeftovers(const std::string& path);

// Reads file.path into `field` as the start of the edit (see EditorStart), and looks for a
// recovery file of it, which file.offered then names. Gives the message for the screen;
// empty for none.
std::string OpenLevel(EditedFile& file, FieldEdit& field, const EditorSetup& setup);

// Saves the field over the level. `message` says how it went.
bool SaveLevel(EditedFile& file, const FieldEdit& field, std::string& message);

// What the user does with the recovery file offered at the start: takes up its changes as
// one step of undo, deletes it, or leaves it for the next start. Each gives the message for
// the screen. After a deletion the next older recovery file, if any, is offered in its
// place (file.offered names it, empty for none), so that d after d deletes them all,
// newest first; taking one up leaves the older ones for the next start.
std::string TakeUpRecovery(EditedFile& file, FieldEdit& field);
std::string DeleteOffered(EditedFile& file);
std::string LeaveOffered(const EditedFile& file);

// Writes unsaved changes beside the level, never over it, and says where on the terminal.
// False when they could not be kept. Nothing to keep is true.
bool KeepUnsavedChanges(EditedFile& file, const FieldEdit& field);

}  // namespace editor
