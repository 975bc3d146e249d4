#!/usr/bin/env python3
"""End-to-end test of the browser build in a headless Chromium or Firefox.

usage: browser_test.py [--browser chromium|firefox] DIST_DIR MOONLARK_EXE WORK_DIR

Serves DIST_DIR on 127.0.0.1, starts chromedriver (which starts Chromium), or
Firefox ESR driven through its Marionette protocol (marionette.py), in a
process group of its own, and checks:
  - the page's size (moonlark.wasm + moonlark.js gzipped) is under 1.5 MB;
  - the start screen, the start, frames and the clock, and Escape back to the
    start screen, muted and with sound;
  - with ?start=SCENE&offline&frame=N the canvas holds, byte for byte, the
    pixels of frame N of the native `moonlark frames` output, for three frames
    of every scene;
  - the viewer's controls: ?t= (m:ss and seconds) with &paused, the seek keys
    (arrows, Shift+arrows, Page Up/Down, comma and full stop, Home) each show
    the native frame of their target byte for byte; a pause holds one frame
    for a second, suspends the sound's AudioContext and writes the time into
    the address; the sound plays through an audio worklet without console
    warnings; a malformed ?t= is refused, and so is a parameter longer than 64 characters;
  - the canvas is a whole multiple of 320x200 filled nearest-neighbour
    (?filter=nearest: 320x200 itself);
  - the viewer's key table (tests/viewer_keys.txt), which the viewer core's
    unit test also runs: each press gives the same frame, state and volume
    on the page, and a paused address holds the paused frame's time to the
    hundredth;
  - ?blend's mixes against the native frames (blend_checks.py), and, in
    Chromium, the page hidden behind a tab 30 times (hidden_checks.py);
  - the "how it's made" views (view_checks.py): the view canvas equals the
    native `frames --view` picture at the size drawn, for views of every
    scene, started with ?view= and after seeks; the button, i, Shift+i, ?
    and h; the address's view=;
  - an Escape pressed and released before the next frame still ends the
    show; a drag of the scrubber to its end while playing keeps the show
    open on its last frame until the button is released;
  - the page on a phone's touch screen and the scrubber's fixed place
    (touch_checks.py), and the click to first frame at 6x CPU throttling
    with where its milliseconds go (printed as figures, not checked);
  - the sound-less start and resume, and Escape in a fullscreen without
    keyboard lock (sound_checks.py);
  - an unknown scene is reported on the page;
  - no page logs an error to the console.
The browser's process group is ended by its id when the test ends.
"""
import base64
import gzip
import os
import sys
import time
import urllib.parse

from chromium import WebDriver
from native_frames import SCENE_FRAMES, native_frames
from page_server import serve
from page_steps import (READ_CANVAS, SCALED_DIFFERENCES, STATUS, browser_cpu, check, failures,
                        holds_one_frame, no_console_errors, same_as_native, start_page, wait_paused_at)
import blend_checks
import hidden_checks
import pacing_checks
import touch_checks
import sound_checks
import viewer_checks
import view_checks

GZIP_LIMIT = 1_500_000


def test_size(dist):
    total = 0
    for name in ('moonlark.wasm', 'moonlark.js'):
        with open(os.path.join(dist, name), 'rb') as f:
            total += len(gzip.compress(f.read(), 9))
    check(total < GZIP_LIMIT, 'wasm + js gzipped: %d bytes (< %d)' % (total, GZIP_LIMIT))


