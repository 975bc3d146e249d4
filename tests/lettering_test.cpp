// The lettering bitmaps: their formats, placements and centring, and that the
// committed sources are exactly what tools/lettering generates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <unistd.h>

#include "scenes/closing/greetings_bitmaps.h"
#include "scenes/opening/card_bitmaps.h"

namespace {

// Checks the lettering bitmaps as data, then checks that the tool still produces them. The pixel
// tests compare sizes and placements with tables of expected values, count background,
// full-strength and edge pixels, and use ink_box to find the extent of the lettering so its centre
// can be measured. The last test runs the generator into a temporary directory and compares its
// sources and previews with the committed ones byte by byte. Sizes are asserted or limited before
// they matter to pixel indexing where a plate's expected size is known.
struct InkBox {
  int left, top, right, bottom;  // inclusive; right < 0 when there is no ink
  // The edges are inclusive, so one is added: ink in columns 0 to 9 has its centre at 5.0, half of
  // a width of 10.
  double centre_x() const { return 0.5 * (left + right + 1); }
  double centre_y() const { return 0.5 * (top + bottom + 1); }
};

// Box around every pixel other than background, looking only inside an inset
// border (plates keep their frame outside the lettering).
InkBox ink_box(const uint8_t* pixels, int width, int height, uint8_t background, int inset) {
  // The box starts inside out, so the first ink pixel sets all four sides. With no ink, right
  // stays at -1, which callers test for.
  InkBox box{width, height, -1, -1};
  for (int y = inset; y < height - inset; ++y)
    for (int x = inset; x < width - inset; ++x)
      if (pixels[y * width + x] != background) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x);
        box.bottom = std::max(box.bottom, y);
      }
  return box;
}

struct CardCase {
  const char* name;
  const CardBitmap* card;
  int width, height, x, y;
};

// Each placement puts the card's middle on the screen's, 160 across and 100 down: 72 + 176/2 = 160
// and 78 + 44/2 = 100. An odd size cannot be centred exactly: 62 + 197/2 = 160.5.
const CardCase kCards[] = {
    {"title_card_1", &title_card_1, 176, 44, 72, 78},
    {"title_card_2", &title_card_2, 96, 21, 112, 90},
    {"title_card_3", &title_card_3, 197, 28, 62, 86},
    {"end_card_image", &end_card_image, 212, 32, 54, 84},
};

TEST(CardBitmaps, SizesPlacementsAndGreyLevels) {
  for (const CardCase& c : kCards) {
    SCOPED_TRACE(c.name);
    const CardBitmap& b = *c.card;
    // This has to stop the test, since the loop below reads through the pointer.
    ASSERT_NE(b.pixels, nullptr);
    EXPECT_EQ(b.width, c.width);
    EXPECT_EQ(b.height, c.height);
    EXPECT_EQ(b.x, c.x);
    EXPECT_EQ(b.y, c.y);
    // The set keeps each grey level once, so its size is the number of different levels in use.
    std::set<int> levels;
    int ink = 0;
    for (int i = 0; i < b.width * b.height; ++i) {
      // Card pixels are strengths from 0, the background, to 31, full ink.
      ASSERT_LE(b.pixels[i], 31) << "pixel " << i;
      levels.insert(b.pixels[i]);
      ink += b.pixels[i] != 0;
    }
    EXPECT_TRUE(levels.count(0)) << "no background";
    EXPECT_TRUE(levels.count(31)) << "no full-strength ink";
    // Anti-aliased: about ten grey levels, never a two-tone bitmap.
    EXPECT_GE(levels.size(), 8u);
    EXPECT_LE(levels.size(), 12u);
    // The lettering neither vanishes nor floods the card.
    EXPECT_GT(ink, b.width * b.height / 10);
    // For the first card, 176 * 44 = 7744 pixels, the ink must be more than 774 and fewer than
    // 3872.
    EXPECT_LT(ink, b.width * b.height / 2);
  }
}

