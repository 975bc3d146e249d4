/*
 * Reads the score text into plain structures, one line at a time, and stops at the first fault
 * with its line number. A part statement opens a part, and the channel lines after it become its
 * tracks until another kind of statement closes it. Each track word becomes a cell, with help from
 * the aliases defined so far, while bar lines are added to the latest section. Channels must be
 * declared before lines use them, but part names inside bars are not looked up here.
 */
#include "score.h"

#include <cctype>
#include <sstream>
#include <stdexcept>

namespace xmc {
namespace {

// Being noreturn, it can end a branch of a function that must otherwise return a value.
[[noreturn]] void fail(int line, const std::string& what) {
  throw std::runtime_error("line " + std::to_string(line) + ": " + what);
}

std::vector<std::string> split_words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Both bounds are inclusive. A number too big for int makes stoi throw, so it is reported as not a
// number rather than as out of range.
int parse_int(const std::string& text, int line, int low, int high, const std::string& what) {
  size_t used = 0;
  int v = 0;
  try {
    v = std::stoi(text, &used);
  } catch (const std::exception&) {
    fail(line, what + " '" + text + "' is not a number");
  }
  // stoi stops quietly at the first character it cannot use: "12x" gives 12 with used = 2 of 3,
  // which is rejected here.
  if (used != text.size()) fail(line, what + " '" + text + "' is not a number");
  if (v < low || v > high)
    fail(line, what + " " + text + " is outside " + std::to_string(low) + ".." + std::to_string(high));
  return v;
}

// key=value options after the fixed words of a statement.
std::map<std::string, std::string> parse_options(const std::vector<std::string>& words, size_t from,
                                                 int line) {
  std::map<std::string, std::string> options;
  for (size_t i = from; i < words.size(); ++i) {
    size_t eq = words[i].find('=');
    if (eq == std::string::npos || eq == 0) fail(line, "expected key=value, got '" + words[i] + "'");
    // A repeated key keeps its last value. An empty value such as "pan=" passes here and is left
    // to the caller to refuse.
    options[words[i].substr(0, eq)] = words[i].substr(eq + 1);
  }
  return options;
}

// Digits give 0..9 and capitals 10..35, so 'A' is 10 and 'G' is 16. Lower-case letters give -1,
// which the caller reports.
int effect_number(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return -1;
}

class TokenReader {
 public:
  // Holds a reference, not a copy, so aliases added later are seen at once. The map must outlive
  // the reader.
  explicit TokenReader(const std::map<std::string, ScoreCell>& aliases) : aliases_(aliases) {}

  // `previous` is the cell before this one in the same track, for '='.
  ScoreCell read(const std::string& token, const ScoreCell* previous, int line) const {
    // The head ends at the first '@', '/' or '!'. "C-4@lead/40!A0F" has head "C-4" (note 49), then
    // instrument "lead", volume 40, effect 10 and parameter 15. An empty head is refused, so a row
    // with only a volume is written "./40".
    size_t head_end = token.find_first_of("@/!");
    std::string head = token.substr(0, head_end);
    ScoreCell cell;
    if (head == ".") {
    } else if (head == "^") {
      cell.note = 97;
    } else if (head == "=") {
      // Only the effect and its parameter are carried over, not the note, instrument or volume.
      // The copy holds the effect itself, so a run of '=' passes it along row by row.
      if (!previous || previous->effect < 0) fail(line, "'=' with no effect on the row before");
      cell.effect = previous->effect;
      cell.param = previous->param;
    } else if (auto note = parse_note_name(head)) {
      cell.note = *note;
    } else if (auto it = aliases_.find(head); it != aliases_.end()) {
      // The whole stored cell is copied first, so the suffixes read below override the alias's own
      // instrument, volume or effect.
      cell = it->second;
    } else {
      fail(line, "'" + token + "' is not a note, '.', '^', '=' or an alias");
    }
    size_t pos = head_end;
    while (pos != std::string::npos && pos < token.size()) {
      char kind = token[pos];
      size_t next = token.find_first_of("@/!", pos + 1);
      std::string value = token.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1);
      if (kind == '@') {
        if (value.empty()) fail(line, "empty instrument name in '" + token + "'");
        cell.instrument = value;
      } else if (kind == '/') {
        cell.volume = parse_int(value, line, 0, 64, "volume");
      } else {
        if (value.size() != 3 || effect_number(value[0]) < 0 || !std::isxdigit(value[1]) ||
            !std::isxdigit(value[2]))
          fail(line, "effect '" + value + "' should be a letter or digit and two hex digits");
        cell.effect = effect_number(value[0]);
        cell.param = std::stoi(value.substr(1), nullptr, 16);
      }
      // npos here ends the loop. When a kind of suffix is repeated, the last one wins.
      pos = next;
    }
    return cell;
  }

