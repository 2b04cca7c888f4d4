// Numbered files: lookup without regard to case, text input of numbers, binary access at
// 1-based positions, and the DOS reads and writes through the handles.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform_test_support.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;
using platform_test::Call;
using platform_test::Regs;
using platform_test::ScopedHost;
using platform_test::U16;

// Each test runs in a fresh directory of its own, which becomes the current directory.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {}
  void TearDown() override { CloseAllFiles(); }
  static void Write(const std::string& name, const std::string& content) {
    std::ofstream(name, std::ios::binary) << content;
  }
  static std::string Read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static RunError ErrorOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const RunErrorRaised& e) {
      return e.error;
    }
    ADD_FAILURE() << "no run-time error";
    return RunError::kOverflow;
  }

  ScopedHost machine;
  test_support::TempFolder folder_{"kardo-files", test_support::TempFolder::kEnter};
  const fs::path dir_ = folder_.path();
};

TEST_F(FilesTest, FreeFileIsTheLowestNumberNotInUse) {
  Write("a", "");
  EXPECT_EQ(FreeFile(), 1);
  OpenForInput("a", 1);
  OpenBinary("b", 2);
  EXPECT_EQ(FreeFile(), 3);
  CloseFile(1);
  EXPECT_EQ(FreeFile(), 1);
  CloseAllFiles();
  EXPECT_EQ(FreeFile(), 1);
}

TEST_F(FilesTest, NamesAreFoundWithoutRegardToCase) {
  Write("LV1.TXT", "7");
  fs::create_directory("Art");
  Write("Art/bALL.bmp", "B");
  EXPECT_TRUE(FileExists("lv1.txt"));
  EXPECT_TRUE(FileExists("art/BALL.BMP"));
  EXPECT_FALSE(FileExists("lv2.txt"));
  EXPECT_FALSE(FileExists("Art"));  // a directory is no file
  OpenForInput("Lv1.txt", 1);
  EXPECT_EQ(InputInteger(1), 7);
  OpenBinary("ART/ball.BMP", 2);
  EXPECT_EQ(FileLength(2), 1);
  // A new file is made in the directory found, under the name given.
  OpenBinary("art/New.bin", 3);
  EXPECT_TRUE(fs::exists("Art/New.bin"));
}

TEST_F(FilesTest, OfSeveralNamesDifferingInCaseTheChoiceIsFixed) {
  Write("lv1.TXT", "2");
  Write("LV1.txt", "1");
  OpenForInput("Lv1.Txt", 1);
  EXPECT_EQ(InputInteger(1), 1);  // "LV1.txt" sorts before "lv1.TXT"
  CloseFile(1);
  OpenForInput("lv1.TXT", 1);  // an exact name is taken as it is
  EXPECT_EQ(InputInteger(1), 2);
}

TEST_F(FilesTest, OpenErrors) {
  Write("x", "1");
  struct Case {
    const char* name;
    std::function<void()> call;
    RunError error;
  } cases[] = {
      {"missing text file", [] { OpenForInput("missing.txt", 1); }, RunError::kFileNotFound},
      {"directory as text", [] { OpenForInput(".", 1); }, RunError::kFileNotFound},
      {"number 0", [] { OpenForInput("x", 0); }, RunError::kBadFileNumber},
      {"number 256", [] { OpenBinary("x", 256); }, RunError::kBadFileNumber},
      {"empty name", [] { OpenBinary("", 1); }, RunError::kBadFileName},
      {"missing directory", [] { OpenBinary("nodir/x", 1); }, RunError::kPathFileAccess},
      {"number in use",
       [] {
         OpenBinary("x", 4);
         OpenForInput("x", 4);
       },
       RunError::kFileAlreadyOpen},
      {"input from binary", [] { InputInteger(4); }, RunError::kBadFileMode},
      {"closed number", [] { FileLength(9); }, RunError::kBadFileNumber},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.call), c.error) << c.name;
}

