#!/usr/bin/env python3
"""A long day's work on the real perumo: a seeded random mix of everything a user does,
driven through the X server like a user's mouse and keyboard, with the program's resident
memory, open descriptors and threads read from /proc at intervals and a verdict at the end.

Budgets (the verdict):
- after the first minute, the memory the program holds (the bytes its allocator has handed
  out, read by scripts/heap_probe.c inside the program) grows by at most 1 MB per 10,000
  actions, counted in whole blocks of 10,000 (a run of up to 10,000 actions may grow by
  1 MB); the lowest figure of the first quarter after that minute is held against the lowest
  of the last quarter;
- resident memory is printed, not judged: it rises for the first minutes without a leak, as
  pages of the font files are read and the C library keeps freed memory (+1.7 MB in the
  second minute of a 2-minute run on 2 cores, where the memory held grew by 0.24 MB), and
  later moves between levels up to 2 MB apart (68.3 to 70.4 MB from the third to the tenth
  minute of one run, where the memory held stayed within 0.3 MB). A leak of what the
  program allocates shows in the memory held long before it shows there;
- open descriptors and threads never exceed what the first minute reached; the threads of
  Qt's thread pool, which start when work is queued and end after 30 s without any, are
  counted apart and held to the pool's size;
- the program never stops answering: every action is answered (a ping through the window
  system comes back after it) within 2 s, and every visible effect the action must have
  shows within 2 s;
- no window appears other than the two windows and the dialog or message an action expects.

Memory, descriptors and threads are read in a quiet moment: speech stopped and the program
answered, half a second after the last action.

Usage: soak.py --binary build/bin/perumo --minutes 60 [--seed N] [--keep DIR]
"""

import argparse
import collections
import ctypes
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile
import signal
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import console_geometry  # noqa: E402
import xdrive  # noqa: E402

CONSOLE = "集中操作盤"
PANEL = "ペルモ - 型番:perumo"
QUESTION = "ペルモの終了確認"
OPTIONS = "オプション"
VOICE = "音声の調節"
ROUTE_MESSAGE = "perumo"
ANSWER_S = 2.0

# Console controls, pixels inside the console window: the program's own table of them
# (console_geometry.py), read once the binary is known.
KEYS = {}                  # keypad key k: 0..9, 10 系統, 11 区間
RESET = None               # リセット under the keypad
ENTRY_DISPLAY = None       # route and section digits above the keypad
STEP_BACK = STEP_NEXT = None
TAPE_BACK = TAPE_NEXT = TAPE_STOP = TAPE_SET = None
CLEAR = CLEAR_RECT = None  # 表示消去
BACKLIGHT = []
BACKLIGHT_RECT = None
LATE_NIGHT = LATE_NIGHT_RECT = None
LATE_NIGHT_MARK = None     # where its check mark shows, light on dark blue
SCROLL_BARS = []           # the speed and interval bars
OPTIONS_BUTTON = PREVIEW = None


def read_console_places(binary):
    global RESET, ENTRY_DISPLAY, STEP_BACK, STEP_NEXT, TAPE_BACK, TAPE_NEXT, TAPE_STOP
    global TAPE_SET, CLEAR, CLEAR_RECT, BACKLIGHT, BACKLIGHT_RECT, LATE_NIGHT
    global LATE_NIGHT_RECT, LATE_NIGHT_MARK, SCROLL_BARS, OPTIONS_BUTTON, PREVIEW
    g = console_geometry.load(binary)
    mid = console_geometry.centre
    for k in range(12):
        KEYS[k] = mid(g[f"CommandButton1[{k}]"])
    RESET = mid(g["Command1[1]"])
    ENTRY_DISPLAY = console_geometry.union(g["Label2[0]"], g["Label2[2]"])
    STEP_BACK, STEP_NEXT = mid(g["Command2[0]"]), mid(g["Command2[1]"])
    TAPE_BACK, TAPE_NEXT = mid(g["cmdTapeBack"]), mid(g["cmdTapeNext"])
    TAPE_STOP, TAPE_SET = mid(g["cmdTapeStop"]), mid(g["cmdTapeSet"])
    x, y, w, h = g["Check1"]
    CLEAR, CLEAR_RECT = mid(g["Check1"]), (x + 1, y + 1, w - 2, h - 2)  # inside its border
    BACKLIGHT = [mid(g[f"Option4[{m}]"]) for m in range(3)]
    BACKLIGHT_RECT = console_geometry.union(*(g[f"Option4[{m}]"] for m in range(3)))
    LATE_NIGHT, LATE_NIGHT_RECT = mid(g["Check2"]), g["Check2"]
    x, y, w, h = g["Check2"]
    LATE_NIGHT_MARK = (x + 3, y + 1, 16, 18)
    SCROLL_BARS = [g["HScroll1[0]"], g["HScroll1[1]"]]
    OPTIONS_BUTTON, PREVIEW = mid(g["Command4"]), mid(g["Check4"])


