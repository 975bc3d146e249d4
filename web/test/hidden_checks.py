"""The hidden page (browser_test.py runs it in Chromium): the page playing
the warp scene is hidden behind a tab of its own 30 times, a moment each, and
shown again; each time it comes back the show goes on, and the first frame
read after it is exact: the native frame of its place in the show, or with
?blend the mix of the two the page names. Takes the browser test's module
as `t` for its helpers and its list of failures.
"""
import base64
import time

from blend_checks import SAMPLE, differing, mix
from native_frames import native_frames
from page_steps import check, start_page

TIMES = 30


def hide_and_show(driver, home):
    """A tab of its own over the page for a moment; True when the page was
    hidden meanwhile."""
    tab = driver.s('POST', '/window/new', {'type': 'tab'})['handle']
    driver.s('POST', '/window', {'handle': tab})
    time.sleep(0.15)
    driver.s('DELETE', '/window')
    driver.s('POST', '/window', {'handle': home})
    return driver.js('return window.hiddenSeen;')


def check_hidden(t, driver, base, exe, work_dir, page):
    start_page(driver, base + page, page)
    driver.wait_for("return window.moonlark.state === 'running' && window.moonlark.frames >= 70", 30,
                    page + ' running')
    time.sleep(1.0)
    home = driver.s('GET', '/window')
    hidden, samples = 0, []
    for _ in range(TIMES):
        driver.js("window.hiddenSeen = false; document.addEventListener('visibilitychange', () => { "
                  "if (document.visibilityState === 'hidden') window.hiddenSeen = true; }, { once: true });")
        hidden += 1 if hide_and_show(driver, home) else 0
        before = driver.js('return window.moonlark.frames;')
        driver.wait_for('return window.moonlark.frames > %d + 2' % before, 10, page + ' goes on after being hidden')
        frame, _, status = driver.js(SAMPLE)
        samples.append((base64.b64decode(frame), status))
    wanted = set()
    for _, s in samples:
        b = s['blend']
        wanted.add(s['position'] if b['older'] is None else b['newer'])
        if b['older'] is not None:
            wanted.add(b['older'])
    native = native_frames(exe, work_dir, wanted)
    exact, mixes = 0, 0
    for frame, s in samples:
        b = s['blend']
        if b['older'] is None:
            expected = native[s['position']][0][2]
        else:
            mixes += 1
            expected = mix(native[b['older']][0][2], native[b['newer']][0][2], b['steps'])
        if frame == expected:
            exact += 1
        else:
            print('  frame at %d: %d pixels differ' % (s['position'], differing(frame, expected)))
    check(hidden == TIMES, page + ': the page was hidden %d of %d times' % (hidden, TIMES))
    check(exact == TIMES, page + ': %d of %d frames after the page was hidden are exact (%d of them mixes)' %
          (exact, TIMES, mixes))
    if 'blend' in page:
        check(mixes > 0, page + ': the page mixes again after being hidden (%d of %d)' % (mixes, TIMES))
    driver.key('\uE00C')
    driver.wait_for("return window.moonlark.state === 'ended'", 10, page + ' ends on Escape')


def run(t, driver, base, exe, work_dir):
    for page in ('?start=warp_scene&mute', '?start=warp_scene&mute&blend'):
        check_hidden(t, driver, base, exe, work_dir, page)
