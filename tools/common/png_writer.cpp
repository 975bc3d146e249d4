/*
 * Writes tightly packed 8-bit RGB rows, top row first, to a PNG through libpng, and enlarges such
 * a buffer by repeating pixels; an enlarged buffer is written with both dimensions multiplied by
 * the factor.
 */
#include "png_writer.h"

#include <png.h>

#include <cstdio>

bool write_rgb_png(const std::string& path, int width, int height,
                   const std::vector<uint8_t>& rgb) {
  if (rgb.size() != static_cast<size_t>(width) * height * 3) return false;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // An error in a later libpng call jumps back here with a nonzero value, so it too frees the
  // structs and closes the file.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(rgb.data() + static_cast<size_t>(y) * width * 3));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes buffered bytes, so a full disk may show only here.
  return std::fclose(file) == 0;
}

// Integer division picks the source pixel: with factor 3, output columns 3 to 5 all read column 1.
std::vector<uint8_t> enlarge_rgb(const std::vector<uint8_t>& rgb, int width,
                                 int height, int factor) {
  std::vector<uint8_t> out(static_cast<size_t>(width) * height * 3 * factor * factor);
  const int out_width = width * factor;
  for (int y = 0; y < height * factor; ++y)
    for (int x = 0; x < out_width; ++x)
      for (int c = 0; c < 3; ++c)
        out[(static_cast<size_t>(y) * out_width + x) * 3 + c] =
            rgb[(static_cast<size_t>(y / factor) * width + x / factor) * 3 + c];
  return out;
}