TEST(CardBitmaps, LetteringFillsAndIsCentredOnScreenCentre) {
  for (const CardCase& c : kCards) {
    SCOPED_TRACE(c.name);
    const CardBitmap& b = *c.card;
    const InkBox box = ink_box(b.pixels, b.width, b.height, 0, 0);
    ASSERT_GE(box.right, 0);
    // The first pair of checks centres the ink on the screen, the second within its own card. The
    // half pixel of tolerance is what an odd width or height needs.
    EXPECT_NEAR(b.x + box.centre_x(), 160.0, 0.5);
    EXPECT_NEAR(b.y + box.centre_y(), 100.0, 0.5);
    EXPECT_NEAR(box.centre_x(), b.width / 2.0, 0.5);
    EXPECT_NEAR(box.centre_y(), b.height / 2.0, 0.5);
    // Filling the card: the ink spans most of its width or of its height.
    const double wide = (box.right - box.left + 1.0) / b.width;
    const double tall = (box.bottom - box.top + 1.0) / b.height;
    // One direction is enough, because a short line of text may fill the width and not the height,
    // or the reverse. On a card 176 wide, 150 columns satisfy it.
    EXPECT_GE(std::max(wide, tall), 0.85) << wide << " x " << tall;
  }
}

// Every edge grey sits beside full-white ink: greys only soften letter edges.
void expect_greys_on_edges(const PlateBitmap& b, uint8_t background) {
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) {
      const uint8_t v = b.pixels[y * b.width + x];
      // Only the greys in between are tested; background and full white need no neighbour.
      if (v == background || v == 255) continue;
      bool beside_white = false;
      // Looks at the eight neighbours, diagonals included. The pixel itself is visited too but
      // cannot count, as it is not 255.
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          // Pixels on the border have fewer neighbours, so positions outside the bitmap are
          // skipped before they are read.
          if (nx >= 0 && ny >= 0 && nx < b.width && ny < b.height &&
              b.pixels[ny * b.width + nx] == 255)
            beside_white = true;
        }
      EXPECT_TRUE(beside_white) << "grey " << int(v) << " at " << x << "," << y;
    }
}

TEST(GreetingsCaption, GreetingsInRampColoursOnBackgroundZero) {
  const PlateBitmap& b = greetings_caption;
  EXPECT_EQ(b.width, 101);
  EXPECT_EQ(b.height, 14);
  EXPECT_EQ(b.column, 0);
  EXPECT_EQ(b.row, 0);
  int white = 0, edge = 0, background = 0;
  for (int i = 0; i < b.width * b.height; ++i) {
    const uint8_t v = b.pixels[i];
    if (v == 0) ++background;
    else if (v == 255) ++white;
    else {
      // The caption uses just three edge colours between background 0 and white 255.
      EXPECT_TRUE(v == 238 || v == 241 || v == 248) << "pixel " << i << " is " << int(v);
      ++edge;
    }
  }
  // Strokes must be thick enough for their solid inside to outnumber their softened edges.
  EXPECT_GT(white, edge) << "the lettering is mostly full white";
  EXPECT_GT(background, white);
  expect_greys_on_edges(b, 0);
  const InkBox box = ink_box(b.pixels, b.width, b.height, 0, 0);
  EXPECT_NEAR(box.centre_x(), b.width / 2.0, 0.5);
  EXPECT_NEAR(box.centre_y(), b.height / 2.0, 0.5);
}

