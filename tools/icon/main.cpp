// moonlark_icon: writes the desktop icon as OUTPUT_DIR/moonlark-SIZE.png for
// the sizes of the hicolor theme that are installed.
// usage: moonlark_icon OUTPUT_DIR
#include <cstdio>
#include <filesystem>
#include <string>

#include "common/png_writer.h"
#include "icon_painter.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: moonlark_icon OUTPUT_DIR\n");
    return 2;
  }
  std::filesystem::create_directories(argv[1]);
  for (int size : {48, 128, 256}) {
    const std::string path = std::string(argv[1]) + "/moonlark-" + std::to_string(size) + ".png";
    if (!write_rgb_png(path, size, size, paint_icon(size))) {
      std::fprintf(stderr, "moonlark_icon: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
