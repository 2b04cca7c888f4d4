// The readers' test fixture base: a fresh machine, no host, and a scratch directory of its
// own as the current one (the readers open their files from there).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "imaging/imaging.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "svga/svga.h"

class ScratchMachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "kardo_reader_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    std::filesystem::current_path(directory_);
    platform::SetHost(nullptr);
    platform::ResetMachine(platform::SvgaProfile());
    svga::ResetGraphics();
    imaging::ResetReaders();
  }
  void TearDown() override {
    platform::SetHost(nullptr);
    platform::CloseAllFiles();
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

 private:
  std::filesystem::path previous_;
  std::filesystem::path directory_;
};