// The numbers of a text file, as a BASIC INPUT # reads them.
TEST_F(FilesTest, InputIntegerReadsItemsAsBasicDoes) {
  struct Case {
    std::string text;
    std::vector<int16_t> values;
    RunError end;  // what the read after the last value raises
  } cases[] = {
      {"1,2 3\n4", {1, 2, 3, 4}, RunError::kInputPastEnd},
      {"  -5\r\n\t+6 ,  7,\r\n8\n\n", {-5, 6, 7, 8}, RunError::kInputPastEnd},
      {"-32768 32767", {-32768, 32767}, RunError::kInputPastEnd},
      {"1,,2", {1, 0, 2}, RunError::kInputPastEnd},
      {",5", {0, 5}, RunError::kInputPastEnd},
      {"1.5 2.5 -2.5 0.49999 3.5000001", {2, 2, -2, 0, 4}, RunError::kInputPastEnd},
      {".5 .51 1e2 -1.5E+1 25e-1 1e", {0, 1, 100, -15, 2, 1}, RunError::kInputPastEnd},
      {"12abc x9 - .", {12, 0, 0, 0}, RunError::kInputPastEnd},
      {"32767.4 -32768.5 0000000000000000000012", {32767, -32768, 12}, RunError::kInputPastEnd},
      {"3\x1A" "4", {3}, RunError::kInputPastEnd},
      {"1 32768", {1}, RunError::kOverflow},
      {"32767.5", {}, RunError::kOverflow},
      {"-32769", {}, RunError::kOverflow},
      {"1e5", {}, RunError::kOverflow},
      {"99999999999999999999999999999999999999999999999999", {}, RunError::kOverflow},
      {"1e999999999999999999999", {}, RunError::kOverflow},
      {"1e-999999999999999999999 0.000000000000000000000000000000009", {0, 0},
       RunError::kInputPastEnd},
      {"", {}, RunError::kInputPastEnd},
      {" \r\n ", {}, RunError::kInputPastEnd},
      // The file is read through a window of 64 KB: numbers across its edge, and items
      // longer than it, read as in a short file.
      {std::string(65535, ' ') + "12,3", {12, 3}, RunError::kInputPastEnd},
      {std::string(200000, '0') + "7 " + std::string(70000, '0') + ".5", {7, 0},
       RunError::kInputPastEnd},
      {"4" + std::string(150000, 'x') + ",5\x1A" + std::string(70000, '6'), {4, 5},
       RunError::kInputPastEnd},
      {"1" + std::string(100000, '0'), {}, RunError::kOverflow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text.substr(0, 40)));
    Write("n.txt", c.text);
    OpenForInput("n.txt", 1);
    for (int16_t v : c.values) EXPECT_EQ(InputInteger(1), v);
    EXPECT_EQ(ErrorOf([] { InputInteger(1); }), c.end);
    CloseFile(1);
  }
}

TEST_F(FilesTest, BinaryReadsPastTheEndGiveZeros) {
  Write("d.bin", "ABCDEF");
  OpenBinary("d.bin", 1);
  EXPECT_EQ(FileLength(1), 6);
  std::array<char, 8> buf;
  buf.fill('?');
  GetBytes(1, 5, buf.data(), 4);  // 1-based: bytes 5 and 6, then two past the end
  EXPECT_EQ(std::string(buf.data(), 4), std::string("EF\0\0", 4));
  // The position lies behind the bytes read.
  GetBytes(1, buf.data(), 2);
  EXPECT_EQ(std::string(buf.data(), 2), std::string("\0\0", 2));
  GetBytes(1, 1, buf.data(), 3);
  GetBytes(1, buf.data(), 3);
  EXPECT_EQ(std::string(buf.data(), 3), "DEF");
  // Positions before the file read as zeros too.
  buf.fill('?');
  GetBytes(1, -1, buf.data(), 4);
  EXPECT_EQ(std::string(buf.data(), 4), std::string("\0\0AB", 4));
}

TEST_F(FilesTest, BinaryWritesStoreAndExtend) {
  Write("w.bin", "hello");
  OpenBinary("w.bin", 1);  // an existing file is not cut
  EXPECT_EQ(FileLength(1), 5);
  PutBytes(1, 2, "EL", 2);
  PutBytes(1, "LO!", 3);
  PutBytes(1, 10, "x", 1);
  EXPECT_EQ(FileLength(1), 10);
  char buf[10];
  GetBytes(1, 1, buf, 10);
  const std::string expected("hELLO!\0\0\0x", 10);
  EXPECT_EQ(std::string(buf, 10), expected);
  CloseFile(1);
  EXPECT_EQ(Read("w.bin"), expected);
}

