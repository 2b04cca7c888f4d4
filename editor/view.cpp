// The editor's screen. It draws on page 0, which it also shows, and hides the mouse
// module's arrow while it draws.

#include "editor/view.h"

#include <cctype>
#include <filesystem>

#include "core/core.h"
#include "editor/editor.h"
#include "mouse/mouse.h"
#include "svga/svga.h"

namespace editor {
namespace {

// The screen: the field and side bar where the game has them, two message lines and the
// pointer's cell below the field, and the strip where the game has its status bar.
constexpr int16_t kMessageY = 153;
constexpr int16_t kInfoY = 177;
constexpr int16_t kNameX = kSlotLeft + kChoiceCount * kSlotWidth + 1;
constexpr size_t kLineChars = 39;  // 8 x 8 characters across the field

// The screen's corners of the cells of a column and a row, and a cell's far edges.
int16_t CellX(int16_t column) { return static_cast<int16_t>(game::kCellWidth * column); }
int16_t CellY(int16_t row) { return static_cast<int16_t>(game::kCellHeight * row); }
int16_t CellRight(int16_t x) { return static_cast<int16_t>(x + game::kCellWidth - 1); }
int16_t CellBottom(int16_t y) { return static_cast<int16_t>(y + game::kCellHeight - 1); }

// The palette entry nearest to a colour (6 bits a component), leaving out black, which is
// the background and the sprites' transparent colour.
int32_t NearestColour(int red, int green, int blue) {
  int best = 15;
  long best_distance = -1;
  uint8_t palette[256 * 3];
  svga::GetPalette(0, 256, palette);
  for (int i = 1; i < 256; ++i) {
    const int r = palette[3 * i], g = palette[3 * i + 1], b = palette[3 * i + 2];
    const long distance =
        (r - red) * (r - red) + (g - green) * (g - green) + (b - blue) * (b - blue);
    if (best_distance < 0 || distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

}  // namespace

Colours StartScreen() {
  core::SetTransparentColor(0);
  int16_t depth = 8;
  svga::SetMode320x200(depth);
  core::ClearScreen(0);
  game::LoadArtwork();
  Colours colours;
  colours.text = NearestColour(63, 63, 63);
  colours.select = NearestColour(63, 56, 16);
  colours.mark = NearestColour(63, 16, 63);
  colours.dim = NearestColour(40, 40, 40);
  colours.grid = NearestColour(14, 14, 14);
  mouse::MouseShow();
  return colours;
}

namespace {

void Print(int16_t x, int16_t y, const std::string& text, int32_t colour) {
  svga::PrintAt(x, y, text, colour, -1);
}

// A message over two lines, broken at a blank where one is near.
void PrintMessage(const std::string& text, int32_t colour) {
  std::string first = text, second;
  if (text.size() > kLineChars) {
    size_t cut = text.rfind(' ', kLineChars);
    if (cut == std::string::npos || cut < kLineChars / 2) cut = kLineChars;
    first = text.substr(0, cut);
    second = text.substr(cut == kLineChars ? cut : cut + 1);
    if (second.size() > kLineChars) second = second.substr(0, kLineChars - 1) + "~";
  }
  Print(0, kMessageY, first, colour);
  Print(0, kMessageY + 10, second, colour);
}

// A dotted line along the top and the left edge of a cell: beside other empty cells they
// make a faint grid, which shows where a click lands.
void DrawGridCell(int16_t x, int16_t y, int32_t colour) {
  constexpr int16_t kDots = static_cast<int16_t>(0xAAAA);
  core::DrawLine(x, y, CellRight(x), y, colour, kDots);
  core::DrawLine(x, static_cast<int16_t>(y + 2), x, CellBottom(y), colour, kDots);
}

// The eraser's mark: an empty cell, crossed out.
void DrawEraser(int16_t x, int16_t y, int32_t colour) {
  const int16_t right = CellRight(x), bottom = CellBottom(y);
  core::DrawBox(x, y, right, bottom, colour);
  core::DrawLine(x, y, right, bottom, colour, -1);
  core::DrawLine(x, bottom, right, y, colour, -1);
}

// What a click on the cell under the pointer would place there, framed by dashes.
void DrawPreview(const ScreenView& view) {
  if (view.hover_row < 0 || view.stroking || view.prompt != Prompt::kNone) return;
  const int16_t x = CellX(view.hover_column), y = CellY(view.hover_row);
  const int16_t right = CellRight(x), bottom = CellBottom(y);
  core::FillBox(x, y, right, bottom, 0);
  if (view.pen == 0) {
    DrawEraser(x, y, view.colours.dim);
    return;
  }
  game::DrawBrick(x, y, view.pen);
  constexpr int16_t kDashes = static_cast<int16_t>(0xCCCC);
  core::DrawLine(x, y, right, y, view.colours.select, kDashes);
  core::DrawLine(x, bottom, right, bottom, view.colours.select, kDashes);
  core::DrawLine(x, y, x, bottom, view.colours.select, kDashes);
  core::DrawLine(right, y, right, bottom, view.colours.select, kDashes);
}

void DrawCells(const ScreenView& view) {
  const game::FieldCodes& cells = view.cells;
  game::DrawField(cells);
  for (int16_t r = 0; r < game::kFieldRows; ++r)
    for (int16_t c = 0; c < game::kFieldColumns; ++c)
      if (cells[r][c] == 0) DrawGridCell(CellX(c), CellY(r), view.colours.grid);
  // A code that the game reads but draws as an empty cell gets a frame, so that it is
  // neither lost from sight nor taken for a brick.
  for (int16_t r = 0; r < game::kFieldRows; ++r) {
    for (int16_t c = 0; c < game::kFieldColumns; ++c) {
      const int16_t code = cells[r][c];
      if (code == 0 || game::HasBrickSprite(code)) continue;
      const int16_t x = CellX(c), y = CellY(r);
      core::DrawBox(static_cast<int16_t>(x + 2), static_cast<int16_t>(y + 2),
                    static_cast<int16_t>(CellRight(x) - 2), static_cast<int16_t>(CellBottom(y) - 2),
                    view.colours.mark);
    }
  }
}

void DrawStrip(const ScreenView& view) {
  const Colours& colours = view.colours;
  for (int16_t i = 0; i < kChoiceCount; ++i) {
    const int16_t x = static_cast<int16_t>(kSlotLeft + i * kSlotWidth);
    const int16_t swatch = static_cast<int16_t>(x + 9);
    const bool selected = kChoices[i].code == view.pen;
    // The selected code: its key in black on the mark's colour, and a bar over the slot.
    if (selected) {
      core::FillBox(x, static_cast<int16_t>(kStripY - 3), static_cast<int16_t>(x + 32),
                    static_cast<int16_t>(kStripY - 2), colours.select);
      // Glyphs such as r and g reach the left edge of their cell, where black on black
      // would cut a column off the label: a column of the mark's colour goes before it.
      core::FillBox(static_cast<int16_t>(x - 1), static_cast<int16_t>(kStripY + 1),
                    static_cast<int16_t>(x - 1), static_cast<int16_t>(kStripY + 8),
                    colours.select);
    }
    svga::PrintAt(x, static_cast<int16_t>(kStripY + 1), std::string(1, kChoices[i].key),
                  selected ? 0 : colours.text, selected ? colours.select : -1);
    if (kChoices[i].code == 0) {
      DrawEraser(swatch, kStripY, colours.dim);
    } else {
      game::DrawBrick(swatch, kStripY, kChoices[i].code);
    }
  }
  // The file's name, with a star while there are unsaved changes.
  std::string name = ShortName(std::filesystem::path(view.shown).filename().string(), 8);
  if (view.modified) name += "*";
  Print(kNameX, static_cast<int16_t>(kStripY + 1), name, colours.text);
}

}  // namespace

std::string ShortName(const std::string& name, size_t width) {
  if (name.size() <= width || width < 3) return name.substr(0, width);
  // Levels are .txt files; a name too long to show whole spends no room on that.
  std::string stem = name;
  if (stem.size() > 4) {
    std::string ending = stem.substr(stem.size() - 4);
    for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ending == ".txt") stem.resize(stem.size() - 4);
  }
  if (stem.size() <= width) return stem;
  // Names of one collection share their start (level-castle, level-cave): the end tells
  // them apart, so it gets the room that three letters of the start leave.
  const size_t head = width >= 6 ? 3 : 1;
  const size_t tail = width - 1 - head;
  return stem.substr(0, head) + "~" + stem.substr(stem.size() - tail);
}

void DrawScreen(const ScreenView& view) {
  mouse::MouseHide();
  core::ClearScreen(0);
  DrawCells(view);
  DrawPreview(view);
  game::DrawSideBar();
  std::string line;
  switch (view.prompt) {
    case Prompt::kClear:
      line = "clear the whole field? y clears it, any other key keeps it";
      break;
    case Prompt::kQuit:
      line = "unsaved changes: s saves and quits, q quits anyway, other keys go back";
      break;
    case Prompt::kRecover:
      line = "unsaved changes from before: r takes them, d deletes, other keys leave them";
      break;
    case Prompt::kNone:
      line = view.message.empty() ? "keys: 1-4 r g 0 u y c t s q" : view.message;
      break;
  }
  PrintMessage(line, view.colours.text);
  if (view.hover_row >= 0) {
    const int16_t code = view.cells[view.hover_row][view.hover_column];
    Print(0, kInfoY,
          "row " + std::to_string(view.hover_row + 1) + " column " +
              std::to_string(view.hover_column + 1) + " code " + std::to_string(code) +
              (code == 0 || game::HasBrickSprite(code) ? "" : " not drawn"),
          view.colours.text);
  }
  DrawStrip(view);
  mouse::MouseShow();
}

}  // namespace editor