def test_live(driver, url, sound):
    page = url.split('/')[-1] or '/'
    driver.go(url)
    driver.wait_for("return window.moonlark && window.moonlark.state === 'ready'", 60, page + ' ready')
    text = driver.js("return document.getElementById('start').offsetParent !== null ? "
                     "document.getElementById('start').innerText : ''")
    check('click to start' in text, page + ': the start screen asks for a click')
    driver.click('#start')
    driver.wait_for("return window.moonlark.frames >= 20 && window.moonlark.ticks >= 0", 30,
                    page + ' frames')
    first = driver.js(STATUS)
    t0 = time.time()
    time.sleep(2.0)
    second = driver.js(STATUS)
    elapsed = time.time() - t0
    check(second['state'] == 'running', page + ': the show runs')
    check(second['frames'] > first['frames'] + 20,
          page + ': frames advance (%d -> %d)' % (first['frames'], second['frames']))
    rate = (second['ticks'] - first['ticks']) / elapsed
    # The clock runs at 70 Hz; headless timing is loose, so the bound is wide.
    check(35 <= rate <= 90, page + ': the clock runs at about 70 Hz (%.1f ticks/s)' % rate)
    if sound and not second['music']:
        print('note ' + page + ': the page has no music module built in; sound is not checked')
    elif sound and second['audioState'] != 'running' and not EXPECT_SOUND_OUTPUT:
        # No sound output here (Firefox without one): the show runs on the
        # wall clock and says so.
        check(second['audioClock'] and second['bridging'] and 'No sound output' in second['notice'],
              page + ': no sound output; the show runs on the wall clock and says so (%r)' % second['notice'])
    elif sound:
        check(second['audioClock'] and second['audioBuffers'] > 10 and not second['bridging'],
              page + ': music plays and the clock follows it (%d buffers)' % second['audioBuffers'])
    else:
        check(not second['audioClock'] and second['audioBuffers'] == 0, page + ': muted, no audio')
    driver.key('\uE00C')  # Escape
    driver.wait_for("return window.moonlark.state === 'ended'", 10, page + ' end on Escape')
    ended = driver.js(STATUS)
    text = driver.js("return document.getElementById('start').offsetParent !== null ? "
                     "document.getElementById('start').innerText : ''")
    check(ended['exitCode'] == 0 and 'click to start' in text,
          page + ': Escape ends the show (exit code %s) and shows the start screen' % ended['exitCode'])
    no_console_errors(driver, page)
    return first['ticks']


def test_offline_frames(driver, base, exe, work_dir):
    native = native_frames(exe, work_dir)
    for scene, frame in SCENE_FRAMES:
        (width, height, expected), step = native[frame]
        check(step == scene, 'native frame %d belongs to %s (%s)' % (frame, scene, step))
        page = '?start=%s&offline&frame=%d' % (scene, frame)
        driver.go(base + page)
        driver.wait_for("return window.moonlark && ['done', 'failed'].includes(window.moonlark.state)",
                        240, page + ' done')
        status = driver.js(STATUS)
        if not check(status['state'] == 'done' and status['exitCode'] == 0 and
                     status['shownFrame'] == frame,
                     page + ': shows frame %d (%s)' % (frame, status)):
            continue
        w, h, data = driver.js(READ_CANVAS)
        got = base64.b64decode(data)
        same = (w, h) == (width, height) and got == expected
        if not same and len(got) == len(expected):
            differ = sum(1 for i in range(0, len(got), 4) if got[i:i + 4] != expected[i:i + 4])
            detail = ', %d pixels differ' % differ
        else:
            detail = ''
        check(same, page + ': canvas equals native frame %d byte for byte%s' % (frame, detail))
        no_console_errors(driver, page)

SPACE, RIGHT, LEFT, SHIFT = '\uE00D', '\uE014', '\uE012', '\uE008'
PAGE_UP, PAGE_DOWN, HOME = '\uE00E', '\uE00F', '\uE011'

# The viewer's keys on a page paused at 1:05 (frame 4550), each with the frame
# it must show: 5 s on, 1 s on, a frame on and back, the next scene (morphing
# ring -> twin capsules), the previous one from within 5 s of a scene's start
# (twin capsules -> morphing ring), 5 s back into the lens, the start.
SEEK_KEYS = [
    ('Right', None, RIGHT, 4900), ('Shift+Right', SHIFT, RIGHT, 4970),
    ('full stop', None, '.', 4971), ('comma', None, ',', 4970),
    ('Page Down', None, PAGE_DOWN, 5273), ('Page Up', None, PAGE_UP, 4353),
    ('Shift+Left', SHIFT, LEFT, 4283), ('Left', None, LEFT, 3933), ('Home', None, HOME, 0),
]
# ?t= as people write it, with the frame it names: m:ss, seconds with a
# fraction (65.25 s is frame 4567.5, rounded to 4568), with its unit, the
# end card's fade, a frame by its number (# written %23 in an address) and a
# scene by its name.
START_TIMES = [('1:05', 4550), ('65.25', 4568), ('12.5s', 875), ('2:12.5', 9275), ('%23140', 140),
               ('warp_scene', 1777)]