// Contents of megabytes are held in blocks of their own: a large file reads back whole,
// grows by writes across the block sizes with zeros in the gap, and writes back whole.
TEST_F(FilesTest, LargeContentsReadGrowAndWriteBackWhole) {
  std::string content(3 << 20, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 4096);
  Write("big.bin", content);
  for (const bool read_only : {true, false}) {
    SCOPED_TRACE(read_only);
    if (read_only) {
      OpenBinaryForReading("big.bin", 1);
    } else {
      OpenBinary("big.bin", 1);
    }
    EXPECT_EQ(FileLength(1), static_cast<int32_t>(content.size()));
    std::string back(content.size(), '?');
    GetBytes(1, 1, back.data(), static_cast<uint32_t>(back.size()));
    EXPECT_TRUE(back == content);
    CloseFile(1);
  }
  // From small to large by one write beyond the end, then the new end read back.
  Write("grow.bin", "small");
  OpenBinary("grow.bin", 1);
  const int32_t far = (5 << 20) + 3;
  PutBytes(1, far, "END", 3);
  EXPECT_EQ(FileLength(1), far + 2);
  char gap[4] = {'?', '?', '?', '?'};
  GetBytes(1, far - 4, gap, 4);
  EXPECT_EQ(std::string(gap, 4), std::string("\0\0\0\0", 4));
  CloseFile(1);
  const std::string grown = Read("grow.bin");
  ASSERT_EQ(grown.size(), size_t(far) + 2);
  EXPECT_EQ(grown.substr(0, 5), "small");
  EXPECT_EQ(grown.substr(far - 1), "END");
  EXPECT_EQ(grown.find_first_not_of('\0', 5), size_t(far) - 1);
}

TEST_F(FilesTest, OpenBinaryCreatesAMissingFileButReadingOnlyDoesNot) {
  OpenBinaryForReading("ghost.bmp", 1);
  EXPECT_EQ(FileLength(1), 0);
  char buf[4] = {1, 2, 3, 4};
  GetBytes(1, 1, buf, 4);
  EXPECT_EQ(std::string(buf, 4), std::string(4, '\0'));
  EXPECT_EQ(ErrorOf([] { PutBytes(1, 1, "x", 1); }), RunError::kBadFileMode);
  CloseFile(1);
  EXPECT_FALSE(fs::exists("ghost.bmp"));
  OpenBinary("made.bmp", 1);
  CloseFile(1);
  EXPECT_TRUE(fs::exists("made.bmp"));
  EXPECT_EQ(fs::file_size("made.bmp"), 0u);
}

TEST_F(FilesTest, HandlesStartAtFive) {
  Write("a", "");
  OpenBinary("a", 3);
  OpenBinary("b", 1);
  EXPECT_EQ(FileHandle(3), 5);
  EXPECT_EQ(FileHandle(1), 6);
  CloseFile(3);
  OpenBinary("c", 2);
  EXPECT_EQ(FileHandle(2), 5);
}

Registers DosCall(uint16_t ax, int16_t handle, uint16_t count, void* buffer, uint32_t size) {
  PinnedBuffer pin(buffer, size);
  Registers in = Regs(ax, U16(handle), count, 0);
  in.ds = pin.segment();
  in.dx = pin.offset();
  return Call(0x21, in);
}

TEST_F(FilesTest, DosReadStartsAtTheSeekAndLeavesThePastEndAlone) {
  Write("r.bin", "0123456789");
  OpenBinaryForReading("r.bin", 1);
  const int16_t h = FileHandle(1);
  char buf[8];
  std::memset(buf, '.', sizeof buf);
  Seek(1, 8);
  Registers r = DosCall(0x3F00, h, 8, buf, sizeof buf);
  EXPECT_EQ(r.ax, 3);
  EXPECT_EQ(r.flags & 1, 0);
  EXPECT_EQ(std::string(buf, 8), "789.....");
  // The read moved the position that the numbered file sees, too.
  r = DosCall(0x3F00, h, 8, buf, sizeof buf);
  EXPECT_EQ(r.ax, 0);
  Seek(1, 1);
  DosCall(0x3F00, h, 2, buf, sizeof buf);
  GetBytes(1, buf + 2, 2);
  EXPECT_EQ(std::string(buf, 4), "0123");
}

