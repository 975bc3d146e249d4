#!/usr/bin/python3
"""Measures the show's music as a listener hears it: per-stem loudness, the
sections' loudness, the mix's spectrum balance, the lead's pitch, the timing
of rows where drums hit, the DC offset and where the music ends.

Stems are rendered by `xmcompose stem` (libxmp, FastTracker 2 mode, the other
channels muted); loudness is BS.1770 through ffmpeg's ebur128 filter.
Usage: music_measure.py XMCOMPOSE MODULE SCORE WORKDIR
Prints one "name value" line per figure, then the checks against the targets.
"""
import re
import subprocess
import sys
import wave

import numpy as np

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
    ("release on the fade's first step", abs(fig["row_at_volume_step_offset_ms"]) <= 1000 * TICK
     and fig["notes_at_volume_step"] > 0),
]
failed = [name for name, ok in targets if not ok]
for name, ok in targets:
    print(f"{'ok  ' if ok else 'MISS'} {name}")
sys.exit(1 if failed else 0)
