#!/usr/bin/env python3
"""Runs the whole app against the hostile promotion server and measures what each attack costs it.

For every attack and run: a fresh home folder, a fresh server (hostile_server.py) and the real app
under its own Xvfb display, driven with xdotool as a person would (the gallery button, then rows).
Measured from outside the process, through /proc: resident memory when the attack starts (VmRSS),
the peak (VmHWM) and the resident memory some seconds after the attack ended; the CPU time the app
used while the attack lasted (utime + stime); what send() accepted on the hostile answers. A second
launch per run quits the app with SIGTERM one second after the first hostile request reached the
server and times it until the process is gone.

The attack starts at the trigger: the tap on the first row (gallery videos), the first grid request
(header flood, endless pictures: the icons follow the grid answer at once, the thumbnails the tap on
the gallery button). It is over when every hostile answer has ended (the app closed the connection
or took the whole answer) or has been idle for a few seconds, and for 3 s after the last of these
no new one came (a retry follows the end of the answer before it).
"""

import argparse
import json
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

ATTACKS = {
    # name: (server mode, what a person does, description)
    "endless-video": ("endless-video", "rows", "a gallery video whose body never ends"),
    "big-video": ("big-video", "rows", "a gallery video of 80 MiB with its length declared"),
    "endless-images": ("endless-images", "gallery", "endless icons, grid button, news picture and thumbnails"),
    "header-flood": ("header-flood", "none", "200,000 headers on every grid answer"),
    # The floor the attacks stand on: the same launch and gallery with a well-behaved server, every
    # request counted as if it were hostile.
    "control": ("none", "gallery", "no attack: the endless-images launch with a well-behaved server"),
    # What the app costs with nothing to transfer: a well-behaved server, every answer in, no tap.
    "idle": ("none", "idle", "no attack, nothing transferring: the app left alone once every answer is in"),
}
DEFAULT_ATTACKS = ["endless-video", "big-video", "endless-images", "header-flood"]

# Points on the scene and in the gallery (the window shows the scene at its logical size when the
# screen is large enough; other sizes are mapped through the window's geometry).
LAYOUT = {
    "tablet": {"size": (768, 1024), "gallery_button": (170, 60), "table_top": 145, "row_height": 320, "title_x": 500,
               "title_dy": 25},
    "phone": {"size": (320, 480), "gallery_button": (87, 29), "table_top": 72, "row_height": 120, "title_x": 200,
              "title_dy": 20},
}

QUIET_SECONDS = 3.0
IDLE_SECONDS = 3.0  # as the server reports it
AFTER_SECONDS = 5.0
IDLE_SETTLE_SECONDS = 5.0  # after the last answer, before idle CPU is counted
IDLE_WINDOW_SECONDS = 20.0
MB = 1024 * 1024


class Failed(Exception):
    pass


# ------------------------------------------------------------------------------------------ /proc

def proc_status_kb(pid, field):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except (FileNotFoundError, ProcessLookupError):
        return None
    return None


