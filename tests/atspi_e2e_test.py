#!/usr/bin/python3
"""A whole game against the computer, played with the keyboard alone and read as a screen reader
reads it.

The built program runs on an X server of its own with the desktop's accessibility bus (AT-SPI).
Real X key events (xdotool) move the focus with Tab, start the game with Return on 開始, move the
board's cursor with the arrow keys and play with Space, Return and Enter. After every move, the
person's and the computer's, the score line, the status line, the turn label and all 64 squares
are read through AT-SPI, as a screen reader reads them, and compared with the board read from a
screenshot of the window; the person's moves and the computer's are checked against the rules,
and the events a screen reader hears (the focus, changed names) against what changed.

Run it under a session bus of its own, with Debian's Python 3, where python3-pyatspi installs:
    dbus-run-session -- /usr/bin/python3 tests/atspi_e2e_test.py build/zaruki
"""

import ctypes
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

CELL = 30  # the window at 96 dots per inch
WINDOW_SIZE = (398, 322)
GREEN, BLACK, WHITE, YELLOW = (0, 128, 0), (0, 0, 0), (255, 255, 255), (255, 255, 0)
DISC_OF_NAME = {"白": "W", "黒": "B", "空": "."}
RESULTS = {"黒の勝ち", "白の勝ち", "引き分け"}
THINKING = "Computer思考中"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


# ---------------------------------------------------------------------------------------------
# The rules, worked out here from the board alone, to check the game's moves against.

def opposite(disc):
    return "B" if disc == "W" else "W"


def turned_by(board, c, r, me):
    """The squares a disc of `me` on (c, r) turns; board maps (c, r) to 'W', 'B' or '.'."""
    if board[(c, r)] != ".":
        return []
    turned = []
    for dx in (-1, 0, 1):
        for dy in (-1, 0, 1):
            if dx == 0 and dy == 0:
                continue
            line = []
            x, y = c + dx, r + dy
            while 1 <= x <= 8 and 1 <= y <= 8 and board[(x, y)] == opposite(me):
                line.append((x, y))
                x, y = x + dx, y + dy
            if line and 1 <= x <= 8 and 1 <= y <= 8 and board[(x, y)] == me:
                turned += line
    return turned


def legal_squares(board, me):
    """In the order a player reads the board: row by row, left to right."""
    return [(c, r) for r in range(1, 9) for c in range(1, 9) if turned_by(board, c, r, me)]


def played(board, c, r, me):
    after = dict(board)
    for square in turned_by(board, c, r, me) + [(c, r)]:
        after[square] = me
    return after


def text_of(board):
    return "\n".join("".join(board[(c, r)] for c in range(1, 9)) for r in range(1, 9))


def counts(board):
    values = list(board.values())
    return values.count("W"), values.count("B")


def opening():
    board = {(c, r): "." for c in range(1, 9) for r in range(1, 9)}
    board[(4, 4)] = board[(5, 5)] = "B"
    board[(5, 4)] = board[(4, 5)] = "W"
    return board


# ---------------------------------------------------------------------------------------------
# Processes: everything started here ends here, grandchildren included.

class Processes:
    def __init__(self):
        # Orphans of the processes started here (the accessibility bus's daemon and registry)
        # become children of this one, to be ended and reaped at the end.
        ctypes.CDLL(None, use_errno=True).prctl(36, 1, 0, 0, 0)  # PR_SET_CHILD_SUBREAPER
        self.started = []

    @staticmethod
    def end_with_this_one():
        """In a started process before it runs its program: it gets SIGKILL when this one ends,
        however this one ends, so that nothing is left holding the test runner's output."""
        ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL, 0, 0, 0)  # PR_SET_PDEATHSIG

    def start(self, argv, **kwargs):
        process = subprocess.Popen(argv, preexec_fn=self.end_with_this_one, **kwargs)
        self.started.append(process)
        return process

    @staticmethod
    def children():
        mine = str(os.getpid())
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if fields[1] == mine and fields[0] != "Z":
                found.append(int(entry))
        return found

    def end_all(self):
        """Ends what was started, the X server last, once nothing else is left to talk to it."""
        for process in reversed(self.started):
            if process is self.started[0]:
                deadline = time.time() + 3
                while set(self.children()) - {process.pid} and time.time() < deadline:
                    self.reap()
                    time.sleep(0.05)
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(3)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        for pid in self.children():
            os.kill(pid, signal.SIGKILL)
        time.sleep(0.1)
        self.reap()

    @staticmethod
    def reap():
        while True:
            try:
                pid, _ = os.waitpid(-1, os.WNOHANG)
            except ChildProcessError:
                return
            if pid == 0:
                return


