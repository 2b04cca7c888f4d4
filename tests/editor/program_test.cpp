// kardo-edit and kardo --level as a user runs them: the real programs, headless, in
// temporary folders.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/real_files.h"
#include "tests/editor/editor_harness.h"

#include "tests/support/program_files.h"

namespace editor_test {
namespace {

namespace fs = std::filesystem;

using program_files::Bmp;
using program_files::Quote;

class Program : public ::testing::Test {
 protected:
  // Runs a command line in the test folder; gives its exit code, with standard output and
  // error in out_ and err_.
  int Run(const std::string& command) {
    const std::string line = "cd " + Quote(folder_.path().string()) + " && " + command +
                             " </dev/null >" + Quote(folder_.Path("out.log")) + " 2>" +
                             Quote(folder_.Path("err.log"));
    const int status = std::system(line.c_str());
    out_ = folder_.Read("out.log");
    err_ = folder_.Read("err.log");
    fs::remove(folder_.Path("out.log"));
    fs::remove(folder_.Path("err.log"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Runs the editor as a first start would: without the recovery files of earlier runs.
  int Edit(const std::string& arguments) {
    ForgetRecoveries();
    return Run(Quote(KARDO_EDIT_BIN) + " " + arguments);
  }
  void ForgetRecoveries() {
    for (const auto& entry : fs::recursive_directory_iterator(folder_.path()))
      if (entry.path().filename().string().find(".recovered") != std::string::npos)
        fs::remove(entry.path());
  }
  int Kardo(const std::string& arguments) { return Run(Quote(KARDO_BIN) + " " + arguments); }

  // Starts a command line in the test folder, which must end in an exec of the program;
  // gives the program's process. Finish waits for it.
  pid_t Spawn(const std::string& command) {
    const std::string line = "cd " + Quote(folder_.path().string()) + " && exec " + command +
                             " </dev/null >/dev/null 2>" + Quote(folder_.Path("err.log"));
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return pid;
  }
  // Whether the process stopped itself (rather than ending).
  static bool Stopped(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status);
  }
  // The exit code of the process, 128 + N for signal N; its standard error in err_.
  int Finish(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    err_ = folder_.Read("err.log");
    fs::remove(folder_.Path("err.log"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  Bmp Dump(const std::string& name) { return Bmp{folder_.Read(name)}; }

  // The files of saves under way, or left by killed ones, in `dir`.
  static int Leftovers(const fs::path& dir) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(dir))
      count += entry.path().filename().string().find(".kardo-new-") != std::string::npos;
    return count;
  }

  Folder folder_;
  std::string out_, err_;
};

// The words for env that preload tests/editor/failing_io.cpp, watching `folder`, with its
// `settings` (a failure to make, a log of the calls, a stop).
std::string Preloaded(const fs::path& folder, const std::string& settings) {
  return "env LD_PRELOAD=" + Quote(KARDO_FAILING_IO) + " KARDO_FAIL_FOLDER=" +
         Quote(folder.string()) + " " + settings +
         " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" ";
}

std::string OnCell(int tick, int row, int column, int buttons) {
  return std::to_string(tick) + " mouse " + std::to_string(24 * column + 12) + " " +
         std::to_string(10 * row + 5) + " " + std::to_string(buttons) + "\n";
}
std::string Key(int tick, const std::string& key) {
  return std::to_string(tick) + " key " + key + "\n";
}

// Place a 101 on row 0, column 0; paint code 2 over row 3 from column 2 to 8; erase row 3,
// column 5 with the right button; select 4, place it on row 14, column 12, undo that and
// redo it; place code 1 on row 7, column 7 and undo it; save. The pointer ends below the
// field.
const std::string kSession =
    Key(1, "r") + OnCell(2, 0, 0, 1) + OnCell(3, 0, 0, 0) + Key(4, "2") + OnCell(5, 3, 2, 1) +
    OnCell(6, 3, 5, 1) + OnCell(7, 3, 8, 1) + OnCell(8, 3, 8, 0) + OnCell(9, 3, 5, 2) +
    OnCell(10, 3, 5, 0) + Key(11, "4") + OnCell(12, 14, 12, 1) + OnCell(13, 14, 12, 0) +
    Key(14, "u") + Key(15, "y") + Key(16, "1") + OnCell(17, 7, 7, 1) + OnCell(18, 7, 7, 0) +
    Key(19, "u") + "20 mouse 300 172 0\n" + Key(22, "s");

std::vector<int16_t> SessionField() {
  std::vector<int16_t> cells(195, 0);
  cells[0] = 101;
  for (int c = 2; c <= 8; ++c) cells[3 * 13 + c] = 2;
  cells[3 * 13 + 5] = 0;
  cells[14 * 13 + 12] = 4;
  return cells;
}

TEST_F(Program, AScriptedSessionSavesTheLevelAndShowsTheFieldAsTheGameDrawsIt) {
  folder_.Write("s.txt", kSession);
  ASSERT_EQ(Edit("--headless --script s.txt --ticks 40 --dump d.bmp new.txt"), 0) << err_;
  EXPECT_EQ(folder_.Read("new.txt"), LevelLines(SessionField()));
  const Bmp dump = Dump("d.bmp");
  ASSERT_TRUE(dump.Valid());
  ASSERT_EQ(dump.Width(), 320);
  ASSERT_EQ(dump.Height(), 200);
  const std::vector<uint8_t> game = GameField(folder_.Path("new.txt"));
  int bricks = 0, grid = 0;
  std::vector<uint8_t> shown;
  for (int y = 0; y < 150; ++y) {
    for (int x = 0; x < 312; ++x) {
      shown.push_back(dump.Index(x, y));
      bricks += game[y * 312 + x] != 0;
    }
  }
  EXPECT_EQ(FieldDifferences(shown, game, grid), 0);
  // Every empty cell but those beside the bricks shows its whole dotted edge.
  EXPECT_GT(grid, 150 * 8);
  EXPECT_GE(bricks, 24 * 10 * 6);  // eight cells hold bricks
  // The side bar stands where the game draws it, and the strip where its status bar is.
  int side = 0, strip = 0;
  for (int y = 0; y < 200; ++y) side += dump.Index(315, y) != 0;
  for (int x = 0; x < 312; ++x) strip += dump.Index(x, 195) != 0;
  EXPECT_GT(side, 100);
  EXPECT_GT(strip, 100);
}

TEST_F(Program, WithDirTheArtworkAndTheDefaultLevelAreTheGamesAndANamedFileIsTheUsers) {
  const fs::path game = folder_.path() / "game";
  fs::create_directories(game);
  for (const char* name :
       {"scorebar.bmp", "titbalk.bmp", "underbar.bmp", "bALL.bmp", "block.bmp", "lv1.txt"})
    fs::rename(folder_.path() / name, game / name);
  folder_.Write("s.txt", Key(1, "4") + OnCell(2, 0, 0, 1) + OnCell(3, 0, 0, 0) + Key(5, "s"));
  ASSERT_EQ(Edit("--dir game --headless --script s.txt --ticks 20"), 0) << err_;
  EXPECT_EQ(folder_.Read("game/lv1.txt").substr(0, 2), "4,");
  EXPECT_FALSE(fs::exists(folder_.path() / "lv1.txt"));
  // The game's level under another case is the one the game plays, and so the one edited.
  fs::rename(game / "lv1.txt", game / "LV1.TXT");
  ASSERT_EQ(Edit("--dir game --headless --script s.txt --ticks 20"), 0) << err_;
  EXPECT_EQ(folder_.Read("game/LV1.TXT").substr(0, 2), "4,");
  EXPECT_FALSE(fs::exists(game / "lv1.txt"));
  ASSERT_EQ(Edit("--dir game --headless --script s.txt --ticks 20 mine.txt"), 0) << err_;
  EXPECT_EQ(folder_.Read("mine.txt").substr(0, 2), "4,");
  EXPECT_FALSE(fs::exists(game / "mine.txt"));
}

TEST_F(Program, WithoutALevelHereTheEditorStartsFromTheInstalledOneAndNewFromTheEmptyField) {
  // An installed game: the program in bin/, its data in share/kardo/; the player's folder
  // holds nothing of the game.
  const fs::path installed = folder_.path() / "inst";
  fs::create_directories(installed / "bin");
  fs::create_directories(installed / "share" / "kardo");
  fs::copy_file(KARDO_EDIT_BIN, installed / "bin" / "kardo-edit");
  for (const char* name :
       {"scorebar.bmp", "titbalk.bmp", "underbar.bmp", "bALL.bmp", "block.bmp", "lv1.txt"})
    fs::rename(folder_.path() / name, installed / "share" / "kardo" / name);
  fs::create_directory(folder_.path() / "play");
  const std::string game_level = folder_.Read("inst/share/kardo/lv1.txt");
  const std::string editor = Quote((installed / "bin" / "kardo-edit").string());
  folder_.Write("play/s.txt", Key(3, "s") + Key(5, "q"));
  ASSERT_EQ(Run("cd play && " + editor + " --headless --script s.txt"), 0) << err_;
  const std::string from = (installed / "share/kardo/lv1.txt").lexically_normal().string();
  EXPECT_NE(err_.find("starting from the installed level " + from + "; s saves it as ./lv1.txt"),
            std::string::npos)
      << err_;
  // The same numbers as the game's level, in the editor's layout, here.
  EXPECT_EQ(AllNumbers(folder_.Path("play/lv1.txt")), AllNumbers(from));
  EXPECT_EQ(folder_.Read("inst/share/kardo/lv1.txt"), game_level);
  // --new: the empty field, saved only by s.
  fs::remove(folder_.path() / "play" / "lv1.txt");
  folder_.Write("play/s.txt", Key(3, "q") + Key(5, "q"));
  ASSERT_EQ(Run("cd play && " + editor + " --headless --new --script s.txt"), 0) << err_;
  EXPECT_FALSE(fs::exists(folder_.path() / "play" / "lv1.txt"));
  folder_.Write("play/mine.txt", game_level);
  ASSERT_EQ(Run("cd play && " + editor + " --headless --new --script s.txt mine.txt"), 0) << err_;
  EXPECT_EQ(folder_.Read("play/mine.txt"), game_level);
  folder_.Write("play/s.txt", Key(3, "s") + Key(5, "q"));
  ASSERT_EQ(Run("cd play && " + editor + " --headless --new --script s.txt mine.txt"), 0) << err_;
  EXPECT_EQ(folder_.Read("play/mine.txt"), LevelLines(std::vector<int16_t>(195, 0)));
}

TEST_F(Program, F12SavesTheScreenAndSaysSoUnderTheEditorsName) {
  folder_.Write("s.txt", Key(1, "f12"));
  ASSERT_EQ(Edit("--headless --script s.txt --ticks 5 lv1.txt"), 0) << err_;
  EXPECT_TRUE(fs::exists(folder_.path() / "kardo0000.bmp"));
  EXPECT_NE(err_.find("kardo-edit: saved kardo0000.bmp"), std::string::npos) << err_;
}

TEST_F(Program, ATestPlayComesBackToTheSameScreenAndField) {
  const std::string edits =
      Key(1, "3") + OnCell(2, 5, 5, 1) + OnCell(3, 5, 9, 1) + OnCell(4, 5, 9, 0);
  const std::string park = "100 mouse 300 172 0\n";
  folder_.Write("plain.txt", edits + park);
  folder_.Write("play.txt", edits + Key(10, "t") + Key(16, "space") + Key(70, "q") + park);
  ASSERT_EQ(Edit("--headless --script plain.txt --ticks 120 --dump plain.bmp lv1.txt"), 0) << err_;
  ASSERT_EQ(Edit("--headless --script play.txt --ticks 120 --dump play.bmp --record r.txt lv1.txt"),
            0)
      << err_;
  ASSERT_TRUE(Dump("play.bmp").Valid());
  EXPECT_TRUE(Dump("plain.bmp").bytes == Dump("play.bmp").bytes);
  // The game did run: a tick limit inside the test-play ends everything on the game's screen.
  folder_.Write("stop.txt", edits + Key(10, "t") + Key(16, "space"));
  ASSERT_EQ(Edit("--headless --script stop.txt --ticks 60 --dump stop.bmp lv1.txt"), 0) << err_;
  const Bmp stop = Dump("stop.bmp");
  EXPECT_FALSE(stop.bytes == Dump("plain.bmp").bytes);
  // The game's status bar in the editor's strip's place: the top row of scorebar.bmp.
  const Bmp scorebar = Dump("scorebar.bmp");
  ASSERT_TRUE(scorebar.Valid());
  for (int x = 0; x < 312; ++x) ASSERT_EQ(stop.Index(x, 190), scorebar.Index(x, 0)) << x;
}

TEST_F(Program, AClosedWindowDuringATestPlayEndsItAndTheEditorAsksAboutTheChanges) {
  folder_.Write("s.txt", Key(1, "3") + OnCell(2, 5, 5, 1) + OnCell(3, 5, 5, 0) + Key(10, "t") +
                             Key(16, "space") + "40 close\n" + Key(50, "s"));
  ASSERT_EQ(Edit("--headless --script s.txt --record r.txt lv1.txt"), 0) << err_;
  EXPECT_EQ(AllNumbers(folder_.Path("lv1.txt"))[5 * 13 + 5], 3);
  const std::string recording = folder_.Read("r.txt");
  EXPECT_NE(recording.find("\n40 close\n"), std::string::npos) << recording;
  EXPECT_NE(recording.find("key s\n"), std::string::npos) << recording;
}

// A user whom the folder's permissions bind: the user running the tests, or, for root
// (whom no permission stops), the unprivileged user 65534 through setpriv; with a copy of
// the editor that this user can run.
struct BoundUser {
  std::string prefix;   // what runs a command as that user; empty for the user itself
  std::string editor;   // the editor's copy, quoted
  std::string problem;  // why there is no such user here; empty when there is
};

BoundUser MakeBoundUser(const Folder& folder) {
  BoundUser user;
  const fs::path bin = folder.path() / "bin";
  fs::create_directories(bin);
  fs::copy_file(KARDO_EDIT_BIN, bin / "kardo-edit");
  fs::permissions(folder.path(), fs::perms(0755));
  fs::permissions(bin, fs::perms(0755));
  user.editor = Quote((bin / "kardo-edit").string());
  if (::geteuid() != 0) return user;
  user.prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  if (std::system((user.prefix + "true").c_str()) != 0) {
    user.problem = "running as root without setpriv: no folder is closed to this user";
  } else if (std::system(
                 (user.prefix + "cat " + Quote(folder.Path("lv1.txt")) + " >/dev/null").c_str()) !=
             0) {
    user.problem = "the unprivileged user cannot reach the test folder";
  }
  return user;
}

TEST_F(Program, ASaveIntoAReadOnlyFolderLeavesTheOldFileAndSaysWhy) {
  const BoundUser user = MakeBoundUser(folder_);
  ASSERT_TRUE(user.problem.empty()) << user.problem;
  const fs::path locked = folder_.path() / "locked";
  fs::create_directory(locked);
  const std::string old_text = LevelLines(std::vector<int16_t>(195, 1)) + "kept\n";
  folder_.Write("locked/level.txt", old_text);
  fs::permissions(locked / "level.txt", fs::perms(0644));
  fs::permissions(locked, fs::perms(0555));
  // The folder really is closed to this user: the file can be read, but no file made.
  ASSERT_EQ(Run(user.prefix + "cat locked/level.txt"), 0);
  ASSERT_NE(Run(user.prefix + "touch locked/probe"), 0) << "the folder took a new file";
  folder_.Write("s.txt", Key(1, "4") + OnCell(2, 0, 0, 1) + OnCell(3, 0, 0, 0) + Key(5, "s"));
  // The changes cannot be kept beside it when the run ends; with no state folder that
  // would take them either, they are lost: a failure.
  const std::string edit = user.editor + " --headless --script s.txt --ticks 20 locked/level.txt";
  int code = Run(user.prefix + "env XDG_STATE_HOME=" + Quote((locked / "state").string()) + " " +
                 edit);
  ASSERT_EQ(code, 1) << err_;
  EXPECT_EQ(folder_.Read("locked/level.txt"), old_text);
  EXPECT_EQ(Leftovers(locked), 0);
  EXPECT_NE(err_.find("kardo-edit: cannot save"), std::string::npos) << err_;
  EXPECT_NE(err_.find("changes to locked/level.txt are lost"), std::string::npos) << err_;
  EXPECT_NE(err_.find("locked/level.txt"), std::string::npos) << err_;
  EXPECT_NE(err_.find("Permission denied"), std::string::npos) << err_;
  // With a state folder they go there, named after the level's full path, and the next
  // start offers them from there.
  const fs::path state = folder_.path() / "state";
  fs::create_directory(state);
  fs::permissions(state, fs::perms(0777));
  const std::string with_state = user.prefix + "env XDG_STATE_HOME=" + Quote(state.string()) + " ";
  code = Run(with_state + edit);
  const std::string kept = (state / "kardo").string() + "/" +
                           platform::StateFileName((locked / "level.txt").string()) +
                           ".recovered";
  ASSERT_EQ(code, 0) << err_;
  EXPECT_NE(err_.find("the unsaved changes to locked/level.txt are kept in " + kept),
            std::string::npos)
      << err_;
  EXPECT_EQ(AllNumbers(kept)[0], 4);
  folder_.Write("s.txt", Key(1, "d") + Key(3, "q"));
  ASSERT_EQ(Run(with_state + user.editor + " --headless --script s.txt locked/level.txt"), 0)
      << err_;
  EXPECT_NE(err_.find("unsaved changes to locked/level.txt are kept in " + kept +
                      "; r takes them up"),
            std::string::npos)
      << err_;
  EXPECT_FALSE(fs::exists(kept));
  fs::permissions(locked, fs::perms(0755));
  EXPECT_EQ(folder_.Read("locked/level.txt"), old_text);
  EXPECT_EQ(Leftovers(locked), 0);
}

// The devices' folder takes no file of a user's: the changes to a device opened as a level
// go to the state folder, never beside the device.
TEST_F(Program, UnsavedChangesToADeviceGoToTheStateFolder) {
  const fs::path state = folder_.path() / "state";
  folder_.Write("s.txt", Key(1, "4") + OnCell(2, 0, 0, 1) + OnCell(3, 0, 0, 0) + Key(5, "q"));
  const bool had = fs::exists("/dev/full.recovered");
  const std::string env = "env XDG_STATE_HOME=" + Quote(state.string()) + " ";
  ASSERT_EQ(Run(env + Quote(KARDO_EDIT_BIN) + " --headless --script s.txt /dev/full"), 0) << err_;
  const std::string kept = (state / "kardo" / "%2Fdev%2Ffull.recovered").string();
  EXPECT_NE(err_.find("the unsaved changes to /dev/full are kept in " + kept), std::string::npos)
      << err_;
  EXPECT_EQ(AllNumbers(kept)[0], 4);
  if (!had) {
    EXPECT_FALSE(fs::exists("/dev/full.recovered"));
  }
}

TEST_F(Program, AnUnreadableFileOpensEmptyAndIsNotWrittenUnasked) {
  const BoundUser user = MakeBoundUser(folder_);
  ASSERT_TRUE(user.problem.empty()) << user.problem;
  const std::string old_text = LevelLines(std::vector<int16_t>(195, 2));
  folder_.Write("secret.txt", old_text);
  fs::permissions(folder_.path() / "secret.txt", fs::perms(0));
  folder_.Write("s.txt", Key(3, "q"));
  const int code =
      Run(user.prefix + user.editor + " --headless --script s.txt --ticks 20 secret.txt");
  fs::permissions(folder_.path() / "secret.txt", fs::perms(0644));
  ASSERT_EQ(code, 0) << err_;
  EXPECT_NE(err_.find("secret.txt: Permission denied"), std::string::npos) << err_;
  EXPECT_EQ(folder_.Read("secret.txt"), old_text);
}

TEST_F(Program, AFailedWriteLeavesTheOldFileAndNoHalfWrittenOne) {
  // A file-size limit of 512 bytes stops the write of the new level part-way, as a full
  // disk does, and it binds root too. The limit's signal is ignored, so the write fails.
  const std::string old_text = LevelLines(std::vector<int16_t>(195, 101));
  ASSERT_GT(old_text.size(), 700u);
  folder_.Write("level.txt", old_text);
  folder_.Write("s.txt", Key(1, "g") + OnCell(2, 7, 7, 1) + OnCell(3, 7, 7, 0) + Key(6, "s"));
  // The recovery file at the tick limit fails the same way, which makes the run a failure.
  ASSERT_EQ(Run("sh -c " + Quote("trap '' XFSZ; ulimit -f 1; exec " + Quote(KARDO_EDIT_BIN) +
                                 " --headless --script s.txt --ticks 20 level.txt")),
            1)
      << err_;
  EXPECT_NE(err_.find("changes to level.txt are lost"), std::string::npos) << err_;
  EXPECT_EQ(folder_.Read("level.txt"), old_text);
  EXPECT_EQ(Leftovers(folder_.path()), 0);
  EXPECT_NE(err_.find("kardo-edit: cannot save"), std::string::npos) << err_;
  EXPECT_NE(err_.find("File too large"), std::string::npos) << err_;
}

TEST_F(Program, AFailedCloseOrRenameLeavesTheOldFileAndNoOtherFile) {
  // The disk fails the save at its end: the new file's close reports a late write error,
  // or the rename over the old file fails. The level lies in a folder of its own, so that
  // whatever the save leaves there is seen, whatever its name.
  const std::string old_text = LevelLines(std::vector<int16_t>(195, 3));
  const fs::path levels = folder_.path() / "levels";
  fs::create_directory(levels);
  for (const char* call : {"close", "rename"}) {
    SCOPED_TRACE(call);
    folder_.Write("levels/level.txt", old_text);
    const std::string log = folder_.Path("failures.log");
    fs::remove(log);
    // Paint a cell, save (which fails), then quit without saving at the prompt.
    folder_.Write("s.txt", Key(1, "1") + OnCell(2, 4, 4, 1) + OnCell(3, 4, 4, 0) + Key(5, "s") +
                               Key(7, "q") + Key(9, "q"));
    const int code = Run(Preloaded(levels, "KARDO_FAIL_CALL=" + std::string(call) +
                                               " KARDO_FAIL_LOG=" + Quote(log)) +
                         Quote(KARDO_EDIT_BIN) +
                         " --headless --script s.txt --ticks 20 levels/level.txt");
    ASSERT_EQ(code, 0) << err_;
    ASSERT_TRUE(fs::exists(log)) << "the save made no " << call
                                 << " in the level's folder that could fail; the preloaded "
                                    "library must learn the call it uses now";
    EXPECT_EQ(folder_.Read("levels/level.txt"), old_text);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(levels))
      names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"level.txt"});
    EXPECT_NE(err_.find("kardo-edit: cannot save"), std::string::npos) << err_;
    EXPECT_NE(err_.find("Input/output error"), std::string::npos) << err_;
  }
}

// The disk fails part-way through the level: the field is read, what follows it is not. A
// save would keep the field and lose the rest, so the editor says so and never saves over
// the file.
TEST_F(Program, ALevelWhoseRestCannotBeReadIsNeverSavedOver) {
  const std::string old_text = LevelLines(std::vector<int16_t>(195, 3)) + "notes of the level\n";
  const fs::path levels = folder_.path() / "levels";
  fs::create_directory(levels);
  folder_.Write("levels/level.txt", old_text);
  const std::string log = folder_.Path("failures.log");
  folder_.Write("s.txt", Key(1, "1") + OnCell(2, 4, 4, 1) + OnCell(3, 4, 4, 0) + Key(5, "s") +
                             Key(7, "q") + Key(9, "q"));
  ASSERT_EQ(Run(Preloaded(levels, "KARDO_FAIL_CALL=pread KARDO_FAIL_LOG=" + Quote(log)) +
                Quote(KARDO_EDIT_BIN) + " --headless --script s.txt --ticks 20 levels/level.txt"),
            0)
      << err_;
  ASSERT_TRUE(fs::exists(log)) << "the editor read the level without a second read that could "
                                  "fail; the preloaded library must learn the call it uses now";
  EXPECT_NE(err_.find("levels/level.txt: what follows the field could not be read; s will not "
                      "save over it"),
            std::string::npos)
      << err_;
  EXPECT_NE(err_.find("cannot save"), std::string::npos) << err_;
  EXPECT_EQ(folder_.Read("levels/level.txt"), old_text);
}

// The save's own guarantees, seen from outside through the calls it makes in the level's
// folder: its new file is locked before anything is written to it and stays locked until
// it has its name (a sweep of what killed saves left cannot take it meanwhile), the data
// are flushed before the rename, and the folder after it.
class Save : public Program {
 protected:
  Save() : levels_(folder_.path() / "levels") {
    fs::create_directory(levels_);
    folder_.Write("levels/level.txt", LevelLines(std::vector<int16_t>(195, 3)));
    // Paint a 1 on row 4, column 4, save and quit.
    folder_.Write("s.txt", Key(1, "1") + OnCell(2, 4, 4, 1) + OnCell(3, 4, 4, 0) +
                               Key(5, "s") + Key(7, "q"));
  }
  static std::string Saved() {
    std::vector<int16_t> cells(195, 3);
    cells[4 * 13 + 4] = 1;
    return LevelLines(cells);
  }
  std::string Edit(const std::string& settings) const {
    return Preloaded(levels_, settings) + Quote(KARDO_EDIT_BIN) +
           " --headless --script s.txt --ticks 20 levels/level.txt";
  }
  // The new files of saves in the level's folder.
  std::vector<std::string> NewFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(levels_)) {
      const std::string name = entry.path().filename().string();
      if (name.find(".kardo-new-") != std::string::npos) names.push_back(name);
    }
    return names;
  }
  fs::path levels_;
};

