/*
 * Gives tests something to work on: a directory that lives as long as its object, and byte vectors
 * built in memory. A failure to create the directory throws, while read_file gives an empty vector
 * for a file it cannot open.
 */
#include "support/fixtures.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "driver/demo.h"
#include "platform/backend.h"

TempDir::TempDir() {
  char tmpl[] = "/tmp/moonlark-test-XXXXXX";
  // mkdtemp writes the generated name over the X's, so tmpl has to be a writable array.
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Removal needs write and search rights on the directory, which a test may have taken away. The
  // error_code overloads keep the destructor from throwing.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  std::ofstream out(file(name), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file(name));
}

std::vector<uint8_t> test_picture(size_t size) {
  std::vector<uint8_t> bytes(size, 0);
  for (size_t p = 0; p < size && p < 64000; ++p) {
    size_t x = p % 320, y = p / 320;
    // x + y is at most 319 + 199 = 518, which gives 163. Bytes from 64000 on stay zero.
    bytes[p] = static_cast<uint8_t>((x + y) * 163 / 518);
  }
  return bytes;
}

std::vector<uint8_t> tiny_xm_module() {
  std::vector<uint8_t> m;
  auto put = [&m](const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    m.insert(m.end(), b, b + n);
  };
  auto u16 = [&m](uint16_t v) {
    m.push_back(static_cast<uint8_t>(v));
    m.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto u32 = [&](uint32_t v) {
    u16(static_cast<uint16_t>(v));
    u16(static_cast<uint16_t>(v >> 16));
  };
  put("Extended Module: ", 17);
  char name[20] = "tiny";
  put(name, 20);
  m.push_back(0x1A);
  char tracker[20] = "moonlark tests";
  put(tracker, 20);
  u16(0x0104);
  // 4 for this field, 16 for the eight 16-bit fields and 256 for the orders make 276.
  u32(276);     // header size, counted from this field
  u16(1);       // song length
  u16(0);       // restart position
  u16(2);       // channels
  u16(1);       // patterns
  u16(0);       // instruments
  u16(1);       // linear frequency table
  u16(6);       // speed
  u16(125);     // BPM
  uint8_t orders[256] = {};
  put(orders, 256);
  // One pattern of 64 empty rows: each cell packed as 0x80 (nothing follows).
  u32(9);
  m.push_back(0);
  u16(64);
  // The packed size is one byte for each cell: 64 rows of 2 channels, 128 bytes.
  u16(64 * 2);
  for (int i = 0; i < 64 * 2; ++i) m.push_back(0x80);
  return m;
}

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
