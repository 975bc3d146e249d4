// Small fixtures shared by the tests: temporary directories, data files and a
// minimal XM module.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/timeline.h"  // ShowStart

class Backend;

// A fresh directory under /tmp, removed with everything in it at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::vector<uint8_t>& bytes) const;

 private:
  std::string path_;
};

// A 320x200 test picture: a diagonal ramp over indices 0..163.
std::vector<uint8_t> test_picture(size_t size = 64000);
// The smallest valid XM module: one empty pattern, no instruments.
std::vector<uint8_t> tiny_xm_module();
std::vector<uint8_t> read_file(const std::string& path);
