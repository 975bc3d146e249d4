/*
 * Encodes pictures with libpng through one shared writer, which takes either palette indices or
 * RGB bytes and feeds them row by row. The data goes to a temporary file beside the target, which
 * takes the final name only after flushing and closing have succeeded. Failures come back as false
 * with a reason that begins with the requested path.
 */
#include "platform/png_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <unistd.h>

#include "platform/backend.h"

namespace {

// Writes through a temporary name and renames at the end, so a file under the
// requested name is always whole.
bool write_png(const std::string& path, int width, int height, int color_type,
               const png_color* palette, const uint8_t* pixels, int bytes_per_pixel,
               std::string* error) {
  std::string tmp = path + ".part";
  FILE* fp = std::fopen(tmp.c_str(), "wb");
  if (!fp) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    std::fclose(fp);
    std::remove(tmp.c_str());
    *error = path + ": out of memory";
    return false;
  }
  // libpng reports errors by jumping back here, so this must precede the calls that write. The
  // jump skips C++ destructors: keep objects that need one out of the code between here and
  // png_write_end.
  if (setjmp(png_jmpbuf(png))) {
    int write_errno = errno;  // what the failed fwrite left, before cleanup changes it
    png_destroy_write_struct(&png, &info);
    std::fclose(fp);
    std::remove(tmp.c_str());
    *error = path + ": write failed (" + std::strerror(write_errno ? write_errno : EIO) + ")";
    return false;
  }
  // Cleared so that a libpng error with no system error behind it is reported as EIO, not as a
  // stale errno.
  errno = 0;
  png_init_io(png, fp);
  png_set_compression_level(png, 3);
  png_set_IHDR(png, info, width, height, 8, color_type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (palette) png_set_PLTE(png, info, palette, 256);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(pixels + static_cast<size_t>(y) * width * bytes_per_pixel));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  bool ok = std::fflush(fp) == 0;
  // fclose stands first in the condition so the file is closed even when the flush failed; closing
  // can itself report a late write error.
  ok = (std::fclose(fp) == 0) && ok;
  if (!ok) {
    std::remove(tmp.c_str());
    *error = path + ": " + std::strerror(errno ? errno : EIO);
    return false;
  }
  // On POSIX the rename replaces an existing file of that name in one step.
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    *error = path + ": " + std::strerror(errno);
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool write_indexed_png(const std::string& path, const uint8_t* frame, const Dac& dac,
                       std::string* error) {
  png_color palette[256];
  for (int i = 0; i < 256; ++i) {
    palette[i].red = dac_to_rgb8(dac.colours[i * 3]);
    palette[i].green = dac_to_rgb8(dac.colours[i * 3 + 1]);
    palette[i].blue = dac_to_rgb8(dac.colours[i * 3 + 2]);
  }
  return write_png(path, 320, 200, PNG_COLOR_TYPE_PALETTE, palette, frame, 1, error);
}

bool write_rgb_png(const std::string& path, const uint8_t* rgb, int width, int height,
                   std::string* error) {
  return write_png(path, width, height, PNG_COLOR_TYPE_RGB, nullptr, rgb, 3, error);
}
