/*
 * Computes playing times from the raw bytes of an XM file in two passes. The first unpacks every
 * pattern into cells holding just note, effect and parameter; the second walks the order list row
 * by row, adding up row lengths. Speed, BPM and the clock carry over from one pattern to the next.
 * The walk ends past the last order or on reaching a position already started, so a looping song
 * counts once.
 */
#include "xm_timing.h"

#include <cmath>
#include <stdexcept>

namespace xmc {
namespace {

struct Reader {
  const std::vector<uint8_t>& b;
  // All reads end up here, so running past the end throws instead of reading outside the vector.
  unsigned u8(size_t at) const {
    if (at >= b.size()) throw std::runtime_error("XM file is truncated");
    return b[at];
  }
  // Low byte first: 0x14, 0x01 reads as 276.
  unsigned u16(size_t at) const { return u8(at) | (u8(at + 1) << 8); }
  uint32_t u32(size_t at) const { return u16(at) | (uint32_t(u16(at + 2)) << 16); }
};

struct Cell {
  unsigned note = 0, effect = 0, param = 0;
};

}  // namespace

SongTiming song_timing(const std::vector<uint8_t>& xm, int sample_rate) {
  Reader r{xm};
  static const char kMagic[] = "Extended Module: ";
  for (size_t i = 0; i < 17; ++i)
    if (r.u8(i) != static_cast<uint8_t>(kMagic[i])) throw std::runtime_error("not an XM file");
  size_t header_size = r.u32(60);
  unsigned length = r.u16(64), channels = r.u16(68), pattern_count = r.u16(70);
  unsigned speed = r.u16(76), bpm = r.u16(78);
  std::vector<unsigned> orders(length);
  for (unsigned i = 0; i < length; ++i) orders[i] = r.u8(80 + i);

  // Unpack the notes and the effect columns.
  std::vector<std::vector<std::vector<Cell>>> patterns(pattern_count);
  // The header size counts from offset 60, where the size field itself sits; 276 puts the first
  // pattern at 336.
  size_t at = 60 + header_size;
  for (unsigned p = 0; p < pattern_count; ++p) {
    size_t header = r.u32(at);
    unsigned rows = r.u16(at + 5), size = r.u16(at + 7);
    size_t data = at + header, end = data + size;
    patterns[p].assign(rows, std::vector<Cell>(channels));
    // A pattern with size 0 stores no cells but keeps its rows, which still take time.
    for (unsigned row = 0; row < rows && size; ++row) {
      for (unsigned ch = 0; ch < channels; ++ch) {
        unsigned flags = r.u8(data);
        // Without the top bit this byte is already the note, so it is not consumed and all five
        // fields are read from here.
        if (!(flags & 0x80)) flags = 0x1F;
        else ++data;
        unsigned fields[5] = {0, 0, 0, 0, 0};
        for (int f = 0; f < 5; ++f)
          if (flags & (1u << f)) fields[f] = r.u8(data++);
        patterns[p][row][ch] = {fields[0], fields[3], fields[4]};
      }
    }
    if (size && data != end) throw std::runtime_error("pattern data size mismatch");
    at = end;
  }

  SongTiming timing;
  timing.order_start.assign(length, -1.0);
  double now = 0.0;
  unsigned pos = 0, row = 0;
  while (pos < length && timing.order_start[pos] < 0.0) {
    timing.order_start[pos] = now;
    if (orders[pos] >= pattern_count) throw std::runtime_error("order names a missing pattern");
    const auto& pattern = patterns[orders[pos]];
    unsigned next_pos = pos + 1, next_row = 0;
    for (; row < pattern.size(); ++row) {
      bool leave = false;
      unsigned delay = 0;
      for (const Cell& c : pattern[row]) {
        // Parameters below 0x20 set speed, higher ones BPM, and 0 is ignored. Scanning the whole
        // row before computing the tick lets a change apply to its own row.
        if (c.effect == 0x0F && c.param) (c.param < 0x20 ? speed : bpm) = c.param;
        if (c.effect == 0x0E && (c.param >> 4) == 0x0E) delay = c.param & 0x0F;
        if (c.effect == 0x0D) {
          leave = true;
          // The parameter holds decimal digits: 0x12 means row 12. With a jump on the same row,
          // both apply.
          next_row = (c.param >> 4) * 10 + (c.param & 0x0F);
        }
        if (c.effect == 0x0B) {
          leave = true;
          next_pos = c.param;
        }
      }
      // At 44100 Hz, 125 BPM gives exactly 882 samples, while 130 BPM gives 848.08, cut to 848.
      double tick = sample_rate ? std::floor(sample_rate * 2.5 / bpm) / sample_rate : 2.5 / bpm;
      // A delay repeats the row's ticks: speed 6 with EE2 lasts 18.
      PlayedRow played{int(pos), int(row), now, int(speed * (1 + delay)), speed * (1 + delay) * tick, {}};
      for (const Cell& c : pattern[row]) played.notes.push_back(uint8_t(c.note));
      timing.rows.push_back(std::move(played));
      now += timing.rows.back().seconds;
      if (leave) break;
    }
    pos = next_pos;
    row = next_row;
  }
  timing.duration = now;
  return timing;
}

}  // namespace xmc
