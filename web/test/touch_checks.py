"""The page on phones and touch screens, and the start's figures (browser_test.py
runs them): in Chromium's emulation of a phone (a viewport of 375x667 or
667x375 CSS pixels at device pixel ratio 2, touch input, and 320 pixels wide,
the narrowest), the picture is 4:3 and as large as fits, each control is at
least 44x44 and the scrubber at least 120 wide with its scene marks apart;
the start screen says "tap to start" without the keyboard's keys; a touch on
the black around the picture shows the bar; a tap on the picture pauses and
resumes, and the address follows (t= and &paused while paused, neither while
playing); a finger dragged to 60 % of the scrubber shows the frame at 60 % of
the show. At 1024 wide the scrubber's left edge and width stay the same when
playing or paused and in every scene. Each takes the browser test's module as
`t` for its helpers and its list of failures. Chromium runs them all; other
browsers (Firefox, through Marionette, which has no phone emulation here)
run the scrubber's check alone.
"""
import time

SHOW_FRAMES = 9447
# The viewports: width, height (CSS pixels).
PHONES = [(375, 667), (667, 375), (320, 568)]
# Neighbouring scene marks at least this far apart (CSS pixels): 2-pixel
# marks with a gap between them.
MARK_GAP = 3

LAYOUT = '''
const box = (e) => { const r = e.getBoundingClientRect();
  return {left: r.left, top: r.top, width: r.width, height: r.height}; };
const marks = Array.from(document.querySelectorAll('#track .mark')).map((m) => m.getBoundingClientRect().left)
  .sort((a, b) => a - b);
return {screen: box(document.getElementById('screen')), scrubber: box(document.getElementById('scrubber')),
        play: box(document.getElementById('play')), fullscreen: box(document.getElementById('fullscreen')),
        view: box(document.getElementById('view-button')),
        bar: box(document.getElementById('bar')), marks: marks,
        viewport: [document.documentElement.clientWidth, document.documentElement.clientHeight]};
'''


def cdp(driver, command, **params):
    return driver.call('POST', '/session/%s/goog/cdp/execute' % driver.session,
                       {'cmd': command, 'params': params})['value']


def emulate_phone(driver, width, height):
    cdp(driver, 'Emulation.setDeviceMetricsOverride', width=width, height=height, deviceScaleFactor=2,
        mobile=True)
    cdp(driver, 'Emulation.setTouchEmulationEnabled', enabled=True, maxTouchPoints=5)


def emulate_desktop(driver):
    cdp(driver, 'Emulation.setTouchEmulationEnabled', enabled=False)
    cdp(driver, 'Emulation.clearDeviceMetricsOverride')


def touch(driver, kind, x, y):
    points = [] if kind == 'touchEnd' else [{'x': x, 'y': y}]
    cdp(driver, 'Input.dispatchTouchEvent', type=kind, touchPoints=points)


def tap(driver, x, y):
    touch(driver, 'touchStart', x, y)
    touch(driver, 'touchEnd', x, y)


def check_layout(t, driver, what):
    layout = driver.js(LAYOUT)
    vw, vh = layout['viewport']
    screen = layout['screen']
    fits_w, fits_h = min(vw, vh * 4 / 3), min(vh, vw * 3 / 4)
    t.check(abs(screen['width'] - fits_w) <= 1 and abs(screen['height'] - fits_h) <= 1 and
            abs(screen['width'] * 3 - screen['height'] * 4) <= 4,
            what + ': the picture is 4:3 and as large as fits (%.1fx%.1f in %dx%d)' %
            (screen['width'], screen['height'], vw, vh))
    small = [name for name in ('play', 'view', 'fullscreen', 'scrubber')
             if layout[name]['width'] < 44 or layout[name]['height'] < 44]
    outside = [name for name in ('play', 'view', 'fullscreen', 'scrubber')
               if layout[name]['left'] < 0 or layout[name]['left'] + layout[name]['width'] > vw + 0.5 or
               layout[name]['top'] + layout[name]['height'] > vh + 0.5]
    t.check(not small and not outside, what + ': every control at least 44x44 and on the screen (%s)' % ', '.join(
        '%s %.0fx%.0f at %.0f,%.0f' % (n, layout[n]['width'], layout[n]['height'], layout[n]['left'],
                                       layout[n]['top']) for n in ('play', 'scrubber', 'view', 'fullscreen')))
    marks = layout['marks']
    gaps = [b - a for a, b in zip(marks, marks[1:])]
    t.check(layout['scrubber']['width'] >= 120 and len(marks) >= 2 and min(gaps) >= MARK_GAP,
            what + ': the scrubber is %.0f px wide, its %d scene marks at least %.1f px apart' %
            (layout['scrubber']['width'], len(marks), min(gaps) if gaps else 0))
    return layout


