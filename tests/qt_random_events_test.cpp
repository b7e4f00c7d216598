// Random sequences of user input, with fixed seeds, against the real Qt window: clicks and presses
// of any mouse button on the board and anywhere in the window (often on a square that plays, so
// that games reach their end), presses held while the computer's pause runs out, the start
// button, the four option buttons and now and then the quit button, with the real timer letting
// the computer's pause (cut short here) run out. After every event the game state holds together,
// the controls show what the game holds, the player to move can go on, and now and then the
// picture of the board is compared with the board itself.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <iostream>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <tuple>

#include "rules/game_state.h"
#include "tests/legal_moves.h"
#include "tests/on_screen.h"
#include "tests/test_support.h"
#include "window/geometry.h"
#include "window/qt/qt_window.h"

namespace {

// The computer's two-second pause becomes 10 ms.
constexpr double kPauseScale = 0.005;
constexpr int kPauseMs = 10;

std::string OpeningText() { return BoardText(StateFrom(kOpening)); }

std::string Describe(const QColor& c) {
  return std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue());
}

std::string ColourOf(std::int16_t disc) { return disc == BLACK ? "0,0,0" : disc == WHITE ? "255,255,255" : "0,128,0"; }

// How often each kind of event comes, out of 1000.
struct Profile {
  const char* name;
  int seeds;
  int eventsPerSeed;
  int legalPress;  // a click on a square that plays, when there is one, else anywhere on the board
  int anyPress;    // a click anywhere in the window, delivered to whatever is under the pointer
  int holdPress;   // a press on the board held for a while before its release
  int wait;        // time passes: often until the computer has answered
  int kaisi;
  int option;
  int owari;          // the rest of the 1000
  int kaisiWhenIdle;  // out of 100, before anything else, while no game is in progress
  bool gamesEnd;      // games last long enough to reach their end
  int pictureEvery;   // events between two comparisons of the picture with the board
  int level = 1;      // the computer's strength: above 1 it searches on its thread during each pause
};

void PrintTo(const Profile& p, std::ostream* out) { *out << p.name; }

struct Tally {
  long events = 0;
  long finishedAgainstComputer = 0;
  long finishedTwoPeople = 0;
  long passes = 0;
  long pressesDuringPause = 0;
  long kaisiDuringPause = 0;
  long optionsDuringPause = 0;
  long pausesRunOut = 0;
  long pressesOnControls = 0;
  long endsWithKaisiDisabled = 0;
  long pictures = 0;
  long quits = 0;
};

// Counts the presses that reach the window itself rather than one of its controls.
class PressCounter final : public QObject {
 public:
  int presses = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) ++presses;
    return QObject::eventFilter(watched, event);
  }
};

// One run of the program: the window, shown, and what the user did to its buttons.
struct Session {
  explicit Session(int level) : window(kPauseScale, level) {
    window.show();
    window.installEventFilter(&counter);
    for (Control c : {Control::Option1, Control::Option2, Control::Option3, Control::Option4}) {
      QObject::connect(Button(c), &QAbstractButton::clicked, &counter, [this] { ++optionClicks; });
    }
    QObject::connect(Button(Control::kaisi), &QAbstractButton::clicked, &counter, [this] {
      // The choices in force when the game starts decide who plays it.
      const GameState& g = window.form().State();
      ++kaisiClicks;
      computerGame = g.firstIsComputer == 1 || g.secondIsComputer == 1;
      computerOpens = g.firstIsComputer == 1;
      personColor = g.firstIsComputer == 1 ? BLACK : WHITE;
    });
  }
  QAbstractButton* Button(Control c) const { return qobject_cast<QAbstractButton*>(window.control(c)); }
  GameState& g() { return window.form().State(); }
  bool Thinking() const { return window.form().ComputerThinking(); }
  int Cell() const { return window.form().State().cellSize; }
  QString Status() const { return qobject_cast<QLabel*>(window.control(Control::Label2))->text(); }

  QtWindow window;
  PressCounter counter;
  int optionClicks = 0;
  int kaisiClicks = 0;
  bool computerGame = false;
  bool computerOpens = false;
  std::int16_t personColor = WHITE;
  // Enabled when the program starts; disabled by a start; enabled again by an option click or
  // the end of a game.
  bool kaisiEnabled = true;
};

