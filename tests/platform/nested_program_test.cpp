// A program started by the running one: its end comes back to the caller, the end of the
// session does not; and files opened under a name mapped to another real file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform_test_support.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using platform_test::ScopedHost;

int steps = 0;  // how far the nested program got

void EndsItself() {
  ++steps;
  platform::OpenBinary("nested.bin", platform::FreeFile());
  platform::EndProgram();
}
void EndsTheSession() {
  ++steps;
  platform::EndSession();
}
void WaitsForAKeyThatCannotCome() {
  ++steps;
  platform::WaitKey();
  ++steps;
}
void Returns() { ++steps; }
void StartsAnother() {
  platform::RunNested(&EndsItself);
  ++steps;
  platform::EndProgram();
}

class NestedProgram : public ::testing::Test {
 protected:
  void SetUp() override { steps = 0; }
  test_support::TempFolder folder_{"kardo-nested", test_support::TempFolder::kEnter};
  const fs::path dir_ = folder_.path();
  ScopedHost scoped_;
};

TEST_F(NestedProgram, ItsEndComesBackToTheCallerWithItsFilesClosedAndTheHostNotTold) {
  EXPECT_EQ(platform::RunNested(&EndsItself), 0);
  EXPECT_EQ(steps, 1);
  EXPECT_FALSE(platform::InNestedProgram());
  EXPECT_EQ(scoped_.host.ending_calls, 0);
  EXPECT_EQ(platform::FreeFile(), 1);  // the nested program's file was closed
  // Once back, an end is the whole program's again.
  EXPECT_THROW(platform::EndProgram(), platform::ProgramEnd);
  EXPECT_EQ(scoped_.host.ending_calls, 1);
}

TEST_F(NestedProgram, AProgramThatReturnsAndOneInsideAnotherComeBackToo) {
  EXPECT_EQ(platform::RunNested(&Returns), 0);
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(platform::RunNested(&StartsAnother), 0);
  EXPECT_EQ(steps, 3);
  EXPECT_FALSE(platform::InNestedProgram());
}

TEST_F(NestedProgram, TheEndOfTheSessionEndsTheCallerToo) {
  EXPECT_THROW(platform::RunNested(&EndsTheSession), platform::ProgramEnd);
  EXPECT_EQ(scoped_.host.ending_calls, 1);
  EXPECT_FALSE(platform::InNestedProgram());
  // A key wait that no input can end is the end of the session as well.
  steps = 0;
  EXPECT_THROW(platform::RunNested(&WaitsForAKeyThatCannotCome), platform::ProgramEnd);
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(scoped_.host.ending_calls, 2);
}

TEST_F(NestedProgram, AMappedNameOpensTheOtherFileWhateverItsCase) {
  std::ofstream(dir_ / "other level.txt") << "7, 8\n";
  std::ofstream(dir_ / "lv1.txt") << "1, 2\n";
  platform::MapFileName("lv1.txt", (dir_ / "other level.txt").string());
  for (const char* name : {"lv1.txt", "LV1.TXT"}) {
    const int16_t file = platform::FreeFile();
    platform::OpenForInput(name, file);
    EXPECT_EQ(platform::InputInteger(file), 7) << name;
    EXPECT_EQ(platform::FilePosition(file), 3) << name;  // after "7,", at the blank
    platform::CloseFile(file);
  }
  EXPECT_TRUE(platform::FileExists("lv1.txt"));
  // Removed again, and gone after a machine reset.
  platform::MapFileName("lv1.txt", "");
  int16_t file = platform::FreeFile();
  platform::OpenForInput("lv1.txt", file);
  EXPECT_EQ(platform::InputInteger(file), 1);
  platform::CloseFile(file);
  platform::MapFileName("lv1.txt", (dir_ / "missing.txt").string());
  EXPECT_FALSE(platform::FileExists("lv1.txt"));
  platform::ResetMachine(platform::SvgaProfile());
  EXPECT_TRUE(platform::FileExists("lv1.txt"));
  // A mapped file that is missing is not found, as the name itself would not be.
  platform::MapFileName("lv1.txt", (dir_ / "missing.txt").string());
  file = platform::FreeFile();
  try {
    platform::OpenForInput("lv1.txt", file);
    ADD_FAILURE() << "opened a missing file";
  } catch (const platform::RunErrorRaised& raised) {
    EXPECT_EQ(raised.error, platform::RunError::kFileNotFound);
  }
}

}  // namespace