def proc_cpu_seconds(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            stat = f.read()
    except (FileNotFoundError, ProcessLookupError):
        return None
    fields = stat[stat.rindex(")") + 2:].split()
    # utime and stime are fields 14 and 15 of the whole line; the list starts at field 3.
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


# ------------------------------------------------------------------------------------------ server

class Server:
    """The hostile server as a child process; its events are collected as they come."""

    def __init__(self, mode, out_log, extra=()):
        self.proc = subprocess.Popen([sys.executable, os.path.join(HERE, "hostile_server.py"), "--mode", mode, *extra],
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, bufsize=1)
        self.cond = threading.Condition()
        self.events = []
        self.port = None
        self.log = out_log
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        with self.cond:
            if not self.cond.wait_for(lambda: self.port is not None or self.proc.poll() is not None, 10):
                raise Failed("the server did not start")
        if self.port is None:
            raise Failed("the server did not start")

    def _read(self):
        for line in self.proc.stdout:
            try:
                event = json.loads(line)
            except ValueError:
                continue
            event["at"] = time.monotonic()
            self.log.write(line)
            with self.cond:
                if event.get("event") == "listening":
                    self.port = event["port"]
                self.events.append(event)
                self.cond.notify_all()
        with self.cond:
            self.cond.notify_all()

    def wait_for(self, predicate, timeout):
        """Waits until predicate(events) holds; answers its last value."""
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                value = predicate(self.events)
                if value:
                    return value
                left = deadline - time.monotonic()
                if left <= 0:
                    return value
                self.cond.wait(min(left, 0.2))

    def snapshot(self):
        with self.cond:
            return list(self.events)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        try:
            self.proc.wait(15)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.reader.join(5)


def watched(event):
    """A hostile request, or any request when the server attacks nothing (the control)."""
    return event.get("hostile") or CONTROL


CONTROL = False


def requests(events, kind=None, hostile=None):
    return [e for e in events if e.get("event") == "request" and (kind is None or e["kind"] == kind)
            and (hostile is None or watched(e) == hostile)]


def hostile_state(events):
    """(ids of hostile answers still open, ids finished, ids idle, time of the last hostile event).
    The last event, not the last request: a retry follows the end of the answer before it."""
    opened, finished, idle, last = {}, {}, set(), None
    for e in events:
        if not watched(e) and e.get("event") in ("request", "done"):
            continue
        if e.get("event") == "request":
            opened[e["id"]] = e
        elif e.get("event") == "done":
            finished[e["id"]] = e
        elif e.get("event") == "idle":
            idle.add(e["id"])
        elif e.get("event") == "resumed":
            idle.discard(e["id"])
        else:
            continue
        last = e["at"]
    idle -= set(finished)
    still = [i for i in opened if i not in finished and i not in idle]
    return still, finished, idle, last


def flowing_seconds(events):
    """How long at least one hostile answer was flowing: the union of the spans from each request
    until the app closed the connection or took all of it, or last took anything before it went
    idle (an idle connection may stay open much longer)."""
    starts = {e["id"]: e["at"] for e in events if e.get("event") == "request" and watched(e)}
    ends = {}
    for e in events:
        if e.get("id") in starts and e["id"] not in ends:
            if e.get("event") == "done":
                ends[e["id"]] = e["at"]
            elif e.get("event") == "idle":
                ends[e["id"]] = max(starts[e["id"]], e["at"] - IDLE_SECONDS)
    spans = sorted((starts[i], ends.get(i, time.monotonic())) for i in starts)
    total, current = 0.0, None
    for begin, end in spans:
        if current and begin <= current[1]:
            current[1] = max(current[1], end)
            continue
        if current:
            total += current[1] - current[0]
        current = [begin, end]
    if current:
        total += current[1] - current[0]
    return total


def attack_over(events):
    still, finished, idle, last = hostile_state(events)
    return last is not None and not still and time.monotonic() - last >= QUIET_SECONDS


# ------------------------------------------------------------------------------------------ display and app

class Display:
    def __init__(self, width, height, number=None):
        self.size = (width, height)
        if number is not None:
            # A number (92) or a display name (":92").
            self._start_numbered(int(str(number).lstrip(":")))
            return
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                                      "%dx%dx24" % (width, height), "-nolisten", "tcp"], pass_fds=(write_fd,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        ready, _, _ = select.select([read_fd], [], [], 15)
        number = os.read(read_fd, 32).decode().strip() if ready else ""
        os.close(read_fd)
        if not number:
            self.proc.kill()
            raise Failed("Xvfb did not start")
        self.name = ":" + number

    def _start_numbered(self, number):
        """On a display number of the caller's (machines where several benchmarks share one X
        socket folder); ready once its socket is there."""
        socket = "/tmp/.X11-unix/X%d" % number
        if os.path.exists(socket):
            raise Failed("display :%d is in use (%s exists)" % (number, socket))
        self.proc = subprocess.Popen(["Xvfb", ":%d" % number, "-screen", "0", "%dx%dx24" % self.size, "-nolisten",
                                      "tcp"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 15
        while not os.path.exists(socket):
            if self.proc.poll() is not None or time.monotonic() > deadline:
                self.stop()
                raise Failed("Xvfb did not start on :%d" % number)
            time.sleep(0.05)
        self.name = ":%d" % number

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()

    def env(self):
        return dict(os.environ, DISPLAY=self.name)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env(), capture_output=True, text=True, timeout=30)

    def screenshot(self, path, size=None):
        width, height = size or self.size
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "x11grab", "-video_size", "%dx%d" % (width, height),
                        "-i", self.name, "-frames:v", "1", path], env=self.env(), timeout=30, check=False)


