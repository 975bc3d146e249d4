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
import concurrent.futures
import functools
import gzip
import http.server
import json
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.parse
import urllib.request

from browser_process import end_browser
import zlib

import pacing_checks
import touch_checks
import sound_checks
import viewer_checks

GZIP_LIMIT = 1_500_000

# Frames of each scene (its first frames, its middle, its last ones), numbered
# as `moonlark frames` numbers them; the native frames.csv confirms each one
# belongs to its scene.
SCENE_FRAMES = [
    ('title_cards', 7), ('title_cards', 450), ('title_cards', 870),
    ('blob_curve_scene', 895), ('blob_curve_scene', 1300), ('blob_curve_scene', 1760),
    ('warp_scene', 1784), ('warp_scene', 2200), ('warp_scene', 2640),
    ('refraction_scene', 2664), ('refraction_scene', 3100), ('refraction_scene', 3570),
    ('lens_scene', 3592), ('lens_scene', 3950), ('lens_scene', 4340),
    ('morphing_ring_scene', 4360), ('morphing_ring_scene', 4800), ('morphing_ring_scene', 5260),
    ('twin_capsule_scene', 5280), ('twin_capsule_scene', 5700), ('twin_capsule_scene', 6180),
    ('swirl_scene', 6200), ('swirl_scene', 7000), ('swirl_scene', 7750),
    ('ripple_scene', 7770), ('ripple_scene', 8400), ('ripple_scene', 9060),
    ('end_card', 9085), ('end_card', 9200), ('end_card', 9420),
]

failures = []


def check(condition, what):
    print(('ok   ' if condition else 'FAIL ') + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


# --- PNG (8-bit indexed, as `moonlark frames` writes) to RGBA -------------------------
def png_to_rgba(path):
    data = open(path, 'rb').read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError(path + ' is not a PNG')
    pos, idat, palette, header = 8, b'', None, None
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'PLTE':
            palette = body
        elif kind == b'IDAT':
            idat += body
        elif kind == b'IEND':
            break
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or colour_type != 3 or interlace != 0 or palette is None:
        raise ValueError(path + ': not an 8-bit indexed PNG')
    raw = zlib.decompress(idat)
    rows, prev, stride = [], bytearray(width), width
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - 1] if x >= 1 else 0
            b = prev[x]
            c = prev[x - 1] if x >= 1 else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[x] = (line[x] + pred) & 255
        rows.append(bytes(line))
        prev = line
    rgba = bytearray()
    for line in rows:
        for index in line:
            rgba += palette[index * 3:index * 3 + 3] + b'\xff'
    return width, height, bytes(rgba)


# --- a static server for the page ----------------------------------------------------------
class _FirstLineThen:
    """A request stream whose first line is given, the rest read from `rest`."""
    def __init__(self, first, rest):
        self.first, self.rest = first, rest

    def readline(self, limit=-1):
        if self.first:
            line, self.first = self.first, b''
            return line
        return self.rest.readline(limit)

    def __getattr__(self, name):
        return getattr(self.rest, name)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    # The page reads its query in the browser; the server serves files and
    # never needs it. It is dropped from the request line, so the addresses
    # of millions of characters tried on the page are served (the standard
    # library refuses a request line over 64 KB).
    def handle_one_request(self):
        raw = getattr(self, 'raw_stream', None) or self.rfile
        self.raw_stream = raw
        line = raw.readline(4 << 20)
        parts = line.split(b' ')
        if len(parts) == 3:
            parts[1] = parts[1].split(b'?')[0]
            line = b' '.join(parts)
        self.rfile = _FirstLineThen(line, raw)
        super().handle_one_request()


def serve(directory, handler_class=QuietHandler):
    handler = functools.partial(handler_class, directory=directory)
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


