"""The pacing checks of the browser test (browser_test.py runs them): the
tick on the canvas at each animation frame of the warp scene, muted (the
wall clock) and with sound (the audio clock), read by a recorder of the
test's own in the page; and the page's own figures (its state's `pacing`,
the line behind ?stats). Each takes the browser test's module as `t` for
its helpers and its list of failures.
"""
import time

# At every animation frame, the show's ticks as last reported, with the
# frame's timestamp; the recorder runs until it is asked for its log.
RECORD = '''
window.pacingLog = [];
const step = function (stamp) {
  if (!window.pacingLog) return;
  const m = window.moonlark;
  window.pacingLog.push([stamp, m.ticks, m.frames, m.state === 'running' && !m.paused]);
  requestAnimationFrame(step);
};
requestAnimationFrame(step);
'''
TAKE = 'const log = window.pacingLog; window.pacingLog = null; return log;'


def pattern(log):
    """Repeats, skips, the fewest refreshes between two skips, the mean
    refresh period (ms) and the refreshes left out, of a log of [timestamp,
    ticks, frames, playing]. A refresh whose animation frame came late or
    early (more than 2 ms off the period: a busy machine) is left out, with
    the one after it: the recorder may then read the ticks before the show
    has drawn, or after."""
    period = (log[-1][0] - log[0][0]) / (len(log) - 1) if len(log) > 1 else 0
    repeats = skips = left_out = 0
    closest = None
    last_skip = None
    for i in range(1, len(log)):
        if not (log[i][3] and log[i - 1][3]):
            continue
        regular = all(abs(log[k][0] - log[k - 1][0] - period) <= 2.0 for k in (i, i - 1) if k >= 1)
        step = log[i][1] - log[i - 1][1]
        if step > 1 and last_skip is not None and regular:
            closest = i - last_skip if closest is None else min(closest, i - last_skip)
        if step > 1:
            last_skip = i
        if not regular:
            left_out += 1
            continue
        if step == 0:
            repeats += 1
        elif step > 1:
            skips += 1
    return repeats, skips, closest, period, left_out


def check_pacing(t, driver, base, query, sound):
    page = '?' + query
    t.start_page(driver, base + page, page)
    driver.wait_for("return window.moonlark.state === 'running' && window.moonlark.frames >= 70", 30,
                    page + ' running')
    # The clock settles on the sound within its first quarter second.
    time.sleep(1.0)
    driver.js(RECORD)
    time.sleep(5.0)
    log = driver.js(TAKE)
    status = driver.js(t.STATUS)
    repeats, skips, closest, period, left_out = pattern(log)
    what = '%s: %d refreshes at %.2f ms' % (page, len(log), period)
    t.check(left_out <= len(log) // 10, what + ': the animation frames come regularly (%d off the rhythm)' % left_out)
    if abs(period - 1000 / 60) > 1.0:
        print('note %s: the animation frames do not come at 60 Hz; the pattern is not checked' % what)
        return
    t.check(repeats == 0, what + ': no refresh shows a tick again (%d did)' % repeats)
    t.check(skips > 0 and closest is not None and closest >= 5,
            what + ': the double steps come at least 5 refreshes apart (%d skips, closest %s)' % (skips, closest))
    figures = status['pacing']
    # The page's own figures, from the start (a busy machine's late frame
    # shows the tick before again).
    t.check(figures['refreshes'] >= len(log) - 5 and figures['repeats'] <= 2 + left_out,
            page + ": the page's figures count the refreshes and (almost) no repeat: %s" % figures)
    if sound and status['audioClock'] and figures['largestAudioDistance'] is None:
        print('note %s: the sound was never heard to compare with (%s); the distance is not checked' %
              (page, status['audioState']))
    elif sound and status['audioClock']:
        distance = figures['largestAudioDistance']
        t.check(distance is not None and distance <= 1.0,
                page + ': the tick shown stays within a tick of the sound (%s ticks)' % distance)
    elif sound:
        print('note %s: no audio clock here (%s); the sound is not checked' % (page, status['audioState']))
    else:
        t.check(figures['largestAudioDistance'] is None, page + ': muted, no distance from the sound')
    line = driver.js("const e = document.getElementById('stats'); return e ? e.textContent : null;")
    t.check((line or '').startswith('refreshes ') and 'largest gap' in line,
            page + ': ?stats shows the figures in a line (%r)' % line)
    driver.key('\uE00C')  # Escape
    driver.wait_for("return window.moonlark.state === 'ended'", 10, page + ' end on Escape')


def run(t, driver, base):
    check_pacing(t, driver, base, 'start=warp_scene&mute&stats', sound=False)
    check_pacing(t, driver, base, 'start=warp_scene&stats', sound=True)
