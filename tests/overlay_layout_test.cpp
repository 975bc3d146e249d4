// The overlay's layout at the window sizes people use, lettered offline in
// the window's own character set: no two texts overlap, none is cut by the
// window's edge or lies over the bar, and where there is room every field is
// there in full.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/live/overlay.h"
#include "viewer/overlay_layout.h"

namespace {

// Fills every field except the view caption and the key list. Time and note carry a second,
// shorter form for windows where the first doesn't fit. The tests below rely on this: five texts
// are expected when all fit, and the two forms of the note tell this view from the
// failed-screenshot one.
OverlayView busiest_overlay() {
  OverlayView v;
  v.opacity = 1;
  v.time.forms = {"2:14.94 / 2:14.94", "2:14.94"};
  v.title.forms = {"Ripple greetings"};
  v.note.forms = {"screenshot: moonlark-20270102-233200-12.png", "moonlark-20270102-233200-12.png"};
  v.volume.forms = {"volume 100 %"};
  v.state.forms = {"paused"};
  return v;
}

// Edges are half-open, so boxes that only touch don't overlap: with a at x 0, width 10, and b at x
// 10, the test 10 < 10 is false. An empty area shared at a border is therefore allowed.
bool overlap(const OverlayRect& a, const OverlayRect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST(OverlayLayout, NoTwoTextsOverlapAndNoneIsCutAtAnyWindowSize) {
  struct Case {
    int w, h;
    bool every_field;  // room for every field, each in full
  };
  // Full fields are demanded only from 960 pixels of width up. The narrower windows may shorten or
  // drop fields, but still have to show the time and the pause.
  const Case cases[] = {{320, 240, false}, {500, 900, false}, {960, 720, true}, {1920, 1080, true},
                        {640, 400, false}, {3840, 2160, true}};
  // One long form with nothing shorter to fall back on, so the layout has to cope with a note that
  // may not fit even at widths where the usual fields do.
  OverlayView failed = busiest_overlay();
  failed.note.forms = {"screenshot failed: cannot make /home/someone/Pictures/moonlark: Permission denied"};
  for (const Case& c : cases)
    for (const OverlayView& view : {busiest_overlay(), failed}) {
      const OverlayLayout l = layout_overlay(c.w, c.h, view);
      const std::string at = std::to_string(c.w) + "x" + std::to_string(c.h) + " ";
      // The marks stick out above and below the bar, so the box grows by the reach on both sides:
      // a bar at y 700, height 4, with a reach of 3 covers 697 to 707.
      const OverlayRect bar_reach{l.bar.x, l.bar.y - l.mark_reach, l.bar.w, l.bar.h + 2 * l.mark_reach};
      EXPECT_GE(bar_reach.x, 0);
      EXPECT_LE(bar_reach.x + bar_reach.w, c.w);
      EXPECT_LE(bar_reach.y + bar_reach.h, c.h);
      bool time_shown = false, paused_shown = false;
      for (size_t i = 0; i < l.texts.size(); ++i) {
        const OverlayText& t = l.texts[i];
        // Lettered offline, the text is exactly its box.
        int w = 0, h = 0;
        std::vector<uint32_t> ink = letter_text(t.text, l.glyph_scale, &w, &h);
        EXPECT_EQ(w, t.box.w) << at << t.text;
        EXPECT_EQ(h, t.box.h) << at << t.text;
        EXPECT_GE(t.box.x, 0) << at << t.text;
        EXPECT_GE(t.box.y, l.panel.y) << at << t.text << " is on the panel";
        EXPECT_LE(t.box.x + t.box.w, c.w) << at << t.text;
        EXPECT_LE(t.box.y + t.box.h, c.h) << at << t.text;
        EXPECT_FALSE(overlap(t.box, bar_reach)) << at << t.text << " over the bar";
        // Comparing with the earlier texts alone still covers each pair once.
        for (size_t j = 0; j < i; ++j)
          EXPECT_FALSE(overlap(t.box, l.texts[j].box)) << at << t.text << " over " << l.texts[j].text;
        // A match at position 0 is a prefix test, and both forms of the time begin this way, so
        // either one counts.
        time_shown |= t.text.rfind("2:14.94", 0) == 0;
        paused_shown |= t.text == "paused";
      }
      EXPECT_TRUE(time_shown && paused_shown) << at << "the time and the pause are always there";
      // The failed-screenshot view has a single note form and is left out, since its long message
      // isn't promised in full.
      if (c.every_field && view.note.forms.size() == 2) {
        ASSERT_EQ(l.texts.size(), 5u) << at;
        for (const OverlayField* f : {&view.time, &view.title, &view.note, &view.volume, &view.state}) {
          bool found = false;
          for (const OverlayText& t : l.texts) found |= t.text == f->forms[0];
          EXPECT_TRUE(found) << at << f->forms[0] << " in full";
        }
      }
    }
}

TEST(OverlayLayout, ALineThatHasRoomKeepsTheFieldsTogetherAtTheBottom) {
  OverlayView v;
  v.opacity = 1;
  v.time.forms = {"1:05.26 / 2:14.94"};
  v.title.forms = {"Swirl"};
  const OverlayLayout l = layout_overlay(960, 720, v);
  // Stops the test here on a wrong count, because the lines below index both texts.
  ASSERT_EQ(l.texts.size(), 2u);
  EXPECT_EQ(l.texts[0].box.y, l.texts[1].box.y) << "one line";
  EXPECT_EQ(l.texts[0].box.x, l.margin);
  EXPECT_LT(l.texts[0].box.x + l.texts[0].box.w, l.texts[1].box.x);
  EXPECT_EQ(l.glyph_scale, 2);
}

// The view's caption takes its place among the fields; the key list sits
// at the top left, above the panel, never over a field, each line lettered
// whole or cut to the window's width.
TEST(OverlayLayout, TheViewCaptionAndTheKeyListFitBesideTheOtherFields) {
  OverlayView v = busiest_overlay();
  v.view.forms = {"grid - patch warp", "grid"};
  v.keys = {"Space, p        pause or play", "i, I            the next or previous \"how it's made\" view",
            "?, h            these keys", "q, Escape       quit"};
  const int sizes[][2] = {{320, 240}, {960, 720}, {1920, 1080}};
  for (const auto& size : sizes) {
    const int w = size[0], h = size[1];
    const std::string at = std::to_string(w) + "x" + std::to_string(h) + " ";
    const OverlayLayout l = layout_overlay(w, h, v);
    // Without this an empty list would pass the loop below with nothing checked.
    ASSERT_FALSE(l.key_texts.empty()) << at;
    for (const OverlayText& k : l.key_texts) {
      EXPECT_GE(k.box.x, 0) << at << k.text;
      EXPECT_LE(k.box.x + k.box.w, w) << at << k.text;
      EXPECT_LE(k.box.y + k.box.h, l.panel.y) << at << k.text << " is above the panel";
      EXPECT_GE(k.box.y, l.keys_panel.y) << at << k.text;
      EXPECT_LE(k.box.y + k.box.h, l.keys_panel.y + l.keys_panel.h) << at << k.text << " is on its box";
      EXPECT_LE(k.box.x + k.box.w, l.keys_panel.x + l.keys_panel.w) << at << k.text;
      for (const OverlayText& t : l.texts) EXPECT_FALSE(overlap(k.box, t.box)) << at << k.text << " over " << t.text;
      const bool whole = std::find(v.keys.begin(), v.keys.end(), k.text) != v.keys.end();
      // The length check comes first because size() is unsigned: for a two-character text, size()
      // - 3 would wrap to a huge position and compare would throw.
      const bool cut = k.text.size() >= 3 && k.text.compare(k.text.size() - 3, 3, "...") == 0;
      EXPECT_TRUE(whole || cut) << at << k.text;
    }
    // At 320 pixels wide, lines may be left out and the caption may take its short form.
    if (w >= 960) {
      EXPECT_EQ(l.key_texts.size(), v.keys.size()) << at << "every key has room";
      bool caption = false;
      for (const OverlayText& t : l.texts) caption |= t.text == v.view.forms[0];
      EXPECT_TRUE(caption) << at << "the caption in full";
    }
  }
  // Only the keys change, so an empty result shows that the list depends on them and not on the
  // other fields.
  v.keys.clear();
  EXPECT_TRUE(layout_overlay(960, 720, v).key_texts.empty()) << "no key list unless asked for";
}

}  // namespace
