// The platform contract: all that the driver, the frame services and the
// scenes may call below them. Ports for the palette (the DAC), the retrace and
// the keyboard; the 320x200 frame; memory blocks and the 64 KB data windows
// onto them; whole data files; the two exits; the music and the 70 Hz timer.
// Every call is forwarded to the backend in use (live window, web page,
// offline renderer or a test backend).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// --- VGA and keyboard ports --------------------------------------------------
inline constexpr uint16_t kDacReadIndexPort = 0x3C7;   // DAC read index
inline constexpr uint16_t kDacWriteIndexPort = 0x3C8;  // DAC write index
inline constexpr uint16_t kDacDataPort = 0x3C9;        // DAC data, r/g/b cycle (write or read)
inline constexpr uint16_t kInputStatusPort = 0x3DA;    // bit 3: vertical retrace
inline constexpr uint16_t kKeyboardDataPort = 0x60;    // last scan code (set 1)
inline constexpr uint8_t kRetraceBit = 0x08;
inline constexpr uint8_t kEscapeMake = 0x01;
inline constexpr uint8_t kEscapeBreak = 0x81;

void port_write(uint16_t port, uint8_t value);
uint8_t port_read(uint16_t port);

// The 64000-byte frame of mode 13h: 200 rows of 320 palette indices.
uint8_t* vga_memory();

// Called by check_escape once per frame: the frame in the VGA memory is
// complete. The live backend publishes it; the offline backend captures it and
// advances its virtual clock by one tick.
void platform_frame_complete();
// Called by the retrace wait while bit 3 reads 0, so waiting costs no CPU.
void platform_idle_until_retrace();
// Tells the platform which timeline step is drawing (for frame logs).
void platform_note_step(const char* step_name);
// Tells the platform where the 70 Hz clock is (for frame logs and the page's
// display). The driver attaches its ticks before the show starts.
void platform_attach_clock(const std::atomic<int32_t>* ticks);

// --- memory, data windows, files and exits -------------------------------------
inline constexpr uint32_t kPageSize = 4096;

struct MemoryBlock {
  uint8_t* address = nullptr;
  uintptr_t linear = 0;   // base for a window
  uint32_t handle = 0;    // for free_block
  uint32_t usable = 0;    // request rounded up to whole pages
};

struct LoadedFile {
  uint8_t* address = nullptr;
  uintptr_t linear = 0;
  uint32_t handle = 0;
  uint32_t size = 0;      // the file's size
  uint32_t usable = 0;    // size rounded up to whole pages (at least one page)
};

// A 64 KB data window onto a block. The selector identifies it for release;
// scenes address through `base` with offsets 0..65535.
struct DataWindow {
  uint16_t selector = 0;
  uint8_t* base = nullptr;
};

// Returns false when no memory is left.
bool alloc_block(uint32_t bytes, MemoryBlock* block);
void free_block(uint32_t handle);
// limit_pages is the limit in 4096-byte pages minus one (15 for 64 KB).
// Returns false when no selector is left.
bool alloc_window(uintptr_t linear_base, uint32_t limit_pages, DataWindow* window);
void free_window(uint16_t selector);
// Loads a data file whole; a file that cannot be loaded ends the program
// through fatal_exit with a message that names the file.
LoadedFile load_file(const char* name);
void set_video_mode(uint8_t mode);
// Puts the display back, prints the text and ends the process with exit code 1.
[[noreturn]] void fatal_exit(const char* text);
// Ends the process with the given exit code.
[[noreturn]] void exit_program(int code);
// Rounding to nearest with ties to even, all exceptions masked.
void reset_fpu();

// --- the music (the `kit_*` calls) and the timer ----------------------------------
struct MusicHandle {
  int32_t id = -1;        // -1: no module loaded
  bool loaded() const { return id >= 0; }
};

// Opens the sound output chosen for this show (a window's audio device, the
// page's audio, or none).
void kit_init();
// Start-up's place for choosing the sound output. Moonlark makes that choice
// before the show, from the saved setup, the command line or the --setup
// screen (app/sound_setup.h) in the window and from the start screen on the
// page, and kit_init has opened what was chosen; so this asks nothing and
// does nothing in any backend. It returns nothing because the show goes on
// the same either way: without sound its clock follows the wall clock.
void kit_setup_menu();
MusicHandle load_module(const char* name);
bool start_module(MusicHandle handle);
// v/128 of full volume; above 128 counts as 128.
void set_music_volume(uint8_t v);
void stop_music();
void free_module(MusicHandle handle);
// Moves the started music on to where it plays at the given tick, for a show
// that starts at a scene.
void position_music(int32_t ticks);
using TimerRoutine = void (*)();
// The timer chip's rate and the show's tick on it: 1,193,182 Hz / 17045 =
// 70.0019 ticks per second, the one clock every backend keeps.
inline constexpr double kTimerChipHz = 1193182.0;
inline constexpr uint32_t kTickPeriodClocks = 17045;
inline constexpr double kTicksPerSecond = kTimerChipHz / kTickPeriodClocks;
// The routine is called once per period of the 1,193,182 Hz timer chip.
void install_timer_callback(TimerRoutine routine, uint32_t period_clocks);
void remove_timer_callback(TimerRoutine routine);

// --- the viewer's controls ------------------------------------------------------
// Pause, seek and frame step, for backends that have a viewer (driver/seek.h
// tells how the driver uses them). Positions are frames of a whole show
// played from the start (driver/show_position.h).
//
// The show's chapters (its scenes, in order) and its length in frames, told
// once at start-up, for the timeline and the chapter keys.
struct ChapterMark {
  const char* title;
  int64_t first_frame;
};
void platform_describe_show(const ChapterMark* chapters, size_t count, int64_t frames);
// Told before every shown frame's platform_frame_complete: its position.
void platform_show_position(int64_t frame);
// The frame the viewer asked to see, if any; asked once per shown frame.
bool platform_take_seek(int64_t* frame);
// A seek starts: the timer routine is no longer called and the music holds.
void platform_hold_clock();
// The frame about to be shown is `frame`, with ticks at its value: the music
// moves to its time and the clock counts on from it (unless paused).
void platform_resume_clock(int64_t frame);

// Thrown by exit_program and fatal_exit and caught by the show runner: it
// unwinds the running scene, wherever it is in its loop, back to the call
// that started the show.
struct ProgramExit {
  int code;
};