TEST_F(Save, LocksTheNewFileBeforeWritingItAndFlushesItThenTheFolder) {
  const std::string log = folder_.Path("calls.log");
  ASSERT_EQ(Run(Edit("KARDO_CALL_LOG=" + Quote(log))), 0) << err_;
  EXPECT_EQ(folder_.Read("levels/level.txt"), Saved());
  // The calls on the new file, which the log names by its random name, and on the folder.
  std::vector<std::string> calls;
  std::istringstream lines(folder_.Read("calls.log"));
  const std::regex new_file(R"(\.level\.txt\.kardo-new-[A-Za-z0-9]{6})");
  bool saving = false;
  for (std::string line; std::getline(lines, line);) {
    const std::string call = std::regex_replace(line, new_file, "NEW");
    saving = saving || call.find("NEW") != std::string::npos;
    if (saving && (call.find("NEW") != std::string::npos || call.ends_with(" ."))) {
      calls.push_back(call);
    }
  }
  ASSERT_FALSE(calls.empty()) << folder_.Read("calls.log");
  const auto at = [&](const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) - calls.begin();
  };
  const auto last_at = [&](const std::string& call) {
    return calls.rend() - std::find(calls.rbegin(), calls.rend(), call) - 1;
  };
  const auto end = static_cast<ptrdiff_t>(calls.size());
  std::string seen;
  for (const std::string& call : calls) seen += call + "\n";
  EXPECT_EQ(calls.front(), "flock NEW LOCK_EX") << seen;
  EXPECT_EQ(at("flock NEW LOCK_UN"), end) << seen;
  ASSERT_LT(at("write NEW"), end) << seen;
  EXPECT_LT(last_at("write NEW"), at("fsync NEW")) << seen;
  EXPECT_LT(at("fsync NEW"), at("rename NEW level.txt")) << seen;
  EXPECT_LT(at("rename NEW level.txt"), end) << seen;
  EXPECT_LT(at("rename NEW level.txt"), last_at("fsync .")) << seen;
  EXPECT_LT(last_at("fsync ."), end) << seen;
}