def key_xy(k):
    return KEYS[k]


# Panel: the 72 fare cells.
CELLS_RECT = (129, 47, 676, 215)
FACE_RECT = (75, 0, 752, 284)  # all but the stop name, which moves on its own


def end_with_the_driver():
    # The X server and the program end with this script, also when it is killed.
    ctypes.CDLL(None).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


class Failure(Exception):
    pass


# Qt's global thread pool starts a thread when work is queued and none is free, up to one per
# core, and ends a thread that had nothing to do for 30 s; each has one descriptor (its event
# dispatcher's). They come and go with the work, so they are counted apart and held to the
# pool's size.
POOLED = "Thread (pooled)"
POOL_SIZE = len(os.sched_getaffinity(0))


def build_probe(folder):
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "heap_probe.c")
    probe = os.path.join(folder, "heap_probe.so")
    cc = shutil.which("cc") or shutil.which("gcc") or shutil.which("clang")
    if not cc:
        raise Failure("no C compiler to build the heap probe (scripts/setup.sh installs one)")
    subprocess.run([cc, "-shared", "-fPIC", "-O2", "-pthread", source, "-o", probe], check=True)
    return probe


def held_mb(path):
    """What the program's allocator holds, in MB, as the probe last wrote it."""
    try:
        with open(path) as f:
            return int(f.read()) / (1024 * 1024)
    except (OSError, ValueError):
        raise Failure("the heap probe wrote no figure") from None


def proc_figures(pid):
    """RSS in MB, then descriptors and threads not of the thread pool, then pool threads."""
    rss = 0.0
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                rss = int(line.split()[1]) / 1024
    pooled = threads = 0
    for t in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{t}/comm") as f:
                pooled += f.read().strip() == POOLED
            threads += 1
        except OSError:
            pass  # a thread that has just ended
    fds = len(os.listdir(f"/proc/{pid}/fd"))
    return rss, fds - pooled, threads - pooled, pooled


def read_tape_flags(path):
    """Step flags of the announcement file's entries, in order."""
    flags = []
    with open(path, "rb") as f:
        for raw in f.read().decode("cp932").splitlines():
            flags.append(int(raw.rsplit(",", 2)[1]))
    return flags


def fare_rows(fare_csv):
    """The fare values of each stop of the route, in order."""
    with open(fare_csv, encoding="utf-8") as f:
        lines = [line.rstrip("\n").split(",") for line in f if line.strip()][1:]
    return [[int(v) for v in fields[2:]] for fields in lines]