def bar_shown(driver):
    return driver.js("return !document.getElementById('bar').classList.contains('hidden-bar');")


def test_phone(t, driver, base, width, height):
    what = '%dx%d touch' % (width, height)
    emulate_phone(driver, width, height)
    page = '?mute&t=0:10&paused'
    driver.go(base + page)
    driver.wait_for("return window.moonlark && window.moonlark.state === 'ready'", 60, what + ' ready')
    text = driver.js("return document.getElementById('start').innerText")
    t.check('tap to start' in text and 'click' not in text and 'Page Up' not in text and 'Escape' not in text,
            what + ': the start screen says "tap to start" and lists no keys (%r)' % text)
    layout = driver.js(LAYOUT)
    tap(driver, layout['viewport'][0] / 2, layout['viewport'][1] / 2)
    t.wait_paused_at(driver, 700, what + ' started paused at 0:10')
    t.check(bar_shown(driver), what + ': the bar shows at the start')
    layout = check_layout(t, driver, what)

    # A finger on the scrubber, dragged from 10 % to 60 % of it and held there:
    # the frame at 60 % of the show, within one frame.
    s = layout['scrubber']
    y = s['top'] + s['height'] / 2
    touch(driver, 'touchStart', s['left'] + 0.1 * s['width'], y)
    for share in (0.3, 0.5, 0.6):
        touch(driver, 'touchMove', s['left'] + share * s['width'], y)
    target = 0.6 * (SHOW_FRAMES - 1)
    try:
        status = driver.wait_for('const m = window.moonlark; return m.paused && Math.abs(m.position - %f) <= 1 '
                                 '? m : null' % target, 10, what + ' drag to 60 %')
        t.check(True, what + ': a drag to 60 %% of the scrubber shows frame %d (60 %% of the show: %.1f)' %
                (status['position'], target))
    except TimeoutError:
        t.check(False, what + ': a drag to 60 %% of the scrubber shows frame %d, not within one of %.1f' %
                (driver.js(t.STATUS)['position'], target))
    touch(driver, 'touchEnd', 0, 0)
    held = driver.js(t.STATUS)['position']

    # A tap on the picture resumes, another pauses; the address follows.
    screen = layout['screen']
    cx, cy = screen['left'] + screen['width'] / 2, screen['top'] + screen['height'] / 3
    tap(driver, cx, cy)
    driver.wait_for('const m = window.moonlark; return !m.paused && m.position > %d' % (held + 3), 10,
                    what + ' a tap resumes')
    address = driver.wait_for("const s = window.location.search; return !s.includes('t=') && "
                              "!s.includes('paused') ? s || '(none)' : null", 10, what + ' playing address')
    t.check(True, what + ': a tap on the picture resumes; the playing address names no moment (%s)' % address)
    tap(driver, cx, cy)
    status = driver.wait_for('return window.moonlark.paused ? window.moonlark : null', 10, what + ' a tap pauses')
    address = driver.wait_for("const s = window.location.search; return s.includes('t=%s') && "
                              "s.includes('&paused') ? s : null" % t.viewer_checks.show_time(status['position']),
                              10, what + ' paused address')
    t.check(True, what + ': a second tap pauses at frame %d; the address holds it (%s)' %
            (status['position'], address))

    # Playing, the bar hides after a while; a touch on the black around the
    # picture brings it back without pausing.
    tap(driver, cx, cy)
    driver.wait_for('return !window.moonlark.paused', 10, what + ' resumes again')
    driver.wait_for("return document.getElementById('bar').classList.contains('hidden-bar')", 15,
                    what + ' the bar hides')
    black = (2, 2) if height > width * 3 / 4 + 8 or width > height * 4 / 3 + 8 else None
    if black:
        tap(driver, black[0], black[1])
        time.sleep(0.2)
        t.check(bar_shown(driver) and not driver.js(t.STATUS)['paused'],
                what + ': a touch beside the picture shows the bar and keeps playing')
    driver.key('\uE00C')
    driver.wait_for("return window.moonlark.state === 'ended'", 10, what + ' ends on Escape')
    text = driver.js("return document.getElementById('start').innerText")
    t.check('tap to start' in text, what + ': the ended show asks for a tap again')
    t.no_console_errors(driver, what)


