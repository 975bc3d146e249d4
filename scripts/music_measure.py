#!/usr/bin/python3
"""Measures the show's music as a listener hears it: per-stem loudness, the
sections' loudness, the mix's spectrum balance, the lead's pitch, the timing
of rows where drums hit, the DC offset and where the music ends.

Stems are rendered by `xmcompose stem` (libxmp, FastTracker 2 mode, the other
channels muted); loudness is BS.1770 through ffmpeg's ebur128 filter.
Usage: music_measure.py XMCOMPOSE MODULE SCORE WORKDIR
Prints one "name value" line per figure, then the checks against the targets.
"""
import os
import re
import subprocess
import sys
import wave

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import music_craft  # noqa: E402
import music_xm  # noqa: E402

xmcompose, module, score, work = sys.argv[1:5]
TICK = 17045 / 1193182
SCENES = {"title": 0, "curve": 888, "warp": 1776, "glass": 2656, "lens": 3584, "ring": 4352,
          "capsules": 5273, "swirl": 6193, "ripples": 7762, "end": 9077}
# The end card starts on the first tick past 9077 and pulses 113 ticks; its
# fade's first pass (volume 128 -> 63) comes a frame later, at tick 9192, and
# the show ends 255 ticks after that, as `moonlark record` plays it.
VOLUME_STEP = 9192 * TICK
SHOW_END = 9447 * TICK


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def loudness(wav, start, length):
    """Integrated loudness (LUFS) and true peak (dBTP) of a stretch."""
    out = subprocess.run(["ffmpeg", "-hide_banner", "-nostats", "-ss", f"{start:.3f}", "-t",
                          f"{length:.3f}", "-i", wav, "-af", "ebur128=peak=true", "-f", "null", "-"],
                         capture_output=True, text=True).stderr
    summary = out[out.rfind("Summary:"):]
    i = float(re.search(r"I:\s+(-?[\d.]+|-inf)", summary).group(1))
    p = re.search(r"Peak:\s+(-?[\d.]+|-inf)", summary)
    return i, float(p.group(1)) if p else None


def read_wav(path):
    with wave.open(path) as w:
        data = np.frombuffer(w.readframes(w.getnframes()), dtype=np.int16)
        return data.reshape(-1, w.getnchannels()).astype(np.float64) / 32768.0, w.getframerate()


channels = [line.split()[1] for line in open(score) if re.match(r"channel\s", line)]
index = {name: i for i, name in enumerate(channels)}

# Rows as played, and where each scene's section starts.
rows = []
for line in run(xmcompose, "rows", module).splitlines():
    f = line.split()
    rows.append((int(f[0]), int(f[1]), float(f[2]), int(f[3]), [int(n) for n in f[4:]]))
order_start = {}
for o, r, t, _, _ in rows:
    order_start.setdefault(o, t)
def order_at(seconds):
    return min(order_start, key=lambda o: abs(order_start[o] - seconds))
first_order = {name: order_at(tick * TICK) for name, tick in SCENES.items()}
names = list(SCENES)
bounds = {n: (SCENES[n] * TICK, SCENES[names[i + 1]] * TICK if i + 1 < len(names) else SHOW_END)
          for i, n in enumerate(names)}

fig = {}
mix = f"{work}/mix.wav"
report = run(xmcompose, "render", module, mix, f"{SCENES['end'] * TICK:.3f}")
fig["dc_offset_dbfs"] = float(re.search(r"dc_offset_dbfs (\S+)", report).group(1))

# Loudness of the show and of each section.
fig["show_lufs"], fig["show_true_peak"] = loudness(mix, 0, SHOW_END)
_, fig["module_true_peak"] = loudness(mix, 0, 1000)
for n in names:
    a, b = bounds[n]
    fig[f"section_{n}_lufs"] = loudness(mix, a, b - a)[0]
lens_two = (order_start[first_order["lens"]], order_start[first_order["lens"] + 2])
fig["lens_first_two_bars_lufs"] = loudness(mix, lens_two[0], lens_two[1] - lens_two[0])[0]
fig["lens_two_bars_vs_ring_lu"] = fig["lens_first_two_bars_lufs"] - fig["section_ring_lufs"]
fig["ring_vs_warp_lu"] = fig["section_ring_lufs"] - fig["section_warp_lufs"]
fig["lens_vs_glass_lu"] = fig["section_lens_lufs"] - fig["section_glass_lufs"]

