// Reading the score file and writing the module: the part of the tool the
// tests call directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "arrange.h"

namespace xmc {

std::vector<uint8_t> read_file(const std::string& path);
std::string read_text(const std::string& path);
void write_file(const std::string& path, const std::vector<uint8_t>& bytes);

struct Composition {
  Arrangement arrangement;
  std::vector<uint8_t> xm;
};

Composition compose_file(const std::string& score_path);

}  // namespace xmc
