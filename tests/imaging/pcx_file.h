// PCX files for the reader's tests, put together field by field, and rows coded as a plain
// encoder codes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/reader_harness.h"

namespace reader_test {

// A PCX file put together field by field.
struct PcxFile {
  uint8_t manufacturer = 10;  // offset 0
  uint8_t bits = 8;           // offset 3: bits per pixel and plane
  int16_t y_min = 0;          // offset 6
  int16_t y_max = 0;          // offset 10
  uint8_t planes = 1;         // offset 65
  int16_t row_bytes = 0;      // offset 66: bytes per line and plane
  Bytes data;                 // run-length coded rows, from offset 128
  std::vector<Rgb> palette;   // after the marker byte; missing entries are black
  size_t cut_to = SIZE_MAX;   // the file ends here when smaller than its contents

  Bytes Build() const {
    Bytes out(128, 0);
    out[0] = manufacturer;
    out[1] = 5;  // version
    out[2] = 1;  // run-length coding
    out[3] = bits;
    out[6] = static_cast<uint8_t>(y_min);
    out[7] = static_cast<uint8_t>(y_min >> 8);
    out[10] = static_cast<uint8_t>(y_max);
    out[11] = static_cast<uint8_t>(y_max >> 8);
    out[65] = planes;
    out[66] = static_cast<uint8_t>(row_bytes);
    out[67] = static_cast<uint8_t>(row_bytes >> 8);
    for (uint8_t byte : data) out.push_back(byte);
    out.push_back(0x0C);
    for (size_t i = 0; i < 256; ++i) {
      const Rgb c = i < palette.size() ? palette[i] : Rgb{};
      out.insert(out.end(), {c.r, c.g, c.b});
    }
    if (out.size() > cut_to) out.resize(cut_to);
    return out;
  }
  void Write(const std::string& path) const { WriteFileBytes(path, Build()); }
};

// Run-length codes for a row of bytes, as a plain encoder writes them.
inline Bytes EncodeRow(const Bytes& row) {
  Bytes out;
  for (size_t i = 0; i < row.size();) {
    size_t n = 1;
    while (i + n < row.size() && n < 63 && row[i + n] == row[i]) ++n;
    if (n > 1 || row[i] >= 0xC0) {
      out.push_back(static_cast<uint8_t>(0xC0 + n));
    }
    out.push_back(row[i]);
    i += n;
  }
  return out;
}

}  // namespace reader_test
