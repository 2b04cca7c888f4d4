// Level files as the editor reads and writes them: read by the game's own rules, written as
// 15 lines of 13 numbers, with whatever followed the field kept as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/game.h"
#include "platform/real_files.h"

namespace editor {

// The numbers of a level that make its field.
constexpr int16_t kCells = game::kFieldRows * game::kFieldColumns;

// The most bytes after the field that the editor keeps and writes back.
constexpr size_t kTailLimit = size_t{1} << 20;

// A level as read from its file.
struct LevelFile {
  game::FieldCodes cells = {};          // the codes, [row][column]; 0 where nothing was read
  int16_t count = 0;                    // numbers read into the field, 0..195
  std::string tail;                     // the bytes after the 195th number, as they were
  std::string tail_unkept;              // why not all that follows the field is in `tail`
                                        // (more than kTailLimit bytes, or a failed read),
                                        // so that the file must not be saved over, which
                                        // would lose them; empty when all of it is
  bool exists = false;                  // the file was there
  std::string problem;                  // what was wrong with it; empty when nothing was
};

// Reads the file at `path` through the emulated PC's numbered files, number by number as
// the game does. A missing file (or the missing target of a symbolic link) gives an empty
// field and no problem; a file that cannot be read, is a folder, a pipe, a device or a
// socket, is short or holds a number outside -32768..32767 gives the cells read before the
// fault and says what was wrong, naming the file as `shown`. A pipe is never opened.
LevelFile ReadLevelFile(const std::string& path, const std::string& shown);

// The text of a level: 15 lines of 13 numbers separated by commas, then the tail as it was.
// The tail goes on a line of its own (a line break is added in front unless it starts with
// one), and a level without a tail ends with a line break.
std::string LevelText(const game::FieldCodes& cells, const std::string& tail);

// Writes `text` to a new file beside `path` and renames it over `path`, so that a failed
// write never leaves a half-written level: on failure the old file is as it was and
// `error` says why (platform::WriteFileAtomically). A symbolic link is followed: the file
// it points to is replaced, or created. A folder, a pipe, a device, a socket and a
// read-only file are refused.
bool SaveLevelFile(const std::string& path, const std::string& text, const std::string& shown,
                   std::string& error);

// The files that keep a level's unsaved changes when the editor is ended without a save
// (a signal, the tick limit): beside the level, "NAME.recovered", then "NAME.recovered-2",
// "NAME.recovered-3" and on, the first name that nothing has. Where the level's folder takes
// no file (the devices' folder, a read-only folder), they go to the user's state folder
// (platform::StateFolder) under the level's full path (platform::StateFileName) with the
// same endings.
//
// Only a plain file of the running user is ever read, offered, replaced or removed as a
// recovery file; a name held by anything else (another user's file, a link, a folder, a
// pipe) is left alone and the next name is taken.

// The recovery file number `n` (1 for "NAME.recovered") of the file at `path`.
std::string RecoveryName(const std::string& path, int n);
// The recovery files of the level at `path` that may be offered, newest first: plain files
// of the running user, beside the level and in the state folder. Of equal times the higher
// number comes first (it was written later), and of equal numbers the one beside the level.
// Each name of a recovery file that is left alone adds a line to `notes` when given,
// "NAME belongs to another user; left alone".
std::vector<std::string> FindRecoveries(const std::string& path, const std::string& shown,
                                        std::vector<std::string>* notes = nullptr);
// The newest of them; empty for none.
std::string FindRecovery(const std::string& path);
// Writes `text` into a recovery file of `path`: over `reuse` when it is given (the one the
// run took its changes from) and still a plain file of this user's, else into the first
// free name, never over another file. Gives the file written, or an empty string with
// `error` saying why. `shown` names the level in the messages; each name passed over for
// not being this user's adds a line to `notes` when given.
std::string WriteRecovery(const std::string& path, const std::string& shown,
                          const std::string& text, const std::string& reuse, std::string& error,
                          std::vector<std::string>* notes = nullptr);

// The name of a file beside the level (or in the state folder) as the user would read it:
// the level's name as `shown` with the rest of the file's own; a file elsewhere by its
// full path.
std::string ShownRecovery(const std::string& path, const std::string& shown,
                          const std::string& file);

}  // namespace editor
