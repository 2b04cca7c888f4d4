// Level files as the editor reads and writes them: the game's reading rules, the kept tail,
// the round trip of awkward files, and saving by a new file renamed over the old one.
#include "editor/editor.h"
#include "editor/level_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/game.h"
#include "imaging/imaging.h"
#include "platform/files.h"
#include "platform/real_files.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "svga/svga.h"
#include "tests/editor/editor_harness.h"

namespace editor_test {
namespace {

namespace fs = std::filesystem;

// Resets the host, machine, graphics, readers, game and editor before each test. These are free
// functions working on state outside the fixture, which would otherwise carry over from one test
// to the next in the same process.
class LevelFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetHost(nullptr);
    platform::ResetMachine(platform::SvgaProfile());
    svga::ResetGraphics();
    imaging::ResetReaders();
    game::ResetGame();
    editor::ResetEditor();
  }
  // GoogleTest builds a new fixture for each test, so each has its own folder. Loops inside one
  // test write the same file name again and again.
  Folder folder_;
};

// n-th number: n % 7, a pattern that tells rows and columns apart.
std::vector<int16_t> Pattern() {
  // A row of 13 is not a multiple of 7, so a cell differs from the one below it: number 0 is 0,
  // and number 13, just under it, is 13 % 7 = 6.
  std::vector<int16_t> cells;
  for (int n = 0; n < 195; ++n) cells.push_back(static_cast<int16_t>(n % 7));
  return cells;
}

// The separator stands only between numbers. What follows the last one is left to the caller, as
// the cases with and without a final line break need.
std::string Joined(const std::vector<int16_t>& numbers, const std::string& separator) {
  std::string text;
  for (size_t i = 0; i < numbers.size(); ++i)
    text += (i > 0 ? separator : "") + std::to_string(numbers[i]);
  return text;
}

struct AwkwardCase {
  const char* name;
  std::string text;
};

// Builds texts that all hold at least the 195 numbers of a field, but differ in separators, line
// breaks and what comes after the field.
std::vector<AwkwardCase> AwkwardFiles() {
  std::vector<int16_t> odd = Pattern();
  // The changed cells include both ends of the 16-bit range, the first cell of the second row (13)
  // and the last cell of the field (194), where a slip in reading or in splitting off the tail
  // would show.
  odd[0] = 103;
  odd[1] = -3;
  odd[2] = 5;
  odd[3] = 32767;
  odd[4] = -32768;
  odd[13] = 100;
  odd[194] = 103;
  std::string blank_lines = "\n\n";
  for (int r = 0; r < 15; ++r) {
    blank_lines +=
        Joined(std::vector<int16_t>(odd.begin() + 13 * r, odd.begin() + 13 * r + 13), ",");
    // Rows 0, 4, 8 and 12 are followed by two blank lines, the others by none.
    blank_lines += r % 4 == 0 ? "\n\n\n" : "\n";
  }
  std::vector<int16_t> two_hundred = odd;
  // Five numbers past the 195th, which must come back from the tail and not from the field.
  for (int16_t n : {7, -8, 32767, 0, 101}) two_hundred.push_back(n);
  std::string mixed;
  for (size_t i = 0; i < odd.size(); ++i) {
    const char* separators[] = {", ", " ", ",", "\t", " , ", "\n"};
    // The separators take turns. The last number has index 194, and 194 % 6 = 2, so this text ends
    // in a comma without a line break.
    mixed += std::to_string(odd[i]) + separators[i % 6];
  }
  // In the last case the mark is a literal of its own, because a hex escape takes every hex digit
  // that follows it and would swallow the first 9.
  return {
      {"codes 103, -3, 5, 32767", LevelLines(odd)},
      {"blank lines", blank_lines},
      {"200 numbers on one line", Joined(two_hundred, ",") + "\n"},
      {"200 numbers, 13 a line", LevelLines(two_hundred) + "\n"},
      {"comma and blank separators", mixed},
      {"DOS line breaks", Joined(odd, ",\r\n") + "\r\n"},
      {"no line break at the end", Joined(odd, ",")},
      {"a comma after the last", Joined(odd, ",") + ",\n"},
      {"text after the field", LevelLines(odd) + "made by hand, 2 levels\n"},
      {"an empty item after the field", Joined(two_hundred, ",,") + "\n"},
      {"end of file mark", LevelLines(odd) + "\x1a" + "9,9\n"},
  };
}

