"""The "how it's made" views on the page (browser_test.py runs them, in every
browser): for a table of (frame, view) pairs across the scenes, the page's
view canvas equals, byte for byte, `moonlark frames --view NAME --size WxH`
of that frame at the size the page drew it, started with ?view= and again
after seeks; the plain frame under the view is untouched; a view the scene
lacks shows the plain picture and comes back in the scene that has it; the
bar's button steps through the views, is at least 44x44 and never moves the
scrubber; Shift+i goes back, ? and h show and hide the keys; the paused
address keeps view=; an unknown or too long ?view= is refused. Each takes
the browser test's module as `t` for its helpers and its list of failures.
"""
import base64
import os
import time
import urllib.parse

from native_frames import native_frames, native_views, png_to_rgba

# (frame, view): one or two views of each scene, numbered as `moonlark frames`
# numbers the frames.
VIEW_FRAMES = [
    (450, 'palette'), (1300, 'points'), (2200, 'grid'), (2200, 'border'), (3100, 'heights'),
    (3950, 'offsets'), (4800, 'order'), (5700, 'wire'), (7000, 'rings'), (8400, 'plates'),
]
# The patch warp's views in the order i steps through them, and the caption.
WARP_VIEWS = ['grid', 'border', 'palette']
WARP_TITLE = 'patch warp'

READ_VIEW = '''
const c = document.getElementById('view');
if (c.classList.contains('hidden')) return null;
const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
const parts = [];
for (let i = 0; i < d.length; i += 8192) parts.push(String.fromCharCode.apply(null, d.subarray(i, i + 8192)));
return [c.width, c.height, btoa(parts.join(''))];
'''
BOX = '''const r = document.getElementById(arguments[0]).getBoundingClientRect();
return {left: r.left, top: r.top, width: r.width, height: r.height};'''


def wait_view(t, driver, frame, view, what):
    """Waits for the page paused at `frame` with `view` shown ('' plain)."""
    try:
        return driver.wait_for(
            "const m = window.moonlark; return m.paused && m.position === %d && m.view.shown === '%s' && "
            "(m.view.width > 0) === %s ? m : null" % (frame, view, 'true' if view else 'false'), 30, what)
    except TimeoutError:
        status = driver.js(t.STATUS)
        t.check(False, what + ': paused at %d with view %r (the page: %s, view %s)' %
                (frame, view, status['position'], status['view']))
        return None


def same_view(t, driver, frame, view, what, work_dir, exe):
    status = driver.js(t.STATUS)['view']
    shot = driver.js(READ_VIEW)
    if not t.check(shot is not None, what + ': the view canvas shows'):
        return False
    w, h, data = shot
    got = base64.b64decode(data)
    case = (frame, view, w, h)
    ew, eh, expected = native_views(exe, work_dir, [case])[case]
    same = (w, h) == (ew, eh) and got == expected
    detail = ''
    if not same and len(got) == len(expected):
        differ = sum(1 for i in range(0, len(got), 4) if got[i:i + 4] != expected[i:i + 4])
        detail = ', %d pixels differ' % differ
    return t.check(same and (status['width'], status['height']) == (w, h),
                   what + ': the view canvas (%dx%d) equals native `frames --view %s --size %dx%d` of frame %d '
                   'byte for byte%s' % (w, h, view, w, h, frame, detail))


def test_view_table(t, driver, base, exe, work_dir):
    plain = native_frames(exe, work_dir, {f for f, _ in VIEW_FRAMES})
    for frame, view in VIEW_FRAMES:
        page = '?mute&t=%%23%d&paused&view=%s' % (frame, view)
        t.start_page(driver, base + page, page)
        if not wait_view(t, driver, frame, view, page):
            continue
        same_view(t, driver, frame, view, page, work_dir, exe)
        t.same_as_native(driver, plain, frame, page + ' (the frame under the view)')
        address = driver.js('return window.location.search;')
        t.check('view=' + view in address and 't=' in address,
                page + ': the paused address keeps the view (%s)' % address)
    t.no_console_errors(driver, 'the view table')


