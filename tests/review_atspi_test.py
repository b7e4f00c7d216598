#!/usr/bin/python3
"""The 検討 window as a screen reader reads it.

The built program runs on an X server of its own with the desktop's accessibility bus (AT-SPI). A
whole game is pasted with Ctrl+V from the X clipboard and F3 opens the review; through AT-SPI, as a
screen reader reads them, the test then checks the one notice that speaks the summary once every
move is judged, each row of the list read as one line (number, side, square, value, best square
and its value, loss, mark, every value seen from the person's side) against the pasted game, the
rows heard one by one as Home and Down step through them, and the graph's name and its description
in words.

Run it under a session bus of its own, with Debian's Python 3, where python3-pyatspi installs:
    dbus-run-session -- /usr/bin/python3 tests/review_atspi_test.py build/zaruki
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_e2e_test import Failure, Processes, check, run, start_on_bus  # noqa: E402

# A whole game of 60 moves, white 31 and black 33; the person plays white against the computer,
# which has nothing left to play once the game is pasted.
GAME = ("d3e3f2e2f4g1f1c3h1g4e6d2d1c4b5e7h4c5b6g3b4a5c6c1e8b3h2f5f6g6c2d7a6e1d6a4b1f7g7h8h6c7a3h3a7g5h5h7f3g8"
        "d8a2a1c8b8f8b7a8b2g2")
# A row's line: its values seen from the person's side (white), the engine's estimates with ≈.
ROW = re.compile(r"(\d+) (白|黒) ([a-h][1-8]) (≈?)([+-]?\d+) 最善 ([a-h][1-8]) (≈?)([+-]?\d+) 損 (≈?)(\d+)(?: (悪手|疑問手))?")


def descendants(node):
    found = []
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            found.append(child)
            found += descendants(child)
    return found


def review(reader):
    window = reader.app
    pyatspi = reader.pyatspi
    notices = [o for o in descendants(reader.frame) if o.getRoleName() == "notification"]
    check(len(notices) == 1, "the game window has no notification object")
    notice = notices[0]

    reader.take_events()
    run(["xdotool", "key", "F3"])
    deadline = time.time() + 10
    dialog = None
    while dialog is None and time.time() < deadline:
        reader.pump(0.1)
        found = [window.getChildAtIndex(i) for i in range(window.childCount)]
        found = [d for d in found if d is not None and d.name == "検討"]
        if found and found[0].getState().contains(pyatspi.STATE_SHOWING):
            dialog = found[0]
    check(dialog is not None, "no window named 検討 after F3")
    check(dialog.getRoleName() == "dialog", f"the 検討 window's role is {dialog.getRoleName()!r}")

    # One notice, once every move is judged: the summary of both sides.
    started = time.time()
    while not notice.name.startswith("検討完了"):
        check(time.time() - started < 30, f"no summary spoken 30 s after F3; the last notice: {notice.name!r}")
        reader.pump(0.1)
    print(f"summary spoken {time.time() - started:.1f} s after the 検討 window showed: {notice.name}", flush=True)
    parts = descendants(dialog)
    accounts = {o.name[0]: o.name for o in parts if o.getRoleName() == "label" and re.match(r"[白黒]：損", o.name)}
    check(set(accounts) == {"白", "黒"}, f"the accounts read {sorted(accounts.values())}")
    check(notice.name == f"検討完了 {accounts['白']} {accounts['黒']}",
          f"the summary spoken, {notice.name!r}, is not the accounts shown")
    for side, account in accounts.items():
        check(re.fullmatch(side + r"：損 ≈?\d+石　印 \d+手　最大 (\d+手目 [a-h][1-8] ≈?\d+石|なし)", account),
              f"{side}'s account reads {account!r}")

    # Every row one line, against the game pasted.
    lists = [o for o in parts if o.name == "一手ごとの評価"]
    check(len(lists) == 1, "no list named 一手ごとの評価")
    rows = lists[0].queryTable()
    check(rows.nRows == 60, f"the list has {rows.nRows} rows for 60 moves")
    lines = []
    for r in range(rows.nRows):
        line = rows.getAccessibleAt(r, 0).name
        match = ROW.fullmatch(line)
        check(match, f"row {r + 1} reads {line!r}")
        number, side, square, about, value, _, aboutBest, best, aboutLoss, loss, _ = match.groups()
        check(int(number) == r + 1 and square == GAME[2 * r:2 * r + 2], f"row {r + 1} reads {line!r}")
        # White's best is its highest value, black's the lowest for white.
        gained = int(best) - int(value) if side == "白" else int(value) - int(best)
        check(int(loss) == gained >= 0, f"row {r + 1}: the loss is not the best less the value for its mover")
        check(bool(aboutLoss) == bool(about or aboutBest), f"row {r + 1}: a loss from an estimate without ≈")
        # No passes in this game: before move n, 61 - n squares are empty, and the values are
        # exact from 22 of them.
        empty = 60 - r
        check((aboutBest == "") == (empty <= 22) and (about == "") == (empty - 1 <= 22),
              f"row {r + 1}, at {empty} empty squares, reads {line!r}")
        lines.append(line)
    check(lines[0].startswith("1 白 d3 "), f"the first move is white's: {lines[0]!r}")
    check(lines[-1].startswith("60 黒 g2 -2 "), f"the last move ends the game 31 to 33 for white: {lines[-1]!r}")

    # Stepping through the list, each row is heard as it takes the focus.
    reader.take_events()
    for key, index in (("Home", 0), ("Down", 1), ("Down", 2), ("End", 59)):
        run(["xdotool", "key", key])
        deadline = time.time() + 3
        heard = []
        while time.time() < deadline and lines[index] not in heard:
            reader.pump(0.05)
            heard += [name for kind, _, name in reader.events if kind.startswith("focus")]
            reader.events = []
        check(lines[index] in heard, f"after {key} the focus was heard on {heard[-3:]}, not {lines[index]!r}")
    print("the rows: 60 lines read, and heard one by one with Home, Down and End", flush=True)

    graphs = [o for o in parts if o.name == "石差のグラフ"]
    check(len(graphs) == 1, "no graph named 石差のグラフ")
    description = graphs[0].description
    check(description.startswith("あなた（白）から見た石差"), f"the graph is described as {description!r}")
    check("損の大きい手 " in description and "最後は -2" in description,
          f"the graph's description does not name the moves that lost most: {description!r}")
    print(f"the graph: {description}", flush=True)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: review_atspi_test.py PROGRAM")
    if "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
        sys.exit("run this under dbus-run-session")
    program = os.path.abspath(sys.argv[1])
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("ended by SIGTERM"))
    processes = Processes()
    runtime = tempfile.mkdtemp(prefix="zaruki-review-atspi-")  # readable by nobody else
    started = time.time()
    try:
        game, _, reader = start_on_bus(processes, program, runtime)

        # The game on the X clipboard, pasted with Ctrl+V.
        clipboard = processes.start(["xclip", "-quiet", "-selection", "clipboard"], stdin=subprocess.PIPE,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        clipboard.stdin.write(GAME.encode())
        clipboard.stdin.close()
        deadline = time.time() + 5
        while run(["xclip", "-o", "-selection", "clipboard"], text=True).stdout != GAME:
            check(time.time() < deadline, "the game did not reach the clipboard")
            time.sleep(0.05)
        run(["xdotool", "key", "ctrl+v"])
        deadline = time.time() + 5
        while not reader.score.name.startswith("白： 31"):
            check(time.time() < deadline, f"the pasted game was not replayed: the score reads {reader.score.name!r}")
            reader.pump(0.05)

        review(reader)

        # Ctrl+Q from the 検討 window ends the program, with status 0.
        run(["xdotool", "key", "ctrl+q"])
        try:
            status = game.wait(5)
        except subprocess.TimeoutExpired:
            raise Failure("the program still runs 5 s after Ctrl+Q")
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