# --- WebDriver over plain HTTP --------------------------------------------------------------
class WebDriver:
    def __init__(self, work_dir):
        self.port = free_port()
        self.profile = tempfile.mkdtemp(prefix='profile-', dir=work_dir)
        self.log = open(os.path.join(work_dir, 'chromedriver.log'), 'w')
        # Its own process group: chromedriver and the browser it starts end
        # together, by this group's id.
        self.process = subprocess.Popen(
            ['chromedriver', '--port=%d' % self.port],
            stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)
        self.base = 'http://127.0.0.1:%d' % self.port
        self.session = None
        deadline = time.time() + 30
        while True:
            try:
                if self.call('GET', '/status')['value'].get('ready'):
                    break
            except (urllib.error.URLError, ConnectionError):
                pass
            if time.time() > deadline or self.process.poll() is not None:
                raise RuntimeError('chromedriver did not start')
            time.sleep(0.2)
        args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update',
                '--disable-sync', '--user-data-dir=' + self.profile,
                '--autoplay-policy=no-user-gesture-required', '--window-size=1024,768']
        if os.geteuid() == 0:
            args.append('--no-sandbox')
        caps = {'capabilities': {'alwaysMatch': {
            'browserName': 'chrome',
            'goog:chromeOptions': {'binary': shutil.which('chromium') or '/usr/bin/chromium',
                                   'args': args},
            'goog:loggingPrefs': {'browser': 'ALL'},
        }}}
        self.session = self.call('POST', '/session', caps)['value']['sessionId']

    def call(self, method, path, body=None, timeout=60):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={'Content-Type': 'application/json'})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return json.loads(response.read())
        except urllib.error.HTTPError as e:
            raise RuntimeError('%s %s: %s' % (method, path, e.read()[:500].decode(errors='replace')))

    def s(self, method, path, body=None, timeout=60):
        return self.call(method, '/session/%s%s' % (self.session, path), body, timeout)['value']

    def go(self, url):
        self.s('POST', '/url', {'url': url})

    def js(self, script, *args, timeout=60):
        return self.s('POST', '/execute/sync', {'script': script, 'args': list(args)}, timeout)

    def click(self, css):
        element = self.s('POST', '/element', {'using': 'css selector', 'value': css})
        element_id = next(iter(element.values()))
        self.s('POST', '/element/%s/click' % element_id, {})

    def key(self, key):
        self.s('POST', '/actions', {'actions': [{'type': 'key', 'id': 'keyboard', 'actions': [
            {'type': 'keyDown', 'value': key}, {'type': 'pause', 'duration': 100},
            {'type': 'keyUp', 'value': key}]}]})

    def element(self, css):
        return self.s('POST', '/element', {'using': 'css selector', 'value': css})

    def actions(self, actions):
        self.s('POST', '/actions', {'actions': actions})

    def chord(self, modifier, key):
        self.s('POST', '/actions', {'actions': [{'type': 'key', 'id': 'keyboard', 'actions': [
            {'type': 'keyDown', 'value': modifier}, {'type': 'keyDown', 'value': key},
            {'type': 'pause', 'duration': 50}, {'type': 'keyUp', 'value': key},
            {'type': 'keyUp', 'value': modifier}]}]})

    def console(self):
        return self.s('POST', '/se/log', {'type': 'browser'})

    def wait_for(self, script, timeout, what):
        deadline = time.time() + timeout
        while time.time() < deadline:
            value = self.js(script)
            if value:
                return value
            time.sleep(0.1)
        raise TimeoutError('timed out waiting for ' + what)

    def quit(self):
        try:
            if self.session:
                self.call('DELETE', '/session/' + self.session, timeout=20)
        except Exception:
            pass
        end_browser(self.process, self.log, self.profile)


STATUS = 'return window.moonlark ? JSON.parse(JSON.stringify(window.moonlark)) : null;'
READ_CANVAS = '''
const c = document.getElementById('frame');
const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
let s = '';
for (let i = 0; i < d.length; i += 8192) s += String.fromCharCode.apply(null, d.subarray(i, i + 8192));
return [c.width, c.height, btoa(s)];
'''


