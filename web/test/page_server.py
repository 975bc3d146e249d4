"""The browser test's static server for the page, on 127.0.0.1 (browser_test.py starts it)."""
import functools
import http.server
import threading


class _FirstLineThen:
    """A request stream whose first line is given, the rest read from `rest`."""
    def __init__(self, first, rest):
        self.first, self.rest = first, rest

    def readline(self, limit=-1):
        if self.first:
            line, self.first = self.first, b''
            return line
        return self.rest.readline(limit)

    def __getattr__(self, name):
        return getattr(self.rest, name)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    # The page reads its query in the browser; the server serves files and
    # never needs it. It is dropped from the request line, so the addresses
    # of millions of characters tried on the page are served (the standard
    # library refuses a request line over 64 KB).
    def handle_one_request(self):
        raw = getattr(self, 'raw_stream', None) or self.rfile
        self.raw_stream = raw
        line = raw.readline(4 << 20)
        parts = line.split(b' ')
        if len(parts) == 3:
            parts[1] = parts[1].split(b'?')[0]
            line = b' '.join(parts)
        self.rfile = _FirstLineThen(line, raw)
        super().handle_one_request()


def serve(directory, handler_class=QuietHandler):
    handler = functools.partial(handler_class, directory=directory)
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server