def test_controls(driver, base, exe, work_dir):
    frames = {f for _, _, _, f in SEEK_KEYS} | {f for _, f in START_TIMES}
    native = native_frames(exe, work_dir, frames)
    for text, frame in START_TIMES:
        page = '?mute&t=%s&paused' % text
        start_page(driver, base + page, page)
        wait_paused_at(driver, frame, page + ' paused at %d' % frame)
        same_as_native(driver, native, frame, page)
    page = '?mute&t=1:05&paused'
    start_page(driver, base + page, page)
    wait_paused_at(driver, 4550, page)
    holds_one_frame(driver, page)
    address = driver.js('return window.location.search;')
    check('t=1:05.00' in address, page + ': the address holds the paused time (%s)' % address)
    seek_ms = []
    for name, modifier, key, frame in SEEK_KEYS:
        if modifier:
            driver.chord(modifier, key)
        else:
            driver.key(key)
        status = wait_paused_at(driver, frame, '%s to frame %d' % (name, frame))
        same_as_native(driver, native, frame, page + ' then ' + name)
        if status['seekMs'] is not None:
            seek_ms.append(status['seekMs'])
    if seek_ms:
        print('note seeks in the page, key to frame: %.0f ms at most, %.0f ms on average' %
              (max(seek_ms), sum(seek_ms) / len(seek_ms)))
    kx, ky = driver.js('return window.moonlark.scale;')
    w, h, differ = driver.js(SCALED_DIFFERENCES)
    check((w, h) == (320 * kx, 200 * ky) and kx >= 2 and ky >= 2 and differ == 0,
          page + ': the canvas is %dx%d, %d x %d times 320x200, every pixel its source pixel '
          '(%d differ)' % (w, h, kx, ky, differ))
    driver.key(SPACE)
    driver.wait_for('return !window.moonlark.paused && window.moonlark.position > 5', 10,
                    page + ' resumes on Space')
    driver.key('\uE00C')  # Escape
    driver.wait_for("return window.moonlark.state === 'ended'", 10, page + ' ends on Escape')
    no_console_errors(driver, page)

    page = '?mute&filter=nearest&t=0:20&paused'
    start_page(driver, base + page, page)
    wait_paused_at(driver, 1400, page)
    w, h, differ = driver.js(SCALED_DIFFERENCES)
    rendering = driver.js("return getComputedStyle(document.getElementById('screen')).imageRendering")
    check((w, h) == (320, 200) and differ == 0 and rendering in ('pixelated', 'crisp-edges'),
          page + ': the canvas is %dx%d (%d pixels differ), scaled by the browser with %s' %
          (w, h, differ, rendering))
    # The control bar: the play button resumes and pauses, a click in the
    # middle of the scrubber goes to the middle of the show.
    driver.key('o')  # the bar shows for 3 s
    driver.click('#play')
    driver.wait_for('return !window.moonlark.paused && window.moonlark.position > 1410', 10,
                    page + ' resumes on the play button')
    driver.key('o')
    driver.click('#play')
    status = driver.wait_for('return window.moonlark.paused ? window.moonlark : null', 10,
                             page + ' pauses on the play button')
    driver.key('o')
    driver.click('#scrubber')
    middle = (9447 - 1) // 2
    status = driver.wait_for('const m = window.moonlark; return m.paused && Math.abs(m.position - %d) < 30 '
                             '&& m.position !== %d ? m : null' % (middle, status['position']), 10,
                             page + ' seeks on the scrubber')
    native = native_frames(exe, work_dir, {status['position']})
    same_as_native(driver, native, status['position'], page + ' then a click in the scrubber')
    check('1:07' in driver.js("return document.getElementById('time').textContent"),
          page + ': the bar shows the time of the middle of the show')
    driver.key('\uE00C')  # Escape, while paused
    ended = driver.wait_for("return window.moonlark.state === 'ended' ? window.moonlark : null", 10,
                            page + ' ends on Escape while paused')
    check(ended['exitCode'] == 0, page + ': Escape ends the paused show (exit code %s)' % ended['exitCode'])

    # Malformed times, and times outside the show, are refused with the range.
    for value in ('1:99', '0x10', '1e3', '-1', '200'):
        page = '?t=' + urllib.parse.quote(value)
        driver.go(base + page)
        driver.wait_for("return window.moonlark && ['ready', 'failed'].includes(window.moonlark.state)", 60,
                        page + ' refused')
        text = driver.js("return document.getElementById('start').innerText")
        check(driver.js(STATUS)['state'] == 'failed' and '?t=' in text and '2:14' in text,
              page + ': refused, and the page gives the valid times')


