#!/usr/bin/env python3
"""A hostile promotion server for the benchmark.

It speaks enough of the promotion server's protocol for the app to use it: the grid requests
("/rest/chirraPals/v2/iPhone/" and ".../iPad/") get a grid document with one group of apps and their
icon addresses, this app's grid-button picture and the gallery's Top and New lists ("videoLists");
the pings and the vote reports get 200; thumbnails, icons and the grid button are small PNG
pictures. One attack mode then turns part of it hostile:

  endless-video   every gallery video is a body that never ends (no length, closed by the client)
  big-video       every gallery video declares and sends 80 MiB (83,886,080 bytes)
  endless-images  icons, the grid button, the news picture and the thumbnails never end
  header-flood    every grid answer starts with 200,000 headers before its document
  none            nothing hostile (to check the set-up)

Every answer counts the bytes that send() accepted, headers and body apart. Events go to standard
output as JSON lines ("listening", "request", "idle", "done"); SIGTERM or SIGINT ends every answer
and prints a "summary" per path. Raw sockets rather than an HTTP library, so that each send() is
counted and nothing buffers or compresses behind the counter.
"""

import argparse
import json
import os
import signal
import socket
import struct
import sys
import threading
import time
import zlib

GRID_PATHS = ("/rest/chirraPals/v2/iPhone/", "/rest/chirraPals/v2/iPad/")
MODES = ("endless-video", "big-video", "endless-images", "header-flood", "none")
BIG_VIDEO_BYTES = 80 * 1024 * 1024
FLOOD_HEADERS = 200_000
BLOCK = 64 * 1024
# A transfer that has taken nothing for this long is reported as idle (the client stopped reading
# but kept the connection).
IDLE_SECONDS = 3.0


