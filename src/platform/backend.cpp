// What every backend shares: the DAC ports, memory blocks and windows, data
// files, and the two exits.
#include "platform/backend.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>

#include "platform/embedded_data.h"
#include "platform/files.h"
#include "platform/messages.h"

Backend::Backend() = default;
Backend::~Backend() = default;

// Only the three DAC ports have an effect here; a write to another port is dropped without a word.
// The DAC object holds the index between calls, so the order of writes matters: choose the index
// first, then send data.
void Backend::port_write(uint16_t port, uint8_t value) {
  if (port == kDacWriteIndexPort) {
    dac_.set_index(value);
  } else if (port == kDacDataPort) {
    dac_.write(value);
  } else if (port == kDacReadIndexPort) {
    dac_.set_read_index(value);
  }
}

// The status port reports nothing but the retrace bit, asked of the backend at the moment of the
// read. A port that is not handled reads as 0xFF, all bits set.
uint8_t Backend::port_read(uint16_t port) {
  if (port == kInputStatusPort) return in_retrace() ? kRetraceBit : 0;
  if (port == kKeyboardDataPort) return keyboard_byte();
  if (port == kDacDataPort) return dac_.read();
  return 0xFF;
}

bool Backend::alloc_block(uint32_t bytes, MemoryBlock* block) {
  // The countdown runs only while it is not negative. Set to 2, it lets two calls through (2 to 1,
  // 1 to 0), fails the third and ends at -1, which disarms it, so later calls succeed again.
  if (fail_block_at_ >= 0 && fail_block_at_-- == 0) return false;
  // Rounds up to whole pages: kPageSize bytes take one page, kPageSize + 1 take two. An empty
  // request still gets one page, so each successful call has a real address of its own.
  uint32_t pages = (bytes + kPageSize - 1) / kPageSize;
  if (pages == 0) pages = 1;
  uint32_t usable = pages * kPageSize;
  // The trailing () zeroes the block, so the bytes past a loaded file's end are 0. The nothrow
  // form turns a lack of memory into a null pointer and a false return, leaving *block untouched.
  auto memory = std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[usable]());
  if (!memory) return false;
  block->address = memory.get();
  block->linear = reinterpret_cast<uintptr_t>(memory.get());
  block->handle = next_handle_++;
  block->usable = usable;
  // The map owns the memory from here on. Moving the unique_ptr doesn't move the bytes, so the
  // address handed out above stays valid until free_block() gets this handle.
  blocks_.emplace(block->handle, std::move(memory));
  return true;
}

// Erasing the entry releases the memory, and pointers into the block die with it. A handle that
// isn't in the map is ignored.
void Backend::free_block(uint32_t handle) { blocks_.erase(handle); }

// A window is just a second pointer to memory that exists already: nothing is allocated and the
// limit is not enforced. The block under it must outlive its use.
bool Backend::alloc_window(uintptr_t linear_base, uint32_t, DataWindow* window) {
  if (fail_window_at_ >= 0 && fail_window_at_-- == 0) return false;
  window->selector = next_selector_++;
  window->base = reinterpret_cast<uint8_t*>(linear_base);
  windows_.emplace(window->selector, window->base);
  return true;
}

// Forgets the selector only; the memory it pointed to belongs to its block.
void Backend::free_window(uint16_t selector) { windows_.erase(selector); }

namespace {

// What read_data_file found, kept once keep_data_files_read() is called.
struct KeptRead {
  bool found;
  std::vector<uint8_t> bytes;
  std::string where, error;
};
bool g_keep_reads = false;
// Built on first use, so it doesn't depend on the order in which globals are initialised, and
// shared by all backends in the process.
std::map<std::string, KeptRead>& kept_reads() {
  static std::map<std::string, KeptRead> reads;
  return reads;
}

}  // namespace

// One-way: nothing turns it off again. Reads made before this call were not kept, so such a file
// is read once more on its next request.
void keep_data_files_read() { g_keep_reads = true; }