def test_sound_pause(driver, base, exe, work_dir):
    page = '?t=0:40'
    start_page(driver, base + page, page)
    driver.wait_for('const m = window.moonlark; return m.state === "running" && m.position > 2820 && '
                    '(m.audioBuffers > 10 || m.bridging)', 30, page + ' plays')
    status = driver.js(STATUS)
    if not status['music']:
        print('note ' + page + ': the page has no music module built in; sound is not checked')
        return
    output = status['audioState'] == 'running' or EXPECT_SOUND_OUTPUT
    if output:
        check(status['audioClock'] and status['audioState'] == 'running',
              page + ': music plays through the worklet and the clock follows it')
    else:
        print('note %s: no sound output in this browser here; pause and resume run on the wall clock' % page)
    driver.key(SPACE)
    status = driver.wait_for('const m = window.moonlark; return m.paused && m.audioState === "suspended" '
                             '? m : null', 10, page + ' paused')
    check(True, page + ': Space pauses at frame %d and the AudioContext is suspended' % status['position'])
    native = native_frames(exe, work_dir, {status['position'], status['position'] + 350})
    same_as_native(driver, native, status['position'], page + ' paused')
    holds_one_frame(driver, page)
    cpu = browser_cpu(driver, 3.0)
    print('note %s: the browser uses %.1f%% of a core while paused' % (page, 100 * cpu))
    check(driver.js('return window.moonlark.audioState;') == 'suspended',
          page + ': the AudioContext %s suspended while paused' % ('stays' if output else 'is'))
    driver.key(RIGHT)
    wait_paused_at(driver, status['position'] + 350, page + ' Right while paused')
    same_as_native(driver, native, status['position'] + 350, page + ' paused, then Right')
    resumed = sound_checks.resume_ms(driver, SPACE, status['position'] + 350)
    check(resumed is not None and resumed <= 100,
          page + ': Space resumes and the next frame shows within 100 ms (%s ms)' %
          (None if resumed is None else '%.0f' % resumed))
    if output:
        driver.wait_for('const m = window.moonlark; return !m.paused && m.audioState === "running" && '
                        '!m.bridging && m.position > %d' % (status['position'] + 360), 10, page + ' resumes')
        check(True, page + ': the sound runs and the clock follows it again')
    else:
        driver.wait_for('const m = window.moonlark; return !m.paused && m.position > %d' %
                        (status['position'] + 360), 10, page + ' resumes')
        check(True, page + ': the clock moves on without a sound output')
    driver.key('\uE00C')
    driver.wait_for("return window.moonlark.state === 'ended'", 10, page + ' ends on Escape')
    cpu = browser_cpu(driver, 3.0)
    print('note %s: the browser uses %.1f%% of a core on the start screen' % (page, 100 * cpu))
    no_console_errors(driver, page, warnings_too=True)


def test_unknown_scene(driver, base):
    page = '?start=no_such_scene'
    driver.go(base + page)
    driver.wait_for("return window.moonlark && window.moonlark.state === 'failed'", 60, page + ' refused')
    text = driver.js("return document.getElementById('start').innerText")
    check('no_such_scene' in text, page + ': the page names the unknown scene')