TEST_F(Save, ASweepWhileTheSaveIsUnderWayLeavesItsNewFile) {
  // The save stopped as it starts writing its new file, and as it is about to rename it.
  for (const char* call : {"write", "rename"}) {
    SCOPED_TRACE(call);
    folder_.Write("levels/level.txt", LevelLines(std::vector<int16_t>(195, 3)));
    const pid_t pid = Spawn(Edit("KARDO_STOP_CALL=" + std::string(call)));
    ASSERT_TRUE(Stopped(pid));
    const std::vector<std::string> under_way = NewFiles();
    ASSERT_EQ(under_way.size(), 1u);
    platform::SweepKilledWrites((levels_ / "level.txt").string());
    EXPECT_EQ(NewFiles(), under_way);
    ::kill(pid, SIGCONT);
    EXPECT_EQ(Finish(pid), 0) << err_;
    EXPECT_EQ(folder_.Read("levels/level.txt"), Saved());
    EXPECT_TRUE(NewFiles().empty());
  }
}

TEST_F(Save, ANewFileGetsReadAndWriteForAllLessTheUmask) {
  const std::pair<const char*, fs::perms> cases[] = {
      {"022", fs::perms(0644)}, {"077", fs::perms(0600)}, {"002", fs::perms(0664)}};
  for (const auto& [umask, perms] : cases) {
    fs::remove(folder_.path() / "new.txt");
    ASSERT_EQ(Run("umask " + std::string(umask) + " && " + Quote(KARDO_EDIT_BIN) +
                  " --headless --script s.txt --ticks 20 new.txt"),
              0)
        << err_;
    ASSERT_TRUE(fs::exists(folder_.path() / "new.txt")) << umask;
    EXPECT_EQ(fs::status(folder_.path() / "new.txt").permissions(), perms) << umask;
  }
}

