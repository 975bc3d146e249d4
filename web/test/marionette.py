"""A small client of Firefox's Marionette remote protocol, with the interface
of the browser test's Chromium driver (chromium.WebDriver), so the same
checks run in both browsers.

Marionette is a TCP stream of messages, each `LENGTH:JSON` with LENGTH the
JSON's length in bytes. On connecting, Firefox sends a greeting
({"marionetteProtocol": 3, ...}); then each command is `[0, id, NAME, PARAMS]`
and its answer `[1, id, ERROR, RESULT]`, ERROR null on success. The command
names and parameters are WebDriver's (WebDriver:Navigate, :ExecuteScript,
:PerformActions, ...).

Firefox runs headless with a profile of its own (a user.js with the port, no
first-run pages, updates, telemetry or background traffic) in a process group
of its own, which ends by its id. The page's console reaches Firefox's
standard output (devtools.console.stdout.content); console() reads the lines
of it that are the page's errors and warnings.
"""
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import time

from browser_process import Waiting, end_browser

# WebDriver's name for an element reference in a result or an argument.
ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf'

PREFS = {
    'browser.shell.checkDefaultBrowser': False,
    'browser.startup.homepage_override.mstone': 'ignore',
    'browser.startup.page': 0,
    'browser.aboutwelcome.enabled': False,
    'startup.homepage_welcome_url': 'about:blank',
    'startup.homepage_welcome_url.additional': '',
    'trailhead.firstrun.didSeeAboutWelcome': True,
    'datareporting.policy.dataSubmissionEnabled': False,
    'datareporting.healthreport.uploadEnabled': False,
    'toolkit.telemetry.enabled': False,
    'toolkit.telemetry.unified': False,
    'toolkit.telemetry.server': '',
    'app.update.auto': False,
    'app.update.enabled': False,
    'app.update.disabledForTesting': True,
    'app.normandy.enabled': False,
    'extensions.update.enabled': False,
    'extensions.getAddons.cache.enabled': False,
    'browser.safebrowsing.malware.enabled': False,
    'browser.safebrowsing.phishing.enabled': False,
    'browser.safebrowsing.downloads.enabled': False,
    'browser.newtabpage.enabled': False,
    'browser.ping-centre.telemetry': False,
    'network.captive-portal-service.enabled': False,
    'network.connectivity-service.enabled': False,
    'browser.region.network.url': '',
    'geo.provider.network.url': '',
    'dom.disable_open_during_load': False,
    # Sound may start without a click on the page (the test clicks anyway).
    'media.autoplay.default': 0,
    'media.autoplay.blocking_policy': 0,
    # The page's console on standard output, for console().
    'devtools.console.stdout.content': True,
    'devtools.console.stdout.chrome': False,
    # No experiments or remote settings fetched (and none failing on the console).
    'messaging-system.rsexperimentloader.enabled': False,
    'app.shield.optoutstudies.enabled': False,
    'services.settings.server': 'http://127.0.0.1:9/',
    # Addresses as long as Chromium takes (the test tries ones of 2 million
    # characters, which the page must refuse itself).
    'network.standard-url.max-length': 4194304,
    # No downloads dialog for the screenshot key.
    'browser.download.folderList': 2,
    'browser.download.useDownloadDir': True,
}

# Console lines of the page on Firefox's standard output: `console.error: ...`,
# `console.warn: ...`, and uncaught exceptions as `JavaScript error: URL, line N: ...`.
_CONSOLE = re.compile(r'^(console\.(error|warn)|JavaScript (error|warning)): (.*)$')
# A frame of a stack printed under a message: `name@URL:LINE:COLUMN`.
_STACK_FRAME = re.compile(r'^\S*@\S+:\d+:\d+$')


class MarionetteError(RuntimeError):
    pass


def _free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


