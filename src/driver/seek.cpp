#include "driver/seek.h"

#include <array>
#include <atomic>
#include <cstring>
#include <string_view>

#include "driver/show_position.h"
#include "driver/timeline.h"
#include "frame/shared.h"
#include "platform/platform.h"

namespace {

// How many frames before the target a scene that draws from ticks alone is
// entered: more than the stretches it can run through once each on the way
// (the title cards have nine), so the target is drawn by its own stretch.
constexpr int64_t kLateEntryFrames = 12;

// What a scene may find left by the scenes before it, as a whole show has it
// when the timeline reaches the scene's first step: the DAC (a scene writes
// only its own colours), the screen (the picture scenes draw only the band),
// the shared buffers (the tables in buffer_c, the heights in buffer_b).
struct EntryState {
  bool valid = false;
  uint8_t dac[768];
  uint8_t screen[kFrameBytes];
  uint8_t back_buffer[65536];
  uint8_t buffer_b[65536];
  uint8_t buffer_c[65536];
  uint8_t buffer_s[16384];
};
std::array<EntryState, show_chapter_count> entries;  // one per chapter

struct SeekCore {
  size_t step = 0;             // the timeline step that runs
  bool in_end_card = false;
  int phase = 0;               // the end card's resets of ticks seen so far
  int32_t last_ticks = 0;
  int64_t position = -1;       // the frame last drawn
  int64_t next_position = 0;   // the frame drawn next, as a whole show counts
  bool pending = false;        // a seek waits for its target frame
  int64_t target = 0;
  size_t chain_next = 0;       // the next chapter whose first step the replay meets
  size_t chain_last = 0;       // the target's chapter
  bool exact = false;          // the state is the whole show's after `position`
};
SeekCore core;
std::atomic<int64_t> clock_ticks{0};  // timer calls since the state was exact

int64_t clamp_frame(int64_t frame) {
  if (frame < 0) return 0;
  if (frame >= kShowFrames) return kShowFrames - 1;
  return frame;
}

ShowStart start_of(size_t chapter) {
  ShowStart start;
  find_show_start(show_chapters[chapter].scene, &start);
  return start;
}

void capture(EntryState& e) {
  port_write(kDacReadIndexPort, 0);
  for (uint8_t& c : e.dac) c = port_read(kDacDataPort);
  std::memcpy(e.screen, screen, sizeof e.screen);
  std::memcpy(e.back_buffer, back_buffer, sizeof e.back_buffer);
  std::memcpy(e.buffer_b, buffer_b, sizeof e.buffer_b);
  std::memcpy(e.buffer_c, buffer_c, sizeof e.buffer_c);
  std::memcpy(e.buffer_s, buffer_s, sizeof e.buffer_s);
  e.valid = true;
}

void restore(const EntryState& e) {
  port_write(kDacWriteIndexPort, 0);
  for (uint8_t c : e.dac) port_write(kDacDataPort, c);
  std::memcpy(screen, e.screen, sizeof e.screen);
  std::memcpy(back_buffer, e.back_buffer, sizeof e.back_buffer);
  std::memcpy(buffer_b, e.buffer_b, sizeof e.buffer_b);
  std::memcpy(buffer_c, e.buffer_c, sizeof e.buffer_c);
  std::memcpy(buffer_s, e.buffer_s, sizeof e.buffer_s);
}

// The frame a replay enters a chapter at: for the target's chapter the entry
// frame of the target; for a chapter on the way, just before its end, so the
// next chapter finds what a whole show leaves.
int64_t chapter_entry_frame(size_t chapter) {
  const ShowChapter& ch = show_chapters[chapter];
  if (chapter == core.chain_last) return seek_entry_frame(core.target);
  return chapter_needs_replay(chapter) ? ch.first_frame : ch.last_frame - kLateEntryFrames;
}

}  // namespace

