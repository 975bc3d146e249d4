"""The browser test's checks of a page whose sound output does not start (as
in Firefox on a machine without one), of resuming, and of Escape in a
fullscreen without keyboard lock (as in Firefox). browser_test.py runs them
in each browser; each takes its module as `t` for its helpers.
"""
import time

# A sound output that never starts, whatever the browser and the machine:
# the context stays suspended and resume() never settles, as Firefox's does
# without a sound device.
NO_SOUND_OUTPUT = '''
const Real = window.AudioContext;
window.AudioContext = class extends Real {
  constructor(options) { super(options); super.suspend(); }
  get state() { return 'suspended'; }
  resume() { return new Promise(function () {}); }
};
'''

# Records, in the page, when `event` first reaches the window
# (window.__keyAt) and when the status's `field` first passes `above`
# after it (window.__passedAt).
WATCH = '''
const m = window.moonlark, field = arguments[0], above = arguments[1], event = arguments[2];
window.__keyAt = null; window.__passedAt = null;
window.addEventListener(event, function () { if (window.__keyAt === null) window.__keyAt = performance.now(); },
                        {capture: true, once: true});
let value = m[field];
Object.defineProperty(m, field, {configurable: true, enumerable: true, get: function () { return value; },
  set: function (v) {
    if (window.__keyAt !== null && window.__passedAt === null && v > above) window.__passedAt = performance.now();
    value = v;
  }});
'''
# [ms] (a list, so that 0 ms, within the clock's resolution, is an answer).
WATCHED = '''return window.__passedAt === null || window.__keyAt === null ? null
  : [window.__passedAt - window.__keyAt];'''
UNWATCH = 'const m = window.moonlark, v = m[arguments[0]]; delete m[arguments[0]]; m[arguments[0]] = v;'


def resume_ms(driver, key, paused_at):
    """Presses `key` on a show paused at frame `paused_at`: ms from the key to
    the first later frame on the canvas, None if none came within 5 s."""
    driver.js(WATCH, 'position', paused_at, 'keydown')
    driver.key(key)
    try:
        return driver.wait_for(WATCHED, 5, 'a frame after %d' % paused_at)[0]
    except TimeoutError:
        return None
    finally:
        driver.js(UNWATCH, 'position')


def test_soundless_start(t, driver, base):
    page = '?start=warp_scene (a sound output that never starts)'
    driver.go(base + '?start=warp_scene')
    driver.wait_for("return window.moonlark && window.moonlark.state === 'ready'", 60, page + ' ready')
    driver.js(NO_SOUND_OUTPUT)
    driver.js(WATCH, 'frames', 0, 'click')
    driver.click('#start')
    first = driver.wait_for(WATCHED, 10, page + ' first frame')[0]
    driver.js(UNWATCH, 'frames')
    t.check(first <= 1000, page + ': the click to the first frame takes %.0f ms (at most 1000)' % first)
    begin = driver.js(t.STATUS)
    t0 = time.time()
    time.sleep(2.0)
    end = driver.js(t.STATUS)
    rate = (end['ticks'] - begin['ticks']) / (time.time() - t0)
    t.check(end['state'] == 'running' and end['bridging'] and 35 <= rate <= 90,
            page + ': the show runs on the wall clock (%.1f ticks/s, %s)' % (rate, end['state']))
    shown = driver.js("const n = document.getElementById('notice'); "
                      "return n.offsetParent !== null ? n.textContent : '';")
    t.check('No sound output' in shown and 'wall clock' in shown,
            page + ': the status line says so (%r)' % shown)
    # Paused and resumed, the show goes on at once, still without sound.
    driver.key(t.SPACE)
    status = driver.wait_for('return window.moonlark.paused ? window.moonlark : null', 10, page + ' paused')
    time.sleep(0.3)
    status = driver.js(t.STATUS)
    resumed = resume_ms(driver, t.SPACE, status['position'])
    t.check(resumed is not None and resumed <= 100,
            page + ': resumed, the next frame shows within 100 ms (%s ms)' %
            (None if resumed is None else '%.0f' % resumed))
    driver.key('\uE00C')
    driver.wait_for("return window.moonlark.state === 'ended'", 10, page + ' ends on Escape')
    t.no_console_errors(driver, page)


def test_fullscreen_escape(t, driver, base):
    # Without a keyboard lock (Firefox has none; in Chromium the page is
    # given none here) Escape in fullscreen leaves fullscreen only; a second
    # Escape, or q, ends the show.
    for second_name, second_key in (('Escape', '\uE00C'), ('q', 'q')):
        page = '?mute&t=0:30 (fullscreen, then Escape, then %s)' % second_name
        t.start_page(driver, base + '?mute&t=0:30', page)
        driver.wait_for("const m = window.moonlark; return m.state === 'running' && m.position > 2110", 30, page)
        driver.js("Object.defineProperty(navigator, 'keyboard', {value: undefined, configurable: true});")
        driver.key('f')
        try:
            driver.wait_for('return document.fullscreenElement !== null', 5, page + ' fullscreen')
        except TimeoutError:
            t.check(False, page + ': f takes the page to fullscreen')
            continue
        driver.key('\uE00C')
        time.sleep(0.5)
        left = driver.js('return document.fullscreenElement === null;')
        status = driver.js(t.STATUS)
        t.check(left and status['state'] == 'running',
                page + ': the first Escape leaves fullscreen (%s) and the show goes on (%s)' %
                (left, status['state']))
        driver.key(second_key)
        ended = driver.wait_for("return window.moonlark.state === 'ended' ? window.moonlark : null", 10,
                                page + ' ends')
        t.check(ended['exitCode'] == 0, page + ': then %s ends the show' % second_name)
        t.no_console_errors(driver, page)


def run(t, driver, base):
    test_soundless_start(t, driver, base)
    test_fullscreen_escape(t, driver, base)