bool Backend::read_data_file(const std::string& name, std::vector<uint8_t>* bytes,
                             std::string* where, std::string* error) {
  if (!g_keep_reads) return read_data_file_now(name, bytes, where, error);
  // The key holds the name and every directory in order, one per line, because the same name may
  // lead to different files under another search path. Name "a" with directories "x" and "y" gives
  // "a\nx\ny".
  std::string key = name;
  for (const std::string& dir : data_dirs_) key += '\n' + dir;
  auto kept = kept_reads().find(key);
  if (kept == kept_reads().end()) {
    KeptRead read;
    read.found = read_data_file_now(name, &read.bytes, &read.where, &read.error);
    // A failure is kept as well, with its error text: a file that turns up later in the process
    // still counts as missing.
    kept = kept_reads().emplace(key, std::move(read)).first;
  }
  *bytes = kept->second.bytes;
  *where = kept->second.where;
  *error = kept->second.error;
  return kept->second.found;
}

// The first directory that has the name decides the result, good or bad; an unusable file there is
// an error and never falls through to later directories or the built-in copy.
bool Backend::read_data_file_now(const std::string& name, std::vector<uint8_t>* bytes,
                                 std::string* where, std::string* error) {
  for (const std::string& dir : data_dirs_) {
    std::string path = dir + "/" + name;
    // Through the wide-character calls on Windows, so a folder of any name works.
    const std::filesystem::path file = native_path(path);
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(file, ec);
    if (!std::filesystem::exists(st)) {
      // Not here: look further. But a link that leads nowhere (dangling, or
      // a loop) is a file the user put here that cannot be read, not an
      // absent one: the built-in copy would silently stand in for it.
      if (!name_exists(path)) continue;
      *error = path + (st.type() == std::filesystem::file_type::not_found ? " is a symbolic link to nothing"
                                                                          : " cannot be read (" + ec.message() + ")");
      return false;
    }
    if (std::filesystem::is_directory(st)) {
      *error = path + " is a directory";
      return false;
    }
    // A device or a pipe may never end (/dev/zero): only plain files are read.
    if (!std::filesystem::is_regular_file(st)) {
      *error = path + " is not a regular file";
      return false;
    }
    const uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) {
      *error = path + " cannot be read (" + ec.message() + ")";
      return false;
    }
    if (size > kLargestDataFile) {
      *error = path + " is too large (" + std::to_string(size) + " bytes; a data file may hold at most " +
               std::to_string(kLargestDataFile >> 20) + " MB)";
      return false;
    }
    // Cleared so that a failed open can't report a stale error from an earlier call; if the open
    // leaves it at 0, EIO stands in.
    errno = 0;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      *error = path + " cannot be read (" + std::strerror(errno ? errno : EIO) + ")";
      return false;
    }
    try {
      bytes->reserve(static_cast<size_t>(size));
      bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::bad_alloc&) {
      // Gives the partial buffer back before the message is built, since building it needs memory
      // too.
      bytes->clear();
      bytes->shrink_to_fit();
      *error = path + " is too large for the free memory";
      return false;
    }
    if (in.bad()) {
      *error = path + " cannot be read (" + std::strerror(errno ? errno : EIO) + ")";
      return false;
    }
    *where = path;
    return true;
  }
  // The table ends at an entry whose name is null.
  for (const EmbeddedFile* f = embedded_files; f->name; ++f) {
    if (name == f->name) {
      bytes->assign(f->bytes, f->bytes + f->size);
      *where = "(built in) " + name;
      return true;
    }
  }
  *error = "not found";
  return false;
}

// Has no failure return: fatal_exit() throws, so a caller that gets a LoadedFile has the whole
// file. The block stays allocated until its handle goes to free_block().
LoadedFile Backend::load_file(const char* name) {
  std::vector<uint8_t> bytes;
  std::string where, error;
  if (!read_data_file(name, &bytes, &where, &error)) {
    std::string text = std::string("Cannot load file \"") + name + "\": " + error + ".";
    fatal_exit(text.c_str());
  }
  MemoryBlock block;
  // The size is tested again because the read runs to the end of the file, not to the size
  // measured beforehand. It also keeps the cast to 32 bits exact.
  if (bytes.size() > kLargestDataFile || !alloc_block(static_cast<uint32_t>(bytes.size()), &block)) {
    std::string text = std::string("Cannot load file \"") + name + "\": not enough memory.";
    fatal_exit(text.c_str());
  }
  // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
  if (!bytes.empty()) std::memcpy(block.address, bytes.data(), bytes.size());
  print_detail("%s: %s", name, where.c_str());
  LoadedFile file;
  file.address = block.address;
  file.linear = block.linear;
  file.handle = block.handle;
  file.size = static_cast<uint32_t>(bytes.size());
  file.usable = block.usable;
  return file;
}