TEST_F(FilesTest, DosReadNeverWritesOutsideItsBuffer) {
  Write("r.bin", std::string(100, 'z'));
  OpenBinary("r.bin", 1);
  const int16_t h = FileHandle(1);
  char buf[16];
  std::memset(buf, '.', sizeof buf);
  struct Case {
    const char* name;
    uint16_t count;
    uint32_t pinned;
  } cases[] = {{"count above the pinned size", 17, 16}, {"whole segment", 0xFFFF, 16}};
  for (const Case& c : cases) {
    const Registers r = DosCall(0x3F00, h, c.count, buf, c.pinned);
    EXPECT_NE(r.flags & 1, 0) << c.name;
    EXPECT_EQ(std::string(buf, 16), std::string(16, '.')) << c.name;
  }
  // An address that nobody pinned.
  Registers in = Regs(0x3F00, U16(h), 4, 0);
  in.ds = 0x1234;
  EXPECT_NE(Call(0x21, in).flags & 1, 0);
  // A handle that is not open.
  EXPECT_EQ(DosCall(0x3F00, 99, 4, buf, 16).ax, 6);
}

TEST_F(FilesTest, DosWriteStoresAndAZeroLengthWriteCuts) {
  Write("s.bmp", std::string(50, 'o'));  // a longer earlier file of the same name
  OpenBinary("s.bmp", 1);
  const int16_t h = FileHandle(1);
  char header[] = "HEAD";
  PutBytes(1, 1, header, 4);
  char row[] = "rowrow";
  Registers r = DosCall(0x4000, h, 6, row, 6);
  EXPECT_EQ(r.ax, 6);
  EXPECT_EQ(FileLength(1), 50);
  r = DosCall(0x4000, h, 0, row, 6);
  EXPECT_EQ(r.ax, 0);
  EXPECT_EQ(r.flags & 1, 0);
  EXPECT_EQ(FileLength(1), 10);
  CloseFile(1);
  EXPECT_EQ(Read("s.bmp"), "HEADrowrow");
}

TEST_F(FilesTest, DosWriteToAReadOnlyFileIsRefused) {
  Write("ro", "abc");
  OpenBinaryForReading("ro", 1);
  OpenForInput("ro", 2);
  char data[] = "x";
  for (int16_t n : {1, 2}) {
    const Registers r = DosCall(0x4000, FileHandle(n), 0, data, 1);
    EXPECT_NE(r.flags & 1, 0);
    EXPECT_EQ(r.ax, 5);
  }
  CloseAllFiles();
  EXPECT_EQ(Read("ro"), "abc");
}

TEST_F(FilesTest, DosSeekMovesTheHandle) {
  Write("k", "abcdef");
  OpenBinary("k", 1);
  char c = 0;
  // CX:DX = FFFF:0000 from the end is 65,536 bytes before it: before the start, refused.
  Registers r = DosCall(0x4202, FileHandle(1), 0xFFFF, &c, 1);
  EXPECT_NE(r.flags & 1, 0);
  Registers in = Regs(0x4200, U16(FileHandle(1)), 0, 3);
  r = Call(0x21, in);
  EXPECT_EQ(r.ax, 3);
  GetBytes(1, &c, 1);
  EXPECT_EQ(c, 'd');
}

TEST_F(FilesTest, DosEndOfProgramEndsIt) {
  OpenBinary("e", 1);
  EXPECT_THROW(Call(0x21, Regs(0x4C00)), ProgramEnd);
  EXPECT_EQ(FreeFile(), 1);
}

TEST_F(FilesTest, EndProgramClosesEverything) {
  OpenBinary("e", 1);
  PutBytes(1, 1, "z", 1);
  EXPECT_THROW(EndProgram(), ProgramEnd);
  EXPECT_EQ(machine.host.ending_calls, 1);
  EXPECT_EQ(FreeFile(), 1);
  EXPECT_EQ(Read("e"), "z");
}

