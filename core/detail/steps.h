// Internal to the layers above the core, not installed: the steps that the mouse interface
// adds to the core's mode set and page flip, and the raw state that the mouse and the
// readers set for a moment and put back.
#pragma once

#include <cstdint>

namespace core {

// The mouse interface's steps in SetVideoMode and ShowPage.
struct MouseSteps {
  void (*before_mode_set)();   // before step 1 of SetVideoMode
  void (*after_mode_set)();    // after step 5 of SetVideoMode
  void (*after_visible_page)();   // ShowPage: after VisiblePage is set (step 2)
  void (*after_visible_line)();   // ShowPage: after VisibleFirstLine is set (step 3)
  void (*after_display_start)();  // ShowPage: after the display start (step 4)
};
// Installs the steps (the record must outlive the run; any member may be nullptr);
// nullptr removes them; ResetCore keeps them.
void SetMouseSteps(const MouseSteps* steps);
// The mouse draws its cursor on the visible page through these two.
// Sets the first scan line that drawing addresses, without changing ActivePage. The
// caller puts back the value it found.
void SetActiveFirstLine(int16_t line);
// Sets the raw key (a pixel value, no colour conversion); negative for none.
void SetTransparentKey(int32_t key);

}  // namespace core