TEST_F(LevelFileTest, AwkwardFilesSaveBackWithoutAChangeOfAnyNumber) {
  for (const AwkwardCase& c : AwkwardFiles()) {
    const std::string path = folder_.Write("level.txt", c.text);
    // Taken before the save, which writes over the same path.
    const std::vector<int16_t> before = AllNumbers(path);
    // The loop below indexes up to 194, so a shorter list has to end the test here.
    ASSERT_GE(before.size(), 195u) << c.name;
    const editor::LevelFile level = editor::ReadLevelFile(path, "level.txt");
    EXPECT_TRUE(level.problem.empty()) << c.name << ": " << level.problem;
    EXPECT_EQ(level.count, 195) << c.name;
    // Number n lies in row n / 13, column n % 13: number 40 is row 3, column 1.
    for (int n = 0; n < 195; ++n) ASSERT_EQ(level.cells[n / 13][n % 13], before[n]) << c.name;
    std::string error;
    ASSERT_TRUE(editor::SaveLevelFile(path, editor::LevelText(level.cells, level.tail), "level.txt",
                                      error))
        << c.name << ": " << error;
    // Compares the whole list, so numbers after the field count as well as the 195 in it.
    EXPECT_EQ(AllNumbers(path), before) << c.name;
    // Saved once, the file is in its final form: a second round changes no byte.
    const std::string saved = folder_.Read("level.txt");
    const editor::LevelFile again = editor::ReadLevelFile(path, "level.txt");
    ASSERT_TRUE(editor::SaveLevelFile(path, editor::LevelText(again.cells, again.tail), "level.txt",
                                      error));
    // A line break added before the tail on every save would pass the comparison of numbers, but
    // make the file grow here.
    EXPECT_EQ(folder_.Read("level.txt"), saved) << c.name;
  }
}

// Checks how LevelText joins field and tail: the field's last line gets exactly one line break,
// either its own or the one the tail starts with.
TEST_F(LevelFileTest, TheFieldIsWrittenAs15LinesOf13NumbersAndTheTailFollowsOnItsOwnLine) {
  int16_t cells[15][13] = {};
  cells[0][0] = 101;
  cells[14][12] = -3;
  const std::string field = editor::LevelText(cells, "");
  std::string expected;
  for (int r = 0; r < 15; ++r) {
    for (int c = 0; c < 13; ++c) expected += std::to_string(cells[r][c]) + (c < 12 ? "," : "\n");
  }
  EXPECT_EQ(field, expected);
  // The tail brings the break that ends the last line, so the field's own is left out. With both,
  // a blank line would appear.
  EXPECT_EQ(editor::LevelText(cells, "\n9\n"), expected.substr(0, expected.size() - 1) + "\n9\n");
  // This tail starts with a digit, so the field keeps its break. Without it the last cell and the
  // tail would run together as -39.
  EXPECT_EQ(editor::LevelText(cells, "9\n"), expected + "9\n");
  // A DOS line break at the start of the tail counts as a line break too, and is kept as it is.
  EXPECT_EQ(editor::LevelText(cells, "\r\n"), expected.substr(0, expected.size() - 1) + "\r\n");
}

TEST_F(LevelFileTest, WhatFollowsThe195thNumberIsKeptByteForByte) {
  const std::vector<int16_t> cells = Pattern();
  // The last number is 194 % 7 = 5, so the text goes on as "5,  7 8": the comma is taken along
  // with the number, and the two blanks after it already belong to the tail.
  const std::string path = folder_.Write("level.txt", Joined(cells, ", ") + ",  7 8\n# notes\n");
  const editor::LevelFile level = editor::ReadLevelFile(path, "level.txt");
  // The reader takes the blanks before one comma, not those after it.
  EXPECT_EQ(level.tail, "  7 8\n# notes\n");
}

struct ProblemCase {
  const char* name;
  std::string text;
  int16_t count;        // numbers read into the field
  const char* problem;  // a piece of the line that says what was wrong
};

