#!/usr/bin/env python3
"""Main-thread time per frame of the browser build, per scene, in headless Chromium.

usage: web_timing.py DIST_DIR [--rates 1,6] [--runs N] [--json FILE]

Serves DIST_DIR (a page built by scripts/web.sh) on 127.0.0.1 and plays the
whole muted show once per CPU throttling rate (Chrome's
Emulation.setCPUThrottlingRate over the DevTools protocol; 6 stands for a
low-end phone). A script put into the page before it loads times every turn
the show gets from requestAnimationFrame: from the callback that resumes the
show to the show's next request for a frame, which is all the main-thread
work of one frame (the scene, the conversion to RGBA, putImageData). Each
frame is credited to the scene whose ticks it started at. It also times the
click on the start screen to the first frame put on the canvas.

Prints, per rate: per scene the median and 99th percentile of main-thread ms
per frame, the scene-start hitch (the longest of its first three frames) and
the median time from the frame's start to the page's putImageData (the
scene's work and the module's conversion to RGBA, without the canvas), and
click to first frame (median of N runs).
"""
import argparse
import json
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'web', 'test'))
import chromium  # noqa: E402  (the WebDriver client)
import page_server  # noqa: E402  (the static server)
import page_steps  # noqa: E402  (the page's status)

# The timeline's scene boundaries in ticks (the scene starts at its entry tick).
SCENES = [
    ('title_cards', 0), ('blob_curve_scene', 888), ('warp_scene', 1777),
    ('refraction_scene', 2657), ('lens_scene', 3585), ('morphing_ring_scene', 4353),
    ('twin_capsule_scene', 5273), ('swirl_scene', 6193), ('ripple_scene', 7763),
]
SHOW_END_TICK = 9078

PROBE = r'''
(() => {
  const record = window.__moonlarkTiming = { frames: [], clickAt: null, firstFrameAt: null };
  const request = window.requestAnimationFrame.bind(window);
  let turnStart = null, work = null;
  window.requestAnimationFrame = function (callback) {
    if (turnStart !== null) {
      const ticks = window.moonlark ? window.moonlark.ticks : -1;
      record.frames.push([ticks, performance.now() - turnStart, work === null ? -1 : work]);
      turnStart = null;
      work = null;
    }
    return request(function (stamp) {
      turnStart = performance.now();
      callback(stamp);
    });
  };
  document.addEventListener('click', () => { if (record.clickAt === null) record.clickAt = performance.now(); }, true);
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    const now = performance.now();
    if (turnStart !== null && work === null) work = now - turnStart;
    if (record.clickAt !== null && record.firstFrameAt === null) record.firstFrameAt = now;
    return put.apply(this, args);
  };
})();
'''


class IsolatedHandler(page_server.QuietHandler):
    """Serves the page cross-origin isolated, which gives performance.now()
    its fine (5 us) resolution instead of 100 us."""

    def end_headers(self):
        self.send_header('Cross-Origin-Opener-Policy', 'same-origin')
        self.send_header('Cross-Origin-Embedder-Policy', 'require-corp')
        super().end_headers()


def cdp(driver, command, params):
    return driver.s('POST', '/goog/cdp/execute', {'cmd': command, 'params': params})


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def summary(frames):
    total = [ms for ms, _ in frames]
    work = [w for _, w in frames if w >= 0]
    return {'frames': len(total), 'median_ms': statistics.median(total), 'p99_ms': percentile(total, 99),
            'start_hitch_ms': max(total[:3]),
            'work_median_ms': statistics.median(work) if work else -1}


def scene_of(tick):
    name = SCENES[0][0]
    for scene, entry in SCENES:
        if tick >= entry:
            name = scene
    return name


def start_show(driver, base, rate):
    driver.go('about:blank')
    cdp(driver, 'Emulation.setCPUThrottlingRate', {'rate': rate})
    driver.go(base + '?mute')
    driver.wait_for("return window.moonlark && window.moonlark.state === 'ready'", 120, 'page ready')
    driver.click('#start')
    driver.wait_for('return window.__moonlarkTiming.firstFrameAt !== null', 60, 'first frame')
    t = driver.js('return window.__moonlarkTiming')
    return t['firstFrameAt'] - t['clickAt']


def play_whole_show(driver, base, rate):
    first_frame = start_show(driver, base, rate)
    # The show plays in real time; the end card resets the clock, so the run
    # stops once the ripple scene is over.
    deadline = time.time() + 200
    while time.time() < deadline:
        status = driver.js(page_steps.STATUS)
        if status['state'] != 'running' or status['ticks'] >= SHOW_END_TICK:
            break
        time.sleep(1.0)
    frames = driver.js('return window.__moonlarkTiming.frames')
    driver.key('\uE00C')  # Escape
    per_scene, seen_max = {}, -1
    for ticks, ms, work in frames:
        if ticks < 0:
            continue
        if ticks < seen_max - 100 or ticks >= SHOW_END_TICK:
            break  # the end card has reset the clock
        seen_max = max(seen_max, ticks)
        per_scene.setdefault(scene_of(ticks), []).append((ms, work))
    return first_frame, per_scene


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('dist')
    parser.add_argument('--rates', default='1,6')
    parser.add_argument('--runs', type=int, default=3, help='click-to-first-frame runs per rate')
    parser.add_argument('--json', help='also write the figures to this file')
    args = parser.parse_args()
    rates = [float(r) for r in args.rates.split(',')]
    work = tempfile.mkdtemp(prefix='moonlark-timing-')
    server = page_server.serve(os.path.abspath(args.dist), IsolatedHandler)
    base = 'http://127.0.0.1:%d/' % server.server_address[1]
    driver = chromium.WebDriver(work)
    results = {}
    try:
        cdp(driver, 'Page.addScriptToEvaluateOnNewDocument', {'source': PROBE})
        for rate in rates:
            first_frame, per_scene = play_whole_show(driver, base, rate)
            clicks = [first_frame] + [start_show(driver, base, rate) for _ in range(args.runs - 1)]
            driver.key('\uE00C')
            results[rate] = {
                'click_to_first_frame_ms': statistics.median(clicks),
                'scenes': {scene: summary(frames) for scene, frames in per_scene.items()},
            }
    finally:
        driver.quit()
        server.shutdown()
    for rate, r in results.items():
        print('CPU throttling %gx: click to first frame %.1f ms' % (rate, r['click_to_first_frame_ms']))
        print('  %-20s %7s %9s %8s %10s %14s' % ('scene', 'frames', 'median ms', 'p99 ms', 'hitch ms',
                                                 'to present ms'))
        for scene, _ in SCENES:
            if scene in r['scenes']:
                s = r['scenes'][scene]
                print('  %-20s %7d %9.3f %8.3f %10.2f %14.3f' % (scene, s['frames'], s['median_ms'], s['p99_ms'],
                                                               s['start_hitch_ms'], s['work_median_ms']))
    if args.json:
        with open(args.json, 'w') as f:
            json.dump(results, f, indent=1)
    return 0


if __name__ == '__main__':
    sys.exit(main())
