// The editor's level file: its messages on the screen and the terminal, its save and its
// recovery files.

#include "editor/edited_file.h"

#include <unistd.h>

#include <cstring>
#include <iostream>

#include "editor/level_file.h"
#include "editor/test_play.h"
#include "platform/real_files.h"

namespace editor {
namespace {

constexpr game::FieldCodes kEmptyField = {};

// The name of a file beside the level as the user would give it: the level's name as shown
// with the rest of the file's own.
std::string ShownBeside(const EditedFile& file, const std::string& path) {
  if (path.compare(0, file.path.size(), file.path) == 0)
    return file.shown + path.substr(file.path.size());
  return path;
}

// Where a save goes, as a path the user can type.
std::string SaveName(const EditedFile& file) {
  return file.shown.find('/') == std::string::npos ? "./" + file.shown : file.shown;
}

}  // namespace

void Report(const EditedFile& file, const std::string& line) {
  if (!file.program.empty()) std::cerr << file.program << ": ";
  std::cerr << line << std::endl;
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
  file.tail_too_large = level.tail_too_large;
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
  // Changes that an earlier run could not save wait beside the level.
  file.offered = FindRecovery(file.path);
  if (!file.offered.empty()) {
    Report(file, "unsaved changes to " + file.shown + " are kept in " +
                     ShownBeside(file, file.offered) +
                     "; r takes them up, d deletes them, any other key leaves them");
  }
  return message;
}

bool SaveLevel(EditedFile& file, const FieldEdit& field, std::string& message) {
  std::string error;
  if (file.tail_too_large) {
    error = "more than 1 MB follows the field in " + file.shown + ", more than the editor keeps";
  } else if (SaveLevelFile(file.path, LevelText(field.Codes(), file.tail), file.shown, error)) {
    std::memcpy(file.saved, field.Codes(), sizeof file.saved);
    file.saved_tail = file.tail;
    // The changes kept from an earlier run are in the level now.
    if (!file.recovery.empty()) {
      ::unlink(file.recovery.c_str());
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
  const LevelFile level = ReadLevelFile(file.offered, shown);
  if (!level.problem.empty() || !level.exists)
    return level.problem.empty() ? shown + " is gone" : level.problem;
  field.PaintAll(level.cells);
  file.tail = level.tail;
  file.recovery = file.offered;
  return "the changes from " + shown + " are back; s saves them";
}

std::string DeleteOffered(const EditedFile& file) {
  ::unlink(file.offered.c_str());
  return "deleted " + ShownBeside(file, file.offered);
}

std::string LeaveOffered(const EditedFile& file) {
  return ShownBeside(file, file.offered) + " stays; the next start offers it again";
}

bool KeepUnsavedChanges(EditedFile& file, const FieldEdit& field) {
  if (!Modified(file, field)) return true;
  std::string error;
  const std::string written = WriteRecovery(file.path, file.shown,
                                            LevelText(field.Codes(), file.tail), file.recovery,
                                            error);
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