MusicHandle Backend::load_module(const char*) { return MusicHandle{}; }

// Leaves by exception, so destructors on the way up still run. The mode is set directly, not
// through the virtual set_video_mode(), so an override of that isn't called.
void Backend::fatal_exit(const char* text) {
  video_mode_ = 3;
  // The show's own text, after the program's name like every other message.
  std::fprintf(stderr, "moonlark: %s\n", text);
  std::fflush(stderr);
  throw ProgramExit{1};
}

void Backend::exit_program(int code) {
  video_mode_ = 3;
  throw ProgramExit{code};
}

// --- platform.h forwards to the backend in use ----------------------------------
namespace {
// Not owned: whoever calls set_backend() keeps the object alive while the functions below are in
// use. They don't check for null.
Backend* g_backend = nullptr;
}

void set_backend(Backend* backend) { g_backend = backend; }

void port_write(uint16_t port, uint8_t value) { g_backend->port_write(port, value); }
uint8_t port_read(uint16_t port) { return g_backend->port_read(port); }
uint8_t* vga_memory() { return g_backend->vga(); }
void platform_frame_complete() { g_backend->frame_complete(); }
void platform_idle_until_retrace() { g_backend->idle_until_retrace(); }
void platform_note_step(const char* step_name) { g_backend->note_step(step_name); }
// The pointer is stored, not the value, so the counter must outlive the backend's use of it.
void platform_attach_clock(const std::atomic<int32_t>* ticks) { g_backend->attach_clock(ticks); }
bool alloc_block(uint32_t bytes, MemoryBlock* block) { return g_backend->alloc_block(bytes, block); }
void free_block(uint32_t handle) { g_backend->free_block(handle); }
bool alloc_window(uintptr_t linear_base, uint32_t limit_pages, DataWindow* window) {
  return g_backend->alloc_window(linear_base, limit_pages, window);
}
void free_window(uint16_t selector) { g_backend->free_window(selector); }
LoadedFile load_file(const char* name) { return g_backend->load_file(name); }
void set_video_mode(uint8_t mode) { g_backend->set_video_mode(mode); }
void fatal_exit(const char* text) {
  g_backend->fatal_exit(text);
  throw ProgramExit{1};  // a backend's fatal_exit never returns; this keeps the promise
}
void exit_program(int code) {
  g_backend->exit_program(code);
  throw ProgramExit{code};
}
void kit_init() { g_backend->kit_init(); }
void kit_setup_menu() { g_backend->kit_setup_menu(); }
MusicHandle load_module(const char* name) { return g_backend->load_module(name); }
bool start_module(MusicHandle handle) { return g_backend->start_module(handle); }
void set_music_volume(uint8_t v) { g_backend->set_music_volume(v); }
void stop_music() { g_backend->stop_music(); }
void free_module(MusicHandle handle) { g_backend->free_module(handle); }
void position_music(int32_t ticks) { g_backend->position_music(ticks); }
void install_timer_callback(TimerRoutine routine, uint32_t period_clocks) {
  g_backend->install_timer_callback(routine, period_clocks);
}
void remove_timer_callback(TimerRoutine routine) { g_backend->remove_timer_callback(routine); }
void platform_describe_show(const ChapterMark* chapters, size_t count, int64_t frames) {
  g_backend->describe_show(chapters, count, frames);
}
void platform_show_position(int64_t frame) { g_backend->show_position(frame); }
// Read *frame only after a true return; the base class returns false without writing it.
bool platform_take_seek(int64_t* frame) { return g_backend->take_seek(frame); }
void platform_hold_clock() { g_backend->hold_clock(); }
void platform_resume_clock(int64_t frame) { g_backend->resume_clock(frame); }
