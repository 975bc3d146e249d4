/*
 * Serialises a module into one byte vector, in file order: header, order table, patterns, then
 * each instrument followed by its sample. Fields have no names or offsets here, so the sequence of
 * writes is the format, and the fixed sizes written ahead of blocks must match what follows them.
 * Values are checked on the way, and a failed check throws, so the caller never receives a partial
 * file.
 */
#include <algorithm>
#include <stdexcept>

#include "xm_module.h"

namespace xmc {
namespace {

class ByteWriter {
 public:
  void u8(unsigned v) { bytes.push_back(static_cast<uint8_t>(v)); }
  void u16(unsigned v) { u8(v & 0xFF); u8((v >> 8) & 0xFF); }
  void u32(uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); }
  // Longer strings are cut to the width and shorter ones padded with zeros, so the fields after it
  // keep their offsets.
  void text(const std::string& s, size_t width) {
    for (size_t i = 0; i < width; ++i) u8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
  }
  void zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
  std::vector<uint8_t> bytes;
};

void require(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error("cannot write module: " + what);
}

// Packed cell: a flag byte naming the fields present, then those fields.
void write_cell(ByteWriter& out, const XmCell& c) {
  // The top bit marks a packed cell, so an empty one is the single byte 0x80. Note 49 with
  // instrument 1 gives 0x83, 0x31, 0x01. The fields must follow in bit order, as the reader takes
  // them that way.
  uint8_t flags = 0x80;
  if (c.note) flags |= 0x01;
  if (c.instrument) flags |= 0x02;
  if (c.volume) flags |= 0x04;
  if (c.effect) flags |= 0x08;
  if (c.param) flags |= 0x10;
  out.u8(flags);
  if (c.note) out.u8(c.note);
  if (c.instrument) out.u8(c.instrument);
  if (c.volume) out.u8(c.volume);
  if (c.effect) out.u8(c.effect);
  if (c.param) out.u8(c.param);
}

void write_pattern(ByteWriter& out, const XmPattern& p, int channels) {
  require(p.rows >= 1 && p.rows <= 256, "pattern rows out of range");
  require(p.cells.size() == static_cast<size_t>(p.rows * channels), "pattern size");
  // Cells go to a separate buffer because their total size is written before them. At most 6 bytes
  // each, 256 rows of 32 channels need 49152 bytes, which fits the 16-bit size.
  ByteWriter data;
  for (const XmCell& c : p.cells) {
    require(c.note <= 97, "note out of range");
    write_cell(data, c);
  }
  require(data.bytes.size() <= 0xFFFF, "pattern data too long");
  // Pattern header length, counting itself: 4 + 1 + 2 + 2 bytes.
  out.u32(9);
  out.u8(0);
  out.u16(p.rows);
  out.u16(static_cast<unsigned>(data.bytes.size()));
  out.bytes.insert(out.bytes.end(), data.bytes.begin(), data.bytes.end());
}

// Always fills 12 slots of 4 bytes, whatever the number of points, because the instrument header
// has a fixed size.
void write_envelope_points(ByteWriter& out, const XmEnvelope& env) {
  for (size_t i = 0; i < 12; ++i) {
    if (i < env.points.size()) {
      out.u16(env.points[i].first);
      out.u16(env.points[i].second);
    } else {
      out.u32(0);
    }
  }
}

void write_instrument(ByteWriter& out, const XmInstrument& ins) {
  const XmEnvelope& env = ins.volume_envelope;
  require(env.points.size() <= 12, "too many envelope points");
  for (size_t i = 0; i < env.points.size(); ++i) {
    require(env.points[i].second <= 64, "envelope value above 64");
    require(i == 0 ? env.points[i].first == 0 : env.points[i].first > env.points[i - 1].first,
            "envelope ticks must start at 0 and increase");
  }
  const XmSample& s = ins.sample;
  require(s.loop_start + s.loop_length <= s.frames.size(), "loop beyond sample end");
  require(s.volume <= 64, "sample volume above 64");

  // Instrument header size, from this field through the 22 zeros after the fadeout. Adding or
  // dropping a field in between shifts everything a reader finds later.
  out.u32(263);
  out.text(ins.name, 22);
  out.u8(0);
  out.u16(1);
  // Size of the sample header written further down, from the data length to the end of the 22-byte
  // name.
  out.u32(40);
  out.zeros(96);  // every note plays sample 0
  write_envelope_points(out, env);
  // The panning envelope is left empty, and its type byte below stays 0, which keeps it off.
  write_envelope_points(out, XmEnvelope{});
  out.u8(static_cast<unsigned>(env.points.size()));
  out.u8(0);
  // Without a sustain point a 0 is stored, which alone would mean point 0; bit 2 of the type byte
  // tells the two apart.
  out.u8(env.sustain >= 0 ? env.sustain : 0);
  out.u8(0);
  out.u8(0);
  out.zeros(3);
  uint8_t env_type = 0;
  if (!env.points.empty()) env_type |= 1;
  if (env.sustain >= 0) env_type |= 2;
  out.u8(env_type);
  out.u8(0);
  out.u8(ins.vibrato_type);
  out.u8(ins.vibrato_sweep);
  out.u8(ins.vibrato_depth);
  out.u8(ins.vibrato_rate);
  out.u16(ins.fadeout);
  out.zeros(22);

  // Sample header: lengths count bytes, two per 16-bit frame.
  out.u32(static_cast<uint32_t>(s.frames.size() * 2));
  // A loop of 256 frames is stored as 512 bytes.
  out.u32(s.loop_start * 2);
  out.u32(s.loop_length * 2);
  out.u8(s.volume);
  out.u8(static_cast<uint8_t>(s.finetune));
  // 0x10 marks 16-bit data and 1 a forward loop, so a one-shot gets 0x10 and a looped sample 0x11.
  out.u8((s.loop_length ? 1 : 0) | 0x10);
  out.u8(s.panning);
  out.u8(static_cast<uint8_t>(s.relative_note));
  out.u8(0);
  out.text(s.name, 22);

  // Sample data as 16-bit deltas.
  int16_t previous = 0;
  for (int16_t v : s.frames) {
    // Differences wrap modulo 65536, and a reader's running 16-bit sum wraps back. Frames 100,
    // 300, -200 are stored as 100, 200 and 0xFE0C, which is -500.
    out.u16(static_cast<uint16_t>(v - previous));
    previous = v;
  }
}

}  // namespace

