// Fuzzes the graphics library as a program of its own would call it: the input is decoded
// into a sequence of public calls of the core, the mouse interface and the SVGA layer,
// with arbitrary arguments, on a fresh emulated machine. Every buffer the calls read or
// write is the fuzzer's own, sized exactly as the call's contract asks at that moment, so
// the sanitizers see any access beyond it.
//
// Byte 0 chooses the adapter, byte 1 the mode set that starts the run; then each call
// takes one byte for its kind and as many as its arguments need. An input that runs out
// reads zeros, and a run ends after kMaxCalls calls, so every input does bounded work.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/detail/steps.h"
#include "fuzz/fuzz_support.h"
#include "mouse/mouse.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/mouse_driver.h"
#include "svga/svga.h"

namespace {

constexpr int kMaxCalls = 48;
// The largest buffer a call is given; a rectangle whose record would need more is not
// asked for (its caller would have to own that much storage).
constexpr size_t kMaxBuffer = 256u << 10;
constexpr int kSlots = 4;

// The input, read from the front. Past its end every byte is 0.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t U8() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t U16() {
    const uint16_t low = U8();
    return static_cast<uint16_t>(low | (U8() << 8));
  }
  int16_t S16() { return static_cast<int16_t>(U16()); }
  int32_t S32() {
    const uint32_t low = U16();
    return static_cast<int32_t>(low | (uint32_t{U16()} << 16));
  }
  bool Empty() const { return at_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

platform::ModeEntry Entry(uint16_t number, uint16_t width, uint16_t height, uint8_t bits,
                          uint16_t granularity, uint16_t bytes_per_line, int16_t pages) {
  platform::ModeEntry m;
  m.number = number;
  m.width = width;
  m.height = height;
  m.bits_per_pixel = bits;
  m.memory_model = bits == 8 ? 4 : 6;
  switch (bits) {
    case 15: m.red_mask = m.green_mask = m.blue_mask = 5; break;
    case 16: m.red_mask = 5, m.green_mask = 6, m.blue_mask = 5; break;
    case 32: m.red_mask = m.green_mask = m.blue_mask = 8; break;
    default: break;
  }
  m.granularity_kb = granularity;
  m.bytes_per_line = bytes_per_line;
  m.image_pages = pages;
  return m;
}

// The adapters a run may start on.
const std::vector<platform::AdapterProfile>& Profiles() {
  static const std::vector<platform::AdapterProfile> profiles = [] {
    std::vector<platform::AdapterProfile> list;
    // The default adapter cut to 1 MB: every mode set clears video memory.
    platform::AdapterProfile small = platform::SvgaProfile();
    small.memory_bytes = 1u << 20;
    std::erase_if(small.modes, [&](const platform::ModeEntry& m) {
      const uint32_t bytes = m.bits_per_pixel == 8 ? 1 : m.bits_per_pixel == 32 ? 4 : 2;
      return uint32_t{m.width} * m.height * bytes > small.memory_bytes;
    });
    list.push_back(small);
    // The full default adapter, with its large modes.
    list.push_back(platform::SvgaProfile());
    list.push_back(platform::VgaProfile());
    // Odd tables: 4 KB and other granularities, scan lines that split pixels across
    // banks, more pages claimed than memory holds, widths beyond the 16-bit range.
    platform::AdapterProfile odd;
    odd.name = "fuzz-odd";
    odd.memory_bytes = 512u << 10;
    odd.modes = {Entry(0x100, 320, 200, 8, 4, 0, -1),
                 Entry(0x101, 320, 200, 16, 4, 643, -1),
                 Entry(0x102, 320, 200, 32, 4, 1280, 255),
                 Entry(0x103, 317, 203, 15, 3, 0, 7),
                 Entry(0x104, 320, 200, 8, 0, 0, -1),
                 Entry(0x105, 320, 200, 8, 128, 0, -1),
                 Entry(0x106, 40000, 4, 8, 64, 0, -1),
                 Entry(0x107, 2000, 10, 32, 4, 8000, 3),
                 Entry(0x108, 1, 1, 8, 1, 0, 255),
                 Entry(0x10D, 320, 200, 15, 16, 0, -1),
                 Entry(0x10E, 320, 200, 16, 64, 0, -1),
                 Entry(0x10F, 320, 200, 32, 2, 0, -1)};
    list.push_back(odd);
    list.push_back(platform::NoVbeProfile());
    return list;
  }();
  return profiles;
}

struct Run {
  Input& in;
  std::vector<std::vector<uint8_t>> slots = std::vector<std::vector<uint8_t>>(kSlots);

  const core::VideoState& V() const { return core::GetVideoState(); }
  size_t Bytes() const { return static_cast<size_t>(V().BytesPerPixel); }

  // A coordinate, mostly at the places where arithmetic goes wrong.
  int16_t Coord() {
    const uint8_t kind = in.U8();
    const int16_t small = static_cast<int8_t>(in.U8());
    switch (kind % 10) {
      case 0: return -32768;
      case 1: return 32767;
      case 2: return static_cast<int16_t>(32767 - (small & 0x7F));
      case 3: return static_cast<int16_t>(-32768 + (small & 0x7F));
      case 4: return static_cast<int16_t>(V().ModeWidth + small);
      case 5: return static_cast<int16_t>(V().ModeHeight + small);
      case 6: return in.S16();
      default: return static_cast<int16_t>(small * (kind / 10 + 1));
    }
  }

  int16_t Page() {
    const uint8_t b = in.U8();
    if (b < 200) return static_cast<int16_t>(b % 8);
    return in.S16();
  }

  int32_t Colour() {
    const uint8_t b = in.U8();
    switch (b % 4) {
      case 0: return -1;
      case 1: return b >> 2;
      default: return in.S32();
    }
  }

  // Bytes of a record with this header at the current pixel size.
  size_t RecordBytes(uint16_t w0, uint16_t h0) const {
    return 4 + (size_t{w0} + 1) * (size_t{h0} + 1) * Bytes();
  }

  // A record of any header whose storage is exactly what the header claims, or nothing
  // when that is beyond what the fuzzer lends.
  bool MakeRecord(std::vector<uint8_t>& record) {
    uint16_t w0, h0;
    switch (in.U8() % 4) {
      case 0: w0 = in.U8(), h0 = in.U8(); break;
      case 1: w0 = 15, h0 = 15; break;
      case 2: w0 = in.U16(), h0 = in.U8() % 4; break;
      default: w0 = in.U8() % 4, h0 = in.U16(); break;
    }
    const size_t bytes = RecordBytes(w0, h0);
    if (bytes > kMaxBuffer) return false;
    record.assign(bytes, in.U8());
    std::memcpy(record.data(), &w0, 2);
    std::memcpy(record.data() + 2, &h0, 2);
    for (size_t i = 4; i < bytes && i < 64; ++i) record[i] = in.U8();
    return true;
  }

  // A slot's record, its storage grown to what its header claims at the current pixel
  // size (a caller that changed the pixel size sizes its storage for the new one).
  std::vector<uint8_t>* Slot() {
    std::vector<uint8_t>& record = slots[in.U8() % kSlots];
    if (record.size() < 4) return nullptr;
    uint16_t w0, h0;
    std::memcpy(&w0, record.data(), 2);
    std::memcpy(&h0, record.data() + 2, 2);
    const size_t bytes = RecordBytes(w0, h0);
    if (bytes > kMaxBuffer) return nullptr;
    record.resize(bytes);
    return &record;
  }

  void SetModeBySize() {
    static constexpr int16_t kSizes[][2] = {
        {320, 200},  {320, 240},  {320, 400},  {320, 480},  {400, 300},   {512, 384},
        {640, 350},  {640, 400},  {640, 480},  {800, 600},  {1024, 768},  {1152, 864},
        {1280, 1024}, {1600, 1200}, {40000 - 65536, 4}, {317, 203}};
    static constexpr int16_t kDepths[] = {8, 15, 16, 32, 8, 15, 16, 32, 24, 4, -1};
    const uint8_t b = in.U8();
    const int16_t* size = kSizes[b % 16];
    int16_t depth = kDepths[(b >> 4) % 11];
    svga::SetVesaMode(size[0], size[1], depth);
  }

  // A mode set through the core alone, in the order the mode-setting layer uses, or with
  // any pixel format and mode number.
  void SetModeDirectly() {
    const uint8_t b = in.U8();
    const auto& modes = platform::CurrentProfile().modes;
    if (b & 0x80) (void)core::DetectVbe();
    core::SetPixelFormat(static_cast<int16_t>(b & 0x83) == 0x83 ? in.S16() : (b >> 2) & 3);
    int16_t mode;
    if ((b & 0x70) == 0x70) {
      mode = in.S16();
    } else if ((b & 0x70) == 0x60 || modes.empty()) {
      mode = 0x13;
    } else {
      mode = static_cast<int16_t>(modes[in.U8() % modes.size()].number);
    }
    core::SetVideoMode(mode);
    if (b & 0x40) core::SelectBiosFont(static_cast<int16_t>(in.U8() % 4));
  }

  void WriteFontFile() {
    static constexpr uint16_t kCells[] = {0, 1, 7, 8, 9, 15, 16, 17, 24, 255, 4096, 32767, 65535};
    uint16_t width = kCells[in.U8() % 13], height = kCells[in.U8() % 13];
    if (in.U8() & 1) width = in.U16();
    if (in.U8() & 1) height = in.U16();
    const size_t length = in.U16() % 4200;
    std::vector<uint8_t> file(length, 0);
    for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 37 + 11);
    for (size_t i = 4; i < file.size() && i < 40; ++i) file[i] = in.U8();
    if (file.size() >= 4) {
      std::memcpy(file.data(), &width, 2);
      std::memcpy(file.data() + 2, &height, 2);
    }
    svga::LoadFontFile(fuzz::WriteInput("font.fnt", file.data(), file.size()));
  }

  std::string Text() {
    const size_t length = in.U8() % 48;
    std::string text;
    for (size_t i = 0; i < length; ++i) {
      const uint8_t c = in.U8();
      text.push_back(static_cast<char>(c == 0 ? 0xDB : c));
    }
    return text;
  }

  void Call() {
    const uint8_t op = in.U8();
    switch (op % 48) {
      case 0: SetModeBySize(); break;
      case 1: SetModeDirectly(); break;
      case 2: core::SetActivePage(Page()); break;
      case 3: core::ShowPage(Page()); break;
      case 4: {
        const int16_t a = Coord(), b = Coord(), c = Coord(), d = Coord();
        core::SetClipRect(a, b, c, d);
        break;
      }
      case 5: {
        const int16_t x = Coord(), y = Coord();
        core::PutPixel(x, y, Colour());
        break;
      }
      case 6: {
        const int16_t x = Coord(), y = Coord();
        (void)core::GetPixel(x, y);
        break;
      }
      case 7: core::ClearScreen(Colour()); break;
      case 8: {
        const int16_t a = Coord(), b = Coord(), c = Coord(), d = Coord();
        if (op & 0x80) {
          core::FillBox(a, b, c, d, Colour());
        } else {
          core::DrawBox(a, b, c, d, Colour());
        }
        break;
      }
      case 9: {
        const int16_t a = Coord(), b = Coord(), c = Coord(), d = Coord();
        const int32_t colour = Colour();
        core::DrawLine(a, b, c, d, colour, in.S16());
        break;
      }
      case 10: {
        const int16_t y = Coord(), a = Coord(), b = Coord();
        core::DrawHLine(y, a, b, Colour());
        break;
      }
      case 11: {
        // Radii up to 32767 take tens of thousands of steps each: they come only now and
        // then, so that runs stay quick.
        const int16_t x = Coord(), y = Coord();
        const int16_t r = (in.U8() & 7) == 0 ? Coord() : static_cast<int16_t>(in.U8() - 8);
        if (op & 0x80) {
          core::FillCircle(x, y, r, Colour());
        } else {
          core::DrawCircle(x, y, r, Colour());
        }
        break;
      }
      case 12: core::SetTransparentColor(Colour()); break;
      case 13: core::SetTransparentKey(in.S32()); break;
      case 14: {
        // A capture into a slot whose storage is exactly the record the rectangle asks for.
        const int16_t x1 = Coord(), y1 = Coord();
        int16_t x2 = Coord(), y2 = Coord();
        if (op & 0x80) {
          x2 = static_cast<int16_t>(x1 + (in.U8() & 31));
          y2 = static_cast<int16_t>(y1 + (in.U8() & 31));
        }
        const uint16_t w0 = static_cast<uint16_t>(std::abs(int32_t{x2} - x1));
        const uint16_t h0 = static_cast<uint16_t>(std::abs(int32_t{y2} - y1));
        const size_t bytes = RecordBytes(w0, h0);
        std::vector<uint8_t>& record = slots[in.U8() % kSlots];
        if (bytes > kMaxBuffer) break;
        record.assign(bytes, 0xEE);
        svga::CaptureSprite(x1, y1, x2, y2, record.data());
        break;
      }
      case 15: {
        const int16_t x = Coord(), y = Coord();
        if (op & 0x80) {
          std::vector<uint8_t> record;
          if (MakeRecord(record)) core::PutSprite(x, y, record.data());
        } else if (std::vector<uint8_t>* record = Slot()) {
          svga::DrawSprite(x, y, record->data());
        }
        break;
      }
      case 16: {
        // A row buffer of exactly the pixels the run names.
        const int16_t y = Coord(), x1 = Coord();
        const int16_t x2 =
            (op & 0x80) ? static_cast<int16_t>(x1 + static_cast<int8_t>(in.U8())) : Coord();
        const size_t bytes = (size_t(std::abs(int32_t{x2} - x1)) + 1) * Bytes();
        std::vector<uint8_t> row(bytes, in.U8());
        if (op & 0x40) {
          core::GetRow(y, x1, x2, row.data());
        } else {
          core::PutRow(y, x1, x2, row.data());
        }
        break;
      }
      case 17: core::SelectBiosFont(static_cast<int16_t>(in.U8() % 5) - 1); break;
      case 18: WriteFontFile(); break;
      case 19: core::LoadFont(in.S32()); break;
      case 20: {
        const int16_t x = Coord(), y = Coord();
        const std::string text = Text();
        const int32_t fore = Colour();
        const int32_t back = Colour();
        if (op & 0x80) {
          core::DrawText(x, y, text.c_str(), fore, back);
        } else {
          svga::PrintAt(x, y, text, fore, back);
        }
        break;
      }
      case 21: {
        const int16_t r = in.S16(), g = in.S16(), b = in.S16();
        int16_t red = in.S16(), green = red, blue = red;
        core::ColorToRgb(core::RgbToColor(r, g, b), red, green, blue);
        core::ColorToRgb(in.S32(), red, green, blue);
        break;
      }
      case 22: {
        int16_t x1 = Coord(), y1 = Coord(), x2 = Coord(), y2 = Coord();
        svga::SetMouseRange(x1, y1, x2, y2);
        break;
      }
      case 23: {
        const int16_t x = Coord(), y = Coord();
        mouse::MouseSetPosition(x, y);
        break;
      }
      case 24: {
        const int16_t x = Coord(), y = Coord();
        const uint16_t buttons = in.U8();
        if (op & 0x80) {
          platform::MouseMoveBy(x, y, buttons);
        } else {
          platform::MouseMoveTo(x, y, buttons);
        }
        break;
      }
      case 25: mouse::MouseShow(); break;
      case 26: mouse::MouseHide(); break;
      case 27: mouse::MouseUpdate(); break;
      case 28: mouse::MouseSetKeyColor(Colour()); break;
      case 29: {
        // The caller's picture from its own pinned buffer, from the ROM, from the window,
        // or from any address at all.
        std::vector<uint8_t> picture(256 * Bytes(), in.U8());
        platform::PinnedBuffer pinned(picture.data(), static_cast<uint32_t>(picture.size()));
        const uint16_t offset = in.U16();
        switch (in.U8() % 4) {
          case 0: mouse::MouseSetCursorImage(0, pinned.address().segment); break;
          case 1: mouse::MouseSetCursorImage(offset, pinned.address().segment); break;
          case 2: mouse::MouseSetCursorImage(offset, 0xC000); break;
          default: mouse::MouseSetCursorImage(offset, in.U16()); break;
        }
        break;
      }
      case 30: {
        // Page flips with the cursor drawn, as a double-buffered program makes them.
        mouse::MouseShow();
        const int count = in.U8() % 6;
        for (int i = 0; i < count; ++i) {
          core::SetActivePage(static_cast<int16_t>((i + 1) & 1));
          core::ClearScreen(i);
          core::ShowPage(static_cast<int16_t>((i + 1) & 1));
          platform::MouseMoveBy(static_cast<int8_t>(in.U8()), static_cast<int8_t>(in.U8()), 0);
          mouse::MouseUpdate();
        }
        break;
      }
      case 31: {
        const uint16_t buttons = in.U16(), x = in.U16();
        mouse::MouseEventHandler(buttons, x, in.U16());
        break;
      }
      case 32: {
        const int16_t h = in.S16();
        svga::SetMouseSpeed(h, in.S16());
        break;
      }
      case 33: core::SelectBank(in.U16()); break;
      case 34: core::SetActiveFirstLine(in.S16()); break;
      case 35: (void)svga::ModeDescription(static_cast<int16_t>(in.U8() % 40 - 2)); break;
      case 36: {
        // The screenshot of whatever the page holds, in modes small enough that writing the
        // file stays quick.
        const uint8_t b = in.U8();
        if ((b & 3) == 0 && int32_t{svga::ScreenWidth()} * svga::ScreenHeight() <= 640 * 480) {
          // In the scratch directory, with and without the extension the call adds.
          fuzz::ScratchPath("shot.bmp");
          std::string name = fuzz::ScratchPath((b & 4) ? "shot" : "shot.bmp");
          svga::SaveScreenBmp(name);
        } else {
          svga::RestoreTextMode();
        }
        break;
      }
      case 37: {
        (void)core::GetBytesPerLine();
        (void)core::GetScreenHeight();
        (void)core::GetVideoMemorySize();
        (void)core::GetActivePage();
        (void)core::GetLastPage();
        (void)core::RotateWord(in.U16(), in.U16());
        (void)mouse::MouseX();
        (void)mouse::MouseY();
        (void)mouse::MouseButtons();
        (void)svga::ScreenWidth();
        (void)svga::ScreenHeight();
        (void)svga::PixelKind();
        (void)svga::GetPixelKind();
        // The pixel kind changed behind the mode's back, as a caller may do.
        if (op & 0x80) svga::SetPixelKind(in.S16());
        break;
      }
      case 38: {
        static constexpr void (*kEntries[])(int16_t&) = {
            svga::SetMode320x200, svga::SetMode320x240,   svga::SetMode320x400,
            svga::SetMode320x480, svga::SetMode400x300,   svga::SetMode512x384,
            svga::SetMode640x350, svga::SetMode640x400,   svga::SetMode640x480,
            svga::SetMode800x600, svga::SetMode1024x768,  svga::SetMode1152x864,
            svga::SetMode1280x1024, svga::SetMode1600x1200};
        const uint8_t b = in.U8();
        int16_t depth = static_cast<int16_t>(b >> 4) * 4;
        kEntries[b % 14](depth);
        break;
      }
      case 39: {
        // Ellipses; radii up to 32767 only now and then, as for circles.
        const int16_t x = Coord(), y = Coord();
        const bool big = (in.U8() & 7) == 0;
        const int16_t rx = big ? Coord() : static_cast<int16_t>(in.U8() - 8);
        const int16_t ry = big ? Coord() : static_cast<int16_t>(in.U8() - 8);
        if (op & 0x80) {
          core::FillEllipse(x, y, rx, ry, Colour());
        } else {
          core::DrawEllipse(x, y, rx, ry, Colour());
        }
        break;
      }
      case 40: {
        // A polygon of exactly as many corners as the count says, the count itself hostile
        // when no corner is lent.
        const uint8_t b = in.U8();
        const int points = (b & 0x80) ? -static_cast<int>(b & 0x7F) : b % 12;
        std::vector<int16_t> xy(2 * static_cast<size_t>(std::max(points, 0)));
        for (int16_t& value : xy) value = Coord();
        const int32_t colour = Colour();
        if (xy.empty()) {
          core::FillPolygon(nullptr, (op & 0x80) ? in.S32() : points, colour);
        } else {
          core::FillPolygon(xy.data(), points, colour);
        }
        break;
      }
      case 41: {
        // A flood fill, kept to a part of the page in the large modes so that runs stay
        // quick.
        const int16_t x = Coord(), y = Coord();
        if (int32_t{V().ModeWidth} * V().ModeHeight > 640 * 480)
          core::SetClipRect(static_cast<int16_t>(x - 96), static_cast<int16_t>(y - 96),
                            static_cast<int16_t>(x + 96), static_cast<int16_t>(y + 96));
        core::FloodFill(x, y, Colour());
        break;
      }
      case 42: {
        const int16_t x = Coord(), y = Coord();
        const std::string text = Text();
        const int32_t colour = Colour();
        const uint8_t b = in.U8();
        const int scale = (b & 3) == 0 ? static_cast<int>(in.S32()) : b % 7 - 1;
        (void)core::TextWidth(text);
        core::DrawTextScaled(x, y, text, colour, scale);
        break;
      }
      case 43: {
        // The palette, from a buffer of exactly `count` entries (none for a hostile count
        // whose caller would own no bytes at all, with a null pointer).
        const uint8_t b = in.U8();
        const int first = (b & 1) ? in.S32() : in.U8() - 8;
        const int count = (b & 2) ? ((b & 4) ? in.S32() : -static_cast<int>(in.U8())) : in.U8() + 2;
        const size_t entries = count > 0 && count <= 300 ? static_cast<size_t>(count) : 0;
        std::vector<uint8_t> rgb(3 * entries, in.U8());
        uint8_t* data = entries == 0 ? nullptr : rgb.data();
        if (op & 0x80) {
          svga::GetPalette(first, entries == 0 ? count : static_cast<int>(entries), data);
        } else {
          svga::SetPalette(first, entries == 0 ? count : static_cast<int>(entries), data);
        }
        (void)svga::Rgb8From6(b);
        (void)svga::Rgb6From8(b);
        (void)core::SpriteBytes(in.S16(), in.S16());
        break;
      }
      case 44: {
        // Modes asked about and set when there, with any size and depth.
        const int16_t width = (op & 0x80) ? Coord() : 640, height = (op & 0x40) ? Coord() : 480;
        const int16_t bits = static_cast<int16_t>(in.U8() % 40);
        (void)svga::Modes();
        (void)svga::HasMode(width, height, bits);
        if (svga::TrySetMode(width, height, bits) && !svga::LastModeError().empty()) std::abort();
        const svga::ModeInfo mode = svga::ModeForPicture(in.S32(), in.S32(), in.S16());
        if (!svga::HasMode(mode.width, mode.height, mode.bits) && core::DetectVbe() != 0)
          std::abort();
        break;
      }
      case 45: {
        // The entries for literal depths.
        const uint8_t b = in.U8();
        if (b & 1) {
          svga::SetMode320x200(static_cast<int16_t>(b >> 1));
        } else {
          svga::SetVesaMode(320, 240, static_cast<int16_t>(b >> 1));
        }
        svga::SetMouseRange(Coord(), Coord(), Coord(), Coord());
        break;
      }
      case 46: {
        // Keys with modifiers and releases as a host delivers them, and a program that
        // reads them back.
        const uint8_t b = in.U8();
        std::string key;
        const size_t length = b % 4;
        for (size_t i = 0; i < length; ++i) key.push_back(static_cast<char>(in.U8()));
        platform::PushKeyEvent(key, b & 4, b & 8, b & 16, b & 32);
        (void)platform::KeyHeld(key);
        if (b & 64) (void)platform::PollKeyEvent();
        break;
      }
      default: {
        // Something drawn that later calls can capture, show and flip.
        const int16_t x = Coord(), y = Coord();
        core::FillBox(x, y, static_cast<int16_t>(x + 40), static_cast<int16_t>(y + 30),
                      Colour());
        break;
      }
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const auto& profiles = Profiles();
  const platform::AdapterProfile& profile = profiles[in.U8() % profiles.size()];
  platform::SetHost(&fuzz::QuietHost());
  platform::ResetMachine(profile);
  svga::ResetGraphics();
  Run run{in};
  fuzz::RunProgram([&] {
    // Most runs start in a graphics mode, as a program does; the others call into the
    // library before any mode is set.
    if ((in.U8() & 7) != 0) run.SetModeBySize();
    for (int i = 0; i < kMaxCalls && !in.Empty(); ++i) run.Call();
  });
  return 0;
}