// A file with a fault still opens: the numbers before the fault fill their cells, the rest stay 0,
// and the problem line tells the user.
TEST_F(LevelFileTest, AShortOrOutOfRangeFileOpensWithTheCellsItHasAndSaysWhatWasWrong) {
  const std::vector<int16_t> pattern = Pattern();
  const std::vector<int16_t> hundred(pattern.begin(), pattern.begin() + 100);
  std::string overflow = Joined(std::vector<int16_t>(pattern.begin(), pattern.begin() + 36), ",");
  // 36 good numbers come first, so 40000 is number 37 counted from one. Reading stops there, and
  // the 1 and 2 behind it reach neither the field nor the tail.
  overflow += ",40000,1,2\n";
  const ProblemCase cases[] = {
      {"short", Joined(hundred, ",") + "\n", 100, "holds 100 numbers of 195"},
      {"empty", "", 0, "holds 0 numbers of 195"},
      {"out of range", overflow, 36, "number 37 is outside -32768..32767"},
  };
  for (const ProblemCase& c : cases) {
    const std::string path = folder_.Write("level.txt", c.text);
    const editor::LevelFile level = editor::ReadLevelFile(path, "level.txt");
    EXPECT_TRUE(level.exists) << c.name;
    EXPECT_EQ(level.count, c.count) << c.name;
    EXPECT_NE(level.problem.find(c.problem), std::string::npos) << c.name << ": " << level.problem;
    // The problem names the file by the second argument of ReadLevelFile, the name to show, which
    // is given apart from the path.
    EXPECT_NE(level.problem.find("level.txt"), std::string::npos) << c.name;
    for (int n = 0; n < 195; ++n)
      ASSERT_EQ(level.cells[n / 13][n % 13], n < c.count ? n % 7 : 0) << c.name << " " << n;
    // There is a tail only after a complete field.
    EXPECT_TRUE(level.tail.empty()) << c.name;
  }
}

// Files that the editor's own writes left beside a level: those being written, and those
// that a killed write left.
int NewFiles(const fs::path& dir) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(dir))
    count += entry.path().filename().string().find(".kardo-new-") != std::string::npos;
  return count;
}

TEST_F(LevelFileTest, AMissingFileIsAnEmptyFieldAndADanglingLinkANewOne) {
  const editor::LevelFile missing = editor::ReadLevelFile(folder_.Path("new.txt"), "new.txt");
  EXPECT_FALSE(missing.exists);
  EXPECT_TRUE(missing.problem.empty());
  EXPECT_EQ(missing.count, 0);
  // The target is relative to the link's own folder, where no such file exists. The link must read
  // like a missing file, with no problem reported.
  fs::create_symlink("nowhere.txt", folder_.Path("dangling.txt"));
  const editor::LevelFile dangling = editor::ReadLevelFile(folder_.Path("dangling.txt"), "d");
  EXPECT_FALSE(dangling.exists);
  EXPECT_TRUE(dangling.problem.empty()) << dangling.problem;
}

TEST_F(LevelFileTest, MoreThanAMegabyteAfterTheFieldIsNotKeptAndSaidSo) {
  const std::string field = LevelLines(std::vector<int16_t>(195, 3));
  struct Case {
    size_t tail;
    bool too_large;
  };
  for (const Case c : {Case{editor::kTailLimit, false}, Case{editor::kTailLimit + 1, true}}) {
    // The tail starts with the line break after the last number.
    const std::string path = folder_.Write("level.txt", field + std::string(c.tail - 1, '#'));
    const editor::LevelFile level = editor::ReadLevelFile(path, "level.txt");
    EXPECT_EQ(!level.tail_unkept.empty(), c.too_large) << c.tail;
    EXPECT_EQ(level.tail.size(), c.too_large ? 0 : c.tail) << c.tail;
    EXPECT_EQ(level.problem.find("more than 1 MB") != std::string::npos, c.too_large)
        << level.problem;
    EXPECT_EQ(level.count, 195);
  }
}

// A target that a save must not write over, or must reach in its own way. `make` builds it
// as `name` in the folder; `saved` says whether the save goes through; `said` is a piece of
// the line that says why not; `check` looks at what is left on disk.
struct SaveCase {
  const char* name;
  // The lambdas in the table capture nothing, so they convert to plain function pointers. All they
  // need comes in through the folder.
  void (*make)(const fs::path& folder);
  bool saved;
  const char* said;
  bool (*check)(const fs::path& folder);
};

