/*
 * Holds the menu's state changes and its picture, without touching a window. make_setup_menu()
 * builds the entries and the first selection, press_setup_key() moves the selection and scrolls to
 * keep it in view, and compose_setup_screen() turns the current state into a grid of character
 * cells. The drawing relies on first_shown already being right and does not correct it.
 */
#include "platform/live/setup_screen.h"

#include <algorithm>

namespace {

// The setup screen's colours: white and yellow on blue, the selection as a
// cyan bar, the help line grey.
constexpr uint8_t kBackground = text_attribute(7, 1);
constexpr uint8_t kTitle = text_attribute(14, 1);
constexpr uint8_t kFrame = text_attribute(15, 1);
constexpr uint8_t kEntry = text_attribute(15, 1);
// The first argument is the ink and the second the ground, as indices into kTextColours: here
// black on cyan.
constexpr uint8_t kSelected = text_attribute(0, 3);
constexpr uint8_t kHelp = text_attribute(0, 7);
constexpr uint8_t kHelpKey = text_attribute(4, 7);

constexpr int kFrameWidth = 60;
constexpr int kFrameLeft = (kTextColumns - kFrameWidth) / 2;
// With 14 entries the frame is 18 rows tall and covers rows 5 to 22, which keeps it clear of the
// help line on row 24.
constexpr int kFrameTop = 5;

// An odd remainder goes to the right: 45 characters start at column 17 and leave 18 cells after
// them.
void centre(TextScreen* screen, int row, const std::string& text, uint8_t attribute) {
  screen->write((kTextColumns - static_cast<int>(text.size())) / 2, row, text, attribute);
}

}  // namespace

// Gives one cell per character, not per byte: an accented letter of two UTF-8 bytes becomes a
// single '?'. Control characters become '?' too, as their codes would draw symbols in code page
// 437. A width of 0 turns the cutting off.
std::string fit_label(const std::string& utf8, size_t width) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += c >= 0x20 && c != 0x7F ? static_cast<char>(c) : '?';
    } else if ((c & 0xC0) != 0x80) {
      out += '?';  // the lead byte of a multi-byte character; continuations are dropped
    }
  }
  if (out.size() > width && width > 0) out = out.substr(0, width - 1) + ">";
  return out;
}

SetupMenu make_setup_menu(const std::vector<std::string>& devices, const SetupChoice& current) {
  SetupMenu menu;
  menu.entries.push_back({"Default output (the system's choice)", SetupChoice{true, ""}});
  for (const std::string& d : devices) menu.entries.push_back({d, SetupChoice{true, d}});
  menu.entries.push_back({"No sound", SetupChoice{false, ""}});
  // With sound off, a remembered device name is dropped, so the comparison below can match the "No
  // sound" entry, whose name is empty.
  const SetupChoice wanted = current.sound ? current : SetupChoice{false, ""};
  // The search runs to the end, so of several equal entries the last is selected; without a match,
  // selected stays 0.
  for (size_t i = 0; i < menu.entries.size(); ++i)
    if (menu.entries[i].choice == wanted) menu.selected = static_cast<int>(i);
  // Puts a far selection on the last visible line: entry 16 gives first_shown 3, showing entries 3
  // to 16.
  menu.first_shown = std::max(0, menu.selected - kSetupVisibleEntries + 1);
  return menu;
}

SetupOutcome press_setup_key(SetupMenu* menu, SetupKey key) {
  const int last = static_cast<int>(menu->entries.size()) - 1;
  switch (key) {
    case SetupKey::kUp: menu->selected = std::max(0, menu->selected - 1); break;
    case SetupKey::kDown: menu->selected = std::min(last, menu->selected + 1); break;
    case SetupKey::kHome: menu->selected = 0; break;
    case SetupKey::kEnd: menu->selected = last; break;
    case SetupKey::kPageUp: menu->selected = std::max(0, menu->selected - kSetupVisibleEntries); break;
    case SetupKey::kPageDown: menu->selected = std::min(last, menu->selected + kSetupVisibleEntries); break;
    case SetupKey::kEnter: return SetupOutcome::kChosen;
    case SetupKey::kEscape: return SetupOutcome::kQuit;
    case SetupKey::kOther: break;
  }
  // Keep the selection inside the shown part of the list.
  if (menu->selected < menu->first_shown) menu->first_shown = menu->selected;
  // Scrolls just far enough: moving from entry 13 to 14 with first_shown 0 makes it 1.
  if (menu->selected >= menu->first_shown + kSetupVisibleEntries)
    menu->first_shown = menu->selected - kSetupVisibleEntries + 1;
  return SetupOutcome::kOpen;
}

TextScreen compose_setup_screen(const SetupMenu& menu) {
  TextScreen s;
  s.fill(0, 0, kTextColumns, kTextRows, ' ', kBackground);
  s.fill(0, 0, kTextColumns, 1, ' ', kHelp);
  centre(&s, 0, "Moonlark  \xC4  Sound setup", kHelp);
  centre(&s, 2, "Choose where the music of the show is played.", kTitle);

  const int count = static_cast<int>(menu.entries.size());
  const int shown = std::min(count, kSetupVisibleEntries);
  // The four extra rows are the two borders and a blank row inside each: 3 entries give 7 rows,
  // with the list on rows 7 to 9.
  const int height = shown + 4;
  s.frame(kFrameLeft, kFrameTop, kFrameWidth, height, kFrame);
  s.write(kFrameLeft + 2, kFrameTop, " Sound output ", kTitle);
  const int inner = kFrameWidth - 4;
  for (int i = 0; i < shown; ++i) {
    const int index = menu.first_shown + i;
    if (index >= count) break;
    const bool selected = index == menu.selected;
    const int row = kFrameTop + 2 + i;
    const uint8_t attribute = selected ? kSelected : kEntry;
    // The bar is filled first, across columns 12 to 67; the label then gets 54 cells from column
    // 13, leaving one coloured cell at each end.
    s.fill(kFrameLeft + 2, row, inner, 1, ' ', attribute);
    s.write(kFrameLeft + 3, row, fit_label(menu.entries[index].label, inner - 2), attribute);
  }
  // Arrows on the frame when part of the list is out of sight.
  if (menu.first_shown > 0) s.write(kFrameLeft + kFrameWidth - 3, kFrameTop, "\x18", kTitle);
  if (menu.first_shown + shown < count)
    s.write(kFrameLeft + kFrameWidth - 3, kFrameTop + height - 1, "\x19", kTitle);

  s.fill(0, kTextRows - 1, kTextColumns, 1, ' ', kHelp);
  int column = 2;
  for (auto [key, what] : {std::pair{"\x18\x19", " Move  "}, {"Enter", " Choose and start  "},
                           {"Esc", " Quit"}}) {
    s.write(column, kTextRows - 1, key, kHelpKey);
    column += static_cast<int>(std::string(key).size());
    s.write(column, kTextRows - 1, what, kHelp);
    column += static_cast<int>(std::string(what).size());
  }
  return s;
}