// A link whose target lies in a folder that does not exist is a bad command line that names
// the folder, before the editor starts, as a missing folder named directly is.
TEST_F(Program, ALinkIntoAMissingFolderIsABadCommandLineNamingTheFolder) {
  fs::create_directory(folder_.path() / "levels");
  const std::string here = fs::canonical(folder_.path()).string();
  struct Case {
    const char* link;    // made in the test folder
    const char* target;
    std::string folder;  // as the line names it
  };
  const Case cases[] = {
      {"gone.txt", "nowhere/level.txt", here + "/nowhere"},
      {"deep.txt", "nowhere/deeper/level.txt", here + "/nowhere/deeper"},
      {"levels/up.txt", "../nowhere/level.txt", here + "/levels/../nowhere"},
  };
  for (const Case& c : cases) {
    fs::create_symlink(c.target, folder_.path() / c.link);
    EXPECT_EQ(Edit(std::string("--headless --ticks 20 ") + c.link), 2) << c.link << ": " << err_;
    EXPECT_EQ(err_.substr(0, err_.find('\n')),
              "kardo-edit: " + std::string(c.link) + ": the folder " + c.folder + " does not exist");
    EXPECT_NE(err_.find("\nusage: kardo-edit"), std::string::npos) << err_;
    EXPECT_FALSE(fs::exists(folder_.path() / "nowhere")) << c.link;
  }
}

