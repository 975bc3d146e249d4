#include "arrange.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "instruments.h"

namespace xmc {
namespace {

constexpr int kBaseSpeed = 6;
constexpr int kMaxExtraTicks = 6;
constexpr uint8_t kEffectSpeed = 0x0F, kEffectGlobalVolume = 0x10, kEffectPanning = 0x08;

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

struct Grid {
  int channels = 0, rows = 0;
  std::vector<XmCell> cells;
  std::vector<bool> written;  // set by a part, so two parts cannot share a cell
  XmCell& at(int channel, int row) { return cells[static_cast<size_t>(row) * channels + channel]; }
};

class Builder {
 public:
  explicit Builder(const Score& score) : score_(score) {}

  Arrangement build() {
    build_instruments();
    if (score_.channels.size() < 2 || score_.channels.size() > 32 || score_.channels.size() % 2)
      fail("the score needs an even number of channels, 2 to 32");
    for (size_t i = 0; i < score_.channels.size(); ++i) channel_index_[score_.channels[i].name] = int(i);
    int bars = 0;
    for (const ScoreSection& s : score_.sections) bars += int(s.bars.size());
    if (bars == 0 || bars > 256) fail("the song needs 1 to 256 bars");
    grid_.channels = int(score_.channels.size());
    grid_.rows = bars * kRowsPerBar;
    grid_.cells.assign(static_cast<size_t>(grid_.rows) * grid_.channels, XmCell{});

    int bar = 0;
    for (const ScoreSection& s : score_.sections) {
      if (s.bars.empty()) fail("section " + s.name + " has no bars");
      out_.sections.push_back({s.name, bar, int(s.bars.size()), 0, 0});
      for (size_t b = 0; b < s.bars.size(); ++b, ++bar) place_bar(s, int(b), bar);
    }
    write_echoes();
    plan_tempo();
    cut_patterns();
    out_.module.name = score_.title;
    out_.module.channels = grid_.channels;
    out_.module.default_speed = kBaseSpeed;
    out_.module.default_bpm = out_.sections.front().bpm;
    return std::move(out_);
  }

 private:
  void build_instruments() {
    for (size_t i = 0; i < score_.instruments.size(); ++i) {
      const ScoreInstrument& si = score_.instruments[i];
      if (instrument_index_.count(si.name)) fail("instrument " + si.name + " declared twice");
      XmInstrument ins = make_instrument(si.recipe);
      ins.name = si.name;
      if (si.volume) ins.sample.volume = uint8_t(*si.volume);
      if (si.pan) ins.sample.panning = uint8_t(*si.pan);
      instrument_index_[si.name] = int(i) + 1;
      out_.module.instruments.push_back(std::move(ins));
    }
  }

  int default_volume(int instrument) const {
    return out_.module.instruments[instrument - 1].sample.volume;
  }

  void place_bar(const ScoreSection& section, int bar_in_section, int bar) {
    std::string where = "section " + section.name + " bar " + std::to_string(bar_in_section + 1);
    for (const BarItem& item : section.bars[bar_in_section]) {
      auto part = score_.parts.find(item.part);
      if (part == score_.parts.end()) fail(where + ": no part named " + item.part);
      for (const auto& [channel_name, cells] : part->second.tracks) {
        int ch = channel_index_.at(channel_name);
        for (int r = 0; r < kRowsPerBar; ++r) {
          int row = bar * kRowsPerBar + r;
          if (grid_.at(ch, row) != XmCell{} || taken_.count({ch, row}))
            fail(where + ": part " + item.part + " and another part both fill channel " + channel_name);
          taken_.insert({{ch, row}, true});
          grid_.at(ch, row) = convert(cells[r], item, ch, where + " part " + item.part);
        }
      }
    }
  }

