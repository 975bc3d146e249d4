// moonlark_lettering: renders the show's lettering (title and end cards, the
// greetings caption, the name plates) and writes the C++ sources that carry
// it, plus PNG previews.
// usage: moonlark_lettering OUTPUT_ROOT [FONT_DIR]
// Writes OUTPUT_ROOT/src/scenes/opening/card_bitmaps.cpp,
// OUTPUT_ROOT/src/scenes/closing/greetings_bitmaps.cpp and OUTPUT_ROOT/docs/*.png.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>

#include "cards.h"
#include "greetings.h"
#include "previews.h"
#include "source_writer.h"

namespace fs = std::filesystem;

namespace {

bool write_text(const fs::path& path, const std::string& text) {
  // Creating the directories may throw; main's handler reports that, while a failed open or write
  // shows in the stream state and returns false.
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  // Wrong usage exits with 2, a failure during the work with 1.
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: moonlark_lettering OUTPUT_ROOT [FONT_DIR]\n");
    return 2;
  }
  const fs::path root = argv[1];
  const std::string font_dir = argc == 3 ? argv[2] : "/usr/share/fonts/truetype/dejavu";
  try {
    FontRenderer fonts(font_dir);
    // All the lettering is made before the first file is written, so a missing font or an
    // off-centre line throws while earlier output is still untouched.
    const std::vector<Bitmap> cards = make_cards(fonts);
    const Bitmap caption = make_greetings_caption(fonts);
    const std::vector<Bitmap> plates = make_name_plates(fonts);

    // The && chain stops at the first failure: greetings_bitmaps.cpp is not attempted if
    // card_bitmaps.cpp could not be written, and the previews below are skipped as well.
    bool ok = write_text(root / "src/scenes/opening/card_bitmaps.cpp", card_source(cards)) &&
              write_text(root / "src/scenes/closing/greetings_bitmaps.cpp",
                         greetings_source(caption, plates));
    fs::create_directories(root / "docs");
    for (const Bitmap& card : cards)
      ok = ok && write_card_preview((root / "docs" / (card.name + ".png")).string(), card);
    // Unlike the cards, which get one PNG each, the caption and plates share a single sheet.
    ok = ok && write_greetings_preview((root / "docs/greetings.png").string(), caption, plates);
    if (!ok) {
      std::fprintf(stderr, "moonlark_lettering: cannot write under %s\n", root.c_str());
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "moonlark_lettering: %s\n", e.what());
    return 1;
  }
  return 0;
}
