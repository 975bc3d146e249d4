/*
 * Runs create, write and commit in turn; if one fails, the rest are skipped and no temporary file
 * stays behind.
 */
#include "platform/io/whole_file.h"

bool write_output_file(const std::string& path, const std::vector<uint8_t>& bytes, Replace replace,
                       std::string* error, bool* exists) {
  if (exists) *exists = false;
  OutputFile file;
  return file.create(path, replace, error, exists) && file.write(bytes.data(), bytes.size(), error) &&
         file.commit(error, exists);
}
