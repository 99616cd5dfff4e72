#!/usr/bin/env python3
"""What large pictures from the promotion server cost the whole running app: peak memory and the
longest stall of the main thread while a person opens and scrolls a list of them.

Each scenario is a fresh launch of the real app (phone profile by default) under Xvfb against the
promotion server of the hostile benchmark in its well-behaved mode, serving one picture file for
every thumbnail or every grid icon:

  gallery-png   twenty gallery rows whose thumbnails are 5,600 x 5,600 PNG pictures (0.1 MB each)
  gallery-jpeg  twenty gallery rows whose thumbnails are camera-sized 4,000 x 3,000 JPEG photos
  grid-png      the grid's fourteen icons as 5,600 x 5,600 PNG pictures

The person opens the gallery (its button on the scene) and scrolls its list down to the end and
back with the mouse wheel, or opens the grid (its button) and swipes to its second page and back.

Measured from outside the process: the peak resident memory (VmHWM), and the longest stretch in
which the main thread (the process's first thread) was running or waiting for a CPU without a
break, its state sampled from /proc/PID/task/PID/stat every few milliseconds: while it is busy, the
list neither scrolls nor paints. Screenshots go to the output folder.
"""

import argparse
import importlib.util
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def load_hostile():
    spec = importlib.util.spec_from_file_location("hostile_run", os.path.join(ROOT, "bench", "hostile", "run.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


hostile = load_hostile()

VIDEOS = 20
SCENARIOS = {
    # name: (what the server serves, the list)
    "gallery-png": ("thumbnail", "png", "gallery"),
    "gallery-jpeg": ("thumbnail", "jpeg", "gallery"),
    "grid-png": ("icon", "png", "grid"),
}
GRID_BUTTON = {"phone": (290, 30), "tablet": (708, 60)}
# The server's grid-button picture: one colour (hostile_server.HostileServer.picture).
GRID_BUTTON_COLOUR = (250, 200, 60)
# A swipe across the grid's pages, from and to (scene points).
GRID_SWIPE = {"phone": ((280, 250), (40, 250)), "tablet": ((700, 500), (80, 500))}
# Wheel steps from the first row to past the last (about 25 points a step) and back.
WHEEL_STEPS = 90
SAMPLE_SECONDS = 0.002


# ------------------------------------------------------------------------------------------ pictures

def make_pictures(folder):
    """The 5,600 x 5,600 PNG (a zlib stream of one colour: a tenth of a megabyte) and a camera-sized
    4,000 x 3,000 JPEG under the thumbnails' 1 MiB byte bound."""
    pictures = {}
    png = os.path.join(folder, "huge.png")
    sys.path.insert(0, os.path.join(ROOT, "bench", "hostile"))
    import hostile_server
    with open(png, "wb") as f:
        f.write(hostile_server.png(5600, 5600, (40, 120, 200)))
    pictures["png"] = png
    jpeg = os.path.join(folder, "camera.jpg")
    for quality in (2, 3, 4, 6, 8, 12):
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=4000x3000:rate=1",
                        "-frames:v", "1", "-q:v", str(quality), jpeg], check=True)
        if os.path.getsize(jpeg) < 1000 * 1000:
            break
    pictures["jpeg"] = jpeg
    return pictures


# ------------------------------------------------------------------------------------------ main thread

class StallWatch:
    """Samples the main thread's scheduler state: running or waiting for a CPU ("R") means it is
    busy (a busy machine makes a thread wait that would run); the longest run of busy samples is
    the longest stall."""

    def __init__(self, pid):
        self.path = "/proc/%d/task/%d/stat" % (pid, pid)
        self.running = False
        self.longest = 0.0
        self.thread = None

    def _busy(self):
        try:
            with open(self.path) as f:
                stat = f.read()
        except (FileNotFoundError, ProcessLookupError):
            return None
        return stat[stat.rindex(")") + 2] == "R"

    def _run(self):
        busy_since = None
        while self.running:
            now, busy = time.monotonic(), self._busy()
            if busy is None:
                break
            if busy:
                busy_since = now if busy_since is None else busy_since
                self.longest = max(self.longest, now - busy_since)
            else:
                busy_since = None
            time.sleep(SAMPLE_SECONDS)

    def start(self):
        self.running = True
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def stop(self):
        self.running = False
        self.thread.join(5)
        return self.longest * 1000


# ------------------------------------------------------------------------------------------ one run

