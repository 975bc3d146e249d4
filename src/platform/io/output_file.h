// A file the program writes for the user (a frame, the frame list, a
// screenshot, a recording) that only appears under its name once it is
// whole. It is written under a private temporary name beside the target
// (mkostemp: created anew, never through a link someone planted) and renamed
// over the target on commit; dropped without commit, the temporary goes.
//
// What is already under the target's name decides what commit may do:
//   nothing          the file appears with the usual mode for the umask;
//   a regular file   it is replaced and keeps its mode, unless it is
//                    read-only or replacing is refused (--no-clobber);
//   a symbolic link  refused: the link is neither followed nor replaced, so
//                    a link planted among the outputs cannot point a write
//                    elsewhere, and a link the user made is left as it is;
//   anything else    refused (a directory, a FIFO, a device).
#pragma once

#include <string>

enum class Replace { kAllowed, kRefused };

// The checks that can be made before any work is done: the folder exists and
// can take the final rename, and whatever is under the name may be replaced.
// Empty when fine, otherwise the reason (naming the path).
std::string check_output(const std::string& target, Replace replace);

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Checks the target (check_output) and creates the temporary file beside
  // it. False with a reason otherwise; `exists`, if given, is set when
  // replacing is refused and something is under the name already.
  bool create(const std::string& target, Replace replace, std::string* error, bool* exists = nullptr);
  // The temporary file, open for writing (closed by commit or discard).
  int fd() const { return fd_; }
  const std::string& temp_path() const { return temp_; }
  const std::string& target() const { return target_; }
  // Writes all the bytes at the file's current offset. False with a reason
  // ("NAME: write failed (No space left on device)") otherwise.
  bool write(const void* bytes, size_t count, std::string* error);
  // Flushes to the disk on commit (one large file); a run of many small ones
  // leaves that to the system.
  void set_durable(bool durable) { durable_ = durable; }
  // Closes the file, gives it its mode and renames it to the target, after
  // checking the target again. False with a reason otherwise; the temporary
  // is then removed. `exists` as for create.
  bool commit(std::string* error, bool* exists = nullptr);
  // Closes and removes the temporary file.
  void discard();

 private:
  std::string target_;
  std::string temp_;
  int fd_ = -1;
  Replace replace_ = Replace::kAllowed;
  bool durable_ = false;
};

// The directory part of a path ("." for a bare file name).
std::string directory_of(const std::string& path);
// The last part of a path.
std::string base_name_of(const std::string& path);
// The process's file-creation mask, read once (reading it means setting it).
unsigned process_umask();