 private:
  const std::map<std::string, ScoreCell>& aliases_;
};

// Splits a word such as "lead-12%50@bass" into part "lead", transposition -12, 50 percent volume
// and instrument "bass". The modifiers may come in any order, and a part whose name contains one
// of the four separators cannot be named in a bar.
BarItem parse_bar_item(const std::string& word, int line) {
  BarItem item;
  size_t end = word.find_first_of("+-%@");
  item.part = word.substr(0, end);
  if (item.part.empty()) fail(line, "bar item '" + word + "' has no part name");
  while (end != std::string::npos) {
    size_t next = word.find_first_of("+-%@", end + 1);
    std::string value = word.substr(end + 1, next == std::string::npos ? std::string::npos : next - end - 1);
    if (word[end] == '@') {
      if (value.empty()) fail(line, "bar item '" + word + "' has an empty instrument");
      item.instrument = value;
    } else if (word[end] == '%') {
      item.volume_percent = parse_int(value, line, 0, 400, "volume percent");
    } else {
      int t = parse_int(value, line, 0, 48, "transposition");
      // The sign comes from the separator and the digits are read as 0..48, giving a range of
      // -48..48.
      item.transpose = word[end] == '+' ? t : -t;
    }
    end = next;
  }
  return item;
}

}  // namespace

std::optional<int> parse_note_name(const std::string& text) {
  static constexpr int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A..G
  if (text.size() != 3 || text[0] < 'A' || text[0] > 'G') return std::nullopt;
  if (text[1] != '-' && text[1] != '#') return std::nullopt;
  if (text[2] < '0' || text[2] > '7') return std::nullopt;
  // Any letter may be sharpened, so E#4 equals F-4 and B#3 gives 3 * 12 + 12 + 1 = 49, the same as
  // C-4.
  int semitone = kSemitone[text[0] - 'A'] + (text[1] == '#' ? 1 : 0);
  int note = (text[2] - '0') * 12 + semitone + 1;
  // B#7 comes out as 97, which in a cell means key off, so it must not pass as a note.
  if (note < 1 || note > 96) return std::nullopt;
  return note;
}

