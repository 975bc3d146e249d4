#!/usr/bin/env python3
"""Main-thread time per frame of the browser build, per scene, in headless Chromium.

usage: web_timing.py DIST_DIR [--rates 1,6] [--queries mute,mute&blend] [--runs N] [--clicks-only] [--json FILE]

Serves DIST_DIR (a page built by scripts/web.sh) on 127.0.0.1 and plays the
whole muted show once per CPU throttling rate (Chrome's
Emulation.setCPUThrottlingRate over the DevTools protocol; 6 stands for a
low-end phone) and per address query (plain, and with ?blend, which on a
60 Hz display draws a sixth of the refreshes' frames twice and mixes two
frames at every refresh). A script put into the page before it loads times
every turn the show gets from requestAnimationFrame: from the callback that
resumes the show to the show's next request for a frame, which is all the
main-thread work of one refresh (the scene, any frame drawn unseen before
it, the mix, the conversion to RGBA, putImageData). Each is credited to the
scene whose ticks it started at.

It also times the click on the start screen to the first frame put on the
canvas, with sound (the query without `mute`) and the browser's cache off,
as the page's own marks on the Performance timeline give it: the click, the
sound ready, the show called, its first frame.

Prints, per rate and query: per scene the median and 99th percentile of
main-thread ms per refresh, the scene-start hitch (the longest of its first
three refreshes) and the median time from the refresh's start to the page's
putImageData (the scene's work and the module's conversion to RGBA, without
the canvas); and click to first frame (median and largest of N runs, with
where the median run's milliseconds went).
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


def start_show(driver, base, rate, query):
    driver.go('about:blank')
    cdp(driver, 'Emulation.setCPUThrottlingRate', {'rate': rate})
    driver.go(base + '?' + query)
    driver.wait_for("return window.moonlark && window.moonlark.state === 'ready'", 120, 'page ready')
    driver.click('#start')
    driver.wait_for('return window.__moonlarkTiming.firstFrameAt !== null', 60, 'first frame')
    t = driver.js('return window.__moonlarkTiming')
    return t['firstFrameAt'] - t['clickAt']


START_MARKS = ('''const o = {}; for (const m of performance.getEntriesByType('mark')) o[m.name] = m.startTime;
return o;''')
START_PARTS = ('sound-ready', 'show-called', 'first-frame')


def click_to_first_frame(driver, base, rate, query, runs):
    """Click to first frame at `rate`, with the cache off: the page loads
    unthrottled, the throttling starts before the click. A list of runs,
    each the ms from the click to each of START_PARTS."""
    cdp(driver, 'Network.enable', {})
    cdp(driver, 'Network.setCacheDisabled', {'cacheDisabled': True})
    out = []
    try:
        for _ in range(runs):
            driver.go('about:blank')
            driver.go(base + ('?' + query if query else ''))
            driver.wait_for("return window.moonlark && window.moonlark.state === 'ready'", 120, 'page ready')
            cdp(driver, 'Emulation.setCPUThrottlingRate', {'rate': rate})
            driver.click('#start')
            driver.wait_for("return performance.getEntriesByName('moonlark-first-frame').length > 0", 60,
                            'first frame')
            marks = driver.js(START_MARKS)
            cdp(driver, 'Emulation.setCPUThrottlingRate', {'rate': 1})
            out.append([marks['moonlark-' + part] - marks['moonlark-click'] for part in START_PARTS])
            driver.key('\uE00C')  # Escape
            driver.wait_for("return window.moonlark.state === 'ended'", 20, 'ended')
    finally:
        cdp(driver, 'Emulation.setCPUThrottlingRate', {'rate': 1})
        cdp(driver, 'Network.setCacheDisabled', {'cacheDisabled': False})
    return out


def play_whole_show(driver, base, rate, query):
    start_show(driver, base, rate, query)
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
    return per_scene


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('dist')
    parser.add_argument('--rates', default='1,6')
    parser.add_argument('--queries', default='mute,mute&blend',
                        help='the address queries to play the whole show with, comma-separated')
    parser.add_argument('--runs', type=int, default=5, help='click-to-first-frame runs per rate and query')
    parser.add_argument('--clicks-only', action='store_true', help='time the clicks alone, not the whole show')
    parser.add_argument('--json', help='also write the figures to this file')
    args = parser.parse_args()
    rates = [float(r) for r in args.rates.split(',')]
    work = tempfile.mkdtemp(prefix='moonlark-timing-')
    server = page_server.serve(os.path.abspath(args.dist), IsolatedHandler)
    base = 'http://127.0.0.1:%d/' % server.server_address[1]
    driver = chromium.WebDriver(work)
    queries = args.queries.split(',')
    results = {}
    try:
        cdp(driver, 'Page.addScriptToEvaluateOnNewDocument', {'source': PROBE})
        for rate in rates:
            for query in queries:
                per_scene = {}
                if not args.clicks_only:
                    per_scene = play_whole_show(driver, base, rate, query)
                    driver.key('\uE00C')
                # The click with sound: the query without its `mute`.
                sounding = '&'.join(p for p in query.split('&') if p and p != 'mute')
                clicks = click_to_first_frame(driver, base, rate, sounding, args.runs)
                clicks.sort(key=lambda run: run[-1])
                results['%gx ?%s' % (rate, query)] = {
                    'rate': rate, 'query': query, 'click_query': sounding,
                    'click_to_first_frame_ms': [run[-1] for run in clicks],
                    'median_click': dict(zip(START_PARTS, clicks[len(clicks) // 2])),
                    'scenes': {scene: summary(frames) for scene, frames in per_scene.items()},
                }
    finally:
        driver.quit()
        server.shutdown()
    for name, r in results.items():
        firsts = r['click_to_first_frame_ms']
        print('CPU throttling %s: click to first frame (?%s, cache off) median %.1f ms, largest %.1f ms (%s)' %
              (name, r['click_query'], statistics.median(firsts), max(firsts),
               ', '.join('%s %.0f' % item for item in r['median_click'].items())))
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