TEST_F(Program, AShortFileSaysWhatWasWrongAndKeepsItsCells) {
  folder_.Write("short.txt", "1,2,3\n101\n");
  folder_.Write("s.txt", Key(3, "q"));
  ASSERT_EQ(Edit("--headless --script s.txt --ticks 20 short.txt"), 0) << err_;
  EXPECT_NE(err_.find("short.txt holds 4 numbers of 195"), std::string::npos) << err_;
  EXPECT_EQ(folder_.Read("short.txt"), "1,2,3\n101\n");
  folder_.Write("s.txt", Key(3, "s"));
  ASSERT_EQ(Edit("--headless --script s.txt --ticks 20 short.txt"), 0) << err_;
  std::vector<int16_t> cells(195, 0);
  cells[0] = 1;
  cells[1] = 2;
  cells[2] = 3;
  cells[3] = 101;
  EXPECT_EQ(folder_.Read("short.txt"), LevelLines(cells));
}

TEST_F(Program, BadCommandLinesOfTheEditorGiveTheUsageAndExitCode2) {
  fs::create_directory(folder_.path() / "folder");
  const char* cases[] = {"folder", "a.txt b.txt", "--bogus", "missing/level.txt", "--level x"};
  for (const char* arguments : cases) {
    EXPECT_EQ(Edit(arguments), 2) << arguments;
    EXPECT_NE(err_.find("usage: kardo-edit"), std::string::npos) << arguments << ": " << err_;
  }
  ASSERT_EQ(Edit("--help"), 0);
  for (const char* key : {"u / y", "test-play", "--dir DIR", "--script FILE", "--dump FILE"})
    EXPECT_NE(out_.find(key), std::string::npos) << key;
}