TEST(NamePlates, FramedNamesInTheRamp) {
  struct PlateCase {
    int width, height, column, row;
  };
  // Width, height, column and row of each plate. All four stay on the 320 by 200 screen: the
  // second, for example, ends at column 203 + 107 = 310 and row 140 + 35 = 175.
  const PlateCase cases[4] = {{114, 35, 10, 140}, {107, 35, 203, 140}, {99, 29, 210, 40}, {84, 35, 50, 140}};
  for (int n = 0; n < 4; ++n) {
    SCOPED_TRACE("plate " + std::to_string(n + 1));
    const PlateBitmap& b = name_plates[n];
    // A wrong size ends the test here, before the size is used to walk the pixels.
    ASSERT_EQ(b.width, cases[n].width);
    ASSERT_EQ(b.height, cases[n].height);
    EXPECT_EQ(b.column, cases[n].column);
    EXPECT_EQ(b.row, cases[n].row);
    int name = 0, edge = 0, inside = 0;
    for (int y = 0; y < b.height; ++y)
      for (int x = 0; x < b.width; ++x) {
        const uint8_t v = b.pixels[y * b.width + x];
        // The frame is one pixel thick and has the same 255 as the name, so it is checked and then
        // left out of the counts.
        if (x == 0 || y == 0 || x == b.width - 1 || y == b.height - 1) {
          EXPECT_EQ(v, 255) << "frame at " << x << "," << y;
          continue;
        }
        ++inside;
        // Inside the frame 224 is the plate's own colour and 255 the solid part of the name;
        // anything else must be an edge grey from 234 to 248.
        if (v == 255) ++name;
        else if (v != 224) {
          EXPECT_TRUE(v >= 234 && v <= 248) << "pixel " << x << "," << y << " is " << int(v);
          ++edge;
        }
      }
    EXPECT_GT(name, inside / 10);
    EXPECT_GT(name, edge);
    expect_greys_on_edges(b, 224);
    // The name keeps clear of the frame and sits in the plate's middle.
    const InkBox box = ink_box(b.pixels, b.width, b.height, 224, 1);
    ASSERT_GE(box.right, 0);
    // Two clear columns or rows must separate the name from the frame on each side. This also
    // keeps the frame's white from standing in for the name's in the check of the greys, which
    // looks one pixel away.
    EXPECT_GE(box.left, 3);
    EXPECT_GE(box.top, 3);
    EXPECT_LE(box.right, b.width - 4);
    EXPECT_LE(box.bottom, b.height - 4);
    EXPECT_NEAR(box.centre_x(), b.width / 2.0, 0.5);
    EXPECT_NEAR(box.centre_y(), b.height / 2.0, 0.5);
  }
}

// Binary mode keeps every byte as stored. A file that cannot be opened gives an empty string,
// which is why the callers first assert that the generated text is not empty.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(LetteringTool, RegeneratesTheCommittedSourcesExactly) {
  // The process id in the name keeps test processes running at the same time out of each other's
  // output.
  const auto out = std::filesystem::temp_directory_path() /
                   ("moonlark_lettering_" + std::to_string(::getpid()));
  // Clears anything an earlier process with the same id left there; a directory that does not
  // exist is no error.
  std::filesystem::remove_all(out);
  // The quotes keep a path with spaces in one piece when the shell splits the command.
  const std::string command = std::string("\"") + MOONLARK_LETTERING_TOOL + "\" \"" + out.string() + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (const char* file : {"src/scenes/opening/card_bitmaps.cpp", "src/scenes/closing/greetings_bitmaps.cpp"}) {
    SCOPED_TRACE(file);
    const std::string generated = read_file(out / file);
    ASSERT_FALSE(generated.empty());
    // Comparing inside EXPECT_TRUE keeps a failure from printing both files in full.
    EXPECT_TRUE(generated == read_file(std::filesystem::path(MOONLARK_SOURCE_DIR) / file))
        << "the committed file differs from the tool's output; rerun the tool";
  }
  // The committed previews are the tool's, byte for byte.
  for (const char* preview : {"title_card_1", "title_card_2", "title_card_3", "end_card_image", "greetings"}) {
    SCOPED_TRACE(preview);
    const std::string name = std::string("docs/") + preview + ".png";
    const std::string generated = read_file(out / name);
    ASSERT_FALSE(generated.empty());
    EXPECT_TRUE(generated == read_file(std::filesystem::path(MOONLARK_SOURCE_DIR) / name))
        << name << " differs from the tool's output; rerun the tool";
  }
  std::filesystem::remove_all(out);
}

}  // namespace
