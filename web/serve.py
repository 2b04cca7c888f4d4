#!/usr/bin/env python3
"""Serves the page's folder on 127.0.0.1 and prints its address.

usage: serve.py FOLDER [PORT]   (PORT 0 takes a free one; default 8000)
"""
import errno
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".data": "application/octet-stream"}

    def end_headers(self):
        # A rebuilt page is seen at the next reload.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        pass


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    folder = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) == 3 else 8000
    handler = functools.partial(Handler, directory=folder)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    except OSError as error:
        if error.errno == errno.EADDRINUSE:
            print(f"serve.py: port {port} is in use; serve on another one with "
                  f"make serve-web WEB_PORT={port + 1 if port < 65535 else 8001}",
                  file=sys.stderr)
        else:
            print(f"serve.py: cannot serve on 127.0.0.1:{port}: {error.strerror}",
                  file=sys.stderr)
        return 1
    with server:
        print(f"Kardo is served at http://127.0.0.1:{server.server_address[1]}/ "
              "(Ctrl+C stops)", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