class Soak:
    def __init__(self, args):
        self.args = args
        self.rng = random.Random(args.seed)
        self.actions = 0
        self.counts = {}
        self.recent = collections.deque(maxlen=25)  # the last actions, for a failure's report
        self.worst_answer = 0.0
        self.samples = []  # (elapsed s, actions, rss, fds, threads, pooled threads, held)
        self.work = tempfile.mkdtemp(prefix="perumo-soak-")
        self.keep = args.keep
        self.xvfb = self.app = None

    # --- the program and its X server ---------------------------------------------------

    def start(self):
        repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        shutil.copytree(os.path.join(repo, "samples"), self.work, dirs_exist_ok=True)
        binary = os.path.abspath(self.args.binary)
        shutil.copy(binary, os.path.join(self.work, "perumo"))
        # The bus vocabulary is looked for beside the program; without it there is no speech.
        shutil.copy(os.path.join(os.path.dirname(binary), "perumo-bus.dic"), self.work)
        self.flags = read_tape_flags(os.path.join(self.work, "announce", "1tp.csv"))
        self.fares = fare_rows(os.path.join(self.work, "fare", "1.csv"))
        self.stops = len(self.fares)

        r, w = os.pipe()
        # No reset when the last client leaves: one connecting meanwhile would be dropped.
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-noreset", "-screen", "0", "1280x800x24",
             "-nolisten", "tcp"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=end_with_the_driver)
        os.close(w)
        number = b""
        end = time.monotonic() + 20
        while not number.endswith(b"\n") and time.monotonic() < end:
            chunk = os.read(r, 16)
            if not chunk:
                break
            number += chunk
        os.close(r)
        if not number.endswith(b"\n"):
            raise Failure("Xvfb gave no display number")
        self.display = ":" + number.decode().strip()
        env = dict(os.environ, DISPLAY=self.display, SDL_AUDIODRIVER="dummy", LC_ALL="C.UTF-8")
        env.pop("QT_QPA_PLATFORM", None)
        self.held_file = os.path.join(self.work, "heap-held")
        env["PERUMO_HEAP_PROBE"] = self.held_file
        env["LD_PRELOAD"] = " ".join(filter(None, [build_probe(self.work),
                                                   os.environ.get("LD_PRELOAD")]))
        self.log = open(os.path.join(self.work, "perumo.log"), "w")
        self.app = subprocess.Popen(["./perumo"], cwd=self.work, env=env, stdout=self.log,
                                    stderr=subprocess.STDOUT, preexec_fn=end_with_the_driver)
        self.x = xdrive.Display(self.display)
        self.console = self.x.find(CONSOLE, 30)
        self.panel = self.x.find(PANEL, 30)
        if not self.console or not self.panel:
            raise Failure("the program's windows did not show")
        self.answered()

    def stop(self):
        if self.app and self.app.poll() is None:
            self.app.kill()
            self.app.wait()
        if self.xvfb and self.xvfb.poll() is None:
            self.xvfb.terminate()
            self.xvfb.wait()

    def keep_evidence(self, why):
        folder = self.keep or tempfile.mkdtemp(prefix="perumo-soak-failed-")
        os.makedirs(folder, exist_ok=True)
        subprocess.run(["import", "-display", self.display, "-window", "root",
                        os.path.join(folder, "failure.png")], stderr=subprocess.DEVNULL)
        shutil.copy(os.path.join(self.work, "perumo.log"), folder)
        print(f"failure evidence kept in {folder}", flush=True)

    # --- what the program must show -----------------------------------------------------

    def answered(self):
        if self.app.poll() is not None:
            raise Failure(f"the program ended (exit status {self.app.returncode})")
        t = self.x.ping(self.console, ANSWER_S)
        if t is None:
            raise Failure(f"the program did not answer within {ANSWER_S:.0f} s")
        self.worst_answer = max(self.worst_answer, t)

    def windows(self):
        return [t for _, t in self.x.top_windows()]

    def only_windows(self, allowed):
        extra = [t for t in self.windows() if t not in (CONSOLE, PANEL) + tuple(allowed)]
        if extra:
            raise Failure(f"unexpected window: {extra}")

    def wait_window(self, title, shown=True):
        end = time.monotonic() + ANSWER_S
        while True:
            found = self.x.find(title, 0)
            if bool(found) == shown:
                return found
            if time.monotonic() > end:
                state = "appear" if shown else "go away"
                raise Failure(f"the window \"{title}\" did not {state} within {ANSWER_S:.0f} s")
            time.sleep(0.02)

    def grab(self, window, rect):
        return self.x.grab(window, *rect)

    def wait_change(self, window, rect, before, what):
        end = time.monotonic() + ANSWER_S
        while True:
            now = self.grab(window, rect)
            if now is not None and now != before:
                return now
            if time.monotonic() > end:
                raise Failure(f"{what}: nothing changed within {ANSWER_S:.0f} s")
            time.sleep(0.02)

    def settled(self, window, rect):
        """The rectangle once three readings 60 ms apart agree (at most 2 s): a change that an
        earlier action started, such as the panel's new backlight face, is then no longer
        taken for the effect of the next one."""
        end = time.monotonic() + ANSWER_S
        last = self.grab(window, rect)
        same = 0
        while time.monotonic() < end and same < 2:
            time.sleep(0.06)
            now = self.grab(window, rect)
            same = same + 1 if now == last else 0
            last = now
        return last

    # --- the model of what the console is in --------------------------------------------

    def reset_model(self):
        self.field = "section"
        self.route_text = None   # unknown until 系統 clears it
        self.section_text = None
        self.route_set = False
        self.stop_index = 0
        self.section_no = 1       # the fare cells from this one on show the stop's fares
        self.shown = [0] * 72     # what each fare cell shows (0: blank), as stored fares
        self.tape = False         # an announcement file is loaded and the tape can be used
        self.tape_index = 0
        self.cleared = False
        self.late = self.late_night_on()  # as the settings brought it
        self.backlight = None     # unknown until first switched
        self.preview = False

    # --- actions -------------------------------------------------------------------------

    def count(self, name):
        self.recent.append(f"{self.actions + 1} {name}: stop {self.stop_index + 1}, section "
                           f"{self.section_no}, tape {self.tape_index if self.tape else '-'}, "
                           f"cleared {self.cleared}")
        self.actions += 1
        self.counts[name] = self.counts.get(name, 0) + 1

    def click(self, xy, name):
        self.x.click(self.console, *xy)
        self.count(name)

    def press_key(self, k):
        """A keypad key; the digits above it must change as the keypad's rules say."""
        before = self.grab(self.console, ENTRY_DISPLAY)
        change = False
        if not self.cleared:
            # A display never seen empty holds what the settings brought: not checked.
            if k == 10:
                change = bool(self.route_text)
                self.field, self.route_text = "route", ""
            elif k == 11:
                change = bool(self.section_text)
                self.field, self.section_text = "section", ""
            else:
                text = self.route_text if self.field == "route" else self.section_text
                limit = 5 if self.field == "route" else 3
                if text is not None and len(text) < limit:
                    change = True
                    text += str(k)
                if self.field == "route":
                    self.route_text = text
                else:
                    self.section_text = text
        self.click(key_xy(k), "keypad")
        self.answered()
        if change:
            self.wait_change(self.console, ENTRY_DISPLAY, before, f"keypad key {k}")

    def enter(self, route, section):
        for k in [10] + [int(c) for c in route] + [11] + [int(c) for c in section]:
            self.press_key(k)

    def set_route(self):
        """A route that exists, at a section it has: the lamp test, then the stop."""
        if self.cleared:
            self.display_clear()  # the keypad is out of reach while the display is cleared
        section = self.rng.randint(1, self.stops - 1)
        self.enter("1", str(section))
        before = self.settled(self.panel, CELLS_RECT)
        self.click(RESET, "route set")
        self.answered()
        self.wait_change(self.panel, CELLS_RECT, before, "route set (lamp test)")
        # The lamp test holds the console for 3 s; input waits until it is over.
        time.sleep(3.2)
        self.answered()
        self.route_set, self.stop_index, self.section_no = True, section - 1, section
        self.shown = [0] * 72  # the lamp test ends with every cell at 0
        self.show_stop()
        self.tape, self.tape_index = True, 0
        self.only_windows([])

    def refused_route(self):
        """A route without a fare file, or a section beyond the route's stops."""
        if self.cleared:
            self.display_clear()
        if self.rng.random() < 0.5:
            route, section = str(self.rng.randint(2, 99)), "1"
            self.tape = False  # its announcements are looked for, and there are none
        else:
            route, section = "1", str(self.rng.randint(self.stops, 300))
            self.tape, self.tape_index = True, 0
        self.enter(route, section)
        # The route and section are taken before the route is refused.
        self.section_no = min(max(int(section), 1), 300)
        self.click(RESET, "route refused")
        box = self.wait_window(ROUTE_MESSAGE)
        self.only_windows([ROUTE_MESSAGE])
        self.x.key(box, "Return")
        self.wait_window(ROUTE_MESSAGE, shown=False)
        self.answered()

    def late_night_on(self):
        pixels = self.grab(self.console, LATE_NIGHT_MARK) or b""
        # 32-bit pixels, blue first: the mark is drawn in the label's light yellow.
        light = sum(1 for i in range(0, len(pixels) - 3, 4)
                    if pixels[i + 1] > 200 and pixels[i + 2] > 200)
        return light > 5

    def show_stop(self):
        """The cells from the section on take the stop's fares (doubled at late-night fares);
        the ones before keep what they showed."""
        row = self.fares[self.stop_index]
        for i in range(self.section_no - 1, 72):
            v = row[i] if i < len(row) else 0
            self.shown[i] = v * 2 if self.late and v != -1 else v

    def expect_step(self, forward):
        """Moves the model a step this way; whether the fare cells then show something else."""
        if forward and self.stop_index + 1 < self.stops:
            self.stop_index += 1
        elif not forward and self.stop_index > 0:
            self.stop_index -= 1
        else:
            return False
        was = list(self.shown)
        self.show_stop()
        return self.shown != was

    def step(self, forward):
        before = self.settled(self.panel, CELLS_RECT)
        moves = self.route_set and not self.cleared and self.expect_step(forward)
        self.click(STEP_NEXT if forward else STEP_BACK, "step")
        self.answered()
        if moves:
            self.wait_change(self.panel, CELLS_RECT, before, "step")

    def tape_press(self, forward):
        usable = self.route_set and self.tape and not self.cleared
        moves = False
        if usable:
            # An entry whose step flag is 1 steps the fares too, also when next stays on
            # the last entry.
            n = len(self.flags)
            self.tape_index = min(self.tape_index + 1, n) if forward else max(
                self.tape_index - 1, 1)
            if self.tape_index >= 1 and self.flags[self.tape_index - 1] == 1:
                moves = self.expect_step(forward)
        before = self.settled(self.panel, CELLS_RECT)
        self.click(TAPE_NEXT if forward else TAPE_BACK, "tape")
        self.answered()
        if moves:
            self.wait_change(self.panel, CELLS_RECT, before, "tape step")

    def tape_stop(self):
        self.click(TAPE_STOP, "tape stop")
        self.answered()

    def voice_dialog(self):
        if not (self.route_set and self.tape and not self.cleared):
            return
        self.click(TAPE_SET, "voice dialog")
        box = self.wait_window(VOICE)
        self.only_windows([VOICE])
        self.x.key(box, "Escape")
        self.wait_window(VOICE, shown=False)
        self.answered()

    def display_clear(self):
        if not self.route_set:
            return
        before = self.grab(self.console, CLEAR_RECT)
        self.click(CLEAR, "display clear")
        self.answered()
        self.wait_change(self.console, CLEAR_RECT, before, "display clear")
        self.cleared = not self.cleared
        if self.cleared:
            self.shown = [0] * 72
        else:
            self.show_stop()

    def backlight_switch(self):
        mode = self.rng.choice([m for m in range(3) if m != self.backlight])
        before = self.grab(self.console, BACKLIGHT_RECT)
        self.click(BACKLIGHT[mode], "backlight")
        self.answered()
        if self.backlight is not None:
            self.wait_change(self.console, BACKLIGHT_RECT, before, f"backlight {mode}")
        # The panel takes the mode's face and colours (two modes may look alike), perhaps a
        # moment later: the next action's check waits for it to stand still.
        self.settled(self.panel, FACE_RECT)
        self.backlight = mode
        self.only_windows([])

    def late_night(self):
        before = self.grab(self.console, LATE_NIGHT_RECT)
        self.click(LATE_NIGHT, "late-night")
        self.answered()
        if not self.cleared:
            self.wait_change(self.console, LATE_NIGHT_RECT, before, "late-night")
            self.late = not self.late  # the cells keep what they show until the next stop

    def scroll_setting(self):
        x0, y0, w, h = self.rng.choice(SCROLL_BARS)
        self.click((x0 + self.rng.randint(2, w - 3), y0 + h // 2), "scroll setting")
        self.answered()

    def options_dialog(self):
        self.click(OPTIONS_BUTTON, "options dialog")
        dialog = self.wait_window(OPTIONS)
        self.only_windows([OPTIONS])
        # OK, at the bottom right: the dialog has no cancel and ignores Escape and its close.
        w, h = self.x.size(dialog)
        self.x.click(dialog, w - 51, h - 18)
        self.wait_window(OPTIONS, shown=False)
        self.answered()

    def ticket_preview(self):
        before = self.x.size(self.console)
        self.click(PREVIEW, "ticket preview")
        self.answered()
        end = time.monotonic() + ANSWER_S
        while self.x.size(self.console) == before:
            if time.monotonic() > end:
                raise Failure("the ticket preview did not open or close within 2 s")
            time.sleep(0.02)
        self.preview = not self.preview
        self.only_windows([])

    def close_question(self):
        self.x.delete_window(self.console)
        self.count("close question")
        box = self.wait_window(QUESTION)
        self.only_windows([QUESTION])
        self.x.key(box, "n")
        self.wait_window(QUESTION, shown=False)
        self.answered()
        if self.app.poll() is not None:
            raise Failure("the program ended after No")

    # --- the mix -------------------------------------------------------------------------

    def kinds(self):
        return [
            (14, "keypad", lambda: self.press_key(self.rng.randint(0, 11))),
            (3, "route set", self.set_route),
            (2, "route refused", self.refused_route),
            (14, "step forward", lambda: self.step(True)),
            (10, "step back", lambda: self.step(False)),
            (5, "tape next", lambda: self.tape_press(True)),
            (3, "tape back", lambda: self.tape_press(False)),
            (1, "tape stop", self.tape_stop),
            (0.3, "voice dialog", self.voice_dialog),
            (2, "display clear", self.display_clear),
            (3, "backlight", self.backlight_switch),
            (2, "late-night", self.late_night),
            (3, "scroll setting", self.scroll_setting),
            (0.5, "options dialog", self.options_dialog),
            (1, "ticket preview", self.ticket_preview),
            (0.5, "close question", self.close_question),
        ]

    def quiet_figures(self):
        self.x.click(self.console, *TAPE_STOP)
        self.answered()
        time.sleep(0.5)
        self.answered()
        return proc_figures(self.app.pid)

    def sample(self, start):
        rss, fds, threads, pooled = self.quiet_figures()
        held = held_mb(self.held_file)
        elapsed = time.monotonic() - start
        self.samples.append((elapsed, self.actions, rss, fds, threads, pooled, held))
        print(f"{elapsed / 60:6.1f} min  {self.actions:7d} actions  held {held:6.2f} MB  "
              f"RSS {rss:6.1f} MB  "
              f"fds {fds:3d}  threads {threads:3d} + pool {pooled:2d}  "
              f"slowest answer {self.worst_answer:.2f} s", flush=True)

    def run(self):
        print(f"seed {self.args.seed}", flush=True)
        self.start()
        self.reset_model()
        kinds = self.kinds()
        weights = [w for w, _, _ in kinds]
        start = time.monotonic()
        duration = self.args.minutes * 60
        interval = self.args.interval
        next_sample = start + min(interval, 60)
        warm_end = start + 60
        warm_sampled = False
        # A route first, then every kind once, so the first minute has done everything.
        self.set_route()
        tour = kinds[:]
        self.rng.shuffle(tour)
        queue = [f for _, _, f in tour]
        while time.monotonic() - start < duration:
            action = queue.pop(0) if queue else self.rng.choices(kinds, weights)[0][2]
            action()
            self.only_windows([])
            now = time.monotonic()
            if not warm_sampled and now >= warm_end:
                self.sample(start)
                self.warm = self.samples[-1]
                self.warm_index = len(self.samples) - 1
                warm_sampled = True
                next_sample = now + interval
            elif now >= next_sample:
                self.sample(start)
                next_sample = now + interval
        self.sample(start)
        return self.verdict()

    def verdict(self):
        if not hasattr(self, "warm") or len(self.samples) < self.warm_index + 5:
            raise Failure("the run was too short for figures after its first minute")
        first = self.samples[:self.warm_index + 1]
        after = self.samples[self.warm_index + 1:]
        # Both figures move between a few levels, resident memory some MB apart as the C
        # library keeps freed memory or gives it back. A leak raises the lowest level, so the
        # lowest of the first quarter after the point judged from is held against the lowest
        # of the last quarter.
        def growth(since, field):
            span = self.samples[-1][0] - since[0]
            later = [s for s in self.samples if s[0] > since[0]]
            start = [s for s in later if s[0] <= since[0] + span / 4] + [since]
            end = [s for s in later if s[0] >= self.samples[-1][0] - span / 4]
            low, high = min(s[field] for s in start), min(s[field] for s in end)
            return low, high, self.samples[-1][1] - since[1]

        def allowed(actions):
            return max(1, math.ceil(actions / 10000)) * 1.0

        start_held, end_held, counted = growth(self.warm, 6)
        held_grown = end_held - start_held
        start_rss, end_rss, _ = growth(self.warm, 2)
        grown = end_rss - start_rss
        max_fds = max(s[3] for s in first)
        max_threads = max(s[4] for s in first)
        later_fds = max((s[3] for s in after), default=0)
        later_threads = max((s[4] for s in after), default=0)
        most_pooled = max(s[5] for s in self.samples)
        print()
        print(f"actions: {self.samples[-1][1]} in {self.samples[-1][0] / 60:.1f} min; "
              + ", ".join(f"{k} {v}" for k, v in sorted(self.counts.items())))
        print(f"memory held after the first minute: {start_held:.2f} -> {end_held:.2f} MB "
              f"({held_grown:+.2f} MB over {counted} actions; budget {allowed(counted):.0f} MB)")
        print(f"resident memory after the first minute: {start_rss:.1f} -> {end_rss:.1f} MB "
              f"({grown:+.2f} MB; printed, not judged)")
        print(f"open descriptors: first minute at most {max_fds}, later at most {later_fds}")
        print(f"threads: first minute at most {max_threads}, later at most {later_threads}; "
              f"thread pool at most {most_pooled} of {POOL_SIZE}")
        print(f"slowest answer: {self.worst_answer:.2f} s (budget {ANSWER_S:.0f} s)")
        failed = []
        if held_grown > allowed(counted):
            failed.append("the memory the program holds grew beyond its budget")
        if later_fds > max_fds:
            failed.append("open descriptors grew")
        if later_threads > max_threads:
            failed.append("threads grew")
        if most_pooled > POOL_SIZE:
            failed.append("the thread pool grew beyond its size")
        return failed


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--binary", required=True)
    p.add_argument("--minutes", type=float, default=10)
    p.add_argument("--seed", type=int, default=None)
    p.add_argument("--interval", type=float, default=None,
                   help="seconds between figures (default: a twentieth of the run, 6..120)")
    p.add_argument("--keep", help="folder for a failure's screenshot and the program's log")
    args = p.parse_args()
    if args.seed is None:
        args.seed = random.SystemRandom().randrange(1, 2**31)
    if args.interval is None:
        args.interval = min(120.0, max(6.0, args.minutes * 3))
    read_console_places(os.path.abspath(args.binary))
    soak = Soak(args)
    try:
        failed = soak.run()
    except Failure as e:
        print(f"\nFAILED after {soak.actions} actions: {e}", flush=True)
        print("the last actions, each with the state before it:")
        for line in soak.recent:
            print("  " + line)
        soak.keep_evidence(str(e))
        failed = [str(e)]
    finally:
        soak.stop()
    print(f"seed {args.seed} (replay: --seed {args.seed})")
    if failed:
        print("verdict: FAIL: " + "; ".join(failed))
        return 1
    print("verdict: PASS")
    shutil.rmtree(soak.work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