def test_frame_numbers(driver, base):
    # ?frame= is read as the command line reads it: decimal as written
    # (JavaScript's Number() would take 0x10 as 16 and 1e3 as 1000).
    # 9447 is one past the last frame (9446): refused, not run to no end.
    for value, shown in (('0x10', None), ('1e300', None), ('-1', None), (' 5', None), ('9447', None),
                         ('000150', 150), ('2s', 140)):
        page = '?offline&frame=' + urllib.parse.quote(value)
        driver.go(base + page)
        driver.wait_for("return window.moonlark && ['done', 'failed'].includes(window.moonlark.state)",
                        120, page + ' done or refused')
        status = driver.js(STATUS)
        if shown is None:
            check(status['state'] == 'failed', page + ': refused (%s)' % status)
        else:
            check(status['state'] == 'done' and status['shownFrame'] == shown,
                  page + ': shows frame %d (%s)' % (shown, status))


def test_long_parameters(driver, base):
    # A parameter longer than 64 characters is refused by the page with its
    # message, before it reaches the module (whose stack would not hold
    # 270,000 or 2,000,000 of them); 64 characters are read as usual.
    for name, length in (('t', 65), ('t', 270000), ('frame', 2000000), ('start', 270000)):
        page = '?offline&%s=%s' % (name, '0' * length) if name == 'frame' else '?%s=%s' % (name, '0' * length)
        driver.go(base + page)
        driver.wait_for("return window.moonlark && ['ready', 'failed', 'done'].includes(window.moonlark.state)",
                        60, '?%s= of %d characters refused' % (name, length))
        status = driver.js(STATUS)
        text = driver.js("return document.getElementById('start').innerText")
        check(status['state'] == 'failed' and ('?%s= is too long (%d characters; at most 64)' % (name, length)) in text,
              '?%s= of %d characters: refused with its message (%s, %r)' % (name, length, status['state'], text[:120]))
    page = '?t=' + '0' * 63 + '1'
    driver.go(base + page)
    driver.wait_for("return window.moonlark && ['ready', 'failed'].includes(window.moonlark.state)", 60,
                    '?t= of 64 characters')
    check(driver.js(STATUS)['state'] == 'ready', '?t= of 64 characters (1 s) is read as a time')


# Chromium's headless sound output always runs; Firefox's runs only where the
# machine has a sound output, and the checks take either case.
EXPECT_SOUND_OUTPUT = True


def main():
    global EXPECT_SOUND_OUTPUT
    args = sys.argv[1:]
    browser = 'chromium'
    if args[:1] == ['--browser'] and len(args) > 1:
        browser, args = args[1], args[2:]
    if len(args) != 3 or browser not in ('chromium', 'firefox'):
        print(__doc__)
        return 2
    dist, exe, work_dir = (os.path.abspath(a) for a in args)
    os.makedirs(work_dir, exist_ok=True)
    test_size(dist)
    server = serve(dist)
    base = 'http://127.0.0.1:%d/' % server.server_address[1]
    if browser == 'firefox':
        import marionette
        EXPECT_SOUND_OUTPUT = False
        driver = marionette.Marionette(work_dir)
    else:
        driver = WebDriver(work_dir)
    try:
        test_live(driver, base + '?mute', sound=False)
        ticks = test_live(driver, base + '?start=warp_scene', sound=True)
        check(ticks >= 1777, '?start=warp_scene: the clock starts at the scene (%d)' % ticks)
        test_unknown_scene(driver, base)
        test_frame_numbers(driver, base)
        test_long_parameters(driver, base)
        test_controls(driver, base, exe, work_dir)
        viewer_checks.run(sys.modules[__name__], driver, base)
        view_checks.run(sys.modules[__name__], driver, base, exe, work_dir, chromium=browser == 'chromium')
        pacing_checks.run(sys.modules[__name__], driver, base)
        blend_checks.run(sys.modules[__name__], driver, base, exe, work_dir)
        if browser == 'chromium':  # a tab over the page, through WebDriver's windows
            hidden_checks.run(sys.modules[__name__], driver, base, exe, work_dir)
        touch_checks.run(sys.modules[__name__], driver, base, chromium=browser == 'chromium')
        test_sound_pause(driver, base, exe, work_dir)
        sound_checks.run(sys.modules[__name__], driver, base)
        test_offline_frames(driver, base, exe, work_dir)
    finally:
        driver.quit()
        server.shutdown()
    if failures:
        print('%d check(s) failed' % len(failures))
        return 1
    print('all browser checks passed (%s)' % browser)
    return 0


if __name__ == '__main__':
    sys.exit(main())
