"""What the browser test's checks share: the record of checks, the page's status and canvas as
read through the driver, the start and pause of a page, the browser's CPU use."""
import base64
import os
import time


failures = []


def check(condition, what):
    print(('ok   ' if condition else 'FAIL ') + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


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