std::vector<uint8_t> write_xm(const XmModule& m) {
  require(m.channels >= 2 && m.channels <= 32 && m.channels % 2 == 0, "channel count");
  require(!m.orders.empty() && m.orders.size() <= 256, "order list length");
  require(m.patterns.size() <= 256, "pattern count");
  require(m.instruments.size() <= 128, "instrument count");
  // This also rejects a module without patterns, since the order list cannot be empty.
  for (uint8_t o : m.orders) require(o < m.patterns.size(), "order names a missing pattern");

  ByteWriter out;
  out.text("Extended Module: ", 17);
  out.text(m.name, 20);
  out.u8(0x1A);
  out.text("xmcompose", 20);
  out.u16(0x0104);
  // Header size from this field on: 4 bytes, eight 16-bit values and the order table, padded to
  // 256 entries however many are used.
  out.u32(276);
  out.u16(static_cast<unsigned>(m.orders.size()));
  out.u16(0);
  out.u16(m.channels);
  out.u16(static_cast<unsigned>(m.patterns.size()));
  out.u16(static_cast<unsigned>(m.instruments.size()));
  out.u16(1);  // linear frequency table
  out.u16(m.default_speed);
  out.u16(m.default_bpm);
  for (size_t i = 0; i < 256; ++i) out.u8(i < m.orders.size() ? m.orders[i] : 0);
  for (const XmPattern& p : m.patterns) write_pattern(out, p, m.channels);
  for (const XmInstrument& ins : m.instruments) write_instrument(out, ins);
  return out.bytes;
}

}  // namespace xmc
