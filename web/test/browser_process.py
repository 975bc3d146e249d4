"""Ending a browser the tests started: the browser and its helper processes
share one process group (started with start_new_session), which ends by its
id, never by a program's name."""
import os
import shutil
import signal
import subprocess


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