class Marionette(Waiting):
    """Firefox, driven through Marionette: go, js, click, key, chord,
    element, actions, console, window_size, screenshot, wait_for, quit."""

    def __init__(self, work_dir, binary='firefox-esr', width=1024, height=768):
        self.port = _free_port()
        self.profile = tempfile.mkdtemp(prefix='firefox-profile-', dir=work_dir)
        prefs = dict(PREFS, **{'marionette.port': self.port})
        with open(os.path.join(self.profile, 'user.js'), 'w') as f:
            for name, value in prefs.items():
                f.write('user_pref(%s, %s);\n' % (json.dumps(name), json.dumps(value)))
        self.log_path = os.path.join(work_dir, 'firefox.log')
        self.log = open(self.log_path, 'w')
        self.log_read = 0
        env = dict(os.environ, MOZ_CRASHREPORTER_DISABLE='1', MOZ_HEADLESS='1')
        self.process = subprocess.Popen(
            [shutil.which(binary) or binary, '--headless', '--marionette', '--no-remote',
             '--profile', self.profile, '--width', str(width), '--height', str(height), 'about:blank'],
            stdout=self.log, stderr=subprocess.STDOUT, env=env, start_new_session=True)
        self.sock = None
        self.buffer = b''
        self.next_id = 0
        try:
            self._connect(timeout=60)
            self.command('WebDriver:NewSession', {'capabilities': {'alwaysMatch': {
                'acceptInsecureCerts': True, 'pageLoadStrategy': 'normal'}}})
            self.window_size(width, height)
        except Exception:
            self.quit()
            raise

    # --- the protocol -----------------------------------------------------------------
    def _connect(self, timeout):
        deadline = time.time() + timeout
        while True:
            if self.process.poll() is not None:
                raise MarionetteError('Firefox ended at start-up (exit %s); see %s' %
                                      (self.process.returncode, self.log_path))
            try:
                self.sock = socket.create_connection(('127.0.0.1', self.port), timeout=5)
                break
            except OSError:
                if time.time() > deadline:
                    raise MarionetteError('Marionette did not listen on port %d' % self.port)
                time.sleep(0.2)
        self.sock.settimeout(None)
        greeting = self._receive(timeout=30)
        if not isinstance(greeting, dict) or greeting.get('marionetteProtocol') != 3:
            raise MarionetteError('unexpected greeting: %r' % (greeting,))

    def _receive(self, timeout):
        self.sock.settimeout(timeout)
        while True:
            colon = self.buffer.find(b':')
            if colon > 0:
                length = int(self.buffer[:colon])
                if len(self.buffer) >= colon + 1 + length:
                    body = self.buffer[colon + 1:colon + 1 + length]
                    self.buffer = self.buffer[colon + 1 + length:]
                    return json.loads(body)
            chunk = self.sock.recv(1 << 16)
            if not chunk:
                raise MarionetteError('Firefox closed the Marionette connection')
            self.buffer += chunk

    def command(self, name, params=None, timeout=60):
        self.next_id += 1
        message_id = self.next_id
        body = json.dumps([0, message_id, name, params or {}]).encode()
        self.sock.sendall(b'%d:%s' % (len(body), body))
        deadline = time.time() + timeout
        while True:
            answer = self._receive(max(0.1, deadline - time.time()))
            # An answer to an earlier command that timed out on our side is dropped.
            if isinstance(answer, list) and len(answer) == 4 and answer[0] == 1 and answer[1] == message_id:
                break
        error, result = answer[2], answer[3]
        if error:
            raise MarionetteError('%s: %s: %s' % (name, error.get('error'), error.get('message', '')[:500]))
        return result

    @staticmethod
    def _value(result):
        return result.get('value') if isinstance(result, dict) else result

    # --- what the checks use ----------------------------------------------------------
    def go(self, url):
        self.command('WebDriver:Navigate', {'url': url})

    def js(self, script, *args, timeout=60):
        return self._value(self.command('WebDriver:ExecuteScript',
                                        {'script': script, 'args': list(args),
                                         'scriptTimeout': int(timeout * 1000)}, timeout + 5))

    def js_async(self, script, *args, timeout=60):
        """Runs `script`, which ends by calling its last argument with the result."""
        self.command('WebDriver:SetTimeouts', {'script': int(timeout * 1000)})
        return self._value(self.command('WebDriver:ExecuteAsyncScript',
                                        {'script': script, 'args': list(args)}, timeout + 5))

    def element(self, css):
        return self._value(self.command('WebDriver:FindElement', {'using': 'css selector', 'value': css}))

    def click(self, css):
        self.command('WebDriver:ElementClick', {'id': self.element(css)[ELEMENT_KEY]})

    def actions(self, actions):
        self.command('WebDriver:PerformActions', {'actions': actions})

    def key(self, key):
        self.actions([{'type': 'key', 'id': 'keyboard', 'actions': [
            {'type': 'keyDown', 'value': key}, {'type': 'pause', 'duration': 100},
            {'type': 'keyUp', 'value': key}]}])

    def chord(self, modifier, key):
        self.actions([{'type': 'key', 'id': 'keyboard', 'actions': [
            {'type': 'keyDown', 'value': modifier}, {'type': 'keyDown', 'value': key},
            {'type': 'pause', 'duration': 50}, {'type': 'keyUp', 'value': key},
            {'type': 'keyUp', 'value': modifier}]}])

    def window_size(self, width, height):
        return self.command('WebDriver:SetWindowRect', {'width': width, 'height': height})

    def screenshot(self):
        """The page's viewport as PNG bytes."""
        import base64
        return base64.b64decode(self._value(self.command('WebDriver:TakeScreenshot', {'full': False})))

    def console(self):
        """The page's console errors and warnings since the last call, as
        Chromium's driver gives them: {'level': 'SEVERE' or 'WARNING', 'message'}."""
        self.log.flush()
        with open(self.log_path, errors='replace') as f:
            f.seek(self.log_read)
            text = f.read()
            self.log_read = f.tell()
        entries = []
        lines = text.splitlines()
        for i, line in enumerate(lines):
            match = _CONSOLE.match(line.strip())
            if not match:
                continue
            # A message with its indented lines (a stack) after it.
            block = [line]
            for rest in lines[i + 1:]:
                if not rest or not (rest[0].isspace() or _STACK_FRAME.match(rest)):
                    break
                block.append(rest)
            whole = '\n'.join(block)
            # Firefox's own code logs as well: only the page's messages count
            # (an error names the page's address; its own name resources).
            if match.group(3) and '127.0.0.1' not in match.group(4):
                continue
            if '127.0.0.1' not in whole and ('resource://' in whole or 'chrome://' in whole):
                continue
            level = 'SEVERE' if (match.group(2) == 'error' or match.group(3) == 'error') else 'WARNING'
            entries.append({'level': level, 'message': match.group(4)})
        return entries

    def quit(self):
        try:
            if self.sock:
                self.command('WebDriver:DeleteSession', timeout=20)
        except Exception:
            pass
        try:
            if self.sock:
                self.sock.close()
        except OSError:
            pass
        self.sock = None
        end_browser(self.process, self.log, self.profile)