# Every pixel of the shown canvas against the frame's pixel it scales:
# [canvas width, height, pixels that differ].
SCALED_DIFFERENCES = '''
const s = document.getElementById('screen'), f = document.getElementById('frame');
const kx = s.width / 320, ky = s.height / 200;
const a = s.getContext('2d').getImageData(0, 0, s.width, s.height).data;
const b = f.getContext('2d').getImageData(0, 0, 320, 200).data;
let differ = 0;
for (let y = 0; y < s.height; ++y)
  for (let x = 0; x < s.width; ++x) {
    const i = 4 * (y * s.width + x), j = 4 * (Math.floor(y / ky) * 320 + Math.floor(x / kx));
    if (a[i] !== b[j] || a[i + 1] !== b[j + 1] || a[i + 2] !== b[j + 2]) ++differ;
  }
return [s.width, s.height, differ];
'''


def no_console_errors(driver, page, warnings_too=False):
    entries = driver.console()
    levels = ('SEVERE', 'WARNING') if warnings_too else ('SEVERE',)
    # The test's own reads of the canvas make Chromium suggest a canvas made
    # for reading back; the page itself never reads it.
    errors = [e for e in entries if e.get('level') in levels and 'willReadFrequently' not in e.get('message', '')]
    check(not errors, page + ': no console %s' % ('errors or warnings' if warnings_too else 'errors') +
          ('' if not errors else ': %s' % errors[:3]))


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


def native_frames(exe, work_dir, frames=None):
    def render(frame):
        out = os.path.join(work_dir, 'native-%d' % frame)
        os.makedirs(out, exist_ok=True)
        subprocess.run([exe, 'frames', out, '--from', str(frame), '--to', str(frame)],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(os.path.join(out, 'frames.csv')) as f:
            lines = f.read().split()
        step = lines[1].split(',')[2]
        return frame, (png_to_rgba(os.path.join(out, '%06d.png' % frame)), step)
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        if frames is None:
            frames = {frame for _, frame in SCENE_FRAMES}
        return dict(pool.map(render, sorted(frames)))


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


def canvas_rgba(driver):
    w, h, data = driver.js(READ_CANVAS)
    return w, h, base64.b64decode(data)


def same_as_native(driver, native, frame, what):
    (width, height, expected), _ = native[frame]
    w, h, got = canvas_rgba(driver)
    same = (w, h) == (width, height) and got == expected
    detail = ''
    if not same and len(got) == len(expected):
        differ = sum(1 for i in range(0, len(got), 4) if got[i:i + 4] != expected[i:i + 4])
        detail = ', %d pixels differ' % differ
    return check(same, what + ': the canvas equals native frame %d byte for byte%s' % (frame, detail))


def start_page(driver, url, what):
    driver.go(url)
    driver.wait_for("return window.moonlark && ['ready', 'failed'].includes(window.moonlark.state)", 60,
                    what + ' ready')
    driver.click('#start')


def wait_paused_at(driver, frame, what, timeout=30):
    return driver.wait_for("const m = window.moonlark; return m.paused && m.position === %d && "
                           "m.frames > 0 ? m : null" % frame, timeout, what)


def group_cpu_seconds(pgid):
    total = 0
    for pid in os.listdir('/proc'):
        if not pid.isdigit():
            continue
        try:
            with open('/proc/%s/stat' % pid) as f:
                fields = f.read().rsplit(')', 1)[1].split()
        except OSError:
            continue
        if int(fields[2]) == pgid:
            total += int(fields[11]) + int(fields[12])
    return total / os.sysconf('SC_CLK_TCK')


def browser_cpu(driver, seconds):
    """The share of a core the browser's processes use over `seconds`."""
    before, t0 = group_cpu_seconds(driver.process.pid), time.time()
    time.sleep(seconds)
    return (group_cpu_seconds(driver.process.pid) - before) / (time.time() - t0)


def holds_one_frame(driver, what):
    before = driver.js(STATUS)
    first = canvas_rgba(driver)
    time.sleep(1.0)
    after = driver.js(STATUS)
    check(after['frames'] == before['frames'] and canvas_rgba(driver) == first and after['paused'],
          what + ': a pause holds one frame for a second (%d frames presented before, %d after)' %
          (before['frames'], after['frames']))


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
        pacing_checks.run(sys.modules[__name__], driver, base)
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
