// The ROM fonts: the drawings in the source must be well formed and match the tables that the
// BIOS hands out, the printable glyphs must be readable and distinct, and the box-drawing and
// block symbols must join up with their neighbours in every size.

#include "platform/rom_fonts.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One of the three fonts, with the rows its letters are drawn on.
struct FontCase {
  const char* name;                // the drawing array's name in the source
  const uint8_t* (*table)();       // the BIOS table
  int rows;                        // rows per glyph
  int capTop;                      // first row of the capitals and digits
  int baseline;                    // last row of letters without descenders
};

const FontCase kFonts[] = {
    {"kArt8x8", platform::RomFont8x8, 8, 0, 6},
    {"kArt8x14", platform::RomFont8x14, 14, 1, 10},
    {"kArt8x16", platform::RomFont8x16, 16, 2, 11},
};

// Names the font in test output instead of dumping its bytes.
void PrintTo(const FontCase& font, std::ostream* out) { *out << font.name; }

using Glyph = std::vector<uint8_t>;

Glyph GlyphOf(const FontCase& font, int code) {
  const uint8_t* start = font.table() + code * font.rows;
  return Glyph(start, start + font.rows);
}

bool Ink(const Glyph& glyph, int row, int column) { return (glyph[static_cast<size_t>(row)] >> (7 - column)) & 1; }

bool RowHasInk(const Glyph& glyph, int row) { return glyph[static_cast<size_t>(row)] != 0; }

bool HasInk(const Glyph& glyph) {
  for (uint8_t row : glyph)
    if (row) return true;
  return false;
}

// Draws a glyph as its rows of '.' and '#', for failure messages.
std::string Picture(const Glyph& glyph) {
  std::string out;
  for (uint8_t row : glyph) {
    for (int c = 0; c < 8; ++c) out += (row >> (7 - c)) & 1 ? '#' : '.';
    out += '\n';
  }
  return out;
}

std::string Name(int code) {
  return code >= 33 && code <= 126 ? std::string("'") + static_cast<char>(code) + "'" : "code " + std::to_string(code);
}

class RomFontTest : public ::testing::TestWithParam<FontCase> {};

// ---------------------------------------------------------------------------------------------
// The drawings in the source, read independently of the code that builds the tables.

// A drawn glyph as the source spells it: the code's character and its row strings.
struct DrawnGlyph {
  int code;
  std::vector<std::string> rows;
};

