// Every routine that moves a run selects both banks of a run that crosses a boundary,
// once each. Reaching the second bank through the first bank's window instead would go
// unnoticed in the pixels of this machine, whose window is a view of one array; the BIOS
// calls show it.
#include <functional>
#include <vector>

#include "core_test_support.h"

namespace {

using namespace core_test;

struct Routine {
  const char* name;
  int32_t key;
  // Runs the routine over columns c - 4 .. c + 4 of line y.
  std::function<void(int16_t y, int16_t c, std::vector<uint8_t>& buffer)> run;
};

std::vector<Routine> Routines() {
  return {
      {"DrawHLine", -1, [](int16_t y, int16_t c, auto&) { core::DrawHLine(y, c - 4, c + 4, 3); }},
      {"FillBox", -1, [](int16_t y, int16_t c, auto&) { core::FillBox(c + 4, y, c - 4, y, 3); }},
      {"DrawLine", -1,
       [](int16_t y, int16_t c, auto&) { core::DrawLine(c - 4, y, c + 4, y, 3, -1); }},
      {"PutSprite opaque", -1,
       [](int16_t y, int16_t c, auto& b) { core::PutSprite(c - 4, y, b.data()); }},
      {"PutSprite keyed", 0,
       [](int16_t y, int16_t c, auto& b) { core::PutSprite(c - 4, y, b.data()); }},
      {"PutRow opaque", -1,
       [](int16_t y, int16_t c, auto& b) { core::PutRow(y, c - 4, c + 4, b.data() + 4); }},
      {"PutRow keyed", 0,
       [](int16_t y, int16_t c, auto& b) { core::PutRow(y, c - 4, c + 4, b.data() + 4); }},
      {"GetSprite", -1,
       [](int16_t y, int16_t c, auto& b) { core::GetSprite(c - 4, y, c + 4, y, b.data()); }},
      {"GetRow", -1,
       [](int16_t y, int16_t c, auto& b) { core::GetRow(y, c - 4, c + 4, b.data() + 4); }},
  };
}

class Crossing : public testing::TestWithParam<ModeCase> {};

TEST_P(Crossing, EachBankOfACrossingRunIsSelectedOnce) {
  for (const Routine& r : Routines()) {
    Enter(GetParam().granularity_kb, GetParam().mode, GetParam().bits);
    core::SetActivePage(1);
    core::SetTransparentKey(r.key);
    const int y = CrossingLines().front();
    const int c = CrossingColumn(y);
    std::vector<uint8_t> record = MakeRecord(9, 1, 77, 0);
    core::SelectBank(15);  // neither of the two banks
    const uint32_t before = platform::Counters().set_window;
    r.run(int16_t(y), int16_t(c), record);
    EXPECT_EQ(platform::Counters().set_window - before, 4u) << r.name;
    EXPECT_EQ(core::GetVideoState().WindowPosition,
              int32_t(((uint32_t(y + 200) * core::GetBytesPerLine()) >> 16) + 1)
                  << core::GetVideoState().GranularityShift)
        << r.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Core, Crossing, testing::ValuesIn(AllModes()), CaseName);

}  // namespace
