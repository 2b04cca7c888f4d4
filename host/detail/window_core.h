// Internal to host/, not installed: what every window host shares, whatever shows the picture (an SDL window, a page's
// canvas): when the picture must be shown again, which of its rows changed, its
// conversion to the window's 32-bit pixels, the wait for a key, and the close. A backend
// adds only its events and its present. Only the window hosts include this.
#pragma once

#include <cstdint>
#include <vector>

#include "host/detail/display_image.h"
#include "host/session_host.h"

namespace host {

// Where the red, green and blue bytes of a 32-bit window pixel lie, and the bits that
// make it opaque.
struct PixelLayout {
  uint8_t red_shift = 16, green_shift = 8, blue_shift = 0;
  uint32_t opaque = 0xff000000u;
};

// ARGB, the usual layout of a window's 32-bit pixels (SDL's ARGB8888).
constexpr PixelLayout kArgbLayout{16, 8, 0, 0xff000000u};
// Red, green, blue, alpha in this order in memory (a canvas's RGBA) on a little-endian
// machine, which the page's WebAssembly always is.
constexpr PixelLayout kRgbaBytesLayout{0, 8, 16, 0xff000000u};

// Rows [first, first + count) of a picture.
struct RowBand {
  int first = 0;
  int count = 0;
};

// Converts rows [first, last) of `image` to 32-bit pixels in `layout`; `pixels` holds the
// whole picture, width x height, and only those rows are written.
void ConvertRows(const DisplayImage& image, const PixelLayout& layout, int first, int last,
                 uint32_t* pixels);

// The rows in which two pictures of the same size and kind differ, as bands: neighbouring
// changed rows, and changed rows fewer than `gap` apart, make one band.
std::vector<RowBand> ChangedRows(const DisplayImage& before, const DisplayImage& after,
                                 int gap = 8);

// The picture's rows and columns in a view of another size: nearest neighbours, each
// view pixel taking the picture pixel under its centre.
struct ScaleMap {
  std::vector<int> columns;    // for each column of the view, the picture's column
  std::vector<int> row_start;  // for each row of the picture, the first row of the view that
                               // shows it; one more entry, the view's height, ends the last
  int width = 0, height = 0;   // the picture's size the map was made for
  int view_w = 0, view_h = 0;  // the view's size

  void Make(int picture_w, int picture_h, int w, int h);
};

// A picture ready for the window: every row converted; `bands` are the rows that changed
// since the picture the window last showed. With `whole`, the window must be drawn whole
// (the first picture, another size, a window that lost its contents) and `bands` holds
// every row.
struct WindowPicture {
  const uint32_t* pixels = nullptr;  // width x height pixels, rows from the top
  int width = 0, height = 0;
  const std::vector<RowBand>* bands = nullptr;
  bool whole = true;
};

class WindowCore : public SessionHost {
 public:
  using SessionHost::SessionHost;

  void DisplayChanged() override { changed_ = true; }

 protected:
  // The backend's present: puts the picture in the window.
  virtual void Show(const WindowPicture& picture) = 0;
  // The backend's wait for its events while the program waits for a key: returns after
  // at most a fraction of a second, having handled what came.
  virtual void WaitForEvents() = 0;
  // Brings the window up to date when the picture changed; a backend that shows the
  // picture later (at the display's next frame) overrides it and calls Present then.
  virtual void Refresh() { Present(); }

  // Delivers live input up to the first key, showing the picture and waiting for the
  // backend's events meanwhile; a close or an end signal ends the program (a close that
  // the program answers itself ends the wait instead).
  bool WaitLive(uint32_t tick) override;

  // Shows the picture when it changed since it was shown, or the whole of it when the
  // window must be drawn again. True when the backend was asked to show it.
  bool Present();
  // Whether Present would show anything now. Looks at the display, so it costs a capture.
  bool PresentDue();
  // The window lost its contents or changed its size: the next present draws it whole.
  void Redraw() { redraw_ = true; }
  bool RedrawPending() const { return redraw_; }
  // The program changed the display since the picture was last shown.
  bool ChangePending() const { return changed_; }
  // The window's pixels take this layout from now on.
  void SetPixelLayout(const PixelLayout& layout);

  // The player closed the window (or the page asked the program to end).
  void RequestClose() { closed_ = true; }
  // Ends the program as a closed window does when a close was asked for, or, for a
  // program that answers closes itself, hands the close to it once and gives true.
  bool CheckClosed(uint32_t tick) {
    if (!closed_) return false;
    closed_ = false;
    Close(tick);
    return true;
  }

 private:
  PixelLayout layout_ = kArgbLayout;  // the window's pixels
  DisplayImage shown_;                // the picture the window shows
  DisplayImage next_;                 // the display as last captured
  std::vector<uint32_t> pixels_;      // shown_ in the window's pixels
  std::vector<RowBand> bands_;        // the rows of the last present
  bool redraw_ = true;                // the window must be drawn whole
  bool changed_ = false;              // the program changed the display since it was shown
  bool closed_ = false;               // a close was asked for
};

}  // namespace host
