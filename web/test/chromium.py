"""The browser test's Chromium driver: chromedriver, spoken to as WebDriver over plain HTTP."""
import json
import os
import shutil
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

from browser_process import Waiting, end_browser


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


class WebDriver(Waiting):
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

    def quit(self):
        try:
            if self.session:
                self.call('DELETE', '/session/' + self.session, timeout=20)
        except Exception:
            pass
        end_browser(self.process, self.log, self.profile)
