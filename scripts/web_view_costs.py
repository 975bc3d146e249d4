#!/usr/bin/env python3
"""What each "how it's made" view costs the page per frame, in headless Chromium.

usage: web_view_costs.py DIST_DIR [--rate 6] [--sizes 1024x768,1280x960] [--seconds 3] [--json FILE]

Serves DIST_DIR (a page built by scripts/web.sh) cross-origin isolated on
127.0.0.1 and, for every view of every scene, plays the muted show from a
frame of that scene with ?view=NAME at CPU throttling RATE (Chrome's
Emulation.setCPUThrottlingRate; 6 stands for a low-end phone), in a viewport
of each size (CSS pixels at device pixel ratio 1, so the view is drawn at the
picture's size up to the page's cap of 1280x960). The page times each view it
draws, from the module's start to the canvas's putImageData
(window.moonlark.view.drawTimes); this prints per view and size the median,
the 95th percentile and the largest, against the page's budget of 4 ms a
frame at 6x.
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
from web_timing import IsolatedHandler, cdp, percentile  # noqa: E402

BUDGET_MS = 4.0
# A frame well inside each scene, with seconds of the scene after it, and
# the scene's views in the order i steps through them.
SCENE_VIEWS = [
    ('title cards', 300, ['palette']),
    ('blob curve', 1100, ['points', 'sprite', 'palette']),
    ('patch warp', 1900, ['grid', 'border', 'palette']),
    ('refraction', 2800, ['heights', 'smoothed', 'palette']),
    ('lens', 3700, ['offsets', 'palette']),
    ('morphing ring', 4500, ['wire', 'order', 'normals', 'palette']),
    ('twin capsules', 5400, ['wire', 'order', 'normals', 'palette']),
    ('swirl', 6400, ['rings', 'palette']),
    ('ripple greetings', 7900, ['heights', 'plates', 'palette']),
]


def measure(driver, base, frame, view, rate, seconds):
    driver.go('about:blank')
    driver.go(base + '?mute&t=%%23%d&view=%s' % (frame, view))
    driver.wait_for("return window.moonlark && window.moonlark.state === 'ready'", 120, 'page ready')
    driver.click('#start')
    driver.wait_for("const v = window.moonlark.view; return v && v.width > 0 && v.drawTimes.length > 5", 60,
                    'the view %s drawn' % view)
    driver.js('window.moonlark.view.drawTimes = [];')
    cdp(driver, 'Emulation.setCPUThrottlingRate', {'rate': rate})
    time.sleep(seconds)
    view_status = driver.js('return window.moonlark.view;')
    cdp(driver, 'Emulation.setCPUThrottlingRate', {'rate': 1})
    driver.key('\uE00C')
    driver.wait_for("return window.moonlark.state === 'ended'", 20, 'ends on Escape')
    times = view_status['drawTimes']
    return {'size': '%dx%d' % (view_status['width'], view_status['height']), 'frames': len(times),
            'median_ms': statistics.median(times) if times else -1,
            'p95_ms': percentile(times, 95) if times else -1, 'max_ms': max(times) if times else -1}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('dist')
    parser.add_argument('--rate', type=float, default=6)
    parser.add_argument('--sizes', default='1024x768,1280x960')
    parser.add_argument('--seconds', type=float, default=3)
    parser.add_argument('--json', help='also write the figures to this file')
    args = parser.parse_args()
    sizes = [tuple(int(n) for n in s.split('x')) for s in args.sizes.split(',')]
    work = tempfile.mkdtemp(prefix='moonlark-view-costs-')
    server = page_server.serve(os.path.abspath(args.dist), IsolatedHandler)
    base = 'http://127.0.0.1:%d/' % server.server_address[1]
    driver = chromium.WebDriver(work)
    results = []
    try:
        for width, height in sizes:
            cdp(driver, 'Emulation.setDeviceMetricsOverride',
                {'width': width, 'height': height, 'deviceScaleFactor': 1, 'mobile': False})
            for scene, frame, views in SCENE_VIEWS:
                for view in views:
                    r = measure(driver, base, frame, view, args.rate, args.seconds)
                    r.update(scene=scene, view=view, viewport='%dx%d' % (width, height))
                    results.append(r)
                    print('%-17s %-9s %-9s %6d frames  median %6.2f ms  p95 %6.2f ms  max %6.2f ms%s' % (
                        scene, view, r['size'], r['frames'], r['median_ms'], r['p95_ms'], r['max_ms'],
                        '  OVER %.2f ms' % (r['median_ms'] - BUDGET_MS) if r['median_ms'] > BUDGET_MS else ''),
                        flush=True)
    finally:
        driver.quit()
        server.shutdown()
    if args.json:
        with open(args.json, 'w') as f:
            json.dump(results, f, indent=1)
    return 0


if __name__ == '__main__':
    sys.exit(main())