bool chapter_needs_replay(size_t chapter) {
  // The title cards hold each card at the level its fade-in reached last,
  // without setting it again; the end card resets ticks and sets the music
  // volume as it goes. Every other scene draws its frame from ticks alone.
  std::string_view scene = show_chapters[chapter].scene;
  return scene == "title_cards" || scene == "end_card";
}

int64_t seek_entry_frame(int64_t frame) {
  frame = clamp_frame(frame);
  size_t c = chapter_at(frame);
  int64_t first = show_chapters[c].first_frame;
  if (chapter_needs_replay(c) || frame - kLateEntryFrames <= first) return first;
  return frame - kLateEntryFrames;
}

void seek_capture_startup() {
  capture(entries[0]);
  static std::array<ChapterMark, show_chapter_count> marks;
  for (size_t c = 0; c < show_chapter_count; ++c) marks[c] = {show_chapters[c].title, show_chapters[c].first_frame};
  platform_describe_show(marks.data(), marks.size(), kShowFrames);
}

size_t begin_seek(int64_t frame) {
  frame = clamp_frame(frame);
  platform_hold_clock();
  // The volume a show plays at until the end card fades it; a seek into the
  // fade replays the end card's own settings.
  set_music_volume(128);
  size_t c = chapter_at(frame);
  // The replay starts from the latest chapter whose entry state is known and
  // runs through the chapters between, capturing theirs.
  size_t k = c;
  while (k > 0 && !entries[k].valid) --k;
  restore(entries[k]);
  core.in_end_card = false;  // the end card counts its resets afresh
  core.pending = true;
  core.target = frame;
  core.chain_next = k;
  core.chain_last = c;
  core.next_position = show_chapters[k].first_frame;
  core.exact = false;
  return start_of(k).first_step;
}

bool seek_frame_drawn() {
  int32_t t = ticks.load();
  if (core.in_end_card && t < core.last_ticks) ++core.phase;
  core.last_ticks = t;
  core.position = (core.in_end_card ? frame_offset_of_phase(core.phase) : 0) + t;
  if (core.pending) {
    if (core.position < core.target) {
      // A replayed frame: the virtual timer of the offline show fires.
      ticks.fetch_add(1);
      core.next_position = core.position + 1;
      return true;
    }
    core.pending = false;
    core.exact = true;
    clock_ticks.store(0);
    platform_resume_clock(core.position);
  }
  if (clock_ticks.load() != 0) core.exact = false;
  core.next_position = core.position + 1;
  platform_show_position(core.position);
  return false;
}

void seek_poll() {
  int64_t frame;
  if (!platform_take_seek(&frame)) return;
  frame = clamp_frame(frame);
  if (core.exact && clock_ticks.load() == 0 && frame == core.position + 1) {
    // The next frame of an exact state is one tick on, as in a whole show.
    ticks.fetch_add(1);
    core.pending = true;
    core.target = frame;
    return;
  }
  throw SeekRequest{frame};
}

bool seek_replaying() { return core.pending && core.next_position < core.target; }

void seek_note_step(size_t step) {
  core.step = step;
  if (core.pending && core.chain_next <= core.chain_last &&
      step == start_of(core.chain_next).first_step) {
    size_t c = core.chain_next++;
    if (!entries[c].valid) capture(entries[c]);
    int64_t entry = chapter_entry_frame(c);
    // A chapter's first frame is entered at the tick its scene starts on
    // (the end card then resets ticks itself).
    ticks.store(entry == show_chapters[c].first_frame ? start_of(c).ticks : ticks_at_frame(entry));
    core.next_position = entry;
  }
  bool end_card = std::string_view(timeline[step].name) == "end_card";
  if (end_card && !core.in_end_card) {
    core.phase = 0;
    core.last_ticks = ticks.load();
  }
  core.in_end_card = end_card;
}

void seek_note_clock_tick() { clock_ticks.fetch_add(1, std::memory_order_relaxed); }
void seek_reset() {
  core = SeekCore{};
  for (EntryState& e : entries) e.valid = false;
  clock_ticks.store(0);
}
