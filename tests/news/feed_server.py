#!/usr/bin/env python3
"""The feed server of the zaqnews tests: serves the feed files of a directory on
127.0.0.1 at a port the system picks, and the answers a feed reader must survive.

Usage: feed_server.py [--ports N] ROOT LOG [CERT KEY]

Prints the port on its first line (with --ports, N ports, blank-separated: N servers of
the same files, which a client takes for N hosts), then serves until it is ended (over
TLS with that certificate and key when given). Every request is appended to LOG as one
line: the path, the If-None-Match and User-Agent headers, and how many requests were
being answered when it came, on its port and on all of them.

  /feeds/NAME            ROOT/NAME, with an ETag and Last-Modified; 304 when the
                         request's If-None-Match is the ETag
  /gzip/NAME             the same, gzip-encoded
  /charset/CS/NAME       the same, as text/xml; charset=CS
  /slow/NAME             the same, after 5 s
  /delay/MS/NAME         the same, after MS milliseconds
  /redirect/NAME         302 to /feeds/NAME
  /redirect-to-file      302 to file:///etc/passwd
  /redirect-loop/N       302 to /redirect-loop/N+1, for ever
  /moved/CODE/NAME       CODE (301, 308) to /feeds/NAME
  /moved-to-redirect/NAME  301 to /redirect/NAME
  /status/CODE           that status
  /busy, /unavailable    429 with Retry-After: 3600, 503 with Retry-After: 120
  /oversized             9 MiB
  /bomb                  a gzip body of 64 KiB that inflates to 64 MiB
"""
import gzip
import hashlib
import http.server
import os
import ssl
import sys
import threading
import time
from email.utils import formatdate

PORTS = 1
if sys.argv[1] == "--ports":
    PORTS = int(sys.argv[2])
    del sys.argv[1:3]
ROOT, LOG = sys.argv[1], sys.argv[2]
log_lock = threading.Lock()
busy = {"all": 0}  # requests being answered: on all ports, and on each
bomb = []  # made at its first request: most tests never ask for it


def gzip_bomb():
    with log_lock:
        if not bomb:
            bomb.append(gzip.compress(b"<rss>" + b" " * (64 * 1024 * 1024), 9))
    return bomb[0]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def feed(self, name, gzipped=False, content_type="application/rss+xml"):
        path = os.path.join(ROOT, os.path.basename(name))
        try:
            with open(path, "rb") as f:
                body = f.read()
        except OSError:
            return self.answer(404, b"no such feed")
        etag = '"' + hashlib.sha1(body).hexdigest()[:16] + '"'
        modified = formatdate(os.stat(path).st_mtime, usegmt=True)
        validators = [("ETag", etag), ("Last-Modified", modified)]
        if self.headers.get("If-None-Match") == etag:
            return self.answer(304, b"", validators)
        headers = validators + [("Content-Type", content_type)]
        if gzipped:
            body = gzip.compress(body)
            headers.append(("Content-Encoding", "gzip"))
        self.answer(200, body, headers)

    def do_GET(self):
        port = self.server.server_address[1]
        with log_lock, open(LOG, "a") as log:
            busy["all"] += 1
            busy[port] = busy.get(port, 0) + 1
            log.write(f"{self.path} if-none-match={self.headers.get('If-None-Match', '')} "
                      f"user-agent={self.headers.get('User-Agent', '')} "
                      f"busy-here={busy[port]} busy-all={busy['all']}\n")
        try:
            self.answer_request()
        finally:
            with log_lock:
                busy["all"] -= 1
                busy[port] -= 1

    def answer_request(self):
        parts = self.path.split("?")[0].strip("/").split("/")
        kind, rest = parts[0], parts[1:]
        if kind == "feeds" and rest:
            self.feed(rest[-1])
        elif kind == "gzip" and rest:
            self.feed(rest[-1], gzipped=True)
        elif kind == "charset" and len(rest) == 2:
            self.feed(rest[1], content_type="text/xml; charset=" + rest[0])
        elif kind == "slow" and rest:
            time.sleep(5)
            self.feed(rest[-1])
        elif kind == "delay" and len(rest) == 2:
            time.sleep(int(rest[0]) / 1000)
            self.feed(rest[1])
        elif kind == "redirect" and rest:
            self.answer(302, b"", [("Location", "/feeds/" + rest[-1])])
        elif kind == "redirect-to-file":
            self.answer(302, b"", [("Location", "file:///etc/passwd")])
        elif kind == "moved" and len(rest) == 2:
            self.answer(int(rest[0]), b"", [("Location", "/feeds/" + rest[1])])
        elif kind == "moved-to-redirect" and rest:
            self.answer(301, b"", [("Location", "/redirect/" + rest[-1])])
        elif kind == "redirect-loop" and rest:
            self.answer(302, b"", [("Location", f"/redirect-loop/{int(rest[0]) + 1}")])
        elif kind == "status" and rest:
            self.answer(int(rest[0]), b"status page")
        elif kind == "busy":
            self.answer(429, b"slow down", [("Retry-After", "3600")])
        elif kind == "unavailable":
            self.answer(503, b"back soon", [("Retry-After", "120")])
        elif kind == "oversized":
            self.answer(200, b"<rss>" + b" " * (9 * 1024 * 1024) + b"</rss>", [("Content-Type", "text/xml")])
        elif kind == "bomb":
            self.answer(200, gzip_bomb(), [("Content-Type", "text/xml"), ("Content-Encoding", "gzip")])
        else:
            self.answer(404, b"unknown")


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = 64  # all of a run's connections at once

    # A client that stops reading (a body over its limit) is what some tests want.
    def handle_error(self, request, client_address):
        if not isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
            super().handle_error(request, client_address)


servers = [Server(("127.0.0.1", 0), Handler) for _ in range(PORTS)]
if len(sys.argv) == 5:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[3], sys.argv[4])
    for server in servers:
        server.socket = context.wrap_socket(server.socket, server_side=True)
print(" ".join(str(server.server_address[1]) for server in servers), flush=True)
for server in servers[1:]:
    threading.Thread(target=server.serve_forever, daemon=True).start()
servers[0].serve_forever()