// What reached the screen agrees with the game: every square's disc, read at several points of
// it, and the turn indicator; empty when they agree.
std::string PictureMismatch(Session& s) {
  const QImage shot = OnScreen(s.window);
  if (shot.isNull()) return "no backing store to read";
  const qreal ratio = shot.devicePixelRatio();
  const GameState& g = s.g();
  const int cell = s.Cell();
  for (int c = 1; c <= 8; ++c) {
    for (int r = 1; r <= 8; ++r) {
      const std::string got = DiscSeen(shot, c * cell + cell / 2.0, r * cell + cell / 2.0, cell, ratio);
      if (got != ColourOf(g.board[c][r])) {
        return "square " + std::to_string(c) + ", " + std::to_string(r) + " shows " + got + "\n" + BoardText(g);
      }
    }
  }
  // The indicator shows the colour of the side to move.
  const std::string indicator = DiscSeen(shot, 10.0 * cell, 1.5 * cell, cell, ratio);
  if (indicator != ColourOf(Opposite(g.moveColor))) return "the turn indicator shows " + indicator;
  return "";
}

// The score line shows the totals the game holds.
std::string ScoreMismatch(Session& s) {
  const GameState& g = s.g();
  const QString expected =
      QString::fromStdString("白：" + NumberText(g.discCount[WHITE]) + " 黒：" + NumberText(g.discCount[BLACK]));
  const QString shown = qobject_cast<QLabel*>(s.window.control(Control::Label1))->text();
  return shown == expected ? "" : "the score line shows " + shown.toStdString() + " for " + expected.toStdString();
}

Qt::KeyboardModifiers AnyModifiers(int bits) {
  Qt::KeyboardModifiers m = Qt::NoModifier;
  if (bits & 1) m |= Qt::ShiftModifier;
  if (bits & 2) m |= Qt::ControlModifier;
  if (bits & 4) m |= Qt::AltModifier;
  return m;
}

// Runs the event loop until `done` holds or `ms` have passed, waking as soon as an event comes.
template <typename Done>
bool RunEventsUntil(int ms, Done done) {
  QTimer wake;
  wake.setTimerType(Qt::PreciseTimer);
  wake.setSingleShot(true);
  wake.start(ms);
  const QDeadlineTimer deadline(ms, Qt::PreciseTimer);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return done();
}

void RunEventsFor(int ms) {
  RunEventsUntil(ms, [] { return false; });
}

std::string Where(unsigned seed, int event, const char* what) {
  return "seed " + std::to_string(seed) + ", event " + std::to_string(event) + " (" + what + ")";
}

// The quit button ends the program's event loop at once with status 0, whatever is going on;
// the computer's pending move never lands.
void ClickOwari(Session& s, unsigned seed, int i) {
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  guard.start(3000);
  QTimer::singleShot(0, s.Button(Control::owari),
                     [&s] { QTest::mouseClick(s.Button(Control::owari), Qt::LeftButton); });
  const int status = QApplication::exec();
  guard.stop();
  ASSERT_EQ(status, 0) << Where(seed, i, "owari") << ": the program did not end with status 0";
  // The computer's pending move was dropped: nothing lands once the program has ended.
  const GameState after = s.g();
  RunEventsFor(kPauseMs + 10);
  ASSERT_TRUE(SameState(s.g(), after)) << Where(seed, i, "owari") << ": a move landed after quitting";
}