class App:
    def __init__(self, binary, display, device, server_port, home, silence):
        self.display = display
        self.device = device
        host = "127.0.0.1:%d" % server_port
        env = display.env()
        env.pop("QT_QPA_PLATFORM", None)
        env.update({
            "ZOLTO_HOME": home,
            "ZOLTO_SETTING_PromoServerHost": host,
            "ZOLTO_SETTING_PromoServerFallbackHost": host,
            "ZOLTO_SETTING_PromoServerScheme": "http",
            "ZOLTO_AUDIO": "file:in=%s,out=%s" % (silence, os.path.join(home, "speaker.wav")),
        })
        self.stderr = open(os.path.join(home, "app.log"), "w")
        self.proc = subprocess.Popen([binary, "--device", device], env=env, stdout=self.stderr, stderr=subprocess.STDOUT)
        self.pid = self.proc.pid
        self.pidfd = os.pidfd_open(self.pid)
        self.window = None

    def alive(self):
        return self.proc.poll() is None

    def find_window(self, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if not self.alive():
                raise Failed("the app exited at start (code %s)" % self.proc.returncode)
            found = self.display.xdotool("search", "--onlyvisible", "--pid", str(self.pid))
            for wid in found.stdout.split():
                geometry = self.display.xdotool("getwindowgeometry", "--shell", wid).stdout
                values = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
                if int(values.get("WIDTH", 0)) > 100:
                    self.window = {k: int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT")}
                    return
            time.sleep(0.2)
        raise Failed("no window")

    def to_screen(self, point):
        """Scene points to screen pixels through the window (scaled uniformly, letterboxed)."""
        width, height = LAYOUT[self.device]["size"]
        w = self.window
        scale = min(w["WIDTH"] / width, w["HEIGHT"] / height)
        x0 = w["X"] + (w["WIDTH"] - width * scale) / 2
        y0 = w["Y"] + (w["HEIGHT"] - height * scale) / 2
        return int(round(x0 + point[0] * scale)), int(round(y0 + point[1] * scale))

    def tap(self, point):
        x, y = self.to_screen(point)
        self.display.xdotool("mousemove", str(x), str(y), "mousedown", "1")
        time.sleep(0.08)
        self.display.xdotool("mouseup", "1")

    def row_title(self, row):
        layout = LAYOUT[self.device]
        return layout["title_x"], layout["table_top"] + row * layout["row_height"] + layout["title_dy"]

    def screenshot(self, path):
        w = self.window
        self.display.screenshot(path, (w["X"] + w["WIDTH"], w["Y"] + w["HEIGHT"]))

    def quit_seconds(self, timeout=60):
        """SIGTERM, then the time until the process is gone."""
        start = time.monotonic()
        os.kill(self.pid, signal.SIGTERM)
        ready, _, _ = select.select([self.pidfd], [], [], timeout)
        elapsed = time.monotonic() - start
        if not ready:
            self.proc.kill()
            self.proc.wait()
            return None, "still running after %d s, killed" % timeout
        self.proc.wait()
        return elapsed, "exit code %d" % self.proc.returncode

    def close(self):
        if self.alive():
            self.proc.kill()
            self.proc.wait()
        os.close(self.pidfd)
        self.stderr.close()


def silent_wav(path):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(22050)
        w.writeframes(b"\0\0" * 22050)


# ------------------------------------------------------------------------------------------ one run

class Run:
    def __init__(self, args, display, attack, index, out):
        self.args = args
        self.display = display
        self.attack = attack
        self.mode, self.action, _ = ATTACKS[attack]
        self.index = index
        self.out = out
        self.note = []

    def launch(self, tag):
        home = tempfile.mkdtemp(prefix="zolto-hostile-")
        silence = os.path.join(home, "silence.wav")
        silent_wav(silence)
        server_log = open(os.path.join(self.out, "%s-%d-%s-server.jsonl" % (self.attack, self.index, tag)), "w")
        server = Server(self.mode, server_log, getattr(self.args, "server_args", ()))
        app = App(self.args.binary, self.display, self.args.device, server.port, home, silence)
        return home, server, server_log, app

    def finish(self, home, server, server_log, app, tag):
        app.close()
        server.stop()
        server_log.close()
        shutil.copy(os.path.join(home, "app.log"), os.path.join(self.out, "%s-%d-%s-app.log" % (self.attack, self.index, tag)))
        shutil.rmtree(home, ignore_errors=True)

    def shot(self, app, name):
        if app.window is None:
            try:
                app.find_window(10)
            except Failed:
                return
        app.screenshot(os.path.join(self.out, "%s-%d-%s.png" % (self.attack, self.index, name)))

    def wait_grid(self, server, app):
        found = server.wait_for(lambda ev: requests(ev, "grid"), 60)
        if not found:
            raise Failed("no grid request reached the server")
        if not app.alive():
            raise Failed("the app died")
        return found[0]

    def open_gallery(self, server, app):
        """Taps the gallery button once the grid answer is in, until thumbnails are asked for."""
        answered = server.wait_for(lambda ev: [e for e in ev if e.get("event") == "done" and e["kind"] == "grid"], 60)
        if not answered:
            raise Failed("the grid answer did not go out")
        time.sleep(1.5)
        app.find_window()
        for attempt in range(3):
            self.shot(app, "scene")
            app.tap(LAYOUT[self.args.device]["gallery_button"])
            if server.wait_for(lambda ev: requests(ev, "thumbnail"), 8):
                return
            if not app.alive():
                raise Failed("the app died")
        raise Failed("the gallery did not open: no thumbnail was asked for (see the scene screenshot)")

    def tap_row(self, server, app, row):
        before = len(requests(server.snapshot(), "video"))
        app.tap(app.row_title(row))
        if not server.wait_for(lambda ev: len(requests(ev, "video")) > before, 10):
            raise Failed("row %d: no video was asked for" % row)

    def measure_idle(self):
        """CPU of the app left alone: the grid answer and everything it starts are in, nothing
        flows, nobody touches it."""
        home, server, server_log, app = self.launch("measure")
        try:
            self.wait_grid(server, app)
            if not server.wait_for(attack_over, self.args.cap):
                self.note.append("answers were still flowing after %d s" % self.args.cap)
            time.sleep(IDLE_SETTLE_SECONDS)
            app.find_window()
            self.shot(app, "idle")
            before = len(server.snapshot())
            cpu_start, start = proc_cpu_seconds(app.pid), time.monotonic()
            time.sleep(IDLE_WINDOW_SECONDS)
            cpu_end, end = proc_cpu_seconds(app.pid), time.monotonic()
            if not app.alive():
                raise Failed("the app died while idle (code %s)" % app.proc.returncode)
            if len(server.snapshot()) != before:
                self.note.append("the server saw traffic during the idle window")
            return {
                "idle_cpu": 100.0 * (cpu_end - cpu_start) / (end - start),
                "before": proc_status_kb(app.pid, "VmRSS") / 1024, "peak": proc_status_kb(app.pid, "VmHWM") / 1024,
                "requests": len(requests(server.snapshot(), hostile=True)),
            }
        finally:
            self.finish(home, server, server_log, app, "measure")

    def measure(self):
        if self.action == "idle":
            return self.measure_idle()
        home, server, server_log, app = self.launch("measure")
        result = {}
        try:
            if self.action in ("none", "gallery"):
                grid = self.wait_grid(server, app)
                before_rss = proc_status_kb(app.pid, "VmRSS")
                cpu_start = proc_cpu_seconds(app.pid)
                start = grid["at"]
                if self.action == "gallery":
                    self.open_gallery(server, app)
                    time.sleep(2.0)
                    self.shot(app, "gallery")
            else:
                self.wait_grid(server, app)
                self.open_gallery(server, app)
                time.sleep(2.0)
                self.shot(app, "gallery")
                before_rss = proc_status_kb(app.pid, "VmRSS")
                cpu_start = proc_cpu_seconds(app.pid)
                start = time.monotonic()
                for row in range(self.args.taps):
                    self.tap_row(server, app, row)
                    time.sleep(1.0)
                    self.shot(app, "row%d" % row)
                    last_video = requests(server.snapshot(), "video")[-1]["id"]
                    ended = server.wait_for(lambda ev: [e for e in ev if e.get("id") == last_video
                                                        and e.get("event") in ("done", "idle")], self.args.cap)
                    if not ended:
                        self.note.append("row %d: the video was still flowing after %d s" % (row, self.args.cap))
            over = server.wait_for(attack_over, self.args.cap)
            end = time.monotonic()
            cpu_end = proc_cpu_seconds(app.pid)
            if not app.alive():
                raise Failed("the app died during the attack (code %s)" % app.proc.returncode)
            if not over:
                self.note.append("the attack was still going after %d s" % self.args.cap)
            self.shot(app, "end")
            time.sleep(AFTER_SECONDS)
            after_rss = proc_status_kb(app.pid, "VmRSS")
            peak = proc_status_kb(app.pid, "VmHWM")
            cpu_after = proc_cpu_seconds(app.pid)
            if not app.alive():
                raise Failed("the app died after the attack (code %s)" % app.proc.returncode)
            events = server.snapshot()
            _, finished, idle, _ = hostile_state(events)
            hostile = requests(events, hostile=True)
            sent = {e["id"]: e["sent"] for e in finished.values()}
            for e in events:  # what an idle answer had sent when it went idle
                if e.get("event") == "idle" and e["id"] not in sent:
                    sent[e["id"]] = e["sent"]
            ends = {}
            for e in finished.values():
                ends[e["end"]] = ends.get(e["end"], 0) + 1
            if idle:
                ends["idle, left open"] = len(idle)
            first = min(hostile, key=lambda e: e["id"], default=None)
            first_seconds = None
            if first is not None:
                first_end = [e for e in events if e.get("id") == first["id"] and e.get("event") in ("done", "idle")]
                first_seconds = (first_end[0]["at"] - first["at"]) if first_end else None
            result = {
                "first_seconds": first_seconds,
                "before": before_rss / 1024, "peak": peak / 1024, "after": after_rss / 1024,
                "requests": len(hostile), "sent": sum(sent.values()) / MB,
                "largest": max(sent.values(), default=0) / MB,
                "cpu": cpu_end - cpu_start, "window": end - start, "cpu_after": cpu_after - cpu_end,
                "flowing": flowing_seconds(events),
                "ends": ends,
                "kinds": {k: len([e for e in hostile if e["kind"] == k]) for k in sorted({e["kind"] for e in hostile})},
            }
        finally:
            self.finish(home, server, server_log, app, "measure")
        return result

    def quit(self, first_seconds):
        """The app quit on SIGTERM in the middle of the attack: one second after the first hostile
        request came, or half-way through that answer when the measured one ended sooner."""
        delay = self.args.quit_after
        if first_seconds is not None and not CONTROL:
            delay = min(delay, max(0.02, first_seconds / 2))
        home, server, server_log, app = self.launch("quit")
        try:
            if self.action == "rows":
                self.wait_grid(server, app)
                self.open_gallery(server, app)
                time.sleep(2.0)
                self.tap_row(server, app, 0)
            elif self.action in ("gallery", "idle"):
                self.wait_grid(server, app)
            first = server.wait_for(lambda ev: requests(ev, hostile=True), 60)
            if not first:
                raise Failed("no hostile request reached the server")
            time.sleep(max(0.0, first[0]["at"] + delay - time.monotonic()))
            still, _, _, _ = hostile_state(server.snapshot())
            seconds, how = app.quit_seconds()
            return {"quit": seconds, "quit_how": how, "quit_after": delay, "open_at_quit": len(still)}
        finally:
            self.finish(home, server, server_log, app, "quit")


# ------------------------------------------------------------------------------------------ report

FIGURES = [
    ("requests", "hostile requests", "%.0f"),
    ("sent", "sent in all, MB", "%.1f"),
    ("largest", "largest answer, MB", "%.1f"),
    ("before", "RSS before, MB", "%.0f"),
    ("peak", "peak RSS (VmHWM), MB", "%.0f"),
    ("after", "RSS %g s after, MB" % AFTER_SECONDS, "%.0f"),
    ("flowing", "answers flowing, s", "%.2f"),
    ("cpu", "CPU in attack, s", "%.2f"),
    ("window", "attack window, s", "%.1f"),
    ("cpu_after", "CPU in the %g s after, s" % AFTER_SECONDS, "%.2f"),
    ("quit", "quit on SIGTERM, s", "%.2f"),
    ("idle_cpu", "idle CPU, % of a core", "%.2f"),
]


def triple(values, fmt):
    values = [v for v in values if v is not None]
    if not values:
        return "-"
    return " / ".join(fmt % v for v in (min(values), statistics.median(values), max(values)))


def report(results, args):
    lines = []
    commit = subprocess.run(["git", "-C", ROOT, "log", "-1", "--format=%h %s"], capture_output=True,
                            text=True).stdout.strip()
    lines.append("Hostile promotion server against the whole app (%s, --device %s, %d run(s) per attack)"
                 % (os.path.relpath(args.binary, ROOT) if args.binary.startswith(ROOT) else args.binary,
                    args.device, args.runs))
    lines.append("checkout: %s" % (commit or "unknown"))
    lines.append("min / median / max over the runs; MB = MiB (1,048,576 bytes); sent = what send() accepted")
    lines.append("")
    names = [a for a in args.attacks]
    width = 26
    col = 24
    lines.append("figure".ljust(width) + "".join(n.rjust(col) for n in names))
    for key, label, fmt in FIGURES:
        row = label.ljust(width)
        for name in names:
            row += triple([r.get(key) for r in results[name]], fmt).rjust(col)
        lines.append(row)
    lines.append("")
    for name in names:
        lines.append("%s: %s" % (name, ATTACKS[name][2]))
        for i, r in enumerate(results[name], 1):
            if "error" in r:
                lines.append("  run %d: FAILED: %s" % (i, r["error"]))
                continue
            if "idle_cpu" in r:
                lines.append("  run %d: %.2f %% of a core over %g s left alone; SIGTERM %.2f s after the first request, %s%s"
                             % (i, r["idle_cpu"], IDLE_WINDOW_SECONDS, r.get("quit_after", 0), r.get("quit_how"),
                                "; " + "; ".join(r["notes"]) if r.get("notes") else ""))
                continue
            lines.append("  run %d: requests %s; ends %s; SIGTERM %.2f s after the first hostile request, %d hostile "
                         "answer(s) open then, %s%s"
                         % (i, r.get("kinds"), r.get("ends"), r.get("quit_after", 0), r.get("open_at_quit", 0),
                            r.get("quit_how"),
                            "; " + "; ".join(r["notes"]) if r.get("notes") else ""))
    return "\n".join(lines) + "\n"


def main():
    global CONTROL
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", default=None, help="the app (default: build/zolto of this checkout)")
    parser.add_argument("--device", choices=sorted(LAYOUT), default="tablet")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--taps", type=int, default=2, help="rows tapped one after the other in the video attacks")
    parser.add_argument("--cap", type=int, default=60, help="seconds an attack may last before it is cut short")
    parser.add_argument("--quit-after", type=float, default=1.0,
                        help="seconds after the first hostile request that SIGTERM is sent, at most")
    parser.add_argument("--out", default=None, help="folder for screenshots and logs (default: a new temporary one)")
    parser.add_argument("--results", default=None, help="also write the table to this file")
    parser.add_argument("--display", type=int, default=None,
                        help="the Xvfb display number to use (default: the first free one)")
    parser.add_argument("attacks", nargs="*", default=DEFAULT_ATTACKS + ["control", "idle"],
                        help="attacks to run: " + ", ".join(ATTACKS))
    args = parser.parse_args()
    for name in args.attacks:
        if name not in ATTACKS:
            parser.error("unknown attack %s" % name)
    if args.binary is None:
        build = os.environ.get("ZOLTO_BUILD_DIR", os.path.join(ROOT, "build"))
        candidates = [os.path.join(build, "zolto"), os.path.join(build, "src", "app", "zolto")]
        args.binary = next((c for c in candidates if os.access(c, os.X_OK)), candidates[0])
    args.binary = os.path.abspath(args.binary)
    if not os.access(args.binary, os.X_OK):
        sys.exit("no app at %s: build it first (scripts/build.sh)" % args.binary)
    for tool in ("Xvfb", "xdotool", "ffmpeg"):
        if not shutil.which(tool):
            sys.exit("%s is missing: scripts/install-deps.sh installs it" % tool)
    args.out = args.out or tempfile.mkdtemp(prefix="zolto-hostile-out-")
    os.makedirs(args.out, exist_ok=True)
    print("screenshots and logs: %s" % args.out, flush=True)

    display = Display(1280, 1280, args.display)
    results = {name: [] for name in args.attacks}
    try:
        for name in args.attacks:
            for index in range(1, args.runs + 1):
                CONTROL = ATTACKS[name][0] == "none"
                run = Run(args, display, name, index, args.out)
                entry = {}
                try:
                    entry.update(run.measure())
                    entry.update(run.quit(entry.get("first_seconds")))
                except Failed as e:
                    entry = {"error": str(e)}
                entry["notes"] = run.note
                results[name].append(entry)
                print("%s run %d: %s" % (name, index, json.dumps(entry, default=str)), flush=True)
    finally:
        display.stop()
    publish(report(results, args), args.results)


def publish(text, path):
    """The table on standard output, and into the file at path when one is given."""
    print()
    print(text, end="")
    if path:
        with open(path, "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
