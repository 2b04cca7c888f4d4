// shapes: lines of every style, boxes, circles, filled circles and text, one page for each
// pixel kind (8, 15, 16 and 32 bits per pixel) of a 640 x 480 mode.
//
// Keys: space, enter, right or page down for the next page; backspace, left or page up for
// the one before; q or esc to quit. The last page goes on to the end.
#include <initializer_list>
#include <string>
#include <string_view>

#include "host/program.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "shapes_page.h"
#include "svga/svga.h"

namespace {

using shapes::DrawPage;
using shapes::kPageCount;

namespace keys = platform::key;

// Whether the key is one of `wanted`.
bool Is(const std::string& key, std::initializer_list<std::string_view> wanted) {
  for (const std::string_view k : wanted)
    if (key == k) return true;
  return false;
}

void Shapes() {
  int page = 0;
  for (;;) {
    DrawPage(page);
    std::string key;
    // Waits for a key that does something.
    for (;;) {
      platform::WaitKey();
      key = platform::PollKey();
      if (Is(key, {"q", "Q", keys::kEscape})) {
        svga::RestoreTextMode();
        platform::EndProgram();
      }
      if (Is(key, {keys::kSpace, keys::kEnter, keys::kRight, keys::kPageDown})) {
        if (++page == kPageCount) {
          svga::RestoreTextMode();
          platform::EndProgram();
        }
        break;
      }
      if (Is(key, {keys::kBackspace, keys::kLeft, keys::kPageUp}) && page > 0) {
        --page;
        break;
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  host::Program program;
  program.info.name = "shapes";
  program.info.summary =
      "Lines, boxes, circles and text in every pixel kind, one page each.";
  program.info.more_help =
      "keys:\n  space, enter, right, page down   next page\n"
      "  backspace, left, page up         page before\n  q, esc                           quit\n";
  program.reset = svga::ResetGraphics;
  program.main = Shapes;
  return host::RunMain(argc, argv, program);
}
