/*
 * Takes a score file through reading, parsing, arranging and module encoding, with helpers that
 * move whole files as raw bytes and throw std::runtime_error when a file cannot be opened.
 */
#include "compose.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace xmc {

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  // An empty file gives an empty vector, not an error.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string read_text(const std::string& path) {
  std::vector<uint8_t> bytes = read_file(path);
  return {bytes.begin(), bytes.end()};
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

Composition compose_file(const std::string& score_path) {
  Composition c;
  try {
    c.arrangement = arrange(parse_score(read_text(score_path)));
  } catch (const std::runtime_error& e) {
    // Messages from arrange name a section or part but not the file, so the path is added here.
    throw std::runtime_error(score_path + ": " + e.what());
  }
  // Outside the try block, so an exception from write_xm passes on without the path prefix.
  c.xm = write_xm(c.arrangement.module);
  return c;
}

}  // namespace xmc