class PictureRun(hostile.Run):
    def __init__(self, args, display, scenario, index, out):
        super().__init__(args, display, "control", index, out)
        self.scenario = scenario
        self.attack = scenario  # names the logs and screenshots

    def wheel(self, app, point, button, clicks):
        x, y = app.to_screen(point)
        self.display.xdotool("mousemove", str(x), str(y))
        for _ in range(clicks):
            self.display.xdotool("click", button)
            time.sleep(0.1)

    def swipe(self, app, start, end):
        x0, y0 = app.to_screen(start)
        x1, y1 = app.to_screen(end)
        self.display.xdotool("mousemove", str(x0), str(y0), "mousedown", "1")
        for k in range(1, 11):
            self.display.xdotool("mousemove", str(x0 + (x1 - x0) * k // 10), str(y0 + (y1 - y0) * k // 10))
            time.sleep(0.02)
        self.display.xdotool("mouseup", "1")

    def pixel(self, app, point):
        """The colour on screen at a scene point."""
        x, y = app.to_screen(point)
        grab = subprocess.run(["ffmpeg", "-v", "error", "-f", "x11grab", "-video_size", "1x1", "-i",
                               "%s+%d,%d" % (self.display.name, x, y), "-frames:v", "1", "-f", "rawvideo",
                               "-pix_fmt", "rgb24", "-"], env=self.display.env(), capture_output=True, timeout=30)
        return tuple(grab.stdout[:3])

    def open_grid(self, app):
        """Taps the grid button until the grid covers it (the button may show a moment after its
        picture came)."""
        button = GRID_BUTTON[self.args.device]
        for attempt in range(4):
            app.tap(button)
            time.sleep(2.0)
            if self.pixel(app, button) != GRID_BUTTON_COLOUR:
                return
            if not app.alive():
                raise hostile.Failed("the app died")
        raise hostile.Failed("the grid did not open (see the screenshots)")

    def measure(self):
        home, server, server_log, app = self.launch("measure")
        _, _, which = SCENARIOS[self.scenario]
        device = self.args.device
        try:
            self.wait_grid(server, app)
            watch = StallWatch(app.pid)
            if which == "gallery":
                watch.start()
                self.open_gallery(server, app)
                time.sleep(2.0)
                self.shot(app, "opened")
                middle = (160, 300)
                self.wheel(app, middle, "5", WHEEL_STEPS)
                time.sleep(1.5)
                self.shot(app, "scrolled")
                self.wheel(app, middle, "4", WHEEL_STEPS)
            else:
                answered = server.wait_for(lambda ev: [e for e in ev if e.get("event") == "done"
                                                       and e["path"].startswith("/buttons/")], 60)
                if not answered:
                    raise hostile.Failed("the grid button's picture was not fetched")
                time.sleep(1.5)
                app.find_window()
                watch.start()
                self.open_grid(app)
                self.shot(app, "opened")
                start, end = GRID_SWIPE[device]
                self.swipe(app, start, end)
                time.sleep(1.5)
                self.shot(app, "scrolled")
                self.swipe(app, end, start)
            time.sleep(2.0)
            stall = watch.stop()
            self.shot(app, "end")
            if not app.alive():
                raise hostile.Failed("the app died (code %s)" % app.proc.returncode)
            events = server.snapshot()
            kind = "thumbnail" if which == "gallery" else "icon"
            fetched = len([e for e in events if e.get("event") == "done" and e["kind"] == kind])
            return {"peak": hostile.proc_status_kb(app.pid, "VmHWM") / 1024,
                    "rss": hostile.proc_status_kb(app.pid, "VmRSS") / 1024,
                    "stall": stall, "fetched": fetched}
        finally:
            self.finish(home, server, server_log, app, "measure")


FIGURES = [
    ("peak", "peak RSS (VmHWM), MB", "%.0f"),
    ("rss", "RSS at the end, MB", "%.0f"),
    ("stall", "longest main-thread stall, ms", "%.0f"),
    ("fetched", "pictures fetched", "%.0f"),
]


def report(results, args):
    commit = subprocess.run(["git", "-C", ROOT, "log", "-1", "--format=%h %s"], capture_output=True,
                            text=True).stdout.strip()
    lines = ["Large pictures in the whole app (%s, --device %s, %d run(s) each)" % (args.binary, args.device, args.runs),
             "checkout: %s" % (commit or "unknown"),
             "min / median / max over the runs; MB = MiB", ""]
    lines.append("figure".ljust(32) + "".join(n.rjust(22) for n in results))
    for key, label, fmt in FIGURES:
        row = label.ljust(32)
        for name in results:
            row += hostile.triple([r.get(key) for r in results[name]], fmt).rjust(22)
        lines.append(row)
    for name in results:
        for i, r in enumerate(results[name], 1):
            if "error" in r:
                lines.append("%s run %d: FAILED: %s" % (name, i, r["error"]))
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", default=os.path.join(os.environ.get("ZOLTO_BUILD_DIR", os.path.join(ROOT, "build")),
                                                         "zolto"))
    parser.add_argument("--device", choices=sorted(GRID_BUTTON), default="phone")
    parser.add_argument("--display", default=":92", help="the Xvfb display number to use")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--out", default=None, help="folder for screenshots and logs (default: a new temporary one)")
    parser.add_argument("--results", default=None, help="also write the table to this file")
    parser.add_argument("scenarios", nargs="*", default=list(SCENARIOS), help="of: " + ", ".join(SCENARIOS))
    args = parser.parse_args()
    args.binary = os.path.abspath(args.binary)
    args.cap, args.quit_after, args.taps = 60, 1.0, 0
    if not os.access(args.binary, os.X_OK):
        sys.exit("no app at %s: build it first (scripts/build.sh)" % args.binary)
    args.out = args.out or tempfile.mkdtemp(prefix="zolto-pixels-out-")
    os.makedirs(args.out, exist_ok=True)
    print("screenshots and logs: %s" % args.out, flush=True)
    pictures = make_pictures(args.out)
    hostile.CONTROL = True

    results = {}
    for name in args.scenarios:
        served, picture, _ = SCENARIOS[name]
        args.server_args = ["--videos", str(VIDEOS), "--" + served, pictures[picture]]
        results[name] = []
        for index in range(1, args.runs + 1):
            for attempt in range(3):
                # A display of its own for each launch: a display lost on the way costs that launch
                # only, which is tried again.
                display = hostile.Display(1280, 1280, args.display)
                try:
                    entry = PictureRun(args, display, name, index, args.out).measure()
                except hostile.Failed as e:
                    entry = {"error": str(e)}
                finally:
                    display.stop()
                if "error" not in entry:
                    break
                print("%s run %d: %s; again" % (name, index, entry["error"]), flush=True)
            results[name].append(entry)
            print("%s run %d: %s" % (name, index, entry), flush=True)
    hostile.publish(report(results, args), args.results)


if __name__ == "__main__":
    main()
