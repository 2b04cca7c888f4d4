// shapes: lines of every style, boxes, circles, filled circles and text, one page for each
// pixel kind (8, 15, 16 and 32 bits per pixel) of a 640 x 480 mode.
//
// Keys: space, enter, right or page down for the next page; backspace, left or page up for
// the one before; q or esc to quit. The last page goes on to the end.
#include <initializer_list>
#include <string>

#include "host/program.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "shapes_page.h"
#include "svga/svga.h"

namespace {

using shapes::DrawPage;
using shapes::kPageCount;

bool Is(const std::string& key, std::initializer_list<const char*> keys) {
  for (const char* k : keys) {
    // Keys without a character are a zero byte and the scan code.
    const std::string wanted = k[0] == '\0' ? std::string(k, 2) : std::string(k);
    if (key == wanted) return true;
  }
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
      if (Is(key, {"q", "Q", "\x1b"})) {
        svga::RestoreTextMode();
        platform::EndProgram();
      }
      if (Is(key, {" ", "\r", "\0\x4d", "\0\x51"})) {
        if (++page == kPageCount) {
          svga::RestoreTextMode();
          platform::EndProgram();
        }
        break;
      }
      if (Is(key, {"\x08", "\0\x4b", "\0\x49"}) && page > 0) {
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
  program.main = Shapes;
  return host::RunMain(argc, argv, program);
}