// Reads the entries of one drawing array: each entry is a character literal followed by its row
// strings. Comments are skipped; any other token inside an entry is reported.
std::vector<DrawnGlyph> ReadDrawings(const std::string& source, const std::string& name, std::string& error) {
  std::vector<DrawnGlyph> glyphs;
  const size_t at = source.find(name + "[] = {");
  if (at == std::string::npos) {
    error = "no drawing array " + name;
    return glyphs;
  }
  size_t i = source.find('{', at);
  int depth = 0;
  while (i < source.size()) {
    const char c = source[i];
    if (c == '/' && i + 1 < source.size() && source[i + 1] == '/') {
      i = source.find('\n', i);
      continue;
    }
    if (c == '{') {
      ++depth;
      if (depth == 2) glyphs.push_back({-1, {}});
    } else if (c == '}') {
      if (--depth == 0) return glyphs;
    } else if (c == '\'') {
      // A character literal, possibly escaped ('\'' and '\\').
      size_t end = i + 1;
      int code = static_cast<unsigned char>(source[end]);
      if (source[end] == '\\') code = static_cast<unsigned char>(source[++end]);
      if (source[end + 1] != '\'' || depth != 2 || glyphs.back().code != -1 || !glyphs.back().rows.empty()) {
        error = "misplaced character literal near offset " + std::to_string(i);
        return glyphs;
      }
      glyphs.back().code = code;
      i = end + 2;
      continue;
    } else if (c == '"') {
      const size_t end = source.find('"', i + 1);
      if (depth != 3 || glyphs.back().code == -1) {
        error = "misplaced row string near offset " + std::to_string(i);
        return glyphs;
      }
      glyphs.back().rows.push_back(source.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    } else if (c != ',' && c != ' ' && c != '\n' && c != '\r' && c != '\t') {
      error = std::string("unexpected '") + c + "' near offset " + std::to_string(i);
      return glyphs;
    }
    ++i;
  }
  error = "drawing array " + name + " does not end";
  return glyphs;
}

std::string ReadSource() {
  std::ifstream in(std::string(KARDO_SOURCE_DIR) + "/platform/data/rom_fonts.inc");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_P(RomFontTest, DrawingsAreWellFormedAndMatchTheTable) {
  const FontCase& font = GetParam();
  std::string error;
  const std::vector<DrawnGlyph> drawings = ReadDrawings(ReadSource(), font.name, error);
  ASSERT_EQ(error, "");

  std::set<int> codes;
  for (const DrawnGlyph& drawn : drawings) {
    SCOPED_TRACE(Name(drawn.code));
    EXPECT_TRUE(codes.insert(drawn.code).second) << "drawn twice";
    ASSERT_EQ(drawn.rows.size(), static_cast<size_t>(font.rows));
    const Glyph glyph = GlyphOf(font, drawn.code);
    for (int r = 0; r < font.rows; ++r) {
      const std::string& row = drawn.rows[static_cast<size_t>(r)];
      ASSERT_EQ(row.size(), 8u) << "row " << r << ": \"" << row << "\"";
      EXPECT_EQ(row.find_first_not_of(".#"), std::string::npos) << "row " << r << ": \"" << row << "\"";
      for (int c = 0; c < 8; ++c)
        EXPECT_EQ(Ink(glyph, r, c), row[static_cast<size_t>(c)] == '#') << "row " << r << " column " << c;
    }
  }
  for (int code = 32; code <= 126; ++code) EXPECT_TRUE(codes.count(code)) << Name(code) << " is not drawn";
}

// ---------------------------------------------------------------------------------------------
// The printable glyphs.

TEST_P(RomFontTest, SpaceAndTheUnassignedCodesAreBlank) {
  const FontCase& font = GetParam();
  std::vector<int> blank = {32, 127};
  for (int code = 0; code < 32; ++code) blank.push_back(code);
  for (int code = 128; code < 176; ++code) blank.push_back(code);
  for (int code = 224; code < 256; ++code) blank.push_back(code);
  for (int code : blank) EXPECT_FALSE(HasInk(GlyphOf(font, code))) << Name(code) << "\n" << Picture(GlyphOf(font, code));
}

TEST_P(RomFontTest, EveryPrintableGlyphHasInkAndNoTwoAreAlike) {
  const FontCase& font = GetParam();
  // Keyed by the glyph's bytes as text: GCC 12 at -O2 warns falsely on comparing vectors.
  std::map<std::string, int> seen;
  for (int code = 33; code <= 126; ++code) {
    const Glyph glyph = GlyphOf(font, code);
    EXPECT_TRUE(HasInk(glyph)) << Name(code);
    const auto [it, fresh] = seen.emplace(std::string(glyph.begin(), glyph.end()), code);
    EXPECT_TRUE(fresh) << Name(code) << " looks like " << Name(it->second) << "\n" << Picture(glyph);
  }
}

TEST_P(RomFontTest, LettersLeaveTheRightmostColumnBlank) {
  // Only the underscore runs through the last column, so that a row of them is one line.
  const FontCase& font = GetParam();
  for (int code = 33; code <= 126; ++code) {
    if (code == '_') continue;
    const Glyph glyph = GlyphOf(font, code);
    for (int r = 0; r < font.rows; ++r) EXPECT_FALSE(Ink(glyph, r, 7)) << Name(code) << " row " << r << "\n" << Picture(glyph);
  }
}

TEST_P(RomFontTest, LettersAndDigitsStandOnTheBaseline) {
  // Capitals, digits, the tall small letters and the dots of i and j start on the cap line;
  // the other small letters (and t, which is shorter) start lower. Only the descenders reach
  // below the baseline, and nothing lies above the cap line.
  const FontCase& font = GetParam();
  const std::string descenders = "gjpqy";
  const std::string startLower = "acegmnopqrstuvwxyz";
  std::string all;
  for (char c = 'A'; c <= 'Z'; ++c) all += c;
  for (char c = 'a'; c <= 'z'; ++c) all += c;
  for (char c = '0'; c <= '9'; ++c) all += c;
  for (char c : all) {
    const Glyph glyph = GlyphOf(font, c);
    SCOPED_TRACE(Name(c) + "\n" + Picture(glyph));
    const bool descends = descenders.find(c) != std::string::npos;
    bool below = false;
    for (int r = font.baseline + 1; r < font.rows; ++r) below |= RowHasInk(glyph, r);
    EXPECT_EQ(below, descends);
    if (!descends) {
      EXPECT_TRUE(RowHasInk(glyph, font.baseline));
    }
    for (int r = 0; r < font.capTop; ++r) EXPECT_FALSE(RowHasInk(glyph, r)) << "row " << r;
    EXPECT_EQ(RowHasInk(glyph, font.capTop), startLower.find(c) == std::string::npos);
  }
}

// Whether some column has ink on every row from..to.
bool HasVerticalStroke(const Glyph& glyph, int from, int to) {
  for (int c = 0; c < 8; ++c) {
    bool full = true;
    for (int r = from; r <= to; ++r) full &= Ink(glyph, r, c);
    if (full) return true;
  }
  return false;
}

// Whether the blank pixel at (row, column) is enclosed by ink, by filling from it.
bool IsEnclosed(const Glyph& glyph, int row, int column) {
  const int rows = static_cast<int>(glyph.size());
  std::vector<bool> visited(static_cast<size_t>(rows * 8));
  std::vector<std::pair<int, int>> todo = {{row, column}};
  while (!todo.empty()) {
    const auto [r, c] = todo.back();
    todo.pop_back();
    if (r < 0 || r >= rows || c < 0 || c >= 8) return false;
    if (Ink(glyph, r, c) || visited[static_cast<size_t>(r * 8 + c)]) continue;
    visited[static_cast<size_t>(r * 8 + c)] = true;
    todo.insert(todo.end(), {{r + 1, c}, {r - 1, c}, {r, c + 1}, {r, c - 1}});
  }
  return true;
}

TEST_P(RomFontTest, ShapesReadAsTheirCharacters) {
  const FontCase& font = GetParam();
  const int middle = (font.capTop + font.baseline) / 2;
  const Glyph capitalI = GlyphOf(font, 'I');
  EXPECT_TRUE(HasVerticalStroke(capitalI, font.capTop, font.baseline)) << Picture(capitalI);
  const Glyph bar = GlyphOf(font, '|');
  EXPECT_TRUE(HasVerticalStroke(bar, font.capTop, font.baseline)) << Picture(bar);

  // The underscore is a full line on the last row and nothing else.
  const Glyph underscore = GlyphOf(font, '_');
  for (int r = 0; r < font.rows; ++r) EXPECT_EQ(underscore[static_cast<size_t>(r)], r == font.rows - 1 ? 0xFF : 0) << r;

  // A minus is one horizontal bar near the middle; an equals sign is two.
  const Glyph minus = GlyphOf(font, '-');
  std::vector<int> minusRows;
  for (int r = 0; r < font.rows; ++r)
    if (RowHasInk(minus, r)) minusRows.push_back(r);
  ASSERT_EQ(minusRows.size(), 1u) << Picture(minus);
  EXPECT_NEAR(minusRows[0], middle, 1);
  int equalsRows = 0;
  for (uint8_t row : GlyphOf(font, '=')) equalsRows += row != 0;
  EXPECT_EQ(equalsRows, 2);

  // O and the round digits and letters enclose a hole; the zero has a stroke through its middle.
  for (char c : std::string("O0o")) {
    const Glyph glyph = GlyphOf(font, c);
    int hole = -1;
    for (int r = font.capTop; r <= font.baseline && hole < 0; ++r)
      if (!Ink(glyph, r, 3) && IsEnclosed(glyph, r, 3)) hole = r;
    EXPECT_GE(hole, 0) << Name(c) << "\n" << Picture(glyph);
  }
  const Glyph zero = GlyphOf(font, '0');
  EXPECT_TRUE(Ink(zero, middle, 3)) << Picture(zero);
  const Glyph capitalO = GlyphOf(font, 'O');
  EXPECT_FALSE(Ink(capitalO, middle, 3)) << Picture(capitalO);

  // The full stop sits on the baseline and nowhere above the lower part of the cell.
  const Glyph stop = GlyphOf(font, '.');
  EXPECT_TRUE(RowHasInk(stop, font.baseline));
  for (int r = 0; r <= middle; ++r) EXPECT_FALSE(RowHasInk(stop, r)) << Picture(stop);
}

// ---------------------------------------------------------------------------------------------
// The box-drawing and block symbols.

// Line styles of a box-drawing arm: none, single, double.
enum Arm { kNone, kSingle, kDouble };

// The arms of the box-drawing codes 179..218 in the PC character set: up, down, left, right.
struct BoxCase {
  int code;
  Arm up, down, left, right;
};

const BoxCase kBoxes[] = {
    {179, kSingle, kSingle, kNone, kNone},     {180, kSingle, kSingle, kSingle, kNone},
    {181, kSingle, kSingle, kDouble, kNone},   {182, kDouble, kDouble, kSingle, kNone},
    {183, kNone, kDouble, kSingle, kNone},     {184, kNone, kSingle, kDouble, kNone},
    {185, kDouble, kDouble, kDouble, kNone},   {186, kDouble, kDouble, kNone, kNone},
    {187, kNone, kDouble, kDouble, kNone},     {188, kDouble, kNone, kDouble, kNone},
    {189, kDouble, kNone, kSingle, kNone},     {190, kSingle, kNone, kDouble, kNone},
    {191, kNone, kSingle, kSingle, kNone},     {192, kSingle, kNone, kNone, kSingle},
    {193, kSingle, kNone, kSingle, kSingle},   {194, kNone, kSingle, kSingle, kSingle},
    {195, kSingle, kSingle, kNone, kSingle},   {196, kNone, kNone, kSingle, kSingle},
    {197, kSingle, kSingle, kSingle, kSingle}, {198, kSingle, kSingle, kNone, kDouble},
    {199, kDouble, kDouble, kNone, kSingle},   {200, kDouble, kNone, kNone, kDouble},
    {201, kNone, kDouble, kNone, kDouble},     {202, kDouble, kNone, kDouble, kDouble},
    {203, kNone, kDouble, kDouble, kDouble},   {204, kDouble, kDouble, kNone, kDouble},
    {205, kNone, kNone, kDouble, kDouble},     {206, kDouble, kDouble, kDouble, kDouble},
    {207, kSingle, kNone, kDouble, kDouble},   {208, kDouble, kNone, kSingle, kSingle},
    {209, kNone, kSingle, kDouble, kDouble},   {210, kNone, kDouble, kSingle, kSingle},
    {211, kDouble, kNone, kNone, kSingle},     {212, kSingle, kNone, kNone, kDouble},
    {213, kNone, kSingle, kNone, kDouble},     {214, kNone, kDouble, kNone, kSingle},
    {215, kDouble, kDouble, kSingle, kSingle}, {216, kSingle, kSingle, kDouble, kDouble},
    {217, kSingle, kNone, kSingle, kNone},     {218, kNone, kSingle, kNone, kSingle},
};

TEST_P(RomFontTest, BoxLinesMeetTheCellEdgesWhereTheirNeighboursContinueThem) {
  // A vertical arm leaves the cell on column 3 (single) or columns 2 and 4 (double); a
  // horizontal arm on the middle row or the rows beside it. Cells side by side or stacked then
  // join without gaps, and an edge without an arm is blank.
  const FontCase& font = GetParam();
  const int middle = font.rows / 2 - 1;
  const auto columns = [](Arm arm) {
    return arm == kNone ? std::set<int>{} : arm == kSingle ? std::set<int>{3} : std::set<int>{2, 4};
  };
  const auto rows = [&](Arm arm) {
    return arm == kNone ? std::set<int>{} : arm == kSingle ? std::set<int>{middle} : std::set<int>{middle - 1, middle + 1};
  };
  for (const BoxCase& box : kBoxes) {
    const Glyph glyph = GlyphOf(font, box.code);
    std::set<int> top, bottom, left, right;
    for (int c = 0; c < 8; ++c) {
      if (Ink(glyph, 0, c)) top.insert(c);
      if (Ink(glyph, font.rows - 1, c)) bottom.insert(c);
    }
    for (int r = 0; r < font.rows; ++r) {
      if (Ink(glyph, r, 0)) left.insert(r);
      if (Ink(glyph, r, 7)) right.insert(r);
    }
    SCOPED_TRACE(Name(box.code) + "\n" + Picture(glyph));
    EXPECT_EQ(top, columns(box.up));
    EXPECT_EQ(bottom, columns(box.down));
    EXPECT_EQ(left, rows(box.left));
    EXPECT_EQ(right, rows(box.right));
  }
}

TEST_P(RomFontTest, BoxLinesRunWithoutGaps) {
  // Every stroke of a box-drawing glyph goes from one edge of the cell to another: a piece of
  // ink that touches fewer than two sides is a line with a gap in it.
  const FontCase& font = GetParam();
  for (const BoxCase& box : kBoxes) {
    const Glyph glyph = GlyphOf(font, box.code);
    std::vector<bool> visited(static_cast<size_t>(font.rows * 8));
    for (int startRow = 0; startRow < font.rows; ++startRow) {
      for (int startColumn = 0; startColumn < 8; ++startColumn) {
        if (!Ink(glyph, startRow, startColumn) || visited[static_cast<size_t>(startRow * 8 + startColumn)]) continue;
        std::set<char> sides;
        std::vector<std::pair<int, int>> todo = {{startRow, startColumn}};
        while (!todo.empty()) {
          const auto [r, c] = todo.back();
          todo.pop_back();
          if (r < 0 || r >= font.rows || c < 0 || c >= 8) continue;
          if (!Ink(glyph, r, c) || visited[static_cast<size_t>(r * 8 + c)]) continue;
          visited[static_cast<size_t>(r * 8 + c)] = true;
          if (r == 0) sides.insert('t');
          if (r == font.rows - 1) sides.insert('b');
          if (c == 0) sides.insert('l');
          if (c == 7) sides.insert('r');
          todo.insert(todo.end(), {{r + 1, c}, {r - 1, c}, {r, c + 1}, {r, c - 1}});
        }
        EXPECT_GE(sides.size(), 2u) << Name(box.code) << " stroke at row " << startRow << " column " << startColumn
                                    << "\n" << Picture(glyph);
      }
    }
  }
}

TEST_P(RomFontTest, BlocksAndShadesCoverTheirShareOfTheCell) {
  const FontCase& font = GetParam();
  const auto count = [](const Glyph& glyph) {
    int n = 0;
    for (uint8_t row : glyph)
      for (int c = 0; c < 8; ++c) n += (row >> c) & 1;
    return n;
  };
  const int cell = 8 * font.rows;
  EXPECT_EQ(count(GlyphOf(font, 219)), cell);
  EXPECT_EQ(count(GlyphOf(font, 176)), cell / 4);
  EXPECT_EQ(count(GlyphOf(font, 177)), cell / 2);
  EXPECT_EQ(count(GlyphOf(font, 178)), cell * 3 / 4);

  // The halves pair up into the full block without overlapping, as do light and dark shading.
  const std::array<std::array<int, 2>, 3> pairs = {{{220, 223}, {221, 222}, {176, 178}}};
  for (const auto& [a, b] : pairs) {
    const Glyph first = GlyphOf(font, a), second = GlyphOf(font, b);
    for (int r = 0; r < font.rows; ++r) {
      EXPECT_EQ(first[static_cast<size_t>(r)] & second[static_cast<size_t>(r)], 0) << a << "/" << b << " row " << r;
      EXPECT_EQ(first[static_cast<size_t>(r)] | second[static_cast<size_t>(r)], 0xFF) << a << "/" << b << " row " << r;
    }
  }
  const Glyph lower = GlyphOf(font, 220);
  EXPECT_EQ(lower.front(), 0);
  EXPECT_EQ(lower.back(), 0xFF);
}

INSTANTIATE_TEST_SUITE_P(AllSizes, RomFontTest, ::testing::ValuesIn(kFonts),
                         [](const ::testing::TestParamInfo<FontCase>& info) {
                           return "Rows" + std::to_string(info.param.rows);
                         });

}  // namespace
