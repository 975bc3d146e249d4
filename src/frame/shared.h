// The shared buffers, tables and the clock that the driver owns for the whole
// run and the scenes use. All are set up by demo_main before the first scene.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/platform.h"

// The visible 320x200 frame of mode 13h.
extern uint8_t* screen;
// Off-screen 320x200 frame (65536 usable bytes), all 0 after start-up.
extern uint8_t* back_buffer;
extern DataWindow back_buffer_window;
// 64000-byte work frames (65536 usable), not cleared at start-up.
extern uint8_t* buffer_b;
extern uint8_t* buffer_c;
// 16000-byte work buffer (16384 usable).
extern uint8_t* buffer_s;
// The whole scene-data file; its first 64000 bytes are scene_picture.
// scene_data is a block of whole pages: at least 65536 usable bytes, since
// the file holds at least 64000 and 64000 is not a page multiple. So the
// bytes just past the picture's last one are always readable (the file's own,
// or the block's zero padding); the warp reads words that start at a picture
// byte and so reach one byte beyond it.
extern uint8_t* scene_data;
extern uint32_t scene_data_size;
extern DataWindow scene_data_window;
extern const uint8_t* scene_picture;

// The 70 Hz clock, 0 at start, counted from the moment the music starts.
// Written by tick_callback and by the end card only.
extern std::atomic<int32_t> ticks;

// Entry y is y * 320, the offset of row y in a 320-wide frame.
extern const int32_t row_offsets[200];

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr int kFrameBytes = 64000;
// Rows 15..184: the rows the picture scenes draw.
inline constexpr int kBandOffset = 4800;
inline constexpr int kBandBytes = 54400;
