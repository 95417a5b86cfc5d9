#!/usr/bin/env python3
"""Serves a site that `make web` builds, on 127.0.0.1, as `make serve-web` does:

  serve_site.py FOLDER PORT

The page's files go out gzip-compressed to a browser that takes it, as any real server would
send them: the program's wasm and the two BMP pictures shrink to about a third, and the page
loads in a third of the time over a slow line. A port another program holds is said in one
line, "port N is in use; set WEB_PORT", and ends with exit status 2. The page's checks and its
benchmark serve their sites with the same server (SiteServer), with headers of their own.
"""
import errno
import functools
import gzip
import http.server
import os
import sys
import threading

# What is worth compressing: everything of the site's but pictures already compressed.
COMPRESSED_KINDS = (".png", ".jpg", ".jpeg", ".gif", ".webp")


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript", ".svg": "image/svg+xml"})
    # Headers every answer carries (a Content-Security-Policy, say), set per server.
    extra_headers = {}
    # Each file's compressed bytes, by path and modification time, made once.
    compressed = {}
    lock = threading.Lock()

    def log_message(self, *args):
        pass

    def end_headers(self):
        for name, value in self.extra_headers.items():
            self.send_header(name, value)
        super().end_headers()

    def do_GET(self):
        path = self.translate_path(self.path)
        accepts = "gzip" in self.headers.get("Accept-Encoding", "")
        if not accepts or not os.path.isfile(path) or path.lower().endswith(COMPRESSED_KINDS):
            super().do_GET()
            return
        try:
            body = self.compressed_file(path)
        except OSError:
            self.send_error(404, "File not found")
            return
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        self.wfile.write(body)

    def compressed_file(self, path):
        key = (path, os.stat(path).st_mtime_ns)
        with self.lock:
            if key not in self.compressed:
                with open(path, "rb") as file:
                    self.compressed[key] = gzip.compress(file.read(), 6)
            return self.compressed[key]


class SiteServer(http.server.ThreadingHTTPServer):
    """The folder served on 127.0.0.1 at the port (0: any free one), with those headers; the
    handler class may be a subclass of SiteHandler, for a server that misbehaves on purpose."""

    daemon_threads = True

    def __init__(self, folder, port=0, headers=None, handler=SiteHandler):
        handler = type("Handler", (handler,), {"extra_headers": headers or {}, "compressed": {}})
        super().__init__(("127.0.0.1", port), functools.partial(handler, directory=folder))
        self.url = f"http://127.0.0.1:{self.server_port}/"

    def start(self):
        threading.Thread(target=self.serve_forever, daemon=True).start()
        return self


def main():
    if len(sys.argv) != 3 or not sys.argv[2].isdigit():
        sys.stderr.write(__doc__)
        return 2
    folder, port = sys.argv[1], int(sys.argv[2])
    try:
        server = SiteServer(folder, port)
    except OSError as error:
        if error.errno == errno.EADDRINUSE:
            sys.stderr.write(f"port {port} is in use; set WEB_PORT\n")
        else:
            sys.stderr.write(f"cannot serve on port {port}: {error.strerror}\n")
        return 2
    print(f"Serving {folder} at {server.url} (Ctrl-C stops it)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