def run(argv, **kwargs):
    return subprocess.run(argv, capture_output=True, timeout=10, check=False, **kwargs)


def start_xvfb(processes):
    """Xvfb picks a free display and writes its number to the descriptor it was given."""
    read_end, write_end = os.pipe()
    processes.start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                    pass_fds=(write_end,), stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    deadline = time.time() + 15
    while not number.endswith(b"\n") and time.time() < deadline:
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    check(number.endswith(b"\n"), "Xvfb did not report its display")
    return ":" + number.decode().strip()


def bus_launcher():
    listed = run(["dpkg-query", "-L", "at-spi2-core"], text=True).stdout.split()
    for path in listed:
        if path.endswith("/at-spi-bus-launcher") and os.access(path, os.X_OK):
            return path
    raise Failure("at-spi-bus-launcher not found; install at-spi2-core")


def wait_for_accessibility_bus(launcher):
    """The launcher owns org.a11y.Bus on the session bus: clients ask it where the bus is."""
    from gi.repository import Gio, GLib
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    deadline = time.time() + 10
    while time.time() < deadline:
        check(launcher.poll() is None, "at-spi-bus-launcher ended")
        try:
            owner = session.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                      "GetConnectionUnixProcessID", GLib.Variant("(s)", ("org.a11y.Bus",)), None,
                                      Gio.DBusCallFlags.NONE, 1000, None).unpack()[0]
            check(owner == launcher.pid, "another accessibility bus runs on this session bus")
            return
        except GLib.Error:
            time.sleep(0.05)
    raise Failure("the accessibility bus did not come up")


# ---------------------------------------------------------------------------------------------
# The window: screenshots and keys

