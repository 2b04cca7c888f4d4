// The mode set, the bank window and the pages.
#include <cstring>
#include <vector>

#include "core_test_support.h"
#include "platform/interrupts.h"

namespace {

using namespace core_test;
using core::GetVideoState;

// ResetCore leaves the signature reversed, "ASEV", in controller_info, so a buffer that still
// reads "ASEV" after DetectVbe means that no VBE BIOS filled it in. The two halves pin both
// outcomes: 0 with the buffer as it was, and -1 with "VESA" written over it.
TEST(DetectVbe, AnswersByTheSignatureTheBiosWrites) {
  platform::ResetMachine(platform::NoVbeProfile());
  core::ResetCore();
  EXPECT_EQ(core::DetectVbe(), 0);
  EXPECT_EQ(std::memcmp(GetVideoState().controller_info, "ASEV", 4), 0);

  platform::ResetMachine(TestProfile(64));
  core::ResetCore();
  EXPECT_EQ(core::DetectVbe(), -1);
  EXPECT_EQ(std::memcmp(GetVideoState().controller_info, "VESA", 4), 0);
  EXPECT_EQ(core::GetVideoMemorySize(), 1 << 20);
}

TEST(SetPixelFormat, TakesTheLowByteAndIgnoresOtherKinds) {
  struct Case {
    int16_t kind;
    int16_t shift, bytes;  // expected afterwards, starting from kind 3
  };
  // Kind 3 is set first so that an ignored kind can be told from an accepted one. 4 and -1 (low
  // byte 0xFF) leave shift 2 and 4 bytes in place, while 0x0100 has the low byte 0 and acts as
  // kind 0, and 0x0201 acts as kind 1.
  const Case cases[] = {{0, 0, 1}, {1, 1, 2},  {2, 1, 2},      {3, 2, 4},
                        {4, 2, 4}, {-1, 2, 4}, {0x0100, 0, 1}, {0x0201, 1, 2}};
  for (const Case& c : cases) {
    platform::ResetMachine(TestProfile(64));
    core::ResetCore();
    core::SetPixelFormat(3);
    core::SetPixelFormat(c.kind);
    EXPECT_EQ(GetVideoState().PixelShift, c.shift) << "kind " << c.kind;
    EXPECT_EQ(GetVideoState().BytesPerPixel, c.bytes) << "kind " << c.kind;
  }
}

TEST(SetVideoMode, Mode13hIsSetOnlyWhenNotCurrent) {
  platform::ResetMachine(TestProfile(64));
  core::ResetCore();
  core::SetPixelFormat(0);
  // Mode 13h is set without a DetectVbe call before it, and is counted in bios_mode_sets rather
  // than vbe_mode_sets.
  core::SetVideoMode(0x13);
  EXPECT_EQ(platform::Counters().bios_mode_sets, 1u);
  EXPECT_EQ(core::GetBytesPerLine(), 320);
  EXPECT_EQ(core::GetScreenHeight(), 200);
  EXPECT_EQ(core::GetLastPage(), 0);
  core::PutPixel(10, 10, 7);
  // Again: no second mode set, so the screen is not cleared.
  core::SetVideoMode(0x13);
  EXPECT_EQ(platform::Counters().bios_mode_sets, 1u);
  EXPECT_EQ(core::GetPixel(10, 10), 7);
  EXPECT_EQ(platform::VideoMemory()[10 * 320 + 10], 7);
}

TEST(SetVideoMode, VbeModeGoesThroughMode12hUnlessAlreadyCurrent) {
  platform::ResetMachine(TestProfile(64));
  core::ResetCore();
  core::SetPixelFormat(2);
  core::SetVideoMode(k16);
  // The reference stays live, so the later checks read the counters as they stand after each mode
  // set.
  const auto& c = platform::Counters();
  ASSERT_EQ(c.vbe_mode_sets, 2u);
  // last_vbe_modes keeps the newest set at index 3 and the one before it at index 2. That is why
  // the same two indexes are read again after the fourth set.
  EXPECT_EQ(c.last_vbe_modes[2], 0x12u);
  EXPECT_EQ(c.last_vbe_modes[3], k16);
  core::PutPixel(1, 1, 0x1F3F1F);
  // The same mode again: neither mode set, the picture stays.
  core::SetVideoMode(k16);
  EXPECT_EQ(c.vbe_mode_sets, 2u);
  EXPECT_EQ(core::GetPixel(1, 1), 0x1F3F1F);
  // Another mode of the same geometry is still another mode.
  core::SetVideoMode(k16Twin);
  EXPECT_EQ(c.vbe_mode_sets, 4u);
  EXPECT_EQ(c.last_vbe_modes[2], 0x12u);
  EXPECT_EQ(c.last_vbe_modes[3], k16Twin);
  // The white pixel written in the first mode is gone, which shows that the twin mode was really
  // set although its geometry is identical.
  EXPECT_EQ(core::GetPixel(1, 1), 0);
}

TEST(SetVideoMode, EstablishesGeometryPagesAndClip) {
  Enter(64, k16, 16);
  const auto& v = GetVideoState();
  EXPECT_EQ(v.BytesPerLine, 640);
  EXPECT_EQ(v.ModeWidth, 320);
  EXPECT_EQ(v.ModeHeight, 200);
  EXPECT_EQ(v.BitsPerPixel, 16);
  EXPECT_EQ(v.LastPage, 4);
  // Pages and clip are moved off their defaults first; otherwise the zeros expected after the
  // second mode set would prove nothing.
  core::SetActivePage(3);
  core::ShowPage(2);
  core::SetClipRect(5, 5, 10, 10);
  core::SetVideoMode(k32);
  EXPECT_EQ(v.ActivePage, 0);
  EXPECT_EQ(v.VisiblePage, 0);
  EXPECT_EQ(v.ActiveFirstLine, 0);
  EXPECT_EQ(v.VisibleFirstLine, 0);
  // -1 matches no bank's position, so the first access after a mode set has to program the window
  // even when it wants bank 0.
  EXPECT_EQ(v.WindowPosition, -1);
  EXPECT_EQ(v.ClipLeft, 0);
  EXPECT_EQ(v.ClipTop, 0);
  EXPECT_EQ(v.ClipRight, 320);
  EXPECT_EQ(v.ClipBottom, 200);
}

TEST(SetVideoMode, LastPixelIsInsideTheClipAndTheNextIsNot) {
  Enter(64, k8Packed, 8);
  core::PutPixel(319, 199, 9);
  EXPECT_EQ(core::GetPixel(319, 199), 9);
  // The clip's right and bottom edges are exclusive: 320 and 200 are the first column and row
  // outside, and reading there gives -1.
  EXPECT_EQ(core::GetPixel(320, 199), -1);
  EXPECT_EQ(core::GetPixel(319, 200), -1);
}

TEST(BeforeAnyModeSet, NothingIsDrawnAndEveryPointIsOutside) {
  platform::ResetMachine(TestProfile(64));
  core::ResetCore();
  core::PutPixel(0, 0, 5);
  core::ClearScreen(5);
  core::FillBox(0, 0, 10, 10, 5);
  // The clip rectangle is still empty after ResetCore, so no point lies inside it. The window
  // count of 0 below shows that the calls return before they select a bank.
  EXPECT_EQ(core::GetPixel(0, 0), -1);
  EXPECT_EQ(platform::Counters().set_window, 0u);
}

// The window granularity decides how banks become window positions.
struct GranularityCase {
  const char* name;
  // Granularity given to the profile's ordinary modes. kGran3, kGran0 and kGran128 carry their own
  // value in the mode entry, so their cases pass 64 here without effect on them.
  uint16_t granularity_kb;
  uint16_t mode;
  // How often 64 KB is halved to reach the granularity: 4 KB takes four halvings, so the shift is
  // 4.
  int16_t shift;
};

class Granularity : public testing::TestWithParam<GranularityCase> {};

TEST_P(Granularity, BankBecomesPositionShiftedByTheHalvings) {
  const GranularityCase& c = GetParam();
  Enter(c.granularity_kb, c.mode, 8);
  EXPECT_EQ(GetVideoState().GranularityShift, c.shift);
  // With 4 KB granularity, bank 3 becomes position 3 << 4 = 48, and 48 x 4 KB is again 192 KB, the
  // start of the third 64 KB bank after bank 0.
  core::SelectBank(3);
  EXPECT_EQ(GetVideoState().WindowPosition, 3 << c.shift);
}

TEST_P(Granularity, PixelsLandAtTheirLinearAddress) {
  const GranularityCase& c = GetParam();
  Enter(c.granularity_kb, c.mode, 8);
  // Page 2 starts at 128,000, in banks 1 and 2. A window that cannot be placed on 64 KB
  // boundaries still serves page 0, which lies wholly in bank 0.
  const bool banked = c.mode == k8Packed;
  const int16_t page = banked ? 2 : 0;
  core::SetActivePage(page);
  core::PutPixel(300, 199, 0x5A);
  // For page 2 this is 128,000 + 63,680 + 300 = 191,980, which lies in bank 2. For page 0 it is
  // 63,980, in bank 0, so the expected position is 0 whatever the shift.
  const size_t address = page * 64000 + 199 * 320 + 300;
  EXPECT_EQ(platform::VideoMemory()[address], 0x5A);
  EXPECT_EQ(GetVideoState().WindowPosition, int32_t(address >> 16) << c.shift);
  EXPECT_EQ(core::GetPixel(300, 199), 0x5A);
}

// A granularity that is no power of two from 1 to 64 KB must not hang the mode set; such a
// mode is driven as if it had 64 KB granularity.
INSTANTIATE_TEST_SUITE_P(
    Core, Granularity,
    testing::Values(GranularityCase{"Kb64", 64, k8Packed, 0},
                    GranularityCase{"Kb32", 32, k8Packed, 1},
                    GranularityCase{"Kb16", 16, k8Packed, 2},
                    GranularityCase{"Kb8", 8, k8Packed, 3}, GranularityCase{"Kb4", 4, k8Packed, 4},
                    GranularityCase{"Kb2", 2, k8Packed, 5}, GranularityCase{"Kb1", 1, k8Packed, 6},
                    GranularityCase{"Kb3", 64, kGran3, 0}, GranularityCase{"Kb0", 64, kGran0, 0},
                    GranularityCase{"Kb128", 64, kGran128, 0}),
    [](const testing::TestParamInfo<GranularityCase>& i) { return std::string(i.param.name); });

TEST(SelectBank, ProgramsBothWindowsOnlyWhenTheBankChanges) {
  for (uint16_t granularity : {uint16_t{64}, uint16_t{4}}) {
    Enter(granularity, k8Packed, 8);
    // Counted from after the mode set, which leaves no bank selected. The first pixel therefore
    // costs two calls, one for each window, and the next two accesses in bank 0 cost none.
    const uint32_t before = platform::Counters().set_window;
    core::PutPixel(0, 0, 1);
    core::PutPixel(1, 0, 1);
    core::GetPixel(2, 0);
    EXPECT_EQ(platform::Counters().set_window - before, 2u) << granularity << " KB";
    core::SelectBank(0);
    EXPECT_EQ(platform::Counters().set_window - before, 2u) << granularity << " KB";
    core::SelectBank(1);
    core::SelectBank(1);
    EXPECT_EQ(platform::Counters().set_window - before, 4u) << granularity << " KB";
  }
}

TEST(SelectBank, ClearScreenCallsTheBiosOncePerBankWhateverTheGranularity) {
  struct Case {
    uint16_t granularity;
    int16_t page;
    uint32_t calls;  // two per bank: pages of 128,000 bytes
  };
  // Page 0 covers bytes 0 to 127,999, in banks 0 and 1, hence 4 calls. Page 1 runs from 128,000 to
  // 255,999 through banks 1 to 3, and page 4 from 512,000 to 639,999 through banks 7 to 9, hence 6
  // calls each. The finer granularity changes the positions passed, not the number of calls.
  const Case cases[] = {{64, 0, 4}, {4, 0, 4}, {64, 1, 6}, {4, 1, 6}, {64, 4, 6}, {4, 4, 6}};
  for (const Case& c : cases) {
    Enter(c.granularity, k16, 16);
    core::SetActivePage(c.page);
    const uint32_t before = platform::Counters().set_window;
    core::ClearScreen(0x1F0000);
    EXPECT_EQ(platform::Counters().set_window - before, c.calls)
        << c.granularity << " KB, page " << c.page;
  }
}

TEST(Pages, SetActivePageClampsToTheExistingPages) {
  Enter(64, k16, 16);
  struct Case {
    int16_t asked, page;
  };
  for (const Case& c : {Case{7, 4}, Case{-3, 0}, Case{2, 2}, Case{4, 4}, Case{0, 0}}) {
    core::SetActivePage(c.asked);
    EXPECT_EQ(core::GetActivePage(), c.page) << "asked " << c.asked;
    EXPECT_EQ(GetVideoState().ActiveFirstLine, c.page * 200) << "asked " << c.asked;
  }
}

TEST(Pages, PageOneOfA640ByteModeStartsInBankOne) {
  Enter(64, k16, 16);
  core::SetActivePage(1);
  core::PutPixel(0, 0, 0x1F3F1F);
  // Page 1 starts at 200 x 640 = 128,000, which is 62,464 bytes into bank 1. The window view read
  // below depends on this bank still being selected, so it is checked before the read on page 0
  // moves the window.
  EXPECT_EQ(GetVideoState().WindowPosition, 1);
  const uint8_t* memory = platform::VideoMemory();
  EXPECT_EQ(memory[200 * 640], 0xFF);
  EXPECT_EQ(memory[200 * 640 + 1], 0xFF);
  // The offset in the window is 200 x 640 - 65,536.
  EXPECT_EQ(platform::Window()[200 * 640 - 65536], 0xFF);
  core::SetActivePage(0);
  EXPECT_EQ(core::GetPixel(0, 0), 0);
}

TEST(Pages, ShowPageIgnoresPagesOutOfRangeAndThePageShown) {
  Enter(64, k16, 16);
  const auto& c = platform::Counters();
  const uint32_t before = c.display_start;
  // Unlike SetActivePage, ShowPage does not clamp: 5 and -1 leave the display alone instead of
  // showing page 4 or 0. Page 0 is already shown after the mode set, so asking for it makes no
  // BIOS call either.
  core::ShowPage(5);
  core::ShowPage(-1);
  core::ShowPage(0);
  EXPECT_EQ(c.display_start, before);
  EXPECT_EQ(GetVideoState().VisiblePage, 0);
  core::ShowPage(3);
  EXPECT_EQ(c.display_start, before + 1);
  EXPECT_EQ(GetVideoState().VisiblePage, 3);
  EXPECT_EQ(GetVideoState().VisibleFirstLine, 600);
  EXPECT_EQ(platform::Display().start_offset, 600u * 640u);
  core::ShowPage(3);
  EXPECT_EQ(c.display_start, before + 1);
  // Showing a page does not move drawing.
  EXPECT_EQ(core::GetActivePage(), 0);
}

TEST(Pages, Mode13hHasOnePage) {
  platform::ResetMachine(platform::NoVbeProfile());
  core::ResetCore();
  core::SetPixelFormat(0);
  core::SetVideoMode(0x13);
  core::SetActivePage(3);
  EXPECT_EQ(core::GetActivePage(), 0);
  core::ShowPage(1);
  EXPECT_EQ(GetVideoState().VisiblePage, 0);
  core::ClearScreen(4);
  // The single page takes 320 x 200 = 64,000 bytes, so byte 63,999 is the last one cleared and the
  // next must stay 0.
  EXPECT_EQ(platform::VideoMemory()[63999], 4);
  EXPECT_EQ(platform::VideoMemory()[64000], 0);
}

// The mouse interface's steps run at their places in the mode set and the page flip.
std::vector<std::string> steps_seen;
// Each step records state that changes around it, so the text shows not just that it ran but
// where. The right clip edge is still 0 before the mode set and 320 after it.
void Before() { steps_seen.push_back("before " + std::to_string(GetVideoState().ClipRight)); }
void After() { steps_seen.push_back("after " + std::to_string(GetVideoState().ClipRight)); }
// Runs when the new page number is stored but the first line is still the old one.
void AfterPage() {
  steps_seen.push_back("page " + std::to_string(GetVideoState().VisiblePage) + " line " +
                       std::to_string(GetVideoState().VisibleFirstLine));
}
// Runs when the new first line is stored but the display start has not been programmed yet, so the
// count is still the old one.
void AfterLine() {
  steps_seen.push_back("line " + std::to_string(GetVideoState().VisibleFirstLine) + " starts " +
                       std::to_string(platform::Counters().display_start));
}
void AfterStart() {
  steps_seen.push_back("start " + std::to_string(platform::Counters().display_start));
}

TEST(MouseSteps, RunAtTheirPlacesAndSurviveAReset) {
  const core::MouseSteps steps{&Before, &After, &AfterPage, &AfterLine, &AfterStart};
  core::SetMouseSteps(&steps);
  steps_seen.clear();
  Enter(64, k8Packed, 8);  // ResetMachine in between keeps the steps
  core::ShowPage(2);
  core::ShowPage(2);   // no flip, no steps
  core::ShowPage(40);  // no flip, no steps
  // The steps outlive ResetCore, so they must be taken out here or they would run in the tests
  // that follow. The mode set below shows that they are gone: it adds nothing to the list.
  core::SetMouseSteps(nullptr);
  core::SetVideoMode(k8Wide);
  const std::vector<std::string> expected = {"before 0", "after 320", "page 2 line 0",
                                             "line 400 starts 0", "start 1"};
  EXPECT_EQ(steps_seen, expected);
}

TEST(MouseSteps, SeamsSetTheFirstLineAndTheRawKey) {
  Enter(64, k8Packed, 8);
  core::SetActiveFirstLine(200);
  core::PutPixel(0, 0, 3);
  EXPECT_EQ(platform::VideoMemory()[64000], 3);
  core::SetTransparentKey(0x1234);
  EXPECT_EQ(GetVideoState().TransparentKey, 0x1234);
}

TEST(ResetCore, ReturnsToTheStartState) {
  Enter(64, k16, 16);
  // The key, the font and the mode are all changed first, so that the checks below see values put
  // back rather than values that were never touched.
  core::SetTransparentColor(0);
  core::SelectBiosFont(0);
  core::ResetCore();
  const auto& v = GetVideoState();
  EXPECT_EQ(std::memcmp(v.controller_info, "ASEV", 4), 0);
  EXPECT_EQ(v.TransparentKey, -1);
  EXPECT_EQ(v.FontTable, nullptr);
  EXPECT_EQ(v.BytesPerPixel, 1);
  EXPECT_EQ(v.ClipRight, 0);
  EXPECT_EQ(core::GetPixel(0, 0), -1);
}

}  // namespace