def test_view_seeks(t, driver, base, exe, work_dir):
    # grid at 2200, 5 s on (2550, still the patch warp), the next scene
    # (refraction, which has no grid: the plain picture, grid still chosen),
    # back (the warp's start, grid again), and a frame on.
    page = '?mute&t=%232200&paused&view=grid'
    t.start_page(driver, base + page, page)
    if not wait_view(t, driver, 2200, 'grid', page):
        return
    driver.key('\uE014')  # Right
    if wait_view(t, driver, 2550, 'grid', page + ' then Right'):
        same_view(t, driver, 2550, 'grid', page + ' then Right', work_dir, exe)
    driver.key('\uE00F')  # Page Down
    status = driver.wait_for("const m = window.moonlark; return m.paused && m.position > 2600 && "
                             "m.view.chosen === 'grid' ? m : null", 30, page + ' then Page Down')
    refraction = status['position']
    status = wait_view(t, driver, refraction, '', page + ' then Page Down')
    if status:
        plain = native_frames(exe, work_dir, {refraction})
        t.check(status['view']['caption'] == '' and 'view=grid' in driver.js('return window.location.search;'),
                page + ' then Page Down: refraction has no grid; the plain picture, grid still chosen')
        t.same_as_native(driver, plain, refraction, page + ' then Page Down')
    driver.key('\uE00E')  # Page Up
    status = driver.wait_for("const m = window.moonlark; return m.paused && m.position < %d && m.position > 1700 "
                             "&& m.view.shown === 'grid' && m.view.width > 0 ? m : null" % refraction, 30,
                             page + ' then Page Up')
    same_view(t, driver, status['position'], 'grid', page + ' then Page Up', work_dir, exe)
    driver.key('.')
    if wait_view(t, driver, status['position'] + 1, 'grid', page + ' then full stop'):
        same_view(t, driver, status['position'] + 1, 'grid', page + ' then full stop', work_dir, exe)
    driver.key('\uE00C')
    driver.wait_for("return window.moonlark.state === 'ended'", 10, page + ' ends on Escape')
    t.check(driver.js("return document.getElementById('view').classList.contains('hidden')"),
            page + ': the ended show hides the view')
    t.no_console_errors(driver, page)


def test_button_and_keys(t, driver, base):
    page = '?mute&t=%232200&paused'
    t.start_page(driver, base + page, page)
    if not wait_view(t, driver, 2200, '', page):
        return
    driver.key('o')
    button = driver.js(BOX, 'view-button')
    scrubber = driver.js(BOX, 'scrubber')
    t.check(button['width'] >= 44 and button['height'] >= 44,
            page + ': the "how it\'s made" button is %.0fx%.0f' % (button['width'], button['height']))
    seen, moved = [], []
    for view in WARP_VIEWS + ['']:
        driver.key('o')
        driver.click('#view-button')
        status = wait_view(t, driver, 2200, view, page + ' button to %r' % (view or 'plain'))
        if not status:
            return
        caption = driver.js("return document.getElementById('view-name').textContent")
        pressed = driver.js("return document.getElementById('view-button').getAttribute('aria-pressed')")
        seen.append((status['view']['shown'], caption, pressed))
        box = driver.js(BOX, 'scrubber')
        if box['left'] != scrubber['left'] or box['width'] != scrubber['width']:
            moved.append('%s: %.1f, %.1f' % (view, box['left'], box['width']))
    expected = [(v, v + ' \u2014 ' + WARP_TITLE, 'true') for v in WARP_VIEWS] + [('', '', 'false')]
    t.check(seen == expected, page + ': the button steps plain -> %s -> plain, named as the window names '
            'them (%s)' % (' -> '.join(WARP_VIEWS), seen))
    t.check(not moved, page + ': the scrubber keeps its place and width through the views (%s)' % moved)
    t.check('view=' not in driver.js('return window.location.search;'),
            page + ': with the plain picture the address names no view')
    # Shift+i: back from plain to the last view, then the one before it.
    driver.chord('\uE008', 'i')
    wait_view(t, driver, 2200, WARP_VIEWS[-1], page + ' Shift+i')
    driver.chord('\uE008', 'i')
    wait_view(t, driver, 2200, WARP_VIEWS[-2], page + ' Shift+i twice')
    address = driver.js('return window.location.search;')
    t.check('view=' + WARP_VIEWS[-2] in address, page + ': the paused address names the view (%s)' % address)
    driver.key('i')
    wait_view(t, driver, 2200, WARP_VIEWS[-1], page + ' then i')
    keys = "return !document.getElementById('keys').classList.contains('hidden') ? " \
           "document.getElementById('keys').textContent : ''"
    driver.key('?')
    shown = driver.wait_for(keys, 10, page + ' ? shows the keys')
    t.check('how it\'s made' in shown and 'i, I' in shown, page + ': ? shows the key list with i')
    driver.key('h')
    driver.wait_for("return document.getElementById('keys').classList.contains('hidden')", 10,
                    page + ' h hides the keys')
    t.check(True, page + ': h hides the key list')
    driver.key('\uE00C')
    driver.wait_for("return window.moonlark.state === 'ended'", 10, page + ' ends on Escape')
    t.no_console_errors(driver, page)