  XmCell convert(const ScoreCell& c, const BarItem& item, int ch, const std::string& where) {
    XmCell x;
    int instrument = 0;
    if (c.note >= 1 && c.note <= 96) {
      int note = c.note + item.transpose;
      if (note < 1 || note > 96) fail(where + ": transposed note out of range");
      x.note = uint8_t(note);
      const std::string& name = !item.instrument.empty() ? item.instrument
                                : !c.instrument.empty()    ? c.instrument
                                                           : score_.channels[ch].default_instrument;
      auto it = instrument_index_.find(name);
      if (it == instrument_index_.end())
        fail(where + ": note without a known instrument ('" + name + "')");
      instrument = it->second;
      x.instrument = uint8_t(instrument);
    } else if (c.note == 97) {
      x.note = 97;
    }
    int volume = c.volume;
    if (item.volume_percent != 100 && (volume >= 0 || instrument)) {
      int base = volume >= 0 ? volume : default_volume(instrument);
      volume = std::min(64, int(std::lrint(base * item.volume_percent / 100.0)));
    }
    if (volume >= 0) x.volume = uint8_t(0x10 + volume);
    if (c.effect >= 0) {
      x.effect = uint8_t(c.effect);
      x.param = uint8_t(c.param);
    }
    return x;
  }

  // An echo channel repeats its source's notes a few rows later, quieter,
  // wherever no part of its own plays on it (a part there is a second voice).
  void write_echoes() {
    for (size_t e = 0; e < score_.channels.size(); ++e) {
      const ScoreChannel& echo = score_.channels[e];
      if (echo.echo_of.empty()) continue;
      int src = channel_index_.at(echo.echo_of);
      for (int row = 0; row + echo.echo_delay < grid_.rows; ++row) {
        const XmCell& s = grid_.at(src, row);
        int target = row + echo.echo_delay;
        if (s.note == 0 || taken_.count({int(e), target})) continue;
        XmCell x;
        x.note = s.note;
        if (s.note != 97) {
          x.instrument = s.instrument;
          int v = s.volume ? s.volume - 0x10 : default_volume(s.instrument);
          x.volume = uint8_t(0x10 + std::lrint(v * echo.echo_level / 100.0));
          if (echo.echo_pan) {
            x.effect = kEffectPanning;
            x.param = uint8_t(*echo.echo_pan);
          }
        }
        grid_.at(int(e), target) = x;
      }
    }
  }

  // Tempo commands go into a free effect column of their row, searched from the
  // last channel, which the score keeps for sparse parts.
  void put_command(int row, uint8_t effect, uint8_t param) {
    for (int ch = grid_.channels - 1; ch >= 0; --ch) {
      XmCell& c = grid_.at(ch, row);
      if (!c.has_effect()) {
        c.effect = effect;
        c.param = param;
        return;
      }
    }
    fail("row " + std::to_string(row) + " has no free effect column for a tempo command");
  }

  // Each section keeps speed 6 and gets the BPM, near the one that fits
  // exactly, for which a few extra ticks near its end (a slight ritardando
  // or push into the next section) land it on its end tick. The ticks go on
  // the last rows where no steady channel (the drums) strikes, so fills keep
  // their pulse. Among those, BPMs whose ticks are whole samples at 48 kHz
  // too are preferred, so players that round the tick length differently
  // still agree on the song's length. A section whose drums strike on every
  // row, or whose free rows are too few, takes no extra tick: it moves up one
  // BPM part of the way through instead. Times are measured as the show's player plays them,
  // from where the previous section really ended, so errors do not add up.
  void plan_tempo() {
    double now = 0.0;
    int current_bpm = 0, current_speed = kBaseSpeed;
    int row = 0;
    for (size_t i = 0; i < out_.sections.size(); ++i) {
      const ScoreSection& s = score_.sections[i];
      SectionPlan& plan = out_.sections[i];
      int rows = plan.bars * kRowsPerBar;
      std::vector<int> free = free_rows(row, rows);
      if (s.until_tick) {
        double length = *s.until_tick / kShowTicksPerSecond - now;
        if (length <= 0.0) fail("section " + s.name + " ends before it starts");
        bool fitted = !free.empty() && fit_with_extra_ticks(plan, rows, length, int(free.size()));
        if (!fitted && !fit_with_tempo_change(plan, rows, length))
          fail("section " + s.name + " cannot be fitted to its end tick");
      } else {
        plan.bpm = *s.bpm;
      }
      if (i == 0) put_command(0, kEffectGlobalVolume, uint8_t(score_.global_volume));
      std::vector<int> speeds(rows, kBaseSpeed);
      for (int k = 0; k < std::abs(plan.extra_ticks); ++k)
        speeds[free[free.size() - 1 - k]] += plan.extra_ticks > 0 ? 1 : -1;
      for (int r = 0; r < rows; ++r, ++row) {
        int bpm = plan.second_bpm && r >= plan.second_bpm_row ? plan.second_bpm : plan.bpm;
        if (bpm != current_bpm) {
          if (row > 0) put_command(row, kEffectSpeed, uint8_t(bpm));
          current_bpm = bpm;
        }
        if (speeds[r] != current_speed) {
          put_command(row, kEffectSpeed, uint8_t(speeds[r]));
          current_speed = speeds[r];
        }
        now += speeds[r] * player_tick_seconds(bpm);
      }
    }
  }