// A file that cannot be opened gives an empty string, so a check against expected text fails
// instead of throwing.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The first six cases must be refused with their target left as it was. The others must go
// through, with links still links and the file's mode and owner kept.
const SaveCase kSaveCases[] = {
    {"a folder", [](const fs::path& f) { fs::create_directory(f / "target"); }, false,
     "target is a folder, not a file",
     [](const fs::path& f) { return fs::is_directory(f / "target"); }},
    {"a named pipe", [](const fs::path& f) { ::mkfifo((f / "target").c_str(), 0644); }, false,
     "target is a named pipe (FIFO), not a regular file",
     [](const fs::path& f) { return fs::is_fifo(f / "target"); }},
    {"a device behind a link",
     [](const fs::path& f) { fs::create_symlink("/dev/null", f / "target"); }, false,
     "target is a character device, not a regular file",
     [](const fs::path& f) {
       // Looks at the device as well as the link: a new file renamed over the link's target would
       // have turned the device into a regular file.
       return fs::is_character_file("/dev/null") && fs::is_symlink(f / "target");
     }},
    {"a loop of links",
     [](const fs::path& f) {
       // Two links that point at each other, so following them never reaches a file.
       fs::create_symlink("other", f / "target");
       fs::create_symlink("target", f / "other");
     },
     false, "levels of symbolic links",
     [](const fs::path& f) { return fs::is_symlink(f / "target"); }},
    {"a read-only file",
     [](const fs::path& f) {
       // The stream is a temporary that closes at the end of the statement, so the text is on its
       // way to the file before write permission is taken off.
       std::ofstream(f / "target") << "old\n";
       fs::permissions(f / "target", fs::perms(0444));
     },
     false, "target is read-only",
     [](const fs::path& f) { return ReadAll(f / "target") == "old\n"; }},
    {"a missing folder", [](const fs::path&) {}, false, "does not exist",
     [](const fs::path& f) { return !fs::exists(f / "gone"); }},
    {"a dangling link, whose target is made",
     [](const fs::path& f) {
       fs::create_directory(f / "sub");
       fs::create_symlink("sub/made.txt", f / "target");
     },
     true, "",
     [](const fs::path& f) {
       // The new file has to appear where the link leads, in another folder than the link. That
       // folder is searched for leftovers here, because the test's own count covers only the outer
       // one.
       return fs::is_symlink(f / "target") && ReadAll(f / "sub/made.txt") == "new\n" &&
              NewFiles(f / "sub") == 0;
     }},
    {"a link to a file, which is replaced",
     [](const fs::path& f) {
       std::ofstream(f / "level.txt") << "old\n";
       // The save puts a new file in the old one's place, so this mode survives only if the save
       // carries it over.
       fs::permissions(f / "level.txt", fs::perms(0640));
       fs::create_symlink("level.txt", f / "target");
     },
     true, "",
     [](const fs::path& f) {
       return fs::is_symlink(f / "target") && ReadAll(f / "level.txt") == "new\n" &&
              (fs::status(f / "level.txt").permissions() & fs::perms::all) == fs::perms(0640);
     }},
    {"another user's file, which keeps its owner where the system allows",
     [](const fs::path& f) {
       std::ofstream(f / "target") << "old\n";
       // Only root may give a file away. For another user the file stays their own, and the check
       // below asks just that the owner is unchanged.
       if (::geteuid() == 0) {
         // ASSERT_EQ returns from the function it stands in, which compiles here because the
         // lambda returns nothing. It leaves the lambda, not the test.
         ASSERT_EQ(::chown((f / "target").c_str(), 65534, 65534), 0);
       }
     },
     true, "",
     [](const fs::path& f) {
       struct stat st {};
       const uid_t owner = ::geteuid() == 0 ? 65534 : ::geteuid();
       return ::stat((f / "target").c_str(), &st) == 0 && st.st_uid == owner &&
              ReadAll(f / "target") == "new\n";
     }},
};

