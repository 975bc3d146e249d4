/*
 * Holds the one definition of the frame buffers, clock and row table; the pointers start null and
 * must be set before clear_screen or a seek's capture and restore use them.
 */
#include "frame/shared.h"

uint8_t* screen = nullptr;
uint8_t* back_buffer = nullptr;
DataWindow back_buffer_window;
uint8_t* buffer_b = nullptr;
uint8_t* buffer_c = nullptr;
uint8_t* buffer_s = nullptr;
uint8_t* scene_data = nullptr;
uint32_t scene_data_size = 0;
DataWindow scene_data_window;
const uint8_t* scene_picture = nullptr;

// Seeking writes this too: seek_note_step stores the entry tick, and seek_frame_drawn adds one per
// replayed frame.
std::atomic<int32_t> ticks{0};

// Built into the program: entry y is the offset of row y.
const int32_t row_offsets[200] = {
#define ROW(y) (y) * 320
#define TEN(y) ROW(y), ROW(y + 1), ROW(y + 2), ROW(y + 3), ROW(y + 4), \
               ROW(y + 5), ROW(y + 6), ROW(y + 7), ROW(y + 8), ROW(y + 9)
    TEN(0),   TEN(10),  TEN(20),  TEN(30),  TEN(40),  TEN(50),  TEN(60),
    TEN(70),  TEN(80),  TEN(90),  TEN(100), TEN(110), TEN(120), TEN(130),
    TEN(140), TEN(150), TEN(160), TEN(170), TEN(180), TEN(190),
#undef TEN
#undef ROW
};
