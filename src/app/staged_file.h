// An output file that only appears under its name once it is complete: it is
// written under a hidden temporary name in the same directory (so the final
// rename cannot cross file systems) and renamed over the target on commit.
// Dropped without commit, the temporary file is removed.
#pragma once

#include <string>

class StagedFile {
 public:
  StagedFile() = default;
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Creates the temporary file beside `target`. False (with a reason naming
  // the directory) if it cannot be created there.
  bool create(const std::string& target, std::string* error);
  // The temporary file, open for writing (closed by commit or the destructor).
  int fd() const { return fd_; }
  const std::string& temp_path() const { return temp_; }
  const std::string& target() const { return target_; }
  // Closes the file, gives it the usual permissions and renames it over the
  // target. False (with a reason) on failure; the temporary file is removed.
  bool commit(std::string* error);
  // Closes and removes the temporary file.
  void discard();

 private:
  std::string target_;
  std::string temp_;
  int fd_ = -1;
};

// The directory part of a path ("." for a bare file name).
std::string directory_of(const std::string& path);