# Stems in the ring section.
stems = {"kick": ["kick"], "snare": ["snare"], "hat": ["hat"], "bass": ["bass"],
         "lead": ["lead"], "echo": ["echo"], "pads": ["padA", "padB"], "arp": ["arp"], "fx": ["fx"]}
ring = bounds["ring"]
for stem, chans in stems.items():
    path = f"{work}/stem_{stem}.wav"
    run(xmcompose, "stem", module, ",".join(str(index[c]) for c in chans), path)
    fig[f"ring_stem_{stem}_lufs"] = loudness(path, ring[0], ring[1] - ring[0])[0]
fig["ring_lead_vs_bass_lu"] = fig["ring_stem_lead_lufs"] - fig["ring_stem_bass_lufs"]
fig["ring_snare_vs_kick_lu"] = fig["ring_stem_snare_lufs"] - fig["ring_stem_kick_lufs"]

# Spectrum balance of the mix from the end of the title cards to the show's end.
audio, rate = read_wav(mix)
part = audio[int(bounds["curve"][0] * rate):int(SHOW_END * rate)].mean(axis=1)
size = 1 << 15
power = np.zeros(size // 2 + 1)
window = np.hanning(size)
for start in range(0, len(part) - size, size // 2):
    power += np.abs(np.fft.rfft(part[start:start + size] * window)) ** 2
freq = np.fft.rfftfreq(size, 1 / rate)
total = power[freq > 10].sum()
fig["power_below_60hz_pct"] = 100 * power[(freq > 10) & (freq < 60)].sum() / total
fig["power_above_1khz_pct"] = 100 * power[freq > 1000].sum() / total

# Where the music ends: the last 50 ms window above -60 dBFS.
fig["music_ends_s"] = float(re.search(r"last_sound (\S+)", report).group(1))
fig["show_ends_s"] = SHOW_END

# Ring lead bars against the warp's (lead channel, note by note).
def bar_notes(order, channel):
    return [n[index[channel]] for o, _, _, _, n in rows if o == order]
fig["ring_lead_bars_differing"] = sum(
    bar_notes(first_order["ring"] + b, "lead") != bar_notes(first_order["warp"] + b, "lead") for b in range(8))

# Rows where kick or snare hit: their length against the section's 6-tick row.
def deviation(selected):
    return max((abs(ticks / 6 - 1) * 100 for ticks in selected), default=0)
drum_rows = [(o, t) for o, _, _, t, n in rows if n[index["kick"]] or n[index["snare"]]]
last_bars = {first_order[names[i + 1]] - 1 for i in range(len(names) - 1)}
fig["fill_drum_row_timing_pct"] = deviation(t for o, t in drum_rows if o in last_bars)
fig["drum_row_timing_pct"] = deviation(t for _, t in drum_rows)

# The lead's pitch on a long A-5 with vibrato off.
fig["lead_pitch_deviation_cents"] = float(run(xmcompose, "pitch", "lead", "A-5", "880").split()[1])

# What starts at the end card's volume step.
step_row = min(rows, key=lambda r: abs(r[2] - VOLUME_STEP))
fig["row_at_volume_step_offset_ms"] = 1000 * (step_row[2] - VOLUME_STEP)
fig["notes_at_volume_step"] = sum(1 for n in step_row[4] if 0 < n < 97)

# ---- the arc: climax, lens, width, top end
BEAT_SECTIONS = ["warp", "glass", "ring", "capsules", "swirl", "ripples"]
fig["ring_vs_capsules_lu"] = fig["section_ring_lufs"] - fig["section_capsules_lufs"]


def stretch(name, signal=None):
    a, b = bounds[name]
    return (audio if signal is None else signal)[int(a * rate):int(b * rate)]


def band_shares(x, low_from=20.0):
    """Shares of power (both channels, from `low_from` Hz) below 60 Hz and above 4 kHz."""
    size = 1 << 14
    window = np.hanning(size)
    f = np.fft.rfftfreq(size, 1 / rate)
    p = np.zeros(len(f))
    for start in range(0, len(x) - size, size // 2):
        for c in range(x.shape[1]):
            p += np.abs(np.fft.rfft(x[start:start + size, c] * window)) ** 2
    total = p[f >= low_from].sum()
    return 100 * p[(f >= low_from) & (f < 60)].sum() / total, 100 * p[f > 4000].sum() / total


def width(x):
    """Correlation of left and right, and side against mid in dB."""
    left, right = x[:, 0], x[:, 1]
    corr = float((left * right).sum() / np.sqrt((left ** 2).sum() * (right ** 2).sum()))
    mid, side = (left + right) / 2, (left - right) / 2
    return corr, float(10 * np.log10((side ** 2).sum() / (mid ** 2).sum()))


for n in names[1:]:
    fig[f"section_{n}_below_60hz_pct"], fig[f"section_{n}_above_4khz_pct"] = band_shares(stretch(n))
    fig[f"section_{n}_correlation"], fig[f"section_{n}_side_mid_db"] = width(stretch(n))


def short_term(wav, start, length):
    """Short-term loudness (3 s window) every 0.1 s over a stretch, each
    value's window ending inside it (the 3 s before it are fed first)."""
    lead_in = min(3.0, start)
    out = subprocess.run(["ffmpeg", "-hide_banner", "-nostats", "-ss", f"{start - lead_in:.3f}", "-t",
                          f"{length + lead_in:.3f}", "-i", wav, "-af", "ebur128", "-f", "null", "-"],
                         capture_output=True, text=True).stderr
    values = []
    for m in re.finditer(r"t:\s*([\d.]+).*?S:\s*(-?[\d.]+|-inf)", out):
        if float(m.group(1)) > lead_in + 1e-6:
            values.append(float(m.group(2)))
    return values


lens_st = short_term(mix, bounds["lens"][0], bounds["lens"][1] - bounds["lens"][0])
fig["lens_quiet_seconds"] = 0.1 * sum(1 for v in lens_st if v <= -20)
fig["lens_quietest_short_term_lufs"] = min(lens_st)

# Hats against the lead in every section with a beat.
for stem in ("hat", "lead"):
    for n in BEAT_SECTIONS:
        a, b = bounds[n]
        fig[f"{n}_stem_{stem}_lufs"] = loudness(f"{work}/stem_{stem}.wav", a, b - a)[0]
for n in BEAT_SECTIONS:
    fig[f"{n}_hat_vs_lead_lu"] = fig[f"{n}_stem_hat_lufs"] - fig[f"{n}_stem_lead_lufs"]

# ---- the writing, from the module's cells
_, cells = music_xm.read_module(module)
sections = {n: range(first_order[n], first_order[names[i + 1]] if i + 1 < len(names) else len(cells))
            for i, n in enumerate(names)}
found = music_craft.progressions(cells, index, sections)
grouped = sum(found.values())
commonest, commonest_bars = found.most_common(1)[0]
fig["chord_progressions"] = len(found)
fig["commonest_progression"] = music_craft.progression_name(commonest)
fig["commonest_progression_pct"] = 100.0 * commonest_bars / grouped
for seq, used in found.most_common():
    print(f"progression {music_craft.progression_name(seq)} {used} bars")
fig["lens_to_ring_v_i"] = int(music_craft.cadence_into(cells, index, sections, "lens", "ring"))
fig["pad_suspensions"] = music_craft.pad_suspensions(cells, index)
fig["kick_identical_bars"] = music_craft.longest_identical_run(cells, index["kick"])
fig["hat_identical_bars"] = music_craft.longest_identical_run(cells, index["hat"])
fig["curve_melodic_notes"] = music_craft.notes_in(cells, sections["curve"], [index["lead"], index["echo"]])
hook_sections, hook = music_craft.recurring_figure(cells, index, sections)
fig["lead_figure_sections"] = len(hook_sections)
fig["lead_figure_where"] = ",".join(hook_sections)
fig["lead_figure"] = " ".join(f"{r}:{i:+d}" for r, i in hook or ())
notes = music_craft.lead_notes(cells, index["lead"], range(len(cells)))
fig["lead_notes"] = len(notes)
fig["lead_ornament_pct"] = 100.0 * sum(1 for n in notes if n[3]) / len(notes)
for n in ("warp", "glass", "swirl"):
    fig[f"{n}_lead_off_beat_pct"] = music_craft.off_beat_share(cells, index["lead"], sections[n])
top, top_where = music_craft.highest_lead(cells, index["lead"], sections)
fig["highest_lead_note"] = music_xm.note_name(top)
fig["highest_lead_where"] = ",".join(top_where)
fig["fill_hit_row_pct"], late = music_craft.fill_row_deviation(rows, index, sections)
fig["fill_hit_row_sections_over_3pct"] = ",".join(late) or "none"

for k, v in fig.items():
    print(f"{k} {v:.2f}" if isinstance(v, float) else f"{k} {v}")

targets = [
    ("lead stem vs bass stem (ring)", abs(fig["ring_lead_vs_bass_lu"]) <= 2),
    ("snare stem vs kick stem (ring)", fig["ring_snare_vs_kick_lu"] >= -3),
    ("power below 60 Hz", fig["power_below_60hz_pct"] < 20),
    ("power above 1 kHz", fig["power_above_1khz_pct"] > 12),
    ("lens first two bars vs ring", fig["lens_two_bars_vs_ring_lu"] <= -4),
    ("ring vs warp", fig["ring_vs_warp_lu"] >= 2),
    ("ring lead bars differing from the warp's", fig["ring_lead_bars_differing"] >= 4),
    ("lead pitch deviation", fig["lead_pitch_deviation_cents"] <= 3),
    ("fill timing where drums hit", fig["fill_drum_row_timing_pct"] <= 3),
    ("DC offset", fig["dc_offset_dbfs"] < -70),
    ("integrated loudness", abs(fig["show_lufs"] + 16) <= 1.5),
    ("true peak", fig["module_true_peak"] <= -1),
    ("music ends inside the show", fig["music_ends_s"] <= SHOW_END),
    ("ring vs capsules", fig["ring_vs_capsules_lu"] >= 1.5),
    ("ring vs warp, the climax", fig["ring_vs_warp_lu"] >= 3.5),
    ("ring's power below 60 Hz", fig["section_ring_below_60hz_pct"] >= 10),
    ("highest lead note in the ring alone", fig["highest_lead_where"] == "ring"),
    ("lens vs glass", fig["lens_vs_glass_lu"] <= -3),
    ("time in the lens at or under -20 LUFS short-term", fig["lens_quiet_seconds"] >= 6),
    ("chord progressions", fig["chord_progressions"] >= 3),
    ("no progression in over half the bars", fig["commonest_progression_pct"] <= 50),
    ("a V-i from the lens into the ring", fig["lens_to_ring_v_i"] == 1),
    ("suspensions in the pads", fig["pad_suspensions"] >= 4),
    ("identical kick bars in a row", fig["kick_identical_bars"] <= 4),
    ("identical hat bars in a row", fig["hat_identical_bars"] <= 4),
    ("melody in the curve", fig["curve_melodic_notes"] >= 16),
    ("a lead figure in four sections, the ring among them",
     fig["lead_figure_sections"] >= 4 and "ring" in hook_sections),
    ("ornamented lead notes", fig["lead_ornament_pct"] >= 15),
    ("lead off the beat in warp, glass and swirl",
     min(fig[f"{n}_lead_off_beat_pct"] for n in ("warp", "glass", "swirl")) >= 30),
    ("hats within 10 LU of the lead", all(abs(fig[f"{n}_hat_vs_lead_lu"]) <= 10 for n in BEAT_SECTIONS)),
    ("power above 4 kHz in the beat sections",
     all(fig[f"section_{n}_above_4khz_pct"] >= 4 for n in BEAT_SECTIONS)),
    ("ring correlation", 0.6 <= fig["section_ring_correlation"] <= 0.8),
    ("ring side/mid", -9 <= fig["section_ring_side_mid_db"] <= -7),
    ("fill rows where a drum hits", fig["fill_hit_row_pct"] <= 3),
    ("release on the fade's first step", abs(fig["row_at_volume_step_offset_ms"]) <= 1000 * TICK
     and fig["notes_at_volume_step"] > 0),
]
failed = [name for name, ok in targets if not ok]
for name, ok in targets:
    print(f"{'ok  ' if ok else 'MISS'} {name}")
sys.exit(1 if failed else 0)
