// The readers' test fixture base: a fresh machine, no host, and a scratch directory of its
// own as the current one (the readers open their files from there).
#pragma once

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "tests/support/temp_folder.h"

class ScratchMachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetHost(nullptr);
    platform::ResetMachine(platform::SvgaProfile());
  }
  void TearDown() override {
    platform::SetHost(nullptr);
    platform::CloseAllFiles();
  }

 private:
  test_support::TempFolder folder_{"kardo-reader", test_support::TempFolder::kEnter};
};
