// A program started by the running one: its end comes back to the caller, the end of the
// session does not.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform_test_support.h"
#include "tests/support/temp_folder.h"

namespace {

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

}  // namespace
