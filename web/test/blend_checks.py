"""The blend checks of the browser test (browser_test.py runs them): with
?blend on a 60 Hz display, the picture on the canvas at a refresh is, byte
for byte, the mix of the native frames of the two ticks the page reports
(its state's `blend`) by the weight it reports; over a run of refreshes
every pair is two neighbouring ticks and the place they show moves evenly,
also over the end card's fade;
a screenshot saves the newer frame whole, a pause shows its frame whole
and its address keeps ?blend; without ?blend no refresh is mixed (each
canvas is its native frame); the offline page never blends; a wrong value
of ?blend is refused. Each takes the browser test's module as `t` for its
helpers and its list of failures.
"""
import base64
import time

from native_frames import native_frames
from page_steps import STATUS, check, start_page

# The canvas, what a screenshot would save and the page's state, read in one
# turn of the page, so the three belong to the same refresh.
SAMPLE = '''
const read = (c) => { const d = c.getContext('2d').getImageData(0, 0, 320, 200).data;
  let s = ''; for (let i = 0; i < d.length; i += 8192) s += String.fromCharCode.apply(null, d.subarray(i, i + 8192));
  return btoa(s); };
const M = window.moonlarkPage;
return [read(document.getElementById('frame')), read(M.screenshotCanvas()),
        JSON.parse(JSON.stringify(window.moonlark))];
'''
# At every animation frame, the blend state as last reported.
RECORD = '''
window.blendLog = [];
const step = function (stamp) {
  if (!window.blendLog) return;
  const b = window.moonlark.blend;
  window.blendLog.push([stamp, b.older, b.newer, b.steps, window.moonlark.paused]);
  requestAnimationFrame(step);
};
requestAnimationFrame(step);
'''
TAKE = 'const log = window.blendLog; window.blendLog = null; return log;'
SPACE = '\uE00D'


def mix(older, newer, steps):
    """The native frames' RGBA mixed as the viewer core's mix_argb mixes
    them: each colour byte rounded to nearest in 256ths, alpha whole."""
    out = bytearray(len(newer))
    v = 256 - steps
    for i in range(0, len(newer), 4):
        for c in range(3):
            out[i + c] = (older[i + c] * v + newer[i + c] * steps + 128) >> 8
        out[i + 3] = 255
    return bytes(out)


def differing(got, expected):
    return sum(1 for i in range(0, len(expected), 4) if got[i:i + 4] != expected[i:i + 4])


def samples(driver, count, gap):
    out = []
    for _ in range(count):
        frame, shot, status = driver.js(SAMPLE)
        out.append((base64.b64decode(frame), base64.b64decode(shot), status))
        time.sleep(gap)
    return out


def check_mixes(t, driver, base, exe, work_dir, page):
    start_page(driver, base + page, page)
    driver.wait_for("return window.moonlark.state === 'running' && window.moonlark.frames >= 70", 30,
                    page + ' running')
    time.sleep(1.0)
    hz = driver.js('return window.moonlark.blend.refreshHz;')
    if abs(hz - 60) > 1:
        print('note %s: the display refreshes at %.2f Hz, not 60; the mixes are not checked' % (page, hz))
        driver.key('\uE00C')
        return
    driver.js(RECORD)
    time.sleep(2.0)
    log = driver.js(TAKE)
    got = samples(driver, 10, 0.13)
    if 'stats' in page:
        line = driver.js("const e = document.getElementById('stats'); return e ? e.textContent : '';")
        check(' blend 0.' in line or ' blend 1.' in line, page + ': the stats line shows the weight (%r)' % line)

    # Over the run: every refresh mixes two neighbours, and the place they
    # show (the older tick and the newer one's weight) moves by 70/60 ticks
    # a refresh, but where an animation frame came off the rhythm.
    period = (log[-1][0] - log[0][0]) / (len(log) - 1)
    mixed = [e for e in log if e[1] is not None]
    check(len(mixed) >= len(log) * 9 // 10 and all(e[2] == e[1] + 1 for e in mixed),
          page + ': %d of %d refreshes mix two neighbouring ticks' % (len(mixed), len(log)))
    steps = []
    for a, b in zip(log, log[1:]):
        regular = abs(b[0] - a[0] - period) <= 2.0
        if regular and a[1] is not None and b[1] is not None:
            steps.append((b[1] + b[3] / 256) - (a[1] + a[3] / 256))
    uneven = [s for s in steps if abs(s - 70 / 60) > 0.1]
    check(len(steps) > len(log) // 2 and len(uneven) <= len(steps) // 20,
          page + ': the picture moves %.3f ticks a refresh, evenly (%d of %d steps off by more than '
          'a tenth: %s)' % (sum(steps) / max(1, len(steps)), len(uneven), len(steps), uneven[:5]))

    # The canvas at a refresh is the exact mix the page reports.
    wanted = set()
    for _, _, s in got:
        b = s['blend']
        wanted.add(b['newer'])
        if b['older'] is not None:
            wanted.add(b['older'])
    native = native_frames(exe, work_dir, wanted)
    mixes = 0
    for frame, shot, s in got:
        b = s['blend']
        newer = native[b['newer']][0][2]
        if b['older'] is None:
            check(frame == newer, page + ': a whole frame equals native frame %d (%d pixels differ)' %
                  (b['newer'], differing(frame, newer)))
            continue
        mixes += 1
        expected = mix(native[b['older']][0][2], newer, b['steps'])
        check(frame == expected, page + ': the canvas is native frames %d and %d mixed at %d/256, byte for byte '
              '(%d pixels differ)' % (b['older'], b['newer'], b['steps'], differing(frame, expected)))
        check(shot == newer, page + ': a screenshot saves frame %d whole (%d pixels differ)' %
              (b['newer'], differing(shot, newer)))
    check(mixes >= 5, page + ': %d of %d samples are mixes' % (mixes, len(got)))

    # Paused, the frame shows whole, and the address keeps ?blend.
    driver.key(SPACE)
    status = driver.wait_for('const m = window.moonlark; return m.paused && m.blend.older === null ? m : null', 10,
                             page + ' pauses')
    frame, _, status = samples(driver, 1, 0)[0]
    native = native_frames(exe, work_dir, {status['position']})
    expected = native[status['position']][0][2]
    check(frame == expected and status['blend']['newer'] == status['position'],
          page + ': paused at %d, the frame shows whole (%d pixels differ)' %
          (status['position'], differing(frame, expected)))
    address = driver.js('return window.location.search;')
    check('blend' in address and 'paused' in address, page + ': the paused address keeps ?blend (%s)' % address)
    driver.key('\uE00C')
    driver.wait_for("return window.moonlark.state === 'ended'", 10, page + ' ends on Escape')


