// Level files as the editor reads and writes them: the game's reading rules, the kept tail,
// the round trip of awkward files, and saving by a new file renamed over the old one.
#include "editor/editor.h"
#include "editor/level_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/game.h"
#include "imaging/imaging.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "svga/svga.h"
#include "tests/editor/editor_harness.h"

namespace editor_test {
namespace {

namespace fs = std::filesystem;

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
  Folder folder_;
};

// n-th number: n % 7, a pattern that tells rows and columns apart.
std::vector<int16_t> Pattern() {
  std::vector<int16_t> cells;
  for (int n = 0; n < 195; ++n) cells.push_back(static_cast<int16_t>(n % 7));
  return cells;
}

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

std::vector<AwkwardCase> AwkwardFiles() {
  std::vector<int16_t> odd = Pattern();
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
    blank_lines += r % 4 == 0 ? "\n\n\n" : "\n";
  }
  std::vector<int16_t> two_hundred = odd;
  for (int16_t n : {7, -8, 32767, 0, 101}) two_hundred.push_back(n);
  std::string mixed;
  for (size_t i = 0; i < odd.size(); ++i) {
    const char* separators[] = {", ", " ", ",", "\t", " , ", "\n"};
    mixed += std::to_string(odd[i]) + separators[i % 6];
  }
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
    const std::vector<int16_t> before = AllNumbers(path);
    ASSERT_GE(before.size(), 195u) << c.name;
    const editor::LevelFile level = editor::ReadLevelFile(path, "level.txt");
    EXPECT_TRUE(level.problem.empty()) << c.name << ": " << level.problem;
    EXPECT_EQ(level.count, 195) << c.name;
    for (int n = 0; n < 195; ++n) ASSERT_EQ(level.cells[n / 13][n % 13], before[n]) << c.name;
    std::string error;
    ASSERT_TRUE(editor::SaveLevelFile(path, editor::LevelText(level.cells, level.tail), error))
        << c.name << ": " << error;
    EXPECT_EQ(AllNumbers(path), before) << c.name;
    // Saved once, the file is in its final form: a second round changes no byte.
    const std::string saved = folder_.Read("level.txt");
    const editor::LevelFile again = editor::ReadLevelFile(path, "level.txt");
    ASSERT_TRUE(editor::SaveLevelFile(path, editor::LevelText(again.cells, again.tail), error));
    EXPECT_EQ(folder_.Read("level.txt"), saved) << c.name;
  }
}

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
  EXPECT_EQ(editor::LevelText(cells, "\n9\n"), expected.substr(0, expected.size() - 1) + "\n9\n");
  EXPECT_EQ(editor::LevelText(cells, "9\n"), expected + "9\n");
  EXPECT_EQ(editor::LevelText(cells, "\r\n"), expected.substr(0, expected.size() - 1) + "\r\n");
}

TEST_F(LevelFileTest, WhatFollowsThe195thNumberIsKeptByteForByte) {
  const std::vector<int16_t> cells = Pattern();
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

TEST_F(LevelFileTest, AShortOrOutOfRangeFileOpensWithTheCellsItHasAndSaysWhatWasWrong) {
  const std::vector<int16_t> pattern = Pattern();
  const std::vector<int16_t> hundred(pattern.begin(), pattern.begin() + 100);
  std::string overflow = Joined(std::vector<int16_t>(pattern.begin(), pattern.begin() + 36), ",");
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
    EXPECT_NE(level.problem.find("level.txt"), std::string::npos) << c.name;
    for (int n = 0; n < 195; ++n)
      ASSERT_EQ(level.cells[n / 13][n % 13], n < c.count ? n % 7 : 0) << c.name << " " << n;
    EXPECT_TRUE(level.tail.empty()) << c.name;
  }
}

TEST_F(LevelFileTest, AMissingFileIsAnEmptyFieldAndAFolderIsNotAFile) {
  const editor::LevelFile missing = editor::ReadLevelFile(folder_.Path("new.txt"), "new.txt");
  EXPECT_FALSE(missing.exists);
  EXPECT_TRUE(missing.problem.empty());
  EXPECT_EQ(missing.count, 0);
  fs::create_directory(folder_.Path("dir.txt"));
  const editor::LevelFile folder = editor::ReadLevelFile(folder_.Path("dir.txt"), "dir.txt");
  EXPECT_TRUE(folder.exists);
  EXPECT_NE(folder.problem.find("dir.txt is not a file"), std::string::npos) << folder.problem;
}

TEST_F(LevelFileTest, SavingKeepsThePermissionsAndFollowsALinkAndLeavesNoOtherFile) {
  const std::string path = folder_.Write("level.txt", "old\n");
  fs::permissions(path, fs::perms(0640));
  fs::create_symlink("level.txt", folder_.Path("link.txt"));
  std::string error;
  ASSERT_TRUE(editor::SaveLevelFile(folder_.Path("link.txt"), "new\n", error)) << error;
  EXPECT_TRUE(fs::is_symlink(folder_.Path("link.txt")));
  EXPECT_EQ(folder_.Read("level.txt"), "new\n");
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0640));
  int files = 0;
  for (const auto& entry : fs::directory_iterator(folder_.path()))
    files += entry.path().filename().string().rfind(".kardo-edit-", 0) == 0;
  EXPECT_EQ(files, 0);
}

TEST_F(LevelFileTest, ASaveIntoAMissingFolderFailsWithItsReason) {
  std::string error;
  EXPECT_FALSE(editor::SaveLevelFile(folder_.Path("gone/level.txt"), "1\n", error));
  EXPECT_NE(error.find("gone"), std::string::npos) << error;
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

}  // namespace
}  // namespace editor_test
