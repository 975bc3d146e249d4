/*
 * Judges files by their size and their bytes without decoding a picture. Both readers first ask
 * regular_file_size, which refuses links and anything else that is not a regular file, and then
 * open the path as a binary stream.
 */
#include "platform/io/frame_files.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/files.h"

namespace {

// The signature, then IHDR: length 13, "IHDR", 320, 200, depth 8, colour
// type 3 (indexed).
constexpr std::array<uint8_t, 26> kFrameStart = {
    0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
    0, 0, 320 >> 8, 320 & 0xFF, 0, 0, 0, 200, 8, 3};
// IEND: length 0, the type and its CRC.
constexpr std::array<uint8_t, 12> kFrameEnd = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};

bool regular_file_size(const std::string& path, std::uintmax_t* size) {
  std::error_code ec;
  const std::filesystem::path native = native_path(path);
  // symlink_status looks at the name itself, so a link is refused even when it leads to a regular
  // file.
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(native, ec)) || ec) return false;
  *size = std::filesystem::file_size(native, ec);
  return !ec;
}

}  // namespace

bool is_whole_frame_png(const std::string& path) {
  std::uintmax_t size = 0;
  // At least 26 + 12 = 38 bytes, so the two parts cannot overlap and the subtraction below cannot
  // wrap.
  if (!regular_file_size(path, &size) || size < kFrameStart.size() + kFrameEnd.size()) return false;
  std::ifstream in(native_path(path), std::ios::binary);
  std::array<uint8_t, kFrameStart.size()> start{};
  std::array<uint8_t, kFrameEnd.size()> end{};
  if (!in.read(reinterpret_cast<char*>(start.data()), start.size())) return false;
  if (!in.seekg(static_cast<std::streamoff>(size - end.size())) ||
      !in.read(reinterpret_cast<char*>(end.data()), end.size()))
    return false;
  return start == kFrameStart && end == kFrameEnd;
}

bool read_small_text_file(const std::string& path, size_t limit, std::string* text) {
  std::uintmax_t size = 0;
  if (!regular_file_size(path, &size) || size > limit) return false;
  std::ifstream in(native_path(path), std::ios::binary);
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // A length other than the size measured first means the file changed or the read stopped early.
  return !in.bad() && text->size() == size;
}