def png(width, height, rgb):
    """A plain RGB PNG of one colour."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    row = b"\x00" + bytes(rgb) * width
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(row * height, 9)) + chunk(b"IEND", b""))


def picture_type(body):
    return "image/jpeg" if body.startswith(b"\xff\xd8") else "image/png"


class Log:
    """JSON lines on standard output, one writer at a time."""

    def __init__(self):
        self._lock = threading.Lock()
        self._start = time.monotonic()

    def __call__(self, **fields):
        fields["t"] = round(time.monotonic() - self._start, 3)
        line = json.dumps(fields, separators=(",", ":"))
        with self._lock:
            try:
                sys.stdout.write(line + "\n")
                sys.stdout.flush()
            except (BrokenPipeError, ValueError):
                pass


class Stopped(Exception):
    pass


class ClientGone(Exception):
    pass


class Transfer:
    """One answer being written: what send() took of it so far."""

    def __init__(self, server, sock, rid, path):
        self.server = server
        self.sock = sock
        self.rid = rid
        self.path = path
        self.header_bytes = 0
        self.body_bytes = 0
        self.started = time.monotonic()
        self.idle_reported = False

    def send(self, data, part):
        view = memoryview(data)
        last = time.monotonic()
        while view:
            if self.server.stopping.is_set():
                raise Stopped()
            try:
                n = self.sock.send(view)
            except (TimeoutError, socket.timeout):
                if not self.idle_reported and time.monotonic() - last >= IDLE_SECONDS:
                    self.idle_reported = True
                    self.server.log(event="idle", id=self.rid, path=self.path, sent=self.header_bytes + self.body_bytes)
                continue
            except (BrokenPipeError, ConnectionResetError, ConnectionAbortedError, OSError):
                raise ClientGone()
            if n <= 0:
                raise ClientGone()
            if part == "header":
                self.header_bytes += n
            else:
                self.body_bytes += n
            view = view[n:]
            last = time.monotonic()
            if self.idle_reported:
                self.idle_reported = False
                self.server.log(event="resumed", id=self.rid, path=self.path)


class HostileServer:
    def __init__(self, mode, host="127.0.0.1", port=0, apps=14, videos=4, log=None, thumbnail=None, icon=None):
        self.mode = mode
        self.apps = apps
        self.videos = videos
        self.log = log or Log()
        self.stopping = threading.Event()
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind((host, port))
        self.listener.listen(128)
        self.listener.settimeout(0.5)
        self.port = self.listener.getsockname()[1]
        self.base = "http://%s:%d" % (host, self.port)
        self._ids = 0
        self._lock = threading.Lock()
        self.totals = {}  # path -> [requests, header bytes, body bytes]
        self.open_sockets = set()
        self.threads = []
        self.picture = png(60, 60, (250, 200, 60))
        self.thumbnail = thumbnail or png(100, 100, (40, 120, 200))
        self.icon = icon or self.picture
        self.big_block = bytes(range(256)) * (BLOCK // 256)

    # ---------------------------------------------------------------- content

    def grid_document(self):
        items = []
        for k in range(self.apps):
            item = {"friendId": "vxzolto" if k == 0 else "vxhostile%d" % k, "position": k + 1,
                    "title": "App %d" % k, "storeUrl": "https://store.example/app?id=%d" % (500 + k),
                    "iconUrl": "%s/icons/%d/icon57.png" % (self.base, k), "price": 0}
            if k == 0:
                item["gridButtonUrl"] = self.base + "/buttons/grid60.png"
            items.append(item)
        videos = []
        for k in range(self.videos):
            videos.append({"videoId": "v%d" % k, "title": "Zolto sings %d" % k, "description": "A parrot in a kitchen",
                           "thumbnailUrl": "%s/thumb/v%d.png" % (self.base, k),
                           "videoUrl": "%s/video/v%d.mp4" % (self.base, k), "author": "zolto",
                           "viewCount": 1234, "duration": 10, "thumbsUpCount": 3, "thumbsDownCount": 1})
        document = {"appGroups": [{"id": "pals", "title": "Zolto's friends", "appGroupItems": items}],
                    "videoLists": {"topList": videos, "newList": videos[::-1]}}
        if self.mode == "endless-images":
            # A news item newer than any stored one, for an app that is not installed: the app
            # prepares its splash and fetches the picture at once.
            document["news"] = {"timestamp": str(int(time.time())), "title": "News", "description": "Hostile news",
                                "imageUrl": self.base + "/news/a194x194.png", "url": "https://news.example/",
                                "okButtonText": "OK", "closeButtonText": "Close", "appId": "vxnotinstalled"}
        return json.dumps(document).encode()

    def kind_of(self, path):
        if path in GRID_PATHS:
            return "grid"
        if path.startswith("/video/"):
            return "video"
        if path.startswith(("/icons/", "/buttons/")):
            return "icon"
        if path.startswith("/thumb/"):
            return "thumbnail"
        if path.startswith("/news/"):
            return "news"
        if path.startswith("/rest/"):
            return "rest"
        return "other"

    def is_hostile(self, kind):
        return ((self.mode in ("endless-video", "big-video") and kind == "video")
                or (self.mode == "endless-images" and kind in ("icon", "thumbnail", "news"))
                or (self.mode == "header-flood" and kind == "grid"))

    # ---------------------------------------------------------------- serving

    def serve_forever(self):
        self.log(event="listening", port=self.port, mode=self.mode)
        while not self.stopping.is_set():
            try:
                sock, _ = self.listener.accept()
            except (TimeoutError, socket.timeout):
                continue
            except OSError:
                break
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            sock.settimeout(0.5)
            with self._lock:
                self.open_sockets.add(sock)
            thread = threading.Thread(target=self.connection, args=(sock,), daemon=True)
            thread.start()
            self.threads.append(thread)
        self.listener.close()

    def stop(self):
        self.stopping.set()

    def read_request(self, sock, buffer):
        """One request from the connection: (method, path, headers, rest of the buffer) or None."""
        while b"\r\n\r\n" not in buffer:
            if self.stopping.is_set() or len(buffer) > 1024 * 1024:
                return None
            try:
                data = sock.recv(65536)
            except (TimeoutError, socket.timeout):
                continue
            except OSError:
                return None
            if not data:
                return None
            buffer += data
        head, buffer = buffer.split(b"\r\n\r\n", 1)
        lines = head.decode("latin-1").split("\r\n")
        parts = lines[0].split(" ")
        if len(parts) < 2:
            return None
        headers = {}
        for line in lines[1:]:
            name, _, value = line.partition(":")
            headers[name.strip().lower()] = value.strip()
        length = int(headers.get("content-length", "0") or 0)
        while len(buffer) < length:
            if self.stopping.is_set():
                return None
            try:
                data = sock.recv(65536)
            except (TimeoutError, socket.timeout):
                continue
            except OSError:
                return None
            if not data:
                return None
            buffer += data
        return parts[0], parts[1], headers, buffer[length:]

    def connection(self, sock):
        buffer = b""
        try:
            while not self.stopping.is_set():
                request = self.read_request(sock, buffer)
                if request is None:
                    return
                method, target, headers, buffer = request
                path = target.split("?", 1)[0]
                with self._lock:
                    self._ids += 1
                    rid = self._ids
                kind = self.kind_of(path)
                hostile = self.is_hostile(kind)
                self.log(event="request", id=rid, method=method, path=path, kind=kind, hostile=hostile)
                transfer = Transfer(self, sock, rid, path)
                end = "complete"
                keep = True
                try:
                    keep = self.answer(transfer, kind, hostile, method)
                except ClientGone:
                    end, keep = "closed-by-client", False
                except Stopped:
                    end, keep = "stopped", False
                self.finish(transfer, kind, hostile, end)
                if not keep:
                    return
        finally:
            with self._lock:
                self.open_sockets.discard(sock)
            try:
                sock.close()
            except OSError:
                pass

    def finish(self, transfer, kind, hostile, end):
        sent = transfer.header_bytes + transfer.body_bytes
        with self._lock:
            total = self.totals.setdefault(transfer.path, [0, 0, 0])
            total[0] += 1
            total[1] += transfer.header_bytes
            total[2] += transfer.body_bytes
        self.log(event="done", id=transfer.rid, path=transfer.path, kind=kind, hostile=hostile, end=end, sent=sent,
                 headerBytes=transfer.header_bytes, bodyBytes=transfer.body_bytes,
                 seconds=round(time.monotonic() - transfer.started, 3))

    @staticmethod
    def head(status, content_type, length=None, extra=(), close=False):
        reason = {200: "OK", 404: "Not Found"}.get(status, "OK")
        lines = ["HTTP/1.1 %d %s" % (status, reason), "Content-Type: " + content_type]
        if length is not None:
            lines.append("Content-Length: %d" % length)
        if close:
            lines.append("Connection: close")
        lines.extend(extra)
        return ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1")

    def answer(self, transfer, kind, hostile, method):
        """Writes the answer; True when the connection may carry another request."""
        if kind == "grid":
            document = self.grid_document()
            if hostile:
                transfer.send(("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: %d\r\n"
                               % len(document)).encode(), "header")
                flood = "".join("X-Flood-%d: %s\r\n" % (i, "v" * 90) for i in range(FLOOD_HEADERS)).encode()
                transfer.send(flood, "header")
                transfer.send(b"\r\n", "header")
            else:
                transfer.send(self.head(200, "application/json", len(document)), "header")
            transfer.send(document, "body")
            return True
        if kind == "video" and hostile:
            if self.mode == "big-video":
                transfer.send(self.head(200, "video/mp4", BIG_VIDEO_BYTES), "header")
                left = BIG_VIDEO_BYTES
                while left > 0:
                    block = self.big_block if left >= len(self.big_block) else self.big_block[:left]
                    transfer.send(block, "body")
                    left -= len(block)
                return True
            return self.endless(transfer, "video/mp4")
        if kind in ("icon", "thumbnail", "news"):
            if hostile:
                return self.endless(transfer, "image/png", prefix=self.picture[:33])
            body = {"thumbnail": self.thumbnail, "news": self.picture}.get(kind, self.icon)
            if transfer.path.startswith("/buttons/"):
                body = self.picture
            transfer.send(self.head(200, picture_type(body), len(body)), "header")
            transfer.send(body, "body")
            return True
        if kind == "video":
            # Not a playable video; only the download is of interest.
            body = self.big_block
            transfer.send(self.head(200, "video/mp4", len(body)), "header")
            transfer.send(body, "body")
            return True
        if kind == "rest":
            transfer.send(self.head(200, "application/json", 2), "header")
            transfer.send(b"{}", "body")
            return True
        body = b"not found"
        transfer.send(self.head(404, "text/plain", len(body)), "header")
        transfer.send(body, "body")
        return True

    def endless(self, transfer, content_type, prefix=b""):
        # No length and no chunking: the body ends only when the connection does.
        transfer.send(self.head(200, content_type, close=True), "header")
        if prefix:
            transfer.send(prefix, "body")
        block = self.big_block
        while True:
            transfer.send(block, "body")

    def summary(self):
        with self._lock:
            for path in sorted(self.totals):
                requests, header_bytes, body_bytes = self.totals[path]
                self.log(event="summary", path=path, requests=requests, headerBytes=header_bytes, bodyBytes=body_bytes)

    def close_all(self):
        with self._lock:
            sockets = list(self.open_sockets)
        for sock in sockets:
            try:
                sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--mode", choices=MODES, required=True)
    parser.add_argument("--port", type=int, default=0, help="0 picks a free port (printed in the first event)")
    parser.add_argument("--apps", type=int, default=14, help="apps in the grid, each with its own icon")
    parser.add_argument("--videos", type=int, default=4, help="videos in the gallery's lists")
    parser.add_argument("--thumbnail", help="a picture file served as every gallery thumbnail")
    parser.add_argument("--icon", help="a picture file served as every grid icon (not the grid button)")
    args = parser.parse_args()

    def picture(path):
        if not path:
            return None
        with open(path, "rb") as f:
            return f.read()

    server = HostileServer(args.mode, port=args.port, apps=args.apps, videos=args.videos,
                           thumbnail=picture(args.thumbnail), icon=picture(args.icon))
    done = threading.Event()

    def on_signal(signum, frame):
        server.stop()
        done.set()

    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)
    accept = threading.Thread(target=server.serve_forever, daemon=True)
    accept.start()
    while not done.wait(0.5):
        pass
    accept.join(2)
    server.close_all()
    deadline = time.monotonic() + 3
    for thread in server.threads:
        thread.join(max(0.0, deadline - time.monotonic()))
    server.summary()
    os._exit(0)


if __name__ == "__main__":
    main()
