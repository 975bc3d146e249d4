#!/usr/bin/env python3
"""End-to-end test of the browser build in a headless Chromium.

usage: browser_test.py DIST_DIR MOONLARK_EXE WORK_DIR

Serves DIST_DIR on 127.0.0.1, starts chromedriver (which starts Chromium) in
a process group of its own, and checks:
  - the page's size (moonlark.wasm + moonlark.js gzipped) is under 1.5 MB;
  - the start screen, the start, frames and the clock, and Escape back to the
    start screen, muted and with sound;
  - with ?start=SCENE&offline&frame=N the canvas holds, byte for byte, the
    pixels of frame N of the native `moonlark frames` output, for three frames
    of every scene;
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
import zlib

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
class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(directory):
    handler = functools.partial(QuietHandler, directory=directory)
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
        try:
            os.killpg(self.process.pid, signal.SIGTERM)
            self.process.wait(timeout=10)
        except ProcessLookupError:
            pass
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        # Anything left of the group (the browser's helpers) ends with it.
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)


STATUS = 'return window.moonlark ? JSON.parse(JSON.stringify(window.moonlark)) : null;'
READ_CANVAS = '''
const c = document.getElementById('screen');
const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
let s = '';
for (let i = 0; i < d.length; i += 8192) s += String.fromCharCode.apply(null, d.subarray(i, i + 8192));
return [c.width, c.height, btoa(s)];
'''


def no_console_errors(driver, page):
    entries = driver.console()
    errors = [e for e in entries if e.get('level') == 'SEVERE']
    check(not errors, page + ': no console errors' + ('' if not errors else ': %s' % errors[:3]))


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
    elif sound:
        check(second['audioClock'] and second['audioBuffers'] > 10,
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


def native_frames(exe, work_dir):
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
        return dict(pool.map(render, sorted({frame for _, frame in SCENE_FRAMES})))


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


def test_unknown_scene(driver, base):
    page = '?start=no_such_scene'
    driver.go(base + page)
    driver.wait_for("return window.moonlark && window.moonlark.state === 'failed'", 60, page + ' refused')
    text = driver.js("return document.getElementById('start').innerText")
    check('no_such_scene' in text, page + ': the page names the unknown scene')


def test_frame_numbers(driver, base):
    # ?frame= is read as the command line reads it: decimal as written
    # (JavaScript's Number() would take 0x10 as 16 and 1e3 as 1000).
    for value, shown in (('0x10', None), ('1e300', None), ('-1', None), (' 5', None), ('000150', 150), ('2s', 140)):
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


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    dist, exe, work_dir = (os.path.abspath(a) for a in sys.argv[1:])
    os.makedirs(work_dir, exist_ok=True)
    test_size(dist)
    server = serve(dist)
    base = 'http://127.0.0.1:%d/' % server.server_address[1]
    driver = WebDriver(work_dir)
    try:
        test_live(driver, base + '?mute', sound=False)
        ticks = test_live(driver, base + '?start=warp_scene', sound=True)
        check(ticks >= 1777, '?start=warp_scene: the clock starts at the scene (%d)' % ticks)
        test_unknown_scene(driver, base)
        test_frame_numbers(driver, base)
        test_offline_frames(driver, base, exe, work_dir)
    finally:
        driver.quit()
        server.shutdown()
    if failures:
        print('%d check(s) failed' % len(failures))
        return 1
    print('all browser checks passed')
    return 0


if __name__ == '__main__':
    sys.exit(main())
