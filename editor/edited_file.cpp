// The editor's level file: its messages on the screen and the terminal, its save and its
// recovery files.

#include "editor/edited_file.h"

#include <cstring>
#include <iostream>

#include "editor/level_file.h"
#include "editor/test_play.h"
#include "platform/console.h"
#include "platform/real_files.h"

namespace editor {
namespace {

constexpr game::FieldCodes kEmptyField = {};

// The name of a file beside the level as the user would give it: the level's name as shown
// with the rest of the file's own.
std::string ShownBeside(const EditedFile& file, const std::string& path) {
  return ShownRecovery(file.path, file.shown, path);
}

// The line that offers file.offered, on the terminal and the screen alike.
std::string OfferLine(const EditedFile& file) {
  std::string line = "unsaved changes to " + file.shown + " are kept in " +
                     ShownBeside(file, file.offered) +
                     "; r takes them up, d deletes them, any other key leaves them";
  if (!file.later.empty())
    line += " (" + std::to_string(file.later.size()) + " older after it)";
  return line;
}

// Where a save goes, as a path the user can type.
std::string SaveName(const EditedFile& file) {
  return file.shown.find('/') == std::string::npos ? "./" + file.shown : file.shown;
}

}  // namespace

void Report(const EditedFile& file, const std::string& line) {
  if (!file.program.empty()) std::cerr << file.program << ": ";
  // Names and bytes from files and the command line are shown escaped.
  std::cerr << platform::Printable(line) << std::endl;
}

bool Modified(const EditedFile& file, const FieldEdit& field) {
  return std::memcmp(field.Codes(), file.saved, sizeof file.saved) != 0 ||
         file.tail != file.saved_tail;
}

void SweepLeftovers(const std::string& path) {
  platform::SweepKilledWrites(path);
  SweepPlayFiles();
}

std::string OpenLevel(EditedFile& file, FieldEdit& field, const EditorSetup& setup) {
  LevelFile level = ReadLevelFile(file.path, file.shown);
  // A level that does not exist yet starts as the game's would be.
  const bool copied = !level.exists && !setup.start_from.empty() && !setup.empty;
  if (copied) {
    level = ReadLevelFile(setup.start_from, setup.start_from);
    level.exists = false;
  }
  field.Start(level.cells);
  std::memcpy(file.saved, level.cells, sizeof file.saved);
  file.tail = file.saved_tail = level.tail;
  file.tail_unkept = level.tail_unkept;
  if (setup.empty) field.PaintAll(kEmptyField);
  std::string message;
  if (!level.problem.empty()) {
    message = level.problem;
    Report(file, level.problem);
  } else if (copied) {
    message = "the installed level; s saves it as " + SaveName(file);
    Report(file, "starting from the installed level " + setup.start_from + "; s saves it as " +
                     SaveName(file));
  } else if (!level.exists) {
    message = file.shown + " is new: s saves it";
  } else if (setup.empty) {
    message = "the empty field; s saves it over " + file.shown;
  } else {
    // Said at once, not only at the first save.
    const platform::FileCheck check = platform::CheckFileToReplace(file.path, file.shown);
    if (check.trouble == platform::FileTrouble::kReadOnly) {
      message = check.message + ": s cannot save over it";
      Report(file, check.message + ": s cannot save over it");
    }
  }
  // Changes that an earlier run could not save wait beside the level or in the state
  // folder; names of ours that hold anything else are left alone, and said so.
  std::vector<std::string> notes;
  file.later = FindRecoveries(file.path, file.shown, &notes);
  for (const std::string& note : notes) Report(file, note);
  file.offered.clear();
  if (!file.later.empty()) {
    file.offered = file.later.front();
    file.later.erase(file.later.begin());
    Report(file, OfferLine(file));
  }
  return message;
}

bool SaveLevel(EditedFile& file, const FieldEdit& field, std::string& message) {
  std::string error;
  if (!file.tail_unkept.empty()) {
    error = file.tail_unkept;
  } else if (SaveLevelFile(file.path, LevelText(field.Codes(), file.tail), file.shown, error)) {
    std::memcpy(file.saved, field.Codes(), sizeof file.saved);
    file.saved_tail = file.tail;
    // The changes kept from an earlier run are in the level now.
    if (!file.recovery.empty()) {
      const platform::FileCheck removed =
          platform::RemoveOwnFile(file.recovery, ShownBeside(file, file.recovery));
      if (!removed.Ok()) Report(file, removed.message);
      file.recovery.clear();
    }
    message = "saved " + file.shown;
    return true;
  }
  message = "not saved: " + error;
  Report(file, "cannot save: " + error);
  return false;
}

std::string TakeUpRecovery(EditedFile& file, FieldEdit& field) {
  const std::string shown = ShownBeside(file, file.offered);
  // Only a plain file of this user's is read as the user's changes.
  const platform::FileCheck own = platform::CheckOwnFile(file.offered, shown);
  if (!own.Ok()) {
    Report(file, own.message);
    return own.message;
  }
  const LevelFile level = ReadLevelFile(file.offered, shown);
  if (!level.problem.empty() || !level.exists)
    return level.problem.empty() ? shown + " is gone" : level.problem;
  field.PaintAll(level.cells);
  file.tail = level.tail;
  file.recovery = file.offered;
  return "the changes from " + shown + " are back; s saves them";
}

std::string DeleteOffered(EditedFile& file) {
  const std::string shown = ShownBeside(file, file.offered);
  const platform::FileCheck removed = platform::RemoveOwnFile(file.offered, shown);
  std::string message = removed.Ok() ? "deleted " + shown : removed.message;
  if (!removed.Ok()) Report(file, removed.message);
  file.offered.clear();
  if (!file.later.empty()) {
    file.offered = file.later.front();
    file.later.erase(file.later.begin());
    Report(file, OfferLine(file));
    message += "; next " + ShownBeside(file, file.offered) + ": r takes it up, d deletes it";
  }
  return message;
}

std::string LeaveOffered(const EditedFile& file) {
  return ShownBeside(file, file.offered) + " stays; the next start offers it again";
}

bool KeepUnsavedChanges(EditedFile& file, const FieldEdit& field) {
  if (!Modified(file, field)) return true;
  std::string error;
  std::vector<std::string> notes;
  const std::string written = WriteRecovery(file.path, file.shown,
                                            LevelText(field.Codes(), file.tail), file.recovery,
                                            error, &notes);
  for (const std::string& note : notes) Report(file, note);
  if (written.empty()) {
    Report(file, "the unsaved changes to " + file.shown + " are lost: " + error);
    return false;
  }
  Report(file, "the unsaved changes to " + file.shown + " are kept in " +
                   ShownBeside(file, written) + "; " + file.program + " " + file.shown +
                   " offers them");
  return true;
}

}  // namespace editor
