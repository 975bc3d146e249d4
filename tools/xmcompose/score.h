// The score: a text file of instruments, channels, one-bar parts and
// sections made of bars that layer parts. Syntax (one statement per line,
// '#' starts a comment):
//
//   title Moonlark
//   global 40                       initial global volume 0..64
//   instrument NAME RECIPE [volume=V] [pan=P]
//   channel NAME [default=INSTRUMENT] [echo=CHANNEL delay=ROWS level=PERCENT pan=P] [steady=yes]
//                                   steady: rows it strikes on keep their length
//   alias NAME = TOKEN
//   part NAME                       followed by lines "CHANNEL token x16"
//   section NAME until TICK         the section ends at this 70 Hz tick
//   section NAME bpm B              or plays at a fixed tempo
//   bar ITEM ... [*N]               ITEM = PART[+T|-T][%P][@INSTRUMENT]: transposed,
//                                   volume scaled, played by another instrument
//
// A part line is "CHANNEL tokens" or "CHANNEL@INSTRUMENT tokens".
// '#' at the start of a word begins a comment.
// A token is one row of one channel: '.' nothing, '^' key off, '=' no note
// but the previous row's effect again, a note such as C-4 or F#5, or an alias;
// then optional '@INSTRUMENT', '/VOLUME' (0..64) and '!EPP' (effect letter or
// digit and two hex digits). '|' between tokens is only for the eye.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace xmc {

inline constexpr int kRowsPerBar = 16;

struct ScoreCell {
  int note = 0;           // 0 none, 1..96, 97 key off
  std::string instrument; // empty: the channel's default
  int volume = -1;        // -1: none
  int effect = -1;        // -1: none, else effect number 0..35
  int param = 0;
};

struct ScoreInstrument {
  std::string name, recipe;
  std::optional<int> volume, pan;
};

struct ScoreChannel {
  std::string name, default_instrument;
  std::string echo_of;  // empty: not an echo
  int echo_delay = 0, echo_level = 100;
  std::optional<int> echo_pan;
  bool steady = false;  // the tempo planner keeps the rows this channel strikes on
};

struct ScorePart {
  std::string name;
  std::map<std::string, std::vector<ScoreCell>> tracks;  // channel -> 16 cells
  int line = 0;
};

struct BarItem {
  std::string part;
  int transpose = 0;
  int volume_percent = 100;
  std::string instrument;  // non-empty: plays every note of the part
};

struct ScoreSection {
  std::string name;
  std::optional<int> until_tick;  // exclusive end, in 70 Hz ticks from the start
  std::optional<int> bpm;
  std::vector<std::vector<BarItem>> bars;
};

struct Score {
  std::string title;
  int global_volume = 64;
  std::vector<ScoreInstrument> instruments;
  std::vector<ScoreChannel> channels;
  std::map<std::string, ScorePart> parts;
  std::vector<ScoreSection> sections;
};

// Throws std::runtime_error("line N: ...") on the first fault.
Score parse_score(const std::string& text);

// "C-4" -> 49, "F#5" -> 67; nullopt if the text is not a note name.
std::optional<int> parse_note_name(const std::string& text);

}  // namespace xmc
