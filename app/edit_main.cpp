// kardo-edit: the level editor, in a window or headless.
#include <cctype>
#include <filesystem>
#include <iterator>
#include <string>

#include "app/data_files.h"
#include "editor/editor.h"
#include "game/game.h"
#include "host/program.h"
#include "imaging/imaging.h"
#include "platform/files.h"
#include "platform/real_files.h"
#include "svga/svga.h"

namespace {

constexpr const char* kKeys =
    "Without FILE the editor edits the game's own level, lv1.txt in the current folder (in\n"
    "DIR with --dir); where the folder has none, it starts from the installed game's level\n"
    "and saves ./lv1.txt. A missing FILE starts an empty field. The artwork comes from the\n"
    "current folder, as for kardo: without --dir, what it lacks comes from the installed\n"
    "game's data folder.\n"
    "\n"
    "Unsaved changes are not dropped without a word: closing the window asks as q does, and\n"
    "an end by a signal or --ticks keeps them in FILE.recovered, which the next start\n"
    "offers (r takes them up, d deletes the file, other keys leave it).\n"
    "\n"
    "keys:\n"
    "  left button          place the selected code (hold to paint); on the strip: select\n"
    "  right button         erase (hold to erase more)\n"
    "  1 2 3 4              select the bricks 1 to 4\n"
    "  r / g                select the capsule bricks 101 / 102\n"
    "  0                    select the eraser\n"
    "  u / y                undo / redo\n"
    "  c                    clear the field (y confirms)\n"
    "  t                    test-play the level in the game; q there comes back\n"
    "  s                    save\n"
    "  q                    quit (asks first when there are unsaved changes)\n"
    "  Alt+Enter            full screen on and off\n";

struct EditState {
  std::string file;             // the level file as the user named it
  std::string path;             // the same, absolute
  editor::EditorSetup setup;    // where the edit starts from
  bool game_level = false;      // no FILE was given: the game's own level is edited
};
EditState edit;

// The level that the game in `folder` plays: lv1.txt, or the file the game finds for that
// name without regard to case (the first in sort order, as the game takes it).
std::string GameLevel(const std::string& folder) {
  namespace fs = std::filesystem;
  const fs::path dir = folder.empty() ? fs::path(".") : fs::path(folder);
  std::error_code failure;
  std::string found;
  if (!fs::exists(dir / "lv1.txt", failure)) {
    for (const auto& entry : fs::directory_iterator(dir, failure)) {
      std::string name = entry.path().filename().string();
      std::string lower = name;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (lower == "lv1.txt" && (found.empty() || name < found)) found = name;
    }
  }
  if (found.empty()) found = "lv1.txt";
  return folder.empty() ? found : (fs::path(folder) / found).string();
}

}  // namespace

int main(int argc, char** argv) {
  host::Program program;
  program.info.name = "kardo-edit";
  edit.setup.program = program.info.name;
  program.info.title = "Kardo level editor";
  program.info.summary = "Edits a Kardo level file with the game's own bricks, and test-plays it.";
  program.info.synopsis = "[options] [FILE]";
  program.info.takes_dir = true;
  program.info.installed_data = true;
  // The artwork, read from the current folder as the game reads it.
  program.info.data_files = {std::begin(app::kArtworkFiles), std::end(app::kArtworkFiles)};
  program.info.more_help = kKeys;
  program.info.options = {{"--new", "start from the empty field, whatever FILE holds"}};
  program.parse = [](const std::string& argument, host::ArgumentReader&, std::string& error) {
    if (argument == "--new") {
      edit.setup.empty = true;
      return host::OptionResult::kTaken;
    }
    if (argument.size() > 1 && argument[0] == '-') return host::OptionResult::kUnknown;
    if (argument.empty()) {
      error = "the level file's name is empty";
      return host::OptionResult::kBad;
    }
    if (!edit.file.empty()) {
      error = "one level file at a time, not \"" + edit.file + "\" and \"" + argument + "\"";
      return host::OptionResult::kBad;
    }
    edit.file = argument;
    return host::OptionResult::kTaken;
  };
  program.check = [](host::StandardOptions& options, std::string& error) {
    namespace fs = std::filesystem;
    // The game's own level is where the game reads it; a file named by the user is where
    // the user named it.
    if (edit.file.empty()) {
      edit.file = GameLevel(options.dir);
      edit.game_level = true;
    }
    edit.path = host::Absolute(edit.file);
    // A folder, or a file whose folder is missing, is no level to edit; a pipe or a device
    // is, to look at: the editor says what it is, and will not save over it.
    const platform::FileCheck check = platform::CheckFileToReplace(edit.path, edit.file);
    if (check.trouble == platform::FileTrouble::kFolder ||
        check.trouble == platform::FileTrouble::kNotFound) {
      error = check.message;
      return 2;
    }
    return 0;
  };
  // The layers the editor and its test-play run on, then the game and the editor.
  program.reset = [] {
    svga::ResetGraphics();
    imaging::ResetReaders();
    game::ResetGame();
    editor::ResetEditor();
  };
  program.main = [] {
    // Where the folder has no level of its own, the game plays the installed one (the
    // folder its files fall back to): the edit starts from that, and the save makes the
    // folder's own.
    std::error_code failure;
    const std::string& data = platform::ReadFallbackFolder();
    if (edit.game_level && !data.empty() && !std::filesystem::exists(edit.path, failure)) {
      const std::string installed = GameLevel(data);
      if (std::filesystem::is_regular_file(installed, failure)) edit.setup.start_from = installed;
    }
    editor::EditorStart(edit.path, edit.file, edit.setup);
  };
  return host::RunMain(argc, argv, program);
}