Score parse_score(const std::string& text) {
  Score score;
  std::map<std::string, ScoreCell> aliases;
  // Bound to the still empty map, which fills as alias lines are met; an alias therefore works
  // only on lines after its definition.
  TokenReader reader(aliases);
  // Non-null while channel lines are accepted. It points into score.parts, a std::map, whose
  // elements do not move when others are inserted.
  ScorePart* part = nullptr;
  std::istringstream in(text);
  int line_number = 0;
  auto is_channel = [&](const std::string& name) {
    for (const auto& c : score.channels)
      if (c.name == name) return true;
    return false;
  };

  for (std::string line; std::getline(in, line);) {
    ++line_number;
    // A comment starts with a '#' that begins a word; G#4 is a note.
    for (size_t i = 0; i < line.size(); ++i)
      if (line[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1])))) {
        line.erase(i);
        break;
      }
    std::vector<std::string> w = split_words(line);
    if (w.empty()) continue;
    const std::string& key = w[0];

    // "CHANNEL@INSTRUMENT" gives the line's notes that instrument.
    std::string channel = key.substr(0, key.find('@'));
    std::string line_instrument = channel.size() < key.size() ? key.substr(channel.size() + 1) : "";
    // Tested before the keywords, so inside a part a channel name takes precedence over a
    // statement of the same name.
    if (part && is_channel(channel)) {
      std::vector<ScoreCell> cells;
      for (size_t i = 1; i < w.size(); ++i) {
        if (w[i] == "|") continue;
        // `previous` points into the vector being grown. That works because read returns its cell
        // by value before push_back can reallocate.
        cells.push_back(reader.read(w[i], cells.empty() ? nullptr : &cells.back(), line_number));
        ScoreCell& c = cells.back();
        // An instrument given by the token or its alias wins over the line's. Key off and empty
        // rows are left without one.
        if (c.note >= 1 && c.note <= 96 && c.instrument.empty()) c.instrument = line_instrument;
      }
      if (cells.size() != kRowsPerBar)
        fail(line_number, "part '" + part->name + "' channel " + channel + " has " +
                              std::to_string(cells.size()) + " rows, not " + std::to_string(kRowsPerBar));
      if (!part->tracks.emplace(channel, std::move(cells)).second)
        fail(line_number, "part '" + part->name + "' gives channel " + channel + " twice");
      continue;
    }
    // Any statement other than a channel line closes the part. Blank and comment lines were
    // skipped earlier and leave it open.
    part = nullptr;

    if (key == "title") {
      score.title = line.substr(line.find("title") + 6);
      while (!score.title.empty() && std::isspace(static_cast<unsigned char>(score.title.back())))
        score.title.pop_back();
    } else if (key == "global" && w.size() == 2) {
      score.global_volume = parse_int(w[1], line_number, 0, 64, "global volume");
    } else if (key == "instrument" && w.size() >= 3) {
      ScoreInstrument ins{w[1], w[2], {}, {}};
      for (const auto& [k, v] : parse_options(w, 3, line_number)) {
        if (k == "volume") ins.volume = parse_int(v, line_number, 0, 64, "volume");
        else if (k == "pan") ins.pan = parse_int(v, line_number, 0, 255, "pan");
        else fail(line_number, "unknown instrument option '" + k + "'");
      }
      score.instruments.push_back(ins);
    } else if (key == "channel" && w.size() >= 2) {
      ScoreChannel ch;
      ch.name = w[1];
      if (is_channel(ch.name)) fail(line_number, "channel " + ch.name + " declared twice");
      for (const auto& [k, v] : parse_options(w, 2, line_number)) {
        if (k == "default") ch.default_instrument = v;
        else if (k == "echo") ch.echo_of = v;
        else if (k == "delay") ch.echo_delay = parse_int(v, line_number, 1, 64, "echo delay");
        else if (k == "level") ch.echo_level = parse_int(v, line_number, 0, 100, "echo level");
        else if (k == "pan") ch.echo_pan = parse_int(v, line_number, 0, 255, "echo pan");
        else if (k == "steady" && (v == "yes" || v == "no")) ch.steady = v == "yes";
        else fail(line_number, "unknown channel option '" + k + "'");
      }
      // The channel is added only after this check, so an echo's source must be declared earlier
      // and a channel cannot echo itself.
      if (!ch.echo_of.empty() && !is_channel(ch.echo_of))
        fail(line_number, "echo of unknown channel " + ch.echo_of);
      score.channels.push_back(ch);
    } else if (key == "alias" && w.size() == 4 && w[2] == "=") {
      // Note names are tried before aliases and the other characters split or replace a token, so
      // such an alias could never be reached.
      if (parse_note_name(w[1]) || w[1].find_first_of("@/!.^=") != std::string::npos)
        fail(line_number, "alias name '" + w[1] + "' would read as a token");
      // Stores the finished cell, so a later change to an alias used in this token has no effect
      // on it. With no previous cell, '=' is refused here.
      aliases[w[1]] = reader.read(w[3], nullptr, line_number);
    } else if (key == "part" && w.size() == 2) {
      if (score.parts.count(w[1])) fail(line_number, "part '" + w[1] + "' defined twice");
      part = &score.parts[w[1]];
      part->name = w[1];
      part->line = line_number;
    } else if (key == "section" && w.size() == 4) {
      ScoreSection s;
      s.name = w[1];
      if (w[2] == "until") s.until_tick = parse_int(w[3], line_number, 1, 1 << 20, "tick");
      else if (w[2] == "bpm") s.bpm = parse_int(w[3], line_number, 32, 255, "bpm");
      else fail(line_number, "section needs 'until TICK' or 'bpm B'");
      score.sections.push_back(s);
    } else if (key == "bar") {
      if (score.sections.empty()) fail(line_number, "bar before any section");
      std::vector<BarItem> items;
      int repeat = 1;
      for (size_t i = 1; i < w.size(); ++i) {
        // The count applies to the whole line wherever it stands, and the last one given is used.
        // "bar drums *4" appends four equal bars.
        if (w[i][0] == '*') repeat = parse_int(w[i].substr(1), line_number, 1, 64, "repeat count");
        else items.push_back(parse_bar_item(w[i], line_number));
      }
      for (int r = 0; r < repeat; ++r) score.sections.back().bars.push_back(items);
    } else if (is_channel(key)) {
      fail(line_number, "channel line outside a part");
    } else {
      fail(line_number, "cannot read '" + key + "' here");
    }
  }
  return score;
}

}  // namespace xmc