def check_end_card(t, driver, base, exe, work_dir):
    """The end card's fade, blended: each sample the exact mix of two
    neighbouring native frames of the card."""
    page = '?t=2:10&mute&blend'
    start_page(driver, base + page, page)
    driver.wait_for("const m = window.moonlark; return m.state === 'running' && m.blend.older !== null", 30,
                    page + ' mixing')
    got = samples(driver, 8, 0.12)
    pairs = [(s['blend']['older'], s['blend']['newer'], s['blend']['steps']) for _, _, s in got
             if s['blend']['older'] is not None]
    native = native_frames(exe, work_dir, {f for older, newer, _ in pairs for f in (older, newer)})
    exact = sum(1 for (frame, _, s) in got if s['blend']['older'] is not None and
                frame == mix(native[s['blend']['older']][0][2], native[s['blend']['newer']][0][2],
                             s['blend']['steps']))
    check(len(pairs) >= 6 and exact == len(pairs) and all(newer == older + 1 and older >= 9100
                                                         for older, newer, _ in pairs),
          page + ': %d of %d mixes of the end card are exact mixes of neighbouring native frames (%s)' %
          (exact, len(pairs), pairs[:3]))
    driver.key('\uE00C')
    driver.wait_for("return window.moonlark.state === 'ended'", 10, page + ' ends on Escape')


def check_no_mix(t, driver, base, exe, work_dir):
    """Without ?blend (and with ?blend=off) each refresh shows a frame whole."""
    for page in ('?start=warp_scene&mute', '?start=warp_scene&mute&blend=off'):
        start_page(driver, base + page, page)
        driver.wait_for("return window.moonlark.state === 'running' && window.moonlark.frames >= 70", 30,
                        page + ' running')
        time.sleep(0.5)
        got = samples(driver, 8, 0.11)
        native = native_frames(exe, work_dir, {s['position'] for _, _, s in got})
        whole = [s['position'] for frame, _, s in got if frame == native[s['position']][0][2]]
        check(len(whole) == len(got) and all(s['blend']['older'] is None and not s['blend']['on'] for _, _, s in got),
              page + ': every refresh shows its native frame whole (%d of %d)' % (len(whole), len(got)))
        driver.key('\uE00C')
        driver.wait_for("return window.moonlark.state === 'ended'", 10, page + ' ends on Escape')


def check_offline_and_values(t, driver, base, exe, work_dir):
    page = '?start=warp_scene&offline&frame=2200&blend'
    driver.go(base + page)
    driver.wait_for("return window.moonlark && ['done', 'failed'].includes(window.moonlark.state)", 120,
                    page + ' done')
    frame, shot, status = samples(driver, 1, 0)[0]
    expected = native_frames(exe, work_dir, {2200})[2200][0][2]
    check(status['state'] == 'done' and frame == expected and shot == expected,
          page + ': the offline page never blends (%d pixels differ)' % differing(frame, expected))
    for value in ('maybe', 'true', '2'):
        page = '?blend=' + value
        driver.go(base + page)
        driver.wait_for("return window.moonlark && ['ready', 'failed'].includes(window.moonlark.state)", 60,
                        page + ' refused')
        text = driver.js("return document.getElementById('start').innerText")
        check(driver.js(STATUS)['state'] == 'failed' and '?blend=' in text and 'on or off' in text,
              page + ': refused, with the values it takes (%r)' % text[:100])


def run(t, driver, base, exe, work_dir):
    # On the wall clock, and on the clock that follows the sound.
    check_mixes(t, driver, base, exe, work_dir, '?start=warp_scene&mute&blend&stats')
    check_mixes(t, driver, base, exe, work_dir, '?start=warp_scene&blend')
    check_end_card(t, driver, base, exe, work_dir)
    check_no_mix(t, driver, base, exe, work_dir)
    check_offline_and_values(t, driver, base, exe, work_dir)
