"""Ending a browser the tests started: the browser and its helper processes
share one process group (started with start_new_session), which ends by its
id, never by a program's name."""
import os
import shutil
import signal
import subprocess
import time


def end_browser(process, log, profile):
    """Ends `process`'s group (politely, then for good), closes its log and
    removes its profile folder."""
    try:
        os.killpg(process.pid, signal.SIGTERM)
        process.wait(timeout=10)
    except ProcessLookupError:
        pass
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
    # Anything left of the group (the browser's helpers) ends with it.
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    log.close()
    shutil.rmtree(profile, ignore_errors=True)


class Waiting:
    """What both browser drivers share on top of their own js(): waiting
    until a script's value is true."""

    def wait_for(self, script, timeout, what):
        deadline = time.time() + timeout
        while time.time() < deadline:
            value = self.js(script)
            if value:
                return value
            time.sleep(0.1)
        raise TimeoutError('timed out waiting for ' + what)
