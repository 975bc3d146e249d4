#!/usr/bin/env python3
"""Compares two `moonlark frames` outputs scene by scene.

usage: compare_frames.py REFERENCE_DIR OTHER_DIR

Prints, for every scene, how many frames are byte-identical PNGs and the share
of identical pixels (colours after the palette) over all its frames. Exits 1
unless frames.csv and every frame are identical.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'web', 'test'))
from native_frames import png_to_rgba  # noqa: E402  (the decoder the browser test uses)


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    ref, other = sys.argv[1:]
    ref_csv = open(os.path.join(ref, 'frames.csv'), 'rb').read()
    other_csv = open(os.path.join(other, 'frames.csv'), 'rb').read()
    scenes = {}  # name -> [frames, identical frames, pixels, identical pixels]
    order = []
    for line in ref_csv.decode().splitlines()[1:]:
        frame, _, step = line.split(',')
        name = '%06d.png' % int(frame)
        if step not in scenes:
            scenes[step] = [0, 0, 0, 0]
            order.append(step)
        s = scenes[step]
        a = open(os.path.join(ref, name), 'rb').read()
        path_b = os.path.join(other, name)
        b = open(path_b, 'rb').read() if os.path.exists(path_b) else None
        s[0] += 1
        s[2] += 64000
        if a == b:
            s[1] += 1
            s[3] += 64000
        elif b is not None:
            pa, pb = png_to_rgba(os.path.join(ref, name)), png_to_rgba(path_b)
            s[3] += sum(1 for i in range(0, min(len(pa), len(pb)), 4) if pa[i:i + 3] == pb[i:i + 3])
    same = ref_csv == other_csv
    total = [sum(s[i] for s in scenes.values()) for i in range(4)]
    print('%-20s %15s %16s' % ('scene', 'identical PNGs', 'identical pixels'))
    for step in order + ['whole show']:
        s = scenes.get(step, total)
        print('%-20s %7d / %5d %15.4f%%' % (step, s[1], s[0], 100.0 * s[3] / max(s[2], 1)))
    print('frames.csv: %s' % ('identical' if same else 'DIFFERENT'))
    return 0 if same and total[1] == total[0] else 1


if __name__ == '__main__':
    sys.exit(main())
