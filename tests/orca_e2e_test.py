#!/usr/bin/python3
"""A game against the computer played from the keyboard while the desktop's screen reader, Orca,
reads the window aloud; what Orca says is checked, step by step.

The built program runs on an X server of its own, with a window manager, the accessibility bus
(AT-SPI), a speech server whose sound goes nowhere, and Orca, whose debug output carries every
utterance ("SPEECH OUTPUT: '...'"). Real X key events (xdotool) move the focus, move the board's
cursor, play, turn the view aids on (H, L), take back a move (待った), paste a transcript from
the clipboard and ask Orca for the window's title; then, with the 検討 window (F3) open behind the
board, play a move with Return, and step through the review's list and paste a whole game into it. The board itself is followed with a rules model and read back through AT-SPI,
so that what is said is compared with what is there.

Run it under a session bus of its own, with Debian's Python 3, where python3-pyatspi installs:
    dbus-run-session -- /usr/bin/python3 tests/orca_e2e_test.py build/zaruki
"""

import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# The processes, the rules model and the X server come from the keyboard game's test; no
# compiled copy of it is left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_e2e_test import (DISC_OF_NAME, Failure, Processes, bus_launcher, check, counts,  # noqa: E402
                            legal_squares, opening, played, run, start_xvfb, text_of, turned_by,
                            wait_for_accessibility_bus)

DISC_WORD = {"W": "白", "B": "黒", ".": "空"}
SIDE_WORD = {"W": "白", "B": "黒"}
THINKING = "Computer思考中"
RESULTS = ("白の勝ち", "黒の勝ち", "引き分け")
# What 開始 says: the opening's score and whose turn it is.
START_NOTICE = "白： 2 黒： 2 白の番"
SPEECH = re.compile(r"SPEECH OUTPUT: '(.*)'\s*(?:\{[^{}]*\})?\s*$")


# ---------------------------------------------------------------------------------------------
# The desktop: an X server, a window manager, the accessibility bus, Orca and its speech server

def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)


def private_home(root):
    """A home of its own: the speech server's settings, with sound sent nowhere, and a place for
    Orca's and the game's settings."""
    home = os.path.join(root, "home")
    config = os.path.join(home, ".config")
    speechd = os.path.join(config, "speech-dispatcher")
    write(os.path.join(speechd, "speechd.conf"),
          'AudioOutputMethod "alsa"\nInclude "clients/*.conf"\nInclude "modules/*.conf"\n')
    for part in ("clients", "modules"):
        os.symlink(os.path.join("/etc/speech-dispatcher", part), os.path.join(speechd, part))
    write(os.path.join(home, ".asoundrc"),
          'pcm.!default { type file slave.pcm "null" file "/dev/null" format "raw" }\n')
    return home


