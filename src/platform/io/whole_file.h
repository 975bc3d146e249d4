// A file written whole from bytes in memory: it appears complete or not at
// all (through an OutputFile).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/io/output_file.h"

// Writes `bytes` as `path`. False with a reason ("PATH: ...") otherwise;
// `exists` as for OutputFile::commit.
bool write_output_file(const std::string& path, const std::vector<uint8_t>& bytes, Replace replace,
                       std::string* error, bool* exists = nullptr);