// The installed data folder: read from only when the current directory lacks the name,
// for reading only, found without regard to case there too, and kept over a reset.
// A look at a file's bytes finds the file as the opening calls do, gives its length, reads
// zeros past its end and outside it, and takes no file number.
TEST_F(FilesTest, PeekFileReadsAPieceOfANamedFileWithoutOpeningANumber) {
  Write("Pic.BMP", "BMheader");
  fs::create_directories("folder.bmp");
  struct Case {
    const char* name;
    int64_t offset;
    uint32_t count;
    int64_t length;
    std::string bytes;
  };
  const Case cases[] = {
      {"pic.bmp", 0, 4, 8, "BMhe"},
      {"PIC.bmp", 6, 4, 8, std::string("er") + std::string(2, '\0')},  // past the end
      {"pic.bmp", 20, 3, 8, std::string(3, '\0')},
      {"pic.bmp", -2, 3, 8, std::string(3, '\0')},
      {"gone.bmp", 0, 2, -1, std::string(2, '\0')},
      {"folder.bmp", 0, 2, -1, std::string(2, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.offset));
    std::string bytes(c.count, 'x');
    EXPECT_EQ(PeekFile(c.name, c.offset, bytes.data(), c.count), c.length);
    EXPECT_EQ(bytes, c.bytes);
  }
  EXPECT_EQ(PeekFile("pic.bmp", 0, nullptr, 0), 8);
  EXPECT_EQ(FreeFile(), 1);
}

class FallbackTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    data_ = dir_ / "data";
    fs::create_directories(data_ / "sub");
    fs::create_directories(dir_ / "here");
    fs::current_path(dir_ / "here");
    std::ofstream(data_ / "lv1.txt") << "7";
    std::ofstream(data_ / "Block.BMP", std::ios::binary) << "BMdata";
    std::ofstream(data_ / "sub" / "x.txt") << "9";
    SetReadFallbackFolder(data_.string());
  }
  void TearDown() override {
    SetReadFallbackFolder("");
    FilesTest::TearDown();
  }
  fs::path data_;
};

TEST_F(FallbackTest, WhatTheCurrentFolderLacksIsReadFromTheDataFolder) {
  OpenForInput("lv1.txt", 1);
  EXPECT_EQ(InputInteger(1), 7);
  OpenForInput("SUB/X.TXT", 2);
  EXPECT_EQ(InputInteger(2), 9);
  OpenBinaryForReading("block.bmp", 3);
  char bytes[6] = {};
  GetBytes(3, 1, bytes, 6);
  EXPECT_EQ(std::string(bytes, 6), "BMdata");
  EXPECT_TRUE(FileExists("BLOCK.bmp"));
  char peeked[2] = {};
  EXPECT_EQ(PeekFile("BLOCK.bmp", 0, peeked, 2), 6);
  EXPECT_EQ(std::string(peeked, 2), "BM");
  EXPECT_EQ(ReadFallbackFolder(), data_.string());
}

TEST_F(FallbackTest, TheCurrentFolderWins) {
  Write("LV1.TXT", "3");
  OpenForInput("lv1.txt", 1);
  EXPECT_EQ(InputInteger(1), 3);
}

TEST_F(FallbackTest, WritingStaysInTheCurrentFolder) {
  OpenBinary("lv1.txt", 1);
  EXPECT_EQ(FileLength(1), 0);
  PutBytes(1, 1, "5", 1);
  CloseFile(1);
  EXPECT_EQ(Read("lv1.txt"), "5");
  EXPECT_EQ(Read((data_ / "lv1.txt").string()), "7");
}

TEST_F(FallbackTest, NamesOutsideItAndMissingFilesAreNotFound) {
  // An absolute name means that place alone; a folder is no file; a name the data folder
  // lacks too is missing as before.
  const std::string absolute = (dir_ / "here" / "lv1.txt").string();
  EXPECT_EQ(ErrorOf([&] { OpenForInput(absolute, 1); }), RunError::kFileNotFound);
  EXPECT_EQ(ErrorOf([] { OpenForInput("sub", 1); }), RunError::kFileNotFound);
  EXPECT_EQ(ErrorOf([] { OpenForInput("lv2.txt", 1); }), RunError::kFileNotFound);
  EXPECT_FALSE(FileExists("nothing.bmp"));
  OpenBinaryForReading("nothing.bmp", 2);
  EXPECT_EQ(FileLength(2), 0);
  EXPECT_FALSE(fs::exists("nothing.bmp"));
}

TEST_F(FallbackTest, AResetOfTheMachineKeepsItAndAnEmptyFolderEndsIt) {
  ScopedHost machine;
  EXPECT_TRUE(FileExists("lv1.txt"));
  SetReadFallbackFolder("");
  EXPECT_FALSE(FileExists("lv1.txt"));
}

}  // namespace