TEST_F(Program, KardoPlaysALevelGivenByLevelToTheSameTraceAsFromLv1) {
  // A wall of bricks of code 1 in rows 8 to 14, which the ball meets within a few frames.
  std::vector<int16_t> cells(195, 0);
  for (int n = 8 * 13; n < 195; ++n) cells[n] = n % 5 == 0 ? 101 : 1;
  const std::string level = LevelLines(cells);
  fs::create_directories(folder_.path() / "levels");
  folder_.Write("levels/wall.txt", level);
  // Space at the start and after every lost ball.
  std::string script = "0 mouse 150 100\n";
  for (int tick = 4; tick < 400; tick += 40) script += Key(tick, "space");
  folder_.Write("s.txt", script);
  const std::string play = "--headless --script s.txt --ticks 400 --trace ";
  ASSERT_EQ(Kardo(play + "default.csv"), 0) << err_;
  ASSERT_EQ(Kardo(play + "given.csv --level levels/wall.txt"), 0) << err_;
  folder_.Write("lv1.txt", level);
  ASSERT_EQ(Kardo(play + "copied.csv"), 0) << err_;
  const std::string copied = folder_.Read("copied.csv");
  EXPECT_GT(std::count(copied.begin(), copied.end(), '\n'), 200);
  EXPECT_EQ(folder_.Read("given.csv"), copied);
  EXPECT_NE(folder_.Read("default.csv"), copied);
  // With --dir the level is still where the user named it.
  fs::create_directories(folder_.path() / "game");
  for (const char* name : {"scorebar.bmp", "titbalk.bmp", "underbar.bmp", "bALL.bmp", "block.bmp"})
    fs::copy_file(folder_.path() / name, folder_.path() / "game" / name);
  ASSERT_EQ(Kardo(play + "dir.csv --dir game --level levels/wall.txt"), 0) << err_;
  EXPECT_EQ(folder_.Read("dir.csv"), copied);
}

TEST_F(Program, AMissingLevelIsABadCommandLineAndAShortOneEndsAsTheGameDoes) {
  EXPECT_EQ(Kardo("--headless --level nowhere.txt"), 2);
  EXPECT_NE(err_.find("nowhere.txt"), std::string::npos) << err_;
  EXPECT_NE(err_.find("usage: kardo"), std::string::npos) << err_;
  fs::create_directory(folder_.path() / "folder");
  EXPECT_EQ(Kardo("--headless --level folder"), 2);
  EXPECT_EQ(Kardo("--headless --level"), 2);
  folder_.Write("short.txt", "1,2,3\n");
  Kardo("--headless --level short.txt");
  EXPECT_NE(out_.find("Input past end of file"), std::string::npos) << out_;
}

}  // namespace
}  // namespace editor_test