TEST_F(LevelFileTest, ASaveRefusesWhatItMustNotWriteOverAndFollowsLinks) {
  for (const SaveCase& c : kSaveCases) {
    // Each case gets an empty folder, removed at the end of the round, because all of them call
    // their target by the same name.
    const fs::path dir = folder_.path() / "case";
    fs::create_directory(dir);
    c.make(dir);
    // This case is known by its name, as its target lies in a folder that is not made. Renaming
    // the case in the table without this line would give it an ordinary path, and the save would
    // succeed.
    const std::string target = std::string(c.name) == "a missing folder"
                                   ? (dir / "gone" / "target").string()
                                   : (dir / "target").string();
    std::string error;
    EXPECT_EQ(editor::SaveLevelFile(target, "new\n", "target", error), c.saved)
        << c.name << ": " << error;
    // The cases that succeed have an empty piece, which find reports at position 0, so this line
    // asks nothing of them.
    EXPECT_NE(error.find(c.said), std::string::npos) << c.name << ": " << error;
    EXPECT_TRUE(c.check(dir)) << c.name;
    EXPECT_EQ(NewFiles(dir), 0) << c.name;
    // Takes the links away without following them, so the device behind one is not touched.
    fs::remove_all(dir);
  }
}

// What killed saves leave: files that no running save holds are swept, of this level and of
// the files named after it, and nothing else.
TEST_F(LevelFileTest, TheSweepTakesWhatKilledSavesOfTheSameFileLeft) {
  const char* swept[] = {".level.txt.kardo-new-AbC123", ".level.txt.recovered.kardo-new-x1y2z3",
                         ".level.txt.recovered-12.kardo-new-x1y2z3"};
  // Only the exact names a save makes: not another file's, not a name of the level's that
  // the save never makes, not one with a character mkostemp never picks.
  const char* kept[] = {".level.txt2.kardo-new-AbC123", ".other.txt.kardo-new-AbC123",
                        ".level.txt.kardo-new-toolong1", "level.txt.kardo-new-AbC123",
                        ".level.txt.bak.kardo-new-CCCCCC", ".level.txt.recovered-1.kardo-new-a1b2c3",
                        ".level.txt.recovered-02.kardo-new-a1b2c3", ".level.txt.kardo-new-AbC12-"};
  for (const char* name : swept) folder_.Write(name, "x");
  for (const char* name : kept) folder_.Write(name, "x");
  // A link of that name is never followed nor removed.
  const std::string aimed = folder_.Write("aimed.txt", "aimed at\n");
  fs::create_symlink(aimed, folder_.path() / ".level.txt.kardo-new-L1nk00");
  // One held by a save under way.
  const std::string held = folder_.Write(".level.txt.kardo-new-Held00", "x");
  const int fd = ::open(held.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  platform::SweepKilledWrites(folder_.Path("level.txt"));
  for (const char* name : swept) EXPECT_FALSE(fs::exists(folder_.Path(name))) << name;
  for (const char* name : kept) EXPECT_TRUE(fs::exists(folder_.Path(name))) << name;
  EXPECT_TRUE(fs::exists(held));
  EXPECT_TRUE(fs::is_symlink(folder_.path() / ".level.txt.kardo-new-L1nk00"));
  EXPECT_EQ(folder_.Read("aimed.txt"), "aimed at\n");
  ::close(fd);
  // Every save of the file sweeps as well.
  for (const char* name : swept) folder_.Write(name, "x");
  std::string error;
  ASSERT_TRUE(editor::SaveLevelFile(folder_.Path("level.txt"), "1\n", "level.txt", error)) << error;
  for (const char* name : swept) EXPECT_FALSE(fs::exists(folder_.Path(name))) << name;
  EXPECT_FALSE(fs::exists(held));
}

// Covers the whole life of a recovery: none yet, a first and a second one, one written over on
// purpose, and the choice of which to offer.
TEST_F(LevelFileTest, RecoveriesTakeTheNextFreeNameAndNeverWriteOverAnotherFile) {
  const std::string level = folder_.Write("level.txt", "the level\n");
  std::string error;
  EXPECT_EQ(editor::FindRecovery(level), "");
  // The empty fourth argument means that no recovery was taken up, so a free name has to be found.
  // The answer is the path written.
  EXPECT_EQ(editor::WriteRecovery(level, "level.txt", "first\n", "", error), level + ".recovered")
      << error;
  // The first name is now in use, so the next one gets -2, and the earlier text stays.
  EXPECT_EQ(editor::WriteRecovery(level, "level.txt", "second\n", "", error),
            level + ".recovered-2")
      << error;
  EXPECT_EQ(folder_.Read("level.txt.recovered"), "first\n");
  EXPECT_EQ(folder_.Read("level.txt.recovered-2"), "second\n");
  EXPECT_EQ(folder_.Read("level.txt"), "the level\n");
  // Taken up, a recovery is written over by the run that took it.
  EXPECT_EQ(editor::WriteRecovery(level, "level.txt", "third\n", level + ".recovered", error),
            level + ".recovered");
  EXPECT_EQ(folder_.Read("level.txt.recovered"), "third\n");
  // The start offers the newest.
  fs::last_write_time(level + ".recovered-2",
                      fs::last_write_time(level + ".recovered") - std::chrono::hours(1));
  // The second file was just dated an hour before the first, so the two times cannot fall
  // together, and the higher number in the name must not decide.
  EXPECT_EQ(editor::FindRecovery(level), level + ".recovered");
  EXPECT_EQ(NewFiles(folder_.path()), 0);
}

// Recovery never runs out of names: past nine, and past names taken by anything that is not a
// free name (a read-only file of one's own, a folder, a pipe), which stay as they are.
TEST_F(LevelFileTest, RecoveriesGoPastNineAndPastNamesTakenByAnythingElse) {
  const std::string level = folder_.Write("level.txt", "the level\n");
  folder_.Write("level.txt.recovered", "read-only\n");
  fs::permissions(level + ".recovered", fs::perms(0444));
  fs::create_directory(level + ".recovered-2");
  ASSERT_EQ(::mkfifo((level + ".recovered-3").c_str(), 0644), 0);
  std::string error;
  EXPECT_EQ(editor::WriteRecovery(level, "level.txt", "4\n", "", error), level + ".recovered-4")
      << error;
  EXPECT_EQ(folder_.Read("level.txt.recovered"), "read-only\n");
  EXPECT_TRUE(fs::is_directory(level + ".recovered-2"));
  EXPECT_TRUE(fs::is_fifo(level + ".recovered-3"));
  for (int n = 5; n <= 13; ++n) {
    EXPECT_EQ(editor::WriteRecovery(level, "level.txt", std::to_string(n) + "\n", "", error),
              editor::RecoveryName(level, n))
        << error;
  }
  EXPECT_EQ(folder_.Read("level.txt.recovered-13"), "13\n");
  // Offered: plain files of one's own, newest first; of equal times the higher number (the
  // later name) first. The folder and the pipe are said to be left alone.
  const auto at = fs::last_write_time(level + ".recovered-4");
  for (int n : {1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13})
    fs::last_write_time(editor::RecoveryName(level, n), at);
  fs::last_write_time(level + ".recovered-6", at + std::chrono::seconds(5));
  std::vector<std::string> notes;
  const std::vector<std::string> offered = editor::FindRecoveries(level, "level.txt", &notes);
  std::vector<std::string> expected{editor::RecoveryName(level, 6)};
  for (int n : {13, 12, 11, 10, 9, 8, 7, 5, 4, 1}) expected.push_back(editor::RecoveryName(level, n));
  EXPECT_EQ(offered, expected);
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "level.txt.recovered-2 is a folder, not a file; left alone",
                       "level.txt.recovered-3 is a named pipe (FIFO), not a regular file; left alone"}));
  EXPECT_EQ(editor::FindRecovery(level), editor::RecoveryName(level, 6));
  EXPECT_EQ(NewFiles(folder_.path()), 0);
}

// Where the level's folder takes no file (the devices' folder), the changes go to the
// state folder under the level's full path, and are found there.
TEST_F(LevelFileTest, RecoveriesOfALevelInTheDevicesFolderGoToTheStateFolder) {
  ::setenv("XDG_STATE_HOME", folder_.Path("state").c_str(), 1);
  std::string error;
  const std::string written = editor::WriteRecovery("/dev/null", "/dev/null", "1\n", "", error);
  EXPECT_EQ(written, folder_.Path("state") + "/kardo/%2Fdev%2Fnull.recovered") << error;
  EXPECT_EQ(folder_.Read("state/kardo/%2Fdev%2Fnull.recovered"), "1\n");
  EXPECT_FALSE(fs::exists("/dev/null.recovered"));
  EXPECT_EQ(editor::FindRecovery("/dev/null"), written);
  EXPECT_EQ(fs::status(folder_.path() / "state" / "kardo").permissions(), fs::perms(0700));
  ::unsetenv("XDG_STATE_HOME");
}

}  // namespace
}  // namespace editor_test
