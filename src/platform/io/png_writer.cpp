/*
 * Encodes 8-bit pixels as PNG in memory through one shared libpng routine, encode_png. The indexed
 * path turns the DAC into a palette and passes the frame's bytes as they are, while the RGB path
 * passes no palette. libpng hands its output to append piece by piece, and the finished vector
 * goes back to the caller or, for write_indexed_png, on to write_output_file.
 */
#include "platform/io/png_writer.h"

#include <png.h>

#include <new>

#include "platform/backend.h"
#include "platform/io/whole_file.h"

namespace {

void append(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void no_flush(png_structp) {}

// Rows must be packed without padding, width * bytes_per_pixel bytes each. A palette, when given,
// must hold 256 entries.
std::vector<uint8_t> encode_png(int width, int height, int color_type, const png_color* palette,
                                const uint8_t* pixels, int bytes_per_pixel) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    // Either pointer may still be null here; libpng's destroy call accepts that.
    png_destroy_write_struct(&png, &info);
    throw std::bad_alloc();
  }
  // Writing to memory, libpng can only fail for want of memory.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::bad_alloc();
  }
  png_set_write_fn(png, &out, append, no_flush);
  // A low zlib level (of 0 to 9) trades some file size for faster encoding.
  png_set_compression_level(png, 3);
  png_set_IHDR(png, info, width, height, 8, color_type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (palette) {
    png_set_PLTE(png, info, palette, 256);
    // The show's pixels are 1.2 times as tall as wide (320x200 filling a
    // 4:3 screen): 6 of them across a unit, 5 down, so viewers show 4:3.
    png_set_pHYs(png, info, 6, 5, PNG_RESOLUTION_UNKNOWN);
  }
  png_write_info(png, info);
  // Row 10 of a 1280-pixel RGB picture starts at byte 10 * 1280 * 3 = 38400.
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(pixels + static_cast<size_t>(y) * width * bytes_per_pixel));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace

std::vector<uint8_t> encode_indexed_png(const uint8_t* frame, const Dac& dac) {
  png_color palette[256];
  for (int i = 0; i < 256; ++i) {
    palette[i].red = dac_to_rgb8(dac.colours[i * 3]);
    palette[i].green = dac_to_rgb8(dac.colours[i * 3 + 1]);
    palette[i].blue = dac_to_rgb8(dac.colours[i * 3 + 2]);
  }
  return encode_png(320, 200, PNG_COLOR_TYPE_PALETTE, palette, frame, 1);
}

std::vector<uint8_t> encode_rgb_png(const uint8_t* rgb, int width, int height) {
  return encode_png(width, height, PNG_COLOR_TYPE_RGB, nullptr, rgb, 3);
}

bool write_indexed_png(const std::string& path, const uint8_t* frame, const Dac& dac,
                       std::string* error) {
  return write_output_file(path, encode_indexed_png(frame, dac), Replace::kAllowed, error);
}
