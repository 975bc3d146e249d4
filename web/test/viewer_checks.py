"""The viewer's checks of the browser test (browser_test.py runs them): the
viewer key table that the viewer core's unit test also runs
(tests/viewer_keys.txt), a quick Escape tap, and a drag of the scrubber to
its end. Each takes the browser test's module as `t` for its helpers and its
list of failures.
"""
import os
import time

KEY_TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tests', 'viewer_keys.txt')
# WebDriver's codes for the keys that are not characters.
WEBDRIVER_KEYS = {'Right': '\uE014', 'Left': '\uE012', 'PageUp': '\uE00E', 'PageDown': '\uE00F', 'Home': '\uE011',
                  'Space': '\uE00D', 'Escape': '\uE00C'}
SHIFT = '\uE008'
# The wheel, as a user's turn of it over the picture.
WHEEL = '''document.getElementById('stage').dispatchEvent(new WheelEvent('wheel',
    {deltaY: arguments[0], bubbles: true, cancelable: true}));'''


def show_time(frame):
    """m:ss.ff to the nearest hundredth, as the viewer core writes it."""
    hundredths = (frame * 100 + 35) // 70
    return '%d:%02d.%02d' % (hundredths // 6000, hundredths // 100 % 60, hundredths % 100)


def test_key_table(t, driver, base):
    rows = []
    for line in open(KEY_TABLE):
        if line.strip() and not line.startswith('#'):
            rows.append(line.split())
    t.check(len(rows) > 2, 'the key table has rows (%d)' % len(rows))
    page = None
    for row in rows:
        if row[0] == 'start':
            frame = int(row[1])
            page = '?mute&t=%s&paused' % show_time(frame)
            t.start_page(driver, base + page, page)
            t.wait_paused_at(driver, frame, page)
            continue
        name, frame, state, volume = row[0], int(row[1]), row[2], row[3]
        shift = name.startswith('Shift+')
        key = name[6:] if shift else name
        if key in ('WheelUp', 'WheelDown'):
            driver.js(WHEEL, -100 if key == 'WheelUp' else 100)
        elif shift:
            driver.chord(SHIFT, WEBDRIVER_KEYS.get(key, key))
        else:
            driver.key(WEBDRIVER_KEYS.get(key, key))
        what = '%s then %s' % (page, name)
        text = 'muted' if volume == 'muted' else 'volume %s %%' % volume
        try:
            if state == 'ended':
                status = driver.wait_for("return window.moonlark.state === 'ended' ? window.moonlark : null", 10, what)
            else:
                # The paused address names the frame's time to the hundredth.
                status = driver.wait_for(
                    "const m = window.moonlark; return m.paused && m.position === %d && m.volumeText === '%s' && "
                    "window.location.search.includes('t=%s') ? m : null" % (frame, text, show_time(frame)),
                    10, what)
            t.check(True, what + ': frame %d, %s, %s' % (frame, state, text))
        except TimeoutError:
            status = driver.js(t.STATUS)
            t.check(False, what + ': frame %d, %s, %s (the page: frame %s, %s, %s, address %s)' % (
                frame, state, text, status['position'], status['state'], status['volumeText'],
                driver.js('return window.location.search;')))
    # A paused moment whose time is not a whole hundredth: 65.25 s is frame
    # 4568 (4567.5 rounded), which is 1:05.257 and writes as 1:05.26.
    page = '?mute&t=65.25&paused'
    t.start_page(driver, base + page, page)
    t.wait_paused_at(driver, 4568, page)
    address = driver.wait_for("return window.location.search.includes('t=1:05.26') ? window.location.search : null",
                              10, page + ' address')
    t.check('t=1:05.26' in address, page + ': the address holds the paused time to the hundredth (%s)' % address)
    driver.key('\uE00C')
    driver.wait_for("return window.moonlark.state === 'ended'", 10, page + ' ends on Escape')
    t.no_console_errors(driver, 'the key table')


def test_no_key_lost(t, driver, base):
    # Down and up within one frame: the show must still see the Escape.
    page = '?mute&t=0:30'
    t.start_page(driver, base + page, page)
    driver.wait_for("const m = window.moonlark; return m.state === 'running' && m.position > 2110", 30, page)
    driver.js('''for (const type of ['keydown', 'keyup'])
      window.dispatchEvent(new KeyboardEvent(type, {key: 'Escape', bubbles: true, cancelable: true}));''')
    ended = driver.wait_for("return window.moonlark.state === 'ended' ? window.moonlark : null", 10,
                            page + ' ends on a quick Escape')
    t.check(ended['exitCode'] == 0, page + ': an Escape tap shorter than a frame ends the show')


def test_drag_to_end(t, driver, base):
    page = '?mute&t=2:10'
    t.start_page(driver, base + page, page)
    driver.wait_for("const m = window.moonlark; return m.state === 'running' && m.position > 9110", 30, page)
    driver.key('o')  # the bar shows
    element = driver.element('#scrubber')
    width = driver.js("return document.getElementById('scrubber').getBoundingClientRect().width;")
    mouse = {'type': 'pointer', 'id': 'mouse', 'parameters': {'pointerType': 'mouse'}}
    driver.actions([dict(mouse, actions=[
        {'type': 'pointerMove', 'origin': element, 'x': int(width // 2) - 1, 'y': 0},
        {'type': 'pointerDown', 'button': 0}])])
    held = driver.wait_for("const m = window.moonlark; return m.position === 9446 ? m : null", 10,
                           page + ' drag to the end')
    time.sleep(1.5)
    status = driver.js(t.STATUS)
    t.check(status['state'] == 'running' and status['position'] == 9446,
          page + ': held at the end of the scrubber, the show stays open on its last frame (%s, %d)' %
          (status['state'], status['position']))
    driver.actions([dict(mouse, actions=[{'type': 'pointerUp', 'button': 0}])])
    ended = driver.wait_for("return window.moonlark.state === 'ended' ? window.moonlark : null", 10,
                            page + ' ends once released')
    t.check(ended['exitCode'] == 0 and held is not None, page + ': released, the show ends as it does')
    t.no_console_errors(driver, page)


def run(t, driver, base):
    test_key_table(t, driver, base)
    test_no_key_lost(t, driver, base)
    test_drag_to_end(t, driver, base)