def test_screenshot(t, driver, base, exe, work_dir):
    """Chromium: s with a view on screen downloads the plain frame and the
    view as seen, as the window's screenshot writes them."""
    folder = os.path.join(work_dir, 'downloads-%d' % os.getpid())
    os.makedirs(folder, exist_ok=True)
    driver.call('POST', '/session/%s/goog/cdp/execute' % driver.session,
                {'cmd': 'Page.setDownloadBehavior', 'params': {'behavior': 'allow', 'downloadPath': folder}})
    page = '?mute&t=%232200&paused&view=grid'
    t.start_page(driver, base + page, page)
    if not wait_view(t, driver, 2200, 'grid', page):
        return
    width, height = driver.js('return [window.moonlark.view.width, window.moonlark.view.height];')
    driver.key('s')
    names = ['moonlark-0-31-43.png', 'moonlark-0-31-43-view.png']
    deadline = time.time() + 15
    while time.time() < deadline and not all(os.path.exists(os.path.join(folder, n)) for n in names):
        time.sleep(0.2)
    if not t.check(all(os.path.exists(os.path.join(folder, n)) for n in names),
                   page + ': s downloads the frame and the view (%s)' % sorted(os.listdir(folder))):
        return
    time.sleep(0.3)
    plain = native_frames(exe, work_dir, {2200})[2200][0]
    case = (2200, 'grid', width, height)
    view = native_views(exe, work_dir, [case])[case]
    t.check(png_to_rgba(os.path.join(folder, names[0])) == plain and
            png_to_rgba(os.path.join(folder, names[1])) == view,
            page + ': the files hold the native frame and the native view (%dx%d) byte for byte' % (width, height))
    driver.key('\uE00C')
    driver.wait_for("return window.moonlark.state === 'ended'", 10, page + ' ends on Escape')


def test_refused(t, driver, base):
    for value, words in (('nope', 'no scene has a view called nope'), ('g' * 65, 'is too long (65 characters')):
        page = '?view=' + urllib.parse.quote(value)
        driver.go(base + page)
        driver.wait_for("return window.moonlark && ['ready', 'failed'].includes(window.moonlark.state)", 60,
                        page[:20] + ' refused')
        text = driver.js("return document.getElementById('start').innerText")
        t.check(driver.js(t.STATUS)['state'] == 'failed' and '?view=' in text and words in text and
                (words.startswith('is too') or 'grid' in text),
                page[:20] + ': refused with its message (%r)' % text[:160])


def run(t, driver, base, exe, work_dir, chromium):
    test_refused(t, driver, base)
    if chromium:
        test_screenshot(t, driver, base, exe, work_dir)
    test_view_table(t, driver, base, exe, work_dir)
    test_view_seeks(t, driver, base, exe, work_dir)
    test_button_and_keys(t, driver, base)