  // One BPM and up to kMaxExtraTicks ticks more or less, on free rows only.
  bool fit_with_extra_ticks(SectionPlan& plan, int rows, double length, int free) {
    int exact = int(std::lrint(rows * kBaseSpeed * 2.5 / length));
    double best = 1e9;
    for (int bpm = std::max(32, exact - 8); bpm <= std::min(255, exact + 8); ++bpm) {
      int ticks = int(std::lrint(length / player_tick_seconds(bpm)));
      int e = ticks - rows * kBaseSpeed;
      if (std::abs(e) > std::min(kMaxExtraTicks, free)) continue;
      double spt48 = 48000.0 * 2.5 / bpm;
      double cost = (spt48 - std::floor(spt48)) / spt48 * 1e4 + 0.3 * std::abs(e);
      if (cost < best) {
        best = cost;
        plan.bpm = bpm;
        plan.extra_ticks = e;
      }
    }
    return best < 1e9;
  }

  // The first rows at one BPM, the rest at the next one up, every row six
  // ticks; the change goes where it lands nearest, at a bar line if that is
  // within a millisecond of the best.
  bool fit_with_tempo_change(SectionPlan& plan, int rows, double length) {
    int low = int(std::floor(rows * kBaseSpeed * 2.5 / length));
    double best = 1e9;
    for (int bpm = std::max(32, low - 1); bpm <= std::min(254, low + 1); ++bpm) {
      double a = kBaseSpeed * player_tick_seconds(bpm), b = kBaseSpeed * player_tick_seconds(bpm + 1);
      for (int split = 1; split < rows; ++split) {
        double cost = std::abs(split * a + (rows - split) * b - length) + (split % kRowsPerBar ? 0.001 : 0.0);
        if (cost < best) {
          best = cost;
          plan.bpm = bpm;
          plan.second_bpm = bpm + 1;
          plan.second_bpm_row = split;
        }
      }
    }
    plan.extra_ticks = 0;
    return best < 0.5 / kShowTicksPerSecond + 0.001;
  }

  // A section's rows on which no steady channel starts a note, first to last.
  std::vector<int> free_rows(int first_row, int rows) {
    std::vector<int> free;
    for (int r = 0; r < rows; ++r) {
      bool struck = false;
      for (size_t ch = 0; ch < score_.channels.size(); ++ch) {
        int note = grid_.at(int(ch), first_row + r).note;
        if (score_.channels[ch].steady && note >= 1 && note <= 96) struck = true;
      }
      if (!struck) free.push_back(r);
    }
    return free;
  }

  void cut_patterns() {
    for (int bar = 0; bar * kRowsPerBar < grid_.rows; ++bar) {
      XmPattern p;
      p.rows = kRowsPerBar;
      auto first = grid_.cells.begin() + static_cast<long>(bar) * kRowsPerBar * grid_.channels;
      p.cells.assign(first, first + kRowsPerBar * grid_.channels);
      size_t index = 0;
      auto& patterns = out_.module.patterns;
      while (index < patterns.size() && !(patterns[index] == p)) ++index;
      if (index == patterns.size()) patterns.push_back(std::move(p));
      if (index > 255) fail("more than 256 different bars");
      out_.module.orders.push_back(uint8_t(index));
    }
  }

  const Score& score_;
  Arrangement out_;
  Grid grid_;
  std::map<std::string, int> instrument_index_, channel_index_;
  std::map<std::pair<int, int>, bool> taken_;
};

}  // namespace

Arrangement arrange(const Score& score) { return Builder(score).build(); }

}  // namespace xmc