class Window:
    def __init__(self, wid):
        self.wid = wid
        self.last_shot = None

    def shot(self):
        out = run(["import", "-window", self.wid, "-depth", "8", "ppm:-"])
        if out.returncode != 0:
            return None
        data = out.stdout
        match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
        if not match:
            return None
        width, height = int(match.group(1)), int(match.group(2))
        pixels = data[match.end():]
        if int(match.group(3)) > 255 or len(pixels) < width * height * 3:
            return None
        # One of another size (a window partly off the screen comes out short) is never read.
        check((width, height) == WINDOW_SIZE, f"the screenshot is {width} x {height}, the window {WINDOW_SIZE}")
        self.last_shot = (width, height, pixels)
        return self.last_shot

    @staticmethod
    def pixel(shot, x, y):
        width, _, pixels = shot
        i = (y * width + x) * 3
        return tuple(pixels[i:i + 3])

    def seen(self):
        """The board as the screenshot shows it; None when no screenshot came."""
        shot = self.shot()
        if not shot:
            return None

        def disc(colour):
            for want, code in ((GREEN, "."), (BLACK, "B"), (WHITE, "W")):
                if all(abs(a - b) <= 24 for a, b in zip(colour, want)):
                    return code
            return "?"

        return {(c, r): disc(self.pixel(shot, CELL * c + CELL // 2, CELL * r + CELL // 2))
                for c in range(1, 9) for r in range(1, 9)}

    def cursor_drawn_at(self, c, r):
        """The cursor's yellow on the left grid line of square (c, r), beside its disc."""
        shot = self.last_shot or self.shot()
        return self.pixel(shot, CELL * c, CELL * r + CELL // 2) == YELLOW

    def keep_shot(self, name):
        if self.last_shot:
            width, height, pixels = self.last_shot
            with open(name, "wb") as out:
                out.write(b"P6\n%d %d\n255\n" % (width, height) + pixels[:width * height * 3])

    def keys(self, *keys):
        out = run(["xdotool", "key", "--delay", "40"] + list(keys))
        check(out.returncode == 0, f"xdotool could not press {keys}")


# ---------------------------------------------------------------------------------------------
# The window as a screen reader reads it

class Reader:
    def __init__(self):
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import GLib
        import pyatspi
        self.pyatspi = pyatspi
        self.context = GLib.MainContext.default()
        self.events = []
        pyatspi.Registry.registerEventListener(self.heard, "focus:", "object:property-change:accessible-name")

    def heard(self, event):
        try:
            role = event.source.getRoleName()
            # The toolkit sends no name with a name change: the name is read as the event is
            # handled, as a screen reader reads it.
            name = event.source.name
        except Exception:  # the source went away
            return
        self.events.append((event.type, role, name))

    def pump(self, seconds=0.0):
        deadline = time.time() + seconds
        while True:
            while self.context.iteration(False):
                pass
            if time.time() >= deadline:
                return
            time.sleep(0.01)

    def take_events(self):
        self.pump(0.15)
        events, self.events = self.events, []
        return events

    def attach(self, application):
        desktop = self.pyatspi.Registry.getDesktop(0)
        deadline = time.time() + 10
        while time.time() < deadline:
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                if app is not None and app.name == application and app.childCount > 0:
                    self.app = app
                    self.frame = app.getChildAtIndex(0)
                    self.find_controls(self.frame)
                    return
            time.sleep(0.1)
        raise Failure(f"{application} is not on the accessibility bus")

    def find_controls(self, frame):
        # The caption ザルキＧａｍｅ, named in ordinary-width letters, which a voice reads as a word.
        check(frame.name == "ザルキGame", f"the window is named {frame.name!r}")
        check(frame.getRoleName() == "frame", f"the window reads as a {frame.getRoleName()!r}")
        children = [frame.getChildAtIndex(i) for i in range(frame.childCount)]
        # The board is a group of table cells that offers the table's rows and columns.
        tables = [c for c in children if "Table" in self.pyatspi.listInterfaces(c)]
        check(len(tables) == 1, "the window has no board with rows and columns")
        self.table = tables[0]
        check(self.table.name == "盤", f"the board is named {self.table.name!r}")
        check(self.table.getRoleName() == "panel", f"the board reads as a {self.table.getRoleName()!r}")
        cells = self.table.queryTable()
        check((cells.nRows, cells.nColumns) == (8, 8), "the board is not 8 by 8")

        def extents(o):
            return o.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)

        board_bottom = extents(self.table).y + extents(self.table).height
        labels = [c for c in children if c.getRoleName() == "label"]
        below = sorted((l for l in labels if extents(l).y >= board_bottom), key=lambda l: extents(l).x)
        beside = [l for l in labels if extents(l).y < board_bottom]
        check(len(below) == 2 and len(beside) == 1, "the score, status and turn labels are not where they belong")
        self.score, self.status = below
        self.turn = beside[0]

    def board(self):
        cells = self.table.queryTable()
        board = {}
        for r in range(1, 9):
            for c in range(1, 9):
                name = cells.getAccessibleAt(r - 1, c - 1).name
                match = re.fullmatch(r"(\d), (\d) (白|黒|空)", name)
                check(match and (int(match.group(1)), int(match.group(2))) == (c, r),
                      f"the cell in column {c}, row {r} is named {name!r}")
                board[(c, r)] = DISC_OF_NAME[match.group(3)]
        return board

    def read(self):
        return {"board": self.board(), "score": self.score.name, "status": self.status.name, "turn": self.turn.name}


# ---------------------------------------------------------------------------------------------
# The game

class Game:
    def __init__(self, window, reader):
        self.window = window
        self.reader = reader
        self.cursor = None
        self.steps = 0
        # The turn label names the side to move, after a move as after a pass.
        self.turn = "先手"

    def agreed(self, want_board, status_ok, limit=6.0):
        """Polls until what AT-SPI reads and what the screenshot shows agree with each other, and
        with a status line that `status_ok` accepts; when `want_board` is given, with that board
        and with the turn label the moves so far leave."""
        deadline = time.time() + limit
        last = "nothing read"
        while time.time() < deadline:
            self.reader.pump()
            heard = self.reader.read()
            board = self.window.seen()
            if board:
                white, black = counts(heard["board"])
                problems = []
                if heard["board"] != board:
                    problems.append("AT-SPI reads\n" + text_of(heard["board"]) + "\nthe screen shows\n" + text_of(board))
                if want_board is not None and heard["board"] != want_board:
                    problems.append("the rules want\n" + text_of(want_board))
                if heard["score"] != f"白： {white} 黒： {black}":
                    problems.append(f"score line {heard['score']!r} for {white} white and {black} black")
                if want_board is not None and heard["turn"] != self.turn:
                    problems.append(f"turn label {heard['turn']!r}, not {self.turn!r}")
                if not status_ok(heard["status"]):
                    problems.append(f"status line {heard['status']!r}")
                if not problems:
                    return heard
                last = "\n".join(problems)
            time.sleep(0.05)
        self.window.keep_shot("atspi-e2e-failure.ppm")
        raise Failure(f"after step {self.steps}: {last}")

    def focus_heard(self):
        return [(role, name) for kind, role, name in self.reader.take_events() if kind.startswith("focus")]

    def move_cursor(self, c, r):
        cc, cr = self.cursor
        keys = (["Right"] * (c - cc) + ["Left"] * (cc - c) + ["Down"] * (r - cr) + ["Up"] * (cr - r))
        if not keys:
            return
        self.reader.take_events()
        self.window.keys(*keys)
        deadline = time.time() + 3
        focused = []
        while time.time() < deadline:
            focused += self.focus_heard()
            if focused and re.match(rf"{c}, {r} ", focused[-1][1]):
                break
        check(focused and focused[-1][0] == "table cell" and re.match(rf"{c}, {r} ", focused[-1][1]),
              f"the cursor moved to ({c}, {r}) but the screen reader heard {focused[-3:]}")
        self.cursor = (c, r)
        # What the screen reader reads is where the player sees the cursor.
        self.window.shot()
        check(self.window.cursor_drawn_at(c, r), f"no cursor drawn on ({c}, {r})")

    @staticmethod
    def names_heard(events):
        """The new names of the squares, and of the other controls, that changes were heard of."""
        cells = set()
        lines = []
        for kind, role, name in events:
            if not kind.startswith("object:property-change"):
                continue
            if role == "table cell":
                cells.add(name)
            else:
                lines.append(name)
        return cells, lines

    @staticmethod
    def cell_names(before, after):
        return {f"{c}, {r} " + {"W": "白", "B": "黒", ".": "空"}[after[(c, r)]]
                for (c, r) in after if before[(c, r)] != after[(c, r)]}

    def play(self):
        reader, window = self.reader, self.window
        # The window as it opens; the keyboard focus is on the first player's choice.
        state = self.agreed(opening(), lambda s: s == "")
        window.keys("Tab")
        heard = self.focus_heard()
        check(heard[-1:] == [("radio button", "Computer")], f"the first Tab landed on {heard}")
        window.keys("Tab")
        heard = self.focus_heard()
        check(heard[-1:] == [("push button", "開始")], f"the second Tab landed on {heard}")
        # Return on 開始 starts the game and hands the focus on to the board.
        window.keys("Return")
        heard = self.focus_heard()
        check(heard[-2:] == [("panel", "盤"), ("table cell", "4, 4 黒")], f"after 開始 the focus went to {heard}")
        self.cursor = (4, 4)

        board = state["board"]
        keys = ["space", "Return", "KP_Enter"]
        moves = passes = answers = 0
        while True:
            self.steps += 1
            check(self.steps < 70, "the game does not end")
            press = keys[self.steps % 3]
            squares = legal_squares(board, "W")
            if squares:
                # The last legal square in reading order: the game runs to a full board, with passes.
                c, r = squares[-1]
                self.move_cursor(c, r)
                want = played(board, c, r, "W")
                moves += 1
            else:
                # When a pass is due, a press anywhere passes.
                want = board
                passes += 1
            reader.take_events()
            window.keys(press)
            pressed = time.time()
            self.turn = "後手"
            if squares:
                print(f"white plays ({c}, {r}) with {press}", flush=True)
            else:
                print(f"white passes with {press}", flush=True)
            if all(v != "." for v in want.values()):
                state = self.agreed(want, lambda s: s in RESULTS)
                board = want
                break
            state = self.agreed(want, lambda s: s == THINKING)
            cells, lines = self.names_heard(reader.take_events())
            check(cells == self.cell_names(board, want),
                  f"the screen reader heard of the squares {sorted(cells)}, not {sorted(self.cell_names(board, want))}")
            # The thinking notice is heard. On a pass it replaces the pass notice within the same
            # press, so neither the screen nor a screen reader ever shows that.
            check(THINKING in lines, f"the screen reader did not hear {THINKING}: {lines}")
            if moves == 1 and squares:
                # The board is the computer's while it thinks: a press on a square it could play
                # changes nothing.
                self.move_cursor(*legal_squares(want, "B")[0])
                window.keys("space")
                check(time.time() - pressed < 1.5, "the press came too late to fall into the computer's pause")
                self.agreed(want, lambda s: s == THINKING, limit=0.3)

            # The computer's answer: one black disc more and the discs it turns, announced in the
            # status line, or a pass.
            before = want
            state = self.agreed(None, lambda s: s != THINKING)
            answers += 1
            placed = [square for square, disc in state["board"].items() if before[square] == "." and disc != "."]
            self.turn = "先手"
            if placed:
                check(len(placed) == 1, f"the computer placed {len(placed)} discs")
                c, r = placed[0]
                check(turned_by(before, c, r, "B"), f"the computer played ({c}, {r}), which turns nothing")
                want = played(before, c, r, "B")
                status = f"黒は ( {c}, {r})に"
            else:
                check(not legal_squares(before, "B"), "the computer passed while it could move")
                want = before
                status = "黒はパス"
            print(f"black: {status}", flush=True)
            # When its move ends the game, the result replaces the announcement at once.
            state = self.agreed(want, lambda s, status=status: s == status or s in RESULTS)
            cells, lines = self.names_heard(reader.take_events())
            check(cells == self.cell_names(before, want), f"the screen reader heard of the squares {sorted(cells)}")
            check(state["status"] in lines, f"the screen reader did not hear {state['status']!r}: {lines}")
            board = want
            if state["status"] in RESULTS:
                break

        white, black = counts(board)
        check(white + black == 64 or white == 0 or black == 0 or
              not (legal_squares(board, "W") or legal_squares(board, "B")), "the game ended while it could go on")
        result = "白の勝ち" if white > black else "黒の勝ち" if black > white else "引き分け"
        check(state["status"] == result, f"the result reads {state['status']!r} for {white} white, {black} black")
        print(f"{moves} moves, {passes} passes, {answers} answers; {state['status']}\n{text_of(board)}", flush=True)
        check(passes > 0, "the person was meant to pass in this game")


# ---------------------------------------------------------------------------------------------
# The 強さ window

# As the window shows them, but with the level's number in an ordinary-width digit.
LEVELS = ["1　一手先を見て打つ（標準）", "2　二手先まで読む", "3　三手先まで読む", "4　五手先まで読む",
          "5　七手先まで読む", "6　時間いっぱい読む（最強）"]


def choose_strength(window, reader):
    """F2 opens the 強さ window with the focus on the level played now; the arrows choose, and the
    game window's name follows; Esc closes it and the focus goes back to the board."""
    pyatspi = reader.pyatspi

    def focus_after(keys, want):
        reader.take_events()
        window.keys(*keys)
        deadline = time.time() + 3
        focused = []
        while time.time() < deadline:
            reader.pump(0.05)
            focused += [(role, name) for kind, role, name in reader.events if kind.startswith("focus")]
            reader.events = []
            if focused and want(focused[-1]):
                return focused[-1]
        raise Failure(f"after {keys} the screen reader heard the focus on {focused[-3:]}")

    def frame_named(name):
        deadline = time.time() + 3
        while time.time() < deadline:
            reader.pump(0.05)
            if reader.frame.name == name:
                return
        raise Failure(f"the game window is named {reader.frame.name!r}, not {name!r}")

    focus_after(["F2"], lambda f: f == ("radio button", LEVELS[0]))
    dialogs = [reader.app.getChildAtIndex(i) for i in range(reader.app.childCount)]
    dialogs = [d for d in dialogs if d is not None and d.name == "強さ"]
    check(len(dialogs) == 1, "no window named 強さ")
    dialog = dialogs[0]
    check(dialog.getRoleName() == "dialog", f"the 強さ window's role is {dialog.getRoleName()!r}")

    def controls(node):
        found = []
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            found.append(child)
            found += controls(child)
        return found

    def radios():
        return [c for c in controls(dialog) if c.getRoleName() == "radio button"]

    check([r.name for r in radios()] == LEVELS, f"the levels read {[r.name for r in radios()]}")
    check([c.name for c in controls(dialog) if c.getRoleName() == "push button"] == ["閉じる"],
          "the 強さ window has no 閉じる button")

    def checked():
        return [r.name for r in radios() if r.getState().contains(pyatspi.STATE_CHECKED)]

    check(checked() == [LEVELS[0]], f"checked: {checked()}")
    focus_after(["Down"], lambda f: f == ("radio button", LEVELS[1]))
    check(checked() == [LEVELS[1]], f"after Down, checked: {checked()}")
    frame_named("ザルキGame（強さ2）")
    focus_after(["Up"], lambda f: f == ("radio button", LEVELS[0]))
    check(checked() == [LEVELS[0]], f"after Up, checked: {checked()}")
    frame_named("ザルキGame")
    window.keys("Escape")
    deadline = time.time() + 3
    while dialog.getState().contains(pyatspi.STATE_SHOWING):
        check(time.time() < deadline, "the 強さ window still shows after Esc")
        reader.pump(0.05)
    # With no window manager here, nothing hands the X focus back to the game window: done as a
    # desktop would, the focus is back on the board's cell where it was.
    reader.take_events()
    run(["xdotool", "windowfocus", "--sync", window.wid])
    deadline = time.time() + 3
    focused = []
    while time.time() < deadline and not (focused and focused[-1][0] == "table cell"):
        reader.pump(0.05)
        focused += [(role, name) for kind, role, name in reader.events if kind.startswith("focus")]
        reader.events = []
    check(focused and focused[-1][0] == "table cell", f"after Esc the focus went to {focused[-3:]}")
    print("強さ: read, chosen with the arrows and closed with Esc", flush=True)


def start_on_bus(processes, program, runtime):
    """Starts the program on an X server and an accessibility bus of its own, with a plain UTF-8
    environment whose runtime and settings folders are under `runtime`, and attaches a Reader to it
    once its window is focused. Returns the program's process, its window and the reader."""
    os.environ.update({"XDG_RUNTIME_DIR": runtime, "LANG": "C.UTF-8",
                       "XDG_CONFIG_HOME": os.path.join(runtime, "config")})
    for name in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "LANGUAGE", "AT_SPI_BUS_ADDRESS"):
        os.environ.pop(name, None)
    for name in [n for n in os.environ if n.startswith("LC_")]:
        del os.environ[name]
    os.environ["DISPLAY"] = start_xvfb(processes)
    launcher = processes.start([bus_launcher(), "--launch-immediately"])
    wait_for_accessibility_bus(launcher)
    reader = Reader()
    game = processes.start([program], env=dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1"))
    found = run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "ザルキＧａｍｅ"], text=True)
    check(found.returncode == 0, "no window captioned ザルキＧａｍｅ appeared")
    wid = found.stdout.split()[0]
    run(["xdotool", "windowfocus", "--sync", wid])
    reader.attach("zaruki")
    return game, wid, reader


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: atspi_e2e_test.py PROGRAM")
    if "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
        sys.exit("run this under dbus-run-session")
    program = os.path.abspath(sys.argv[1])
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("ended by SIGTERM"))
    processes = Processes()
    runtime = tempfile.mkdtemp(prefix="zaruki-atspi-")  # readable by nobody else
    started = time.time()
    try:
        # A settings folder of its own: the choice made in the 強さ window is written there.
        game, wid, reader = start_on_bus(processes, program, runtime)
        window = Window(wid)

        Game(window, reader).play()
        choose_strength(window, reader)

        # Tab on to 終了 (past the board) and Return: the program ends at once, with status 0.
        window.keys("Tab")
        window.keys("Return")
        try:
            status = game.wait(5)
        except subprocess.TimeoutExpired:
            raise Failure("the program still runs 5 s after Return on 終了")
        check(status == 0, f"the program ended with status {status}")
        print(f"PASSED in {time.time() - started:.1f} s", flush=True)
        return 0
    except Failure as failure:
        print(f"FAILED: {failure}", flush=True)
        return 1
    finally:
        processes.end_all()
        shutil.rmtree(runtime, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