void RunSequence(const Profile& p, unsigned seed, Tally& t) {
  std::mt19937 rng(seed);
  auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  auto session = std::make_unique<Session>(p.level);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&session->window));
  const std::string opening = OpeningText();
  const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton, Qt::BackButton};
  // Where each kind of event begins among the rolls of 0 to 999.
  const int anyFrom = p.legalPress;
  const int holdFrom = anyFrom + p.anyPress;
  const int waitFrom = holdFrom + p.holdPress;
  const int kaisiFrom = waitFrom + p.wait;
  const int optionFrom = kaisiFrom + p.kaisi;
  const int owariFrom = optionFrom + p.option;

  for (int i = 0; i < p.eventsPerSeed; ++i) {
    Session& s = *session;
    QtWindow& w = s.window;
    const GameState before = s.g();
    const bool wasPlaying = before.playing == 1;
    const bool pending = s.Thinking();
    const int optionsBefore = s.optionClicks;
    const int kaisiBefore = s.kaisiClicks;
    const int pressesBefore = s.counter.presses;
    const int cell = s.Cell();
    ++t.events;

    int roll = pick(1000);
    if (!wasPlaying && !pending && pick(100) < p.kaisiWhenIdle) roll = kaisiFrom;
    if (!pending && roll >= waitFrom && roll < kaisiFrom && pick(4) != 0) {
      // With no pause pending time passing does little: the player mostly plays on instead.
      roll = pick(p.legalPress);
    }
    if (p.gamesEnd && wasPlaying && roll >= optionFrom && roll < owariFrom && pick(4) != 0) {
      // Playing on, the choices are mostly made between games, so that many games run from
      // start to end without one.
      roll = pick(p.legalPress);
    }
    const char* what = "";
    bool boardPress = false;
    bool onControl = false;
    if (roll < anyFrom) {
      // A click on a square that plays for the side to move, else on any square.
      what = "click on the board";
      const auto legal = LegalSquares(s.g(), Opposite(s.g().moveColor));
      int c = 1 + pick(8);
      int r = 1 + pick(8);
      if (!legal.empty()) {
        std::tie(c, r) = legal[static_cast<std::size_t>(pick(static_cast<int>(legal.size())))];
        what = "click on a square that plays";
      }
      boardPress = true;
      const QPoint at(c * cell + pick(cell), r * cell + pick(cell));
      QTest::mouseClick(&w, buttons[pick(4)], AnyModifiers(pick(8)), at);
      if (wasPlaying && !pending && before.mustPass == 0 && !legal.empty()) {
        // The move is made: the square holds the mover's disc, whatever the computer does next.
        ASSERT_EQ(s.g().board[c][r], Opposite(before.moveColor)) << Where(seed, i, what);
      }
      if (wasPlaying && !pending && before.mustPass == 1) {
        // The side to move passes, wherever the press lands.
        ASSERT_EQ(s.g().moveColor, Opposite(before.moveColor)) << Where(seed, i, what);
        ASSERT_EQ(BoardText(s.g()), BoardText(before)) << Where(seed, i, what);
      }
    } else if (roll < holdFrom) {
      // A click anywhere, through the window system: the control under the pointer takes it.
      what = "click anywhere";
      QPoint at;
      do {
        at = QPoint(pick(w.width()), pick(w.height()));
      } while (w.childAt(at) &&
               (w.childAt(at) == w.control(Control::owari) || w.control(Control::owari)->isAncestorOf(w.childAt(at))));
      onControl = w.childAt(at) != nullptr;
      boardPress = !onControl;
      QTest::mouseClick(w.windowHandle(), buttons[pick(3)], AnyModifiers(pick(8)), at);
      // A press on a control belongs to the control, enabled or not; it never reaches the board.
      if (onControl) {
        ASSERT_EQ(s.counter.presses, pressesBefore) << Where(seed, i, what) << " on a control";
      }
    } else if (roll < waitFrom) {
      // A press held down while time passes, released later.
      what = "press held";
      const auto legal = LegalSquares(s.g(), Opposite(s.g().moveColor));
      // Squares 0 to 8 both ways: the board and the margin above and left of it, where no
      // control lies.
      int c = pick(9);
      int r = pick(9);
      if (!legal.empty() && pick(2) == 0) {
        std::tie(c, r) = legal[static_cast<std::size_t>(pick(static_cast<int>(legal.size())))];
      }
      const QPoint at(c * cell + pick(cell), r * cell + pick(cell));
      const Qt::MouseButton button = buttons[pick(3)];
      boardPress = true;
      QTest::mousePress(&w, button, Qt::NoModifier, at);
      RunEventsFor(pick(kPauseMs + 10));
      QTest::mouseRelease(&w, button, Qt::NoModifier, at);
    } else if (roll < kaisiFrom) {
      what = "time passes";
      if (pending && pick(4) != 0) {
        what = "the computer's pause runs out";
        ASSERT_TRUE(RunEventsUntil(2000, [&s] { return !s.Thinking(); }))
            << Where(seed, i, what) << ": the computer never answered";
      } else {
        RunEventsFor(pending ? pick(kPauseMs + 5) : pick(3));
      }
    } else if (roll < optionFrom) {
      what = "kaisi";
      QTest::mouseClick(s.Button(Control::kaisi), Qt::LeftButton);
    } else if (roll < owariFrom) {
      // An option button, clicked on its round indicator. The person buttons come up twice as often, so that games
      // between two people are common.
      const Control options[] = {Control::Option1, Control::Option1, Control::Option2,
                                 Control::Option3, Control::Option3, Control::Option4};
      const Control option = options[pick(6)];
      what = option == Control::Option1   ? "Option1"
             : option == Control::Option2 ? "Option2"
             : option == Control::Option3 ? "Option3"
                                          : "Option4";
      QWidget* button = w.control(option);
      QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(7, button->height() / 2));
      ASSERT_EQ(s.optionClicks, optionsBefore + 1) << Where(seed, i, what) << ": the click missed the button";
      // Nothing of the game changes but the two choices, and the computer still thinks.
      GameState expected = before;
      expected.firstIsComputer = s.g().firstIsComputer;
      expected.secondIsComputer = s.g().secondIsComputer;
      ASSERT_TRUE(SameState(s.g(), expected)) << Where(seed, i, what);
      ASSERT_EQ(s.Thinking(), pending) << Where(seed, i, what);
    } else {
      ClickOwari(s, seed, i);
      if (::testing::Test::HasFatalFailure()) return;
      ++t.quits;
      // The player starts the program again.
      session.reset();
      session = std::make_unique<Session>(p.level);
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&session->window));
      continue;
    }

    const GameState& g = s.g();
    const bool thinking = s.Thinking();
    const bool optionClicked = s.optionClicks != optionsBefore;
    const bool kaisiClicked = s.kaisiClicks != kaisiBefore;
    const bool reachedBoard = s.counter.presses != pressesBefore;
    if (boardPress && pending && reachedBoard) ++t.pressesDuringPause;
    if (onControl && !kaisiClicked && !optionClicked) ++t.pressesOnControls;
    if (boardPress && wasPlaying && !pending && reachedBoard && before.mustPass == 1) ++t.passes;
    if (kaisiClicked && pending) ++t.kaisiDuringPause;
    if (optionClicked && pending) ++t.optionsDuringPause;
    if (pending && !thinking && !kaisiClicked) ++t.pausesRunOut;
    ASSERT_LE(s.optionClicks + s.kaisiClicks, optionsBefore + kaisiBefore + 1) << Where(seed, i, what);

    ASSERT_EQ(CheckInvariants(g), "") << Where(seed, i, what);
    // Between events no move is half made: the score line matches the totals, during the
    // computer's pause too.
    ASSERT_EQ(ScoreMismatch(s), "") << Where(seed, i, what);
    if (kaisiClicked) {
      // A fresh game; a computer move pending from the old one is gone with it.
      ASSERT_EQ(BoardText(g), opening) << Where(seed, i, what);
      ASSERT_EQ(g.playing, 1) << Where(seed, i, what);
      ASSERT_EQ(thinking, s.computerOpens) << Where(seed, i, what);
      s.kaisiEnabled = false;
    }
    if (optionClicked) s.kaisiEnabled = true;
    if (!kaisiClicked && !optionClicked && !(pending && !thinking) && (!reachedBoard || !wasPlaying || pending)) {
      // Nothing the game listens to happened: a press on a label or a frame, a press while no
      // game is in progress or while the computer thinks, or time passing with no pause pending.
      ASSERT_TRUE(SameState(g, before)) << Where(seed, i, what) << ": the game changed\n" << BoardText(g);
      ASSERT_EQ(thinking, pending) << Where(seed, i, what);
    }

    // The option buttons show the choices; the start button is enabled as it should be.
    ASSERT_EQ(s.Button(Control::Option1)->isChecked(), g.firstIsComputer == 0) << Where(seed, i, what);
    ASSERT_EQ(s.Button(Control::Option2)->isChecked(), g.firstIsComputer == 1) << Where(seed, i, what);
    ASSERT_EQ(s.Button(Control::Option3)->isChecked(), g.secondIsComputer == 0) << Where(seed, i, what);
    ASSERT_EQ(s.Button(Control::Option4)->isChecked(), g.secondIsComputer == 1) << Where(seed, i, what);

    if (thinking) {
      ASSERT_EQ(g.playing, 1) << Where(seed, i, what) << ": the computer thinks with no game in progress";
      ASSERT_TRUE(s.computerGame) << Where(seed, i, what) << ": the computer plays in a game of two people";
      ASSERT_EQ(s.Status().toStdString(), "Computer思考中") << Where(seed, i, what);
    }
    if (g.playing == 1 && !thinking) {
      // The side to move can go on: it has a square that plays, or its next press passes.
      const std::int16_t toMove = Opposite(g.moveColor);
      const bool canMove = !LegalSquares(g, toMove).empty();
      ASSERT_EQ(g.mustPass, canMove ? 0 : 1) << Where(seed, i, what) << "\n" << BoardText(g);
      if (s.computerGame) {
        ASSERT_EQ(toMove, s.personColor) << Where(seed, i, what) << ": not the person's turn";
      }
    }
    const bool ended = wasPlaying && g.playing == 0;
    if (ended) {
      const std::string result = s.Status().toStdString();
      ASSERT_TRUE(result == "黒の勝ち" || result == "白の勝ち" || result == "引き分け")
          << Where(seed, i, what) << ": " << result;
      ASSERT_EQ(Describe(w.control(Control::Label2)->palette().color(QPalette::Window)), "0,255,255")
          << Where(seed, i, what);
      const int black = g.discCount[BLACK];
      const int white = g.discCount[WHITE];
      const bool over = black + white == 64 || black == 0 || white == 0 ||
                        (LegalSquares(g, BLACK).empty() && LegalSquares(g, WHITE).empty());
      ASSERT_TRUE(over) << Where(seed, i, what) << ": the game ended while it could go on\n" << BoardText(g);
      ++(s.computerGame ? t.finishedAgainstComputer : t.finishedTwoPeople);
      if (!s.kaisiEnabled) ++t.endsWithKaisiDisabled;
      s.kaisiEnabled = true;
    }
    ASSERT_EQ(s.Button(Control::kaisi)->isEnabled(), s.kaisiEnabled) << Where(seed, i, what);

    if (ended || kaisiClicked || i % p.pictureEvery == 0) {
      ++t.pictures;
      ASSERT_EQ(PictureMismatch(s), "") << Where(seed, i, what);
    }
  }
}