def start_orca(processes, root):
    """Orca under `script`: its debug output reaches the log line by line, never held back in a
    buffer. Returns the log once Orca says it has started."""
    log = os.path.join(root, "orca.log")
    orca = shutil.which("orca")
    check(orca, "orca not found; install orca")
    # Orca refuses to start while another Orca of the same user runs anywhere, such as on the
    # developer's own desktop. This one reads a desktop of its own, so it is started through its
    # own launcher with only that check left out.
    launch = ("import runpy, sys; sys.argv = ['orca', '--debug-file=/dev/stdout']; "
              f"main = runpy.run_path({orca!r}, run_name='orca_launcher')['main']; "
              "main.__globals__['otherOrcas'] = lambda: []; sys.exit(main())")
    command = " ".join(shlex.quote(word) for word in ["/usr/bin/python3", "-c", launch])
    processes.start(["script", "-qfec", command, log],
                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.time() + 60
    while time.time() < deadline:
        try:
            with open(log, "rb") as f:
                text = f.read().decode("utf-8", "replace")
        except OSError:
            text = ""
        if "Startup complete" in text or "SPEECH OUTPUT: 'Screen reader on.'" in text:
            return log
        time.sleep(0.2)
    raise Failure("Orca did not start")


class Speech:
    """What Orca says, read from its log as it is written."""

    def __init__(self, log):
        self.log = log
        self.offset = 0
        self.partial = b""
        self.said = []
        self.read_to = 0

    def poll(self):
        with open(self.log, "rb") as f:
            f.seek(self.offset)
            data = f.read()
        self.offset += len(data)
        lines = (self.partial + data).split(b"\n")
        self.partial = lines.pop()
        for raw in lines:
            match = SPEECH.search(raw.decode("utf-8", "replace").replace("\r", ""))
            if match:
                self.said.append(match.group(1))
        return len(self.said)

    def mark(self):
        self.read_to = self.poll()

    def settle(self, until=None, limit=5.0, quiet=0.5):
        """The utterances since the last mark, once one that `until` accepts has come (when given)
        and nothing more has been said for `quiet` seconds; at most `limit` seconds."""
        deadline = time.time() + limit
        count, changed = self.poll(), time.time()
        while time.time() < deadline:
            time.sleep(0.05)
            if self.poll() != count:
                count, changed = len(self.said), time.time()
            new = self.said[self.read_to:]
            done = any(until(s) for s in new) if until else bool(new)
            if done and time.time() - changed >= quiet:
                break
        new = self.said[self.read_to:]
        self.read_to = len(self.said)
        return new


def plain(utterance):
    """An utterance without the trailing full stop Orca adds."""
    return utterance.strip().rstrip(".").strip()


def cells_in(said):
    """The board's squares among the utterances, as named."""
    return [plain(s) for s in said if re.fullmatch(r"\d, \d (白|黒|空)( 打てる)?( 最後の手)?", plain(s))]


def cell_name(board, c, r):
    return f"{c}, {r} {DISC_WORD[board[(c, r)]]}"


def score_text(board):
    white, black = counts(board)
    return f"白： {white} 黒： {black}"


def result_text(board):
    white, black = counts(board)
    return "白の勝ち" if white > black else "黒の勝ち" if black > white else "引き分け"


def square_text(side, c, r):
    return f"{SIDE_WORD[side]}は ( {c}, {r})に"


def game_over(board):
    return not legal_squares(board, "W") and not legal_squares(board, "B")


# The transcript pasted in the second half: a game from the opening (white first) after which
# white, to move, has no square while black has, with eight squares left empty; whatever black
# answers, white has a square again. It was found by playing random legal games with the rules
# model above until one stopped in such a position.
MUST_PASS_TRANSCRIPT = ("f5f4c3e6d3g5f7e7g4b2d6e3h5g8d2e2d7c2g7h6a1d8g3h3c5f6f8g2e1f2h4b3h8h7c1f3"
                        "c4g1e8c7a3b1d1c6c8f1h2a2a4h1b4g6")


def offer_on_clipboard(processes, transcript):
    """The transcript on the X clipboard, offered by xclip until another text takes its place."""
    clipboard = processes.start(["xclip", "-quiet", "-selection", "clipboard"], stdin=subprocess.PIPE,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    clipboard.stdin.write(transcript.encode())
    clipboard.stdin.close()
    deadline = time.time() + 5
    while run(["xclip", "-o", "-selection", "clipboard"], text=True).stdout != transcript:
        check(time.time() < deadline, "the transcript did not reach the clipboard")
        time.sleep(0.1)


def replayed(transcript):
    """The board a transcript leads to, the side that moves next and the last square played;
    passes are left out of a transcript, so the side with no square gives its turn to the other."""
    board, side = opening(), "W"
    for i in range(0, len(transcript), 2):
        c, r = "abcdefgh".index(transcript[i]) + 1, int(transcript[i + 1])
        if not legal_squares(board, side):
            side = "B" if side == "W" else "W"
        check(turned_by(board, c, r, side), f"{transcript[i:i + 2]} is not legal for {side}")
        board = played(board, c, r, side)
        side = "B" if side == "W" else "W"
    return board, side, (c, r)


# ---------------------------------------------------------------------------------------------
# The game as AT-SPI has it: the truth the speech is checked against

class Board:
    def __init__(self):
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import GLib
        import pyatspi
        self.context = GLib.MainContext.default()
        desktop = pyatspi.Registry.getDesktop(0)

        def board_in(node, depth):
            for i in range(node.childCount if depth else 0):
                child = node.getChildAtIndex(i)
                if child is None:
                    continue
                if child.name == "盤" and child.childCount == 64:
                    return child
                found = board_in(child, depth - 1)
                if found:
                    return found
            return None

        deadline = time.time() + 15
        while time.time() < deadline:
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                if app is not None and app.name == "zaruki":
                    self.squares = board_in(app, 3)
                    if self.squares:
                        return
            time.sleep(0.2)
        raise Failure("the game's board is not on the accessibility bus")

    def read(self):
        """The board, read square by square until two readings agree: a move that lands while the
        squares are read would give a mix of the boards before and after it."""
        last = self.read_once()
        while True:
            now = self.read_once()
            if now == last:
                return now
            last = now

    def read_once(self):
        while self.context.iteration(False):
            pass
        self.squares.clearCache()
        board = {}
        for r in range(1, 9):
            for c in range(1, 9):
                # The squares row by row, from the top left.
                name = self.squares.getChildAtIndex((r - 1) * 8 + c - 1).name
                match = re.match(r"(\d), (\d) (白|黒|空)", name)
                check(match and (int(match.group(1)), int(match.group(2))) == (c, r),
                      f"the cell in column {c}, row {r} is named {name!r}")
                board[(c, r)] = DISC_OF_NAME[match.group(3)]
        return board

    def wait_for(self, want, what, limit=8.0):
        deadline = time.time() + limit
        while True:
            now = self.read()
            if want(now):
                return now
            if time.time() > deadline:
                raise Failure(f"{what}; the board reads\n{text_of(now)}")
            time.sleep(0.1)


# ---------------------------------------------------------------------------------------------
# The test

class Listener:
    """Keys pressed in the game's window and what Orca said after each; checks that do not stop
    the game are gathered and reported together at the end."""

    def __init__(self, speech, board, processes):
        self.speech = speech
        self.board = board
        self.processes = processes
        self.steps = []
        self.failed = []

    def press(self, step, keys, until=None, limit=5.0):
        self.speech.mark()
        keys = list(keys)
        delay = ["--delay", "60"] if "--delay" not in keys else []
        out = run(["xdotool", "key"] + delay + keys)
        check(out.returncode == 0, f"xdotool could not press {keys}")
        said = self.speech.settle(until, limit)
        self.steps.append((step, said))
        print(f"{step}: {said}", flush=True)
        return said

    def expect(self, condition, message):
        if not condition:
            step, said = self.steps[-1] if self.steps else ("before any key", [])
            self.failed.append(f"{step}: {message}; Orca said {said}")
            print(f"  NOT AS EXPECTED: {message}", flush=True)
        return condition

    def expect_notice(self, said, text):
        """A notice: Orca says it as 'notification <text>.'; the text is looked for within."""
        return self.expect(any(text in s for s in said), f"no notice with {text!r}")


class Play:
    def __init__(self, listener):
        self.ear = listener
        self.model = opening()
        self.cursor = (4, 4)
        # The view aids, as the squares' names tell them: the squares white can play (H) and the
        # last disc placed (L).
        self.hints = False
        self.marks_last = False
        self.last = None

    def name(self, c, r):
        """A square's name as the game gives it, with the marks of the view aids that are on."""
        name = cell_name(self.model, c, r)
        if self.hints and (c, r) in legal_squares(self.model, "W"):
            name += " 打てる"
        if self.marks_last and (c, r) == self.last:
            name += " 最後の手"
        return name

    def toggle(self, key, what):
        """H or L: the aid goes on or off, and says so."""
        if key == "h":
            self.hints = not self.hints
            on = self.hints
        else:
            self.marks_last = not self.marks_last
            on = self.marks_last
        want = what + ("表示" if on else "非表示")
        said = self.ear.press(f"{key.upper()}", [key], until=lambda s: want in s, limit=3)
        self.ear.expect_notice(said, want)

    def walk(self, c, r, check_each=True):
        """The cursor to (c, r) with the arrow keys, one at a time: each speaks the one square
        reached, as the board has it, and no other."""
        while self.cursor != (c, r):
            cc, cr = self.cursor
            key, to = (("Right", (cc + 1, cr)) if c > cc else ("Left", (cc - 1, cr)) if c < cc
                       else ("Down", (cc, cr + 1)) if r > cr else ("Up", (cc, cr - 1)))
            want = self.name(*to)
            said = self.ear.press(f"{key} to {to}", [key], until=lambda s: bool(cells_in([s])))
            if check_each:
                self.ear.expect(cells_in(said) == [want], f"{key} should speak just {want!r}")
            self.cursor = to

    def computer_answers(self, said_before):
        """The computer's turn after the person's move or pass: its move (or pass) read from the
        board, and its notice heard. Returns all that was said since the person's key."""
        before = self.model
        squares = legal_squares(before, "B")
        if squares:
            after = self.ear.board.wait_for(lambda b: b != before, "the computer did not answer", limit=10)
            placed = [sq for sq in after if before[sq] == "." and after[sq] != "."]
            check(len(placed) == 1 and placed[0] in squares, f"the computer placed {placed} from\n{text_of(before)}")
            c, r = placed[0]
            self.model = played(before, c, r, "B")
            self.last = (c, r)
            check(after == self.model, f"the computer's move turned other discs:\n{text_of(after)}")
            print(f"  the computer plays ({c}, {r})", flush=True)
        ended = game_over(self.model)
        person_passes = not ended and not legal_squares(self.model, "W")

        def heard_all(s):
            if ended:
                return any(w in s for w in RESULTS)
            return "黒は (" in s or "黒はパス" in s

        more = self.ear.speech.settle(heard_all, limit=6)
        print(f"  and then: {more}", flush=True)
        said = said_before + more
        self.ear.steps[-1] = (self.ear.steps[-1][0], said)
        if squares:
            named = [m for s in said for m in re.findall(r"黒は \( ?(\d), ?(\d)\)に", s)]
            if self.ear.expect(named, "the computer's move was not heard"):
                c, r = int(named[-1][0]), int(named[-1][1])
                self.ear.expect((c, r) in squares and self.model[(c, r)] == "B",
                                f"the computer's move is heard as ({c}, {r}), not a square it could play")
            self.ear.expect_notice(said, f"{square_text('B', *placed[0])} {score_text(self.model)}")
        else:
            self.ear.expect_notice(said, "黒はパス")
        if ended:
            self.expect_result(said)
        elif person_passes:
            self.ear.expect_notice(said, "白はパスです")
        return said

    def expect_result(self, said):
        result = result_text(self.model)
        self.ear.expect(any(result in s and score_text(self.model) in s for s in said),
                        f"no notice with the result {result!r} and the score {score_text(self.model)!r}")
        print(f"  the game ends: {result}, {score_text(self.model)}", flush=True)

    def person_moves(self, c, r, key="space"):
        self.walk(c, r)
        said = self.ear.press(f"{key} on ({c}, {r})", [key], until=lambda s: "白は (" in s, limit=3)
        self.model = played(self.model, c, r, "W")
        self.last = (c, r)
        # The computer may have answered already: that board, too, has the person's move.
        answers = [played(self.model, x, y, "B") for x, y in legal_squares(self.model, "B")]
        self.ear.board.wait_for(lambda b: b == self.model or b in answers,
                                f"white's move on ({c}, {r}) is not on the board")
        if game_over(self.model):
            said += self.ear.speech.settle(lambda s: any(w in s for w in RESULTS), limit=4)
            self.ear.steps[-1] = (self.ear.steps[-1][0], said)
            self.ear.expect_notice(said, f"{square_text('W', c, r)} {score_text(self.model)}")
            self.expect_result(said)
            return said
        if legal_squares(self.model, "B"):
            self.ear.expect_notice(said, f"{square_text('W', c, r)} {score_text(self.model)} {THINKING}")
        else:
            self.ear.expect_notice(said, f"{square_text('W', c, r)} {score_text(self.model)}")
        return self.computer_answers(said)

    def person_passes(self):
        said = self.ear.press("space to pass", ["space"], until=lambda s: re.search("白はパス(?!です)", s), limit=3)
        self.ear.expect(any(re.search("白はパス(?!です)", s) for s in said), "no notice with '白はパス'")
        return self.computer_answers(said)

    def to_the_end(self):
        """The person plays the first square in reading order each turn, or passes."""
        for _ in range(64):
            if game_over(self.model):
                return
            squares = legal_squares(self.model, "W")
            if squares:
                # By way of the last disc placed, where L's mark is heard.
                if self.marks_last and self.last:
                    self.walk(*self.last)
                self.person_moves(*squares[0])
            else:
                self.person_passes()
        raise Failure("the game does not end")


def play(ear):
    board = ear.board
    game = Play(ear)

    def frame_named(s, frame="後手"):
        return plain(s) in (frame, f"{frame} panel")

    # The window opens with the focus on 先手's Player1: the frame's name is said once.
    opened = ear.steps[0][1]
    ear.expect(sum(frame_named(s, "先手") for s in opened) == 1, "the first frame's name should be said once")

    # Orca's title command (the Orca key, Insert, with keypad Enter) names the window, in the
    # ordinary-width letters a voice reads as a word.
    said = ear.press("title", ["Insert+KP_Enter"], until=lambda s: "ザルキ" in s, limit=3)
    ear.expect("ザルキGame" in [plain(s) for s in said], "the title is not 'ザルキGame'")

    # Tab enters the 後手 frame: its name once; the arrows within it choose Player2 and back
    # Computer without the frame's name again.
    said = ear.press("Tab into 後手", ["Tab"], until=lambda s: "Computer" in s)
    ear.expect(sum(map(frame_named, said)) == 1, "the frame's name should be said once")
    ear.expect(any("Computer" in s for s in said), "the chosen option is not said")
    said = ear.press("Up in 後手", ["Up"], until=lambda s: "Player2" in s)
    ear.expect(any("Player2" in s for s in said) and not any(map(frame_named, said)),
               "the next option should be said without the frame's name")
    said = ear.press("Down in 後手", ["Down"], until=lambda s: "Computer" in s)
    ear.expect(any("Computer" in s for s in said) and not any(map(frame_named, said)),
               "the option should be said without the frame's name")

    # 開始, and into the board: the cursor's one square is said, and whose turn it is.
    said = ear.press("Tab to 開始", ["Tab"], until=lambda s: "開始" in s)
    check(any("開始" in s for s in said), f"Tab did not reach 開始: {said}")
    said = ear.press("Return on 開始", ["Return"], until=lambda s: START_NOTICE in s, limit=4)
    ear.expect_notice(said, START_NOTICE)
    if not (cells_in(said) or any("盤" in s for s in said)):
        said = ear.press("Tab into the board", ["Tab"], until=lambda s: bool(cells_in([s])))
    board.wait_for(lambda b: b == game.model, "the game did not start from the opening")
    ear.expect(cells_in(said) == [cell_name(game.model, 4, 4)],
               f"entering the board should speak just {cell_name(game.model, 4, 4)!r}")

    # With H on, the squares white can play say so as the cursor reaches them.
    game.toggle("h", "打てる場所を")

    # Around the board, each arrow one square, and on to a square white can play.
    for square in [(4, 3), (3, 3), (3, 4), (4, 4), (5, 4), (5, 3), (4, 3)]:
        game.walk(*square)
    check(game.cursor in legal_squares(game.model, "W"), "the walk ends on a square white cannot play")
    game.person_moves(*game.cursor)

    # A press on a square with a disc.
    said = ear.press(f"space on {game.cursor}, taken", ["space"], until=lambda s: "打てません" in s, limit=3)
    ear.expect_notice(said, "打てません")

    # 待った takes back the computer's move and the person's: the opening, white to move.
    said = ear.press("Ctrl+Z", ["ctrl+z"], until=lambda s: "待った" in s, limit=4)
    game.model = opening()
    board.wait_for(lambda b: b == game.model, "待った did not go back to the opening")
    ear.expect_notice(said, f"待った {score_text(game.model)} 白の番")

    # A transcript pasted from the clipboard: one notice with the position it leads to, where
    # white must pass.
    offer_on_clipboard(ear.processes, MUST_PASS_TRANSCRIPT)
    game.model, side, game.last = replayed(MUST_PASS_TRANSCRIPT)
    check(side == "W" and not legal_squares(game.model, "W") and legal_squares(game.model, "B"),
          "the transcript does not leave white to pass")
    said = ear.press("Ctrl+V", ["ctrl+v"], until=lambda s: "棋譜を再現" in s, limit=4)
    board.wait_for(lambda b: b == game.model, "the pasted transcript is not on the board")
    notices = [s for s in said if "棋譜を再現" in s]
    if ear.expect(len(notices) == 1, f"one notice with '棋譜を再現', not {len(notices)}"):
        want = f"棋譜を再現 {score_text(game.model)} 白の番 白はパスです"
        ear.expect(want in notices[0], f"the notice should read {want!r}")
    # A pasted game is a new game: the cursor is back on 4, 4, and the square is said.
    game.cursor = (4, 4)
    ear.expect(cells_in(said) == [game.name(4, 4)], f"the paste should speak the cursor's {game.name(4, 4)!r}")

    # With L on as well, the last disc placed says so as the cursor reaches it. White passes
    # with Space, and the game goes on to its end.
    game.toggle("l", "最後の手を")
    game.person_passes()
    game.to_the_end()

    # A press on the board once the game is over.
    said = ear.press("space after the end", ["space"], until=lambda s: "対局中ではありません" in s, limit=3)
    ear.expect_notice(said, "対局中ではありません")

    # A second game: 開始 puts the cursor back on 4, 4 among the opening discs, wherever the last
    # game left it (on an empty square it played, so never there), and says whose turn it is.
    ear.expect(game.cursor != (4, 4), "the first game left the cursor on 4, 4: the check below proves nothing")
    said = ear.press("Shift+Tab to 開始", ["shift+Tab"], until=lambda s: "開始" in s)
    check(any("開始" in s for s in said), f"Shift+Tab did not reach 開始: {said}")
    game.model, game.cursor, game.last = opening(), (4, 4), None
    said = ear.press("Return on 開始 for a second game", ["Return"], until=lambda s: START_NOTICE in s, limit=4)
    board.wait_for(lambda b: b == game.model, "the second game did not start from the opening")
    ear.expect_notice(said, START_NOTICE)
    ear.expect(cells_in(said) == [game.name(4, 4)],
               f"entering the board in the second game should speak just {game.name(4, 4)!r}")
    # The arrows go on from there.
    game.walk(3, 4)
    review(ear, game)


# A whole game of 60 moves, white 31 and black 33, pasted into the review at the end.
WHOLE_GAME = ("d3e3f2e2f4g1f1c3h1g4e6d2d1c4b5e7h4c5b6g3b4a5c6c1e8b3h2f5f6g6c2d7a6e1d6a4b1f7g7h8h6c7a3h3a7"
              "g5h5h7f3g8d8a2a1c8b8f8b7a8b2g2")
# A row of the review's list as it is read: the move's number, its colour and square, then values.
ROW_LINE = re.compile(r"(\d+) (白|黒) ([a-h][1-8]) (≈?[+-]?\d+ 最善 .*|検討中)")


def rows_in(said):
    """The review's rows among the utterances, as read."""
    return [plain(s) for s in said if ROW_LINE.fullmatch(plain(s))]


def review(ear, game):
    """The 検討 window (F3): open behind the board, the game keeps the reader; in front, a row is
    read once as its line, the row landed on after quick steps is the one read, and a pasted game's
    summary is read once."""
    said = ear.press("F3", ["F3"], until=lambda s: "一手ごとの評価" in s, limit=6)
    ear.expect(any("一手ごとの評価" in s for s in said), "F3 did not bring the review's list to the reader")
    run(["xdotool", "windowactivate", "--sync", ear.window])
    said = ear.speech.settle(lambda s: bool(cells_in([s])), limit=6)
    ear.steps.append(("back to the game window", said))
    print(f"back to the game window: {said}", flush=True)

    # A move with Return: said, and the computer's answer; nothing of the review's new rows.
    square = legal_squares(game.model, "W")[0]
    said = game.person_moves(*square, key="Return")
    more = ear.speech.settle(limit=4, quiet=2.5)
    print(f"  and after: {more}", flush=True)
    said = said + more
    ear.steps[-1] = (ear.steps[-1][0], said)
    ear.expect(not rows_in(said) and not any("一手ごとの評価" in s for s in said),
               "the review's rows took the reader from the board")
    # The reader is still on the board: the next arrow key reads its one square, and no window.
    cc, cr = game.cursor
    to = (cc + 1, cr) if cc < 8 else (cc - 1, cr)
    said = ear.press(f"an arrow after the move, to {to}", ["Right" if to[0] > cc else "Left"],
                     until=lambda s: bool(cells_in([s])))
    game.cursor = to
    ear.expect(cells_in(said) == [game.name(*to)], f"the arrow should speak just {game.name(*to)!r}")
    ear.expect(not any("ザルキGame" in s or "panel" in s for s in said), "the arrow read the window again")

    # F3 again brings the review in front, on the newest move; Up reads the row before, once, as
    # its line and nothing after it.
    said = ear.press("F3 in front", ["F3"], until=lambda s: bool(rows_in([s])), limit=6)
    rows = rows_in(said)
    ear.expect(rows and rows[-1].startswith("2 黒 "), f"the review should read the newest row, not {rows}")
    said = ear.press("Up in the list", ["Up"], until=lambda s: bool(rows_in([s])), limit=5)
    rows = rows_in(said)
    ear.expect(len(rows) == 1 and rows[0].startswith(f"1 白 {'abcdefgh'[square[0] - 1]}{square[1]} "),
               f"Up should read the first row once, not {rows}")
    ear.expect(len(said) == 1, "the row's cells were read after its line")

    # A whole game pasted with the review in front: its notice, then the summary once every move is
    # judged, once.
    offer_on_clipboard(ear.processes, WHOLE_GAME)
    said = ear.press("Ctrl+V of a whole game", ["ctrl+v"], until=lambda s: "検討完了" in s, limit=40)
    said += ear.speech.settle(limit=5, quiet=4)
    ear.steps[-1] = (ear.steps[-1][0], said)
    ear.expect(sum("棋譜を再現" in s for s in said) == 1, "the paste's notice should be read once")
    ear.expect(sum("検討完了" in s for s in said) == 1, "the summary should be read once")
    ear.expect(not rows_in(said), "the pasted rows took the reader from the row it was on")

    # Eight quick steps: the row landed on is read, last of the rows, and none twice.
    said = ear.press("eight quick Down", ["--delay", "30"] + ["Down"] * 8,
                     until=lambda s: plain(s).startswith("9 白 "), limit=15)
    rows = rows_in(said)
    ear.expect(rows and rows[-1].startswith("9 白 h1 "), f"the row landed on should be read last, not {rows}")
    ear.expect(len(rows) == len(set(rows)), f"a row was read twice: {rows}")


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: orca_e2e_test.py PROGRAM")
    if "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
        sys.exit("run this under dbus-run-session")
    program = os.path.abspath(sys.argv[1])
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("ended by SIGTERM"))
    processes = Processes()
    root = tempfile.mkdtemp(prefix="zaruki-orca-")  # readable by nobody else
    started = time.time()
    ear = None
    try:
        home = private_home(root)
        os.environ.update({"XDG_RUNTIME_DIR": root, "LANG": "C.UTF-8", "HOME": home,
                           "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                           "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
                           "XDG_CACHE_HOME": os.path.join(home, ".cache")})
        for name in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "LANGUAGE", "AT_SPI_BUS_ADDRESS",
                     "QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "SPEECHD_ADDRESS"):
            os.environ.pop(name, None)
        for name in [n for n in os.environ if n.startswith("LC_")]:
            del os.environ[name]
        os.environ["DISPLAY"] = start_xvfb(processes)
        launcher = processes.start([bus_launcher(), "--launch-immediately"])
        wait_for_accessibility_bus(launcher)
        processes.start(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        speech = Speech(start_orca(processes, root))
        speech.mark()

        # The game joins the accessibility bus by itself, as a screen reader runs.
        processes.start([program], stdout=subprocess.DEVNULL)
        found = run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "ザルキ"], text=True)
        check(found.returncode == 0, "no window captioned ザルキＧａｍｅ appeared")
        run(["xdotool", "windowactivate", "--sync", found.stdout.split()[0]])
        said = speech.settle(lambda s: "radio button" in s, limit=15)
        print(f"the window opens: {said}", flush=True)
        check(said, "Orca said nothing of the game's window")

        ear = Listener(speech, Board(), processes)
        ear.window = found.stdout.split()[0]
        ear.steps.append(("the window opens", said))
        play(ear)
        if ear.failed:
            raise Failure("not as expected:\n  " + "\n  ".join(ear.failed))
        print(f"PASSED in {time.time() - started:.1f} s", flush=True)
        return 0
    except Failure as failure:
        print(f"FAILED: {failure}", flush=True)
        if ear:
            print("What Orca said, step by step:", flush=True)
            for step, said in ear.steps:
                print(f"  {step}: {said}", flush=True)
        return 1
    finally:
        processes.end_all()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