def test_scrubber_still(t, driver, base):
    # In the desktop's window (1024 wide in Chromium) with a mouse: the
    # scrubber's box is the same playing and paused, and in scenes whose
    # names differ in length.
    what = 'the desktop window (%d wide)' % driver.js('return document.documentElement.clientWidth;')
    page = '?mute&t=0:05'
    t.start_page(driver, base + page, page)
    driver.wait_for("const m = window.moonlark; return m.state === 'running' && m.position > 360", 30, what)
    boxes = []
    driver.key('o')
    boxes.append(('playing', driver.js(LAYOUT)['scrubber']))
    driver.key('\uE00D')  # Space
    driver.wait_for('return window.moonlark.paused', 10, what + ' paused')
    boxes.append(('paused', driver.js(LAYOUT)['scrubber']))
    for scene in range(9):
        driver.key('\uE00F')  # Page Down, to the next scene
        time.sleep(0.15)
        name = driver.js("return document.getElementById('scene').textContent")
        boxes.append((name, driver.js(LAYOUT)['scrubber']))
    first = boxes[0][1]
    moved = ['%s: left %.1f, width %.1f' % (n, b['left'], b['width']) for n, b in boxes
             if b['left'] != first['left'] or b['width'] != first['width']]
    t.check(not moved and first['width'] >= 120,
            what + ': the scrubber stays at left %.1f, %.1f wide, playing, paused and in %d scenes%s' %
            (first['left'], first['width'], len(boxes) - 2, (' (moved: %s)' % moved) if moved else ''))
    driver.key('\uE00C')
    driver.wait_for("return window.moonlark.state === 'ended'", 10, what + ' ends on Escape')


START_MARKS = '''const o = {}; for (const m of performance.getEntriesByType('mark')) o[m.name] = m.startTime;
return o;'''


def start_figures(t, driver, base, rate, runs=3):
    """Prints, not checks, the click to first frame at `rate` times CPU
    throttling with the cache off, and where the milliseconds go."""
    cdp(driver, 'Network.enable')
    cdp(driver, 'Network.setCacheDisabled', cacheDisabled=True)
    totals = []
    try:
        for _ in range(runs):
            driver.go(base)
            driver.wait_for("return window.moonlark && window.moonlark.state === 'ready'", 60, 'start figures')
            cdp(driver, 'Emulation.setCPUThrottlingRate', rate=rate)
            driver.click('#start')
            driver.wait_for("return performance.getEntriesByName('moonlark-first-frame').length > 0", 30,
                            'the first frame at %gx' % rate)
            marks = driver.js(START_MARKS)
            cdp(driver, 'Emulation.setCPUThrottlingRate', rate=1)
            click = marks['moonlark-click']
            parts = [(name, marks['moonlark-' + name] - click) for name in ('sound-ready', 'show-called', 'first-frame')]
            totals.append(parts[-1][1])
            print('note click to first frame at %gx CPU throttling, cache off: %s' %
                  (rate, ', '.join('%s %.0f ms' % p for p in parts)), flush=True)
            driver.key('\uE00C')
            driver.wait_for("return window.moonlark.state === 'ended'", 10, 'ends on Escape')
    finally:
        cdp(driver, 'Emulation.setCPUThrottlingRate', rate=1)
        cdp(driver, 'Network.setCacheDisabled', cacheDisabled=False)
    return totals


def run(t, driver, base, chromium):
    # The phones and the throttled start need Chromium's DevTools protocol;
    # the scrubber's fixed place is checked in every browser.
    if chromium:
        try:
            for width, height in PHONES:
                test_phone(t, driver, base, width, height)
        finally:
            emulate_desktop(driver)
    test_scrubber_still(t, driver, base)
    if chromium:
        start_figures(t, driver, base, 6)