class QtRandomEvents : public ::testing::TestWithParam<Profile> {};

TEST_P(QtRandomEvents, KeepTheGameWholeAndPlayable) {
  const Profile& p = GetParam();
  Tally t;
  QElapsedTimer clock;
  clock.start();
  for (int s = 0; s < p.seeds; ++s) {
    RunSequence(p, 2000u + static_cast<unsigned>(s), t);
    if (HasFatalFailure()) return;
  }
  std::cout << p.name << ": " << t.events << " events in " << clock.elapsed() << " ms, " << t.finishedAgainstComputer
            << " games finished against the computer, " << t.finishedTwoPeople << " between two people ("
            << t.endsWithKaisiDisabled << " with no choice made during the game), " << t.passes << " passes, "
            << t.pausesRunOut << " pauses run out, " << t.pressesOnControls
            << " presses on labels, frames and idle buttons, " << t.pressesDuringPause << " presses, "
            << t.kaisiDuringPause << " starts and " << t.optionsDuringPause << " option clicks during a pause, "
            << t.quits << " quits, " << t.pictures << " pictures compared\n";
  // The sequences reach the situations they are meant to try. The timer decides how far the
  // computer has got when each event comes, so only what each profile reaches many times over
  // is required of it.
  EXPECT_GT(t.pausesRunOut, 0);
  EXPECT_GT(t.pressesDuringPause, 0);
  EXPECT_GT(t.pressesOnControls, 0);
  if (p.gamesEnd) {
    EXPECT_GT(t.finishedAgainstComputer, 0);
    // A game between two people never asks the computer, whatever its strength, and the top
    // level's longer games leave room for only one or two of them: they are required where
    // the sequences reach them many times over.
    if (p.level == 1) {
      EXPECT_GT(t.finishedTwoPeople, 0);
    }
    EXPECT_GT(t.passes, 0);
    EXPECT_GT(t.endsWithKaisiDisabled, 0);
  } else {
    EXPECT_GT(t.kaisiDuringPause, 0);
    EXPECT_GT(t.optionsDuringPause, 0);
    EXPECT_GT(t.quits, 0);
  }
}

// Mostly playing on, so that games end; and a restless player who keeps starting again,
// changing the choices and quitting, often while the computer thinks: at level 1, and with the
// top level's search started and stopped by all of it.
INSTANTIATE_TEST_SUITE_P(
    Profiles, QtRandomEvents,
    ::testing::Values(Profile{"playing on", 4, 900, 500, 40, 20, 375, 4, 60, 1, 20, true, 12},
                      Profile{"restless", 3, 400, 280, 120, 40, 250, 110, 180, 20, 50, false, 8},
                      Profile{"playing on at the top level", 2, 900, 500, 40, 20, 375, 4, 60, 1, 20, true, 12, 6},
                      Profile{"restless at the top level", 2, 400, 280, 120, 40, 250, 110, 180, 20, 50, false, 8, 6}),
    [](const ::testing::TestParamInfo<Profile>& param) {
      return std::string(param.param.gamesEnd ? "PlayingOn" : "Restless") +
             (param.param.level == 1 ? "" : "AtLevel" + std::to_string(param.param.level));
    });

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  RegisterFontSubstitutes();
  return RUN_ALL_TESTS();
}
