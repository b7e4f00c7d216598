// The keys of the real Qt window on the offscreen platform: the view aids drawn over the kept
// picture, 待った, the transcript through the clipboard, quitting and the help window. Pictures
// are read from what the window put on the screen, so that a mark that was not repainted shows.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "computer/computer.h"
#include "record/moves.h"
#include "rules/game_state.h"
#include "tests/legal_moves.h"
#include "tests/on_screen.h"
#include "window/qt/help_window.h"
#include "window/qt/key_list.h"
#include "window/qt/qt_window.h"
#include "window/qt/view_aids.h"
#include "window/qt/window_place.h"

namespace {

std::string Describe(const QColor& c) {
  return std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue());
}

const std::string kGreen = "0,128,0";
const std::string kBlackDisc = "0,0,0";
const std::string kWhiteDisc = "255,255,255";
const std::string kRed = "220,0,0";

class KeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test starts from a fresh install's settings.
    QSettings(QStringLiteral("zaruki"), QStringLiteral("zaruki")).clear();
    Open();
  }
  // The computer's pause is cut to a tenth of a second, or kept whole for a look at the window
  // while the computer thinks.
  void Open(double pauseScale = 0.05, std::optional<int> level = std::nullopt) {
    window.reset();
    window.emplace(pauseScale, level);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&*window));
  }
  QtWindow& w() { return *window; }
  Form1& form() { return window->form(); }
  const GameState& g() { return window->form().State(); }

  // What the window has put on the screen, once the pending repaints are done: a mark that was
  // not repainted where it changed shows here, at every pixel ratio.
  QImage OnScreen() {
    QTest::qWait(30);
    QImage image = ::OnScreen(w());
    // ZARUKI_SHOT=name keeps each picture, as name-1.png, name-2.png..., for a person to look at.
    if (qEnvironmentVariableIsSet("ZARUKI_SHOT")) {
      image.save(qEnvironmentVariable("ZARUKI_SHOT") + QStringLiteral("-%1.png").arg(++shots_));
    }
    return image;
  }
  std::string ColourAt(const QImage& image, int c, int r) const {
    const int cell = window->form().State().cellSize;
    const qreal ratio = image.devicePixelRatio();
    const double x = c * cell + cell / 2.0;
    const double y = r * cell + cell / 2.0;
    return Describe(image.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio)));
  }
  QPoint At(int c, int r) const {
    const int cell = window->form().State().cellSize;
    return QPoint(c * cell + cell / 2, r * cell + cell / 2);
  }
  QAbstractButton* Button(Control c) { return qobject_cast<QAbstractButton*>(w().control(c)); }
  QString Status() { return qobject_cast<QLabel*>(w().control(Control::Label2))->text(); }

  // A key pressed while `target` (the window itself by default) has the focus.
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QWidget* target = nullptr) {
    QTest::keyClick(target ? target : &*window, key, modifiers);
  }

  // A square as the transcript names it, "c4".
  static std::string Name(int c, int r) { return {static_cast<char>('a' + c - 1), static_cast<char>('0' + r)}; }
  // The board's squares as bytes, to compare one position with another.
  std::string Board() { return std::string(reinterpret_cast<const char*>(g().board), sizeof g().board); }

  void Start() {
    QTest::mouseClick(Button(Control::kaisi), Qt::LeftButton);
    played_.clear();
  }
  void PlayFirstSquare() {
    const auto squares = LegalSquares(g(), Opposite(g().moveColor));
    ASSERT_FALSE(squares.empty());
    const auto [c, r] = squares.front();
    QTest::mouseClick(&*window, Qt::LeftButton, Qt::NoModifier, At(c, r));
    played_ += Name(c, r);
    afterPress_ = g();
  }
  // The computer's answer, written down as the square that was empty after the person's move
  // and holds a disc now; nothing when it passed.
  void WaitForAnswer() {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form().ComputerThinking(); }, 5000));
    for (int c = 1; c <= 8; ++c) {
      for (int r = 1; r <= 8; ++r) {
        if (afterPress_.board[c][r] == EMPTY && g().board[c][r] != EMPTY) played_ += Name(c, r);
      }
    }
  }
  // The keyboard's own repeat of a key held down: a press flagged as repeated, with no release.
  void Repeat(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::simulateEvent(&*window, true, key, modifiers, QString(), true);
  }

  // Each square of the screen, read at its centre: the disc on it, or the mark drawn over it.
  // `marks` says which squares must carry which colour; every other square shows the board.
  void ExpectOnScreen(const std::map<std::pair<int, int>, std::string>& marks) {
    const QImage shot = OnScreen();
    for (int c = 1; c <= 8; ++c) {
      for (int r = 1; r <= 8; ++r) {
        const auto mark = marks.find({c, r});
        const std::int16_t disc = g().board[c][r];
        const std::string board = disc == BLACK ? kBlackDisc : disc == WHITE ? kWhiteDisc : kGreen;
        EXPECT_EQ(ColourAt(shot, c, r), mark == marks.end() ? board : mark->second) << "square " << c << ", " << r;
      }
    }
  }
  // The hints for the player to move, and the last move's mark, as the game says they must be.
  std::map<std::pair<int, int>, std::string> Expected(bool hints, bool last) {
    std::map<std::pair<int, int>, std::string> marks;
    if (hints && g().playing == 1 && !form().ComputerThinking()) {
      const std::int16_t toMove = Opposite(g().moveColor);
      for (const auto& square : LegalSquares(g(), toMove)) marks[square] = toMove == BLACK ? kBlackDisc : kWhiteDisc;
    }
    if (last && form().LastMove()) marks[{form().LastMove()->col, form().LastMove()->row}] = kRed;
    return marks;
  }

  void ExpectTheGamesKeysWorkIn(Qt::Key key, const QString& name);

  std::optional<QtWindow> window;
  int shots_ = 0;
  // The squares played in this game, written down by the test itself as they are played.
  std::string played_;
  GameState afterPress_;
};

TEST_F(KeysTest, TheAidsAreOffUntilTheirKeysArePressed) {
  EXPECT_FALSE(w().viewAids().hints());
  EXPECT_FALSE(w().viewAids().lastMove());
  Start();
  PlayFirstSquare();
  WaitForAnswer();
  ExpectOnScreen({});
}

TEST_F(KeysTest, HintsShowWhereThePlayerToMayPlayAndNotWhileTheComputerThinks) {
  Open(1.0);
  Key(Qt::Key_H);
  ASSERT_TRUE(w().viewAids().hints());
  {
    SCOPED_TRACE("no game in progress");
    ExpectOnScreen({});
  }
  Start();
  {
    SCOPED_TRACE("the opening, white to move");
    ASSERT_EQ(Expected(true, false).size(), 4u);
    ExpectOnScreen(Expected(true, false));
    // Over the kept picture, not in it.
    const QImage picture = w().picture().toImage();
    for (const auto& [square, colour] : Expected(true, false)) {
      EXPECT_EQ(ColourAt(picture, square.first, square.second), kGreen);
    }
  }
  PlayFirstSquare();
  {
    SCOPED_TRACE("the computer thinks");
    ASSERT_TRUE(form().ComputerThinking());
    ExpectOnScreen({});
    ASSERT_TRUE(form().ComputerThinking()) << "the picture came too late";
  }
  WaitForAnswer();
  {
    SCOPED_TRACE("after the computer's answer");
    ExpectOnScreen(Expected(true, false));
  }
  Key(Qt::Key_H);
  EXPECT_FALSE(w().viewAids().hints());
  {
    SCOPED_TRACE("turned off");
    ExpectOnScreen({});
  }
}

TEST_F(KeysTest, HintsFollowTheSideToMoveBetweenTwoPeople) {
  QTest::mouseClick(Button(Control::Option3), Qt::LeftButton);
  Start();
  ASSERT_FALSE(form().ComputerPlays());
  Key(Qt::Key_H);
  for (int move = 0; move < 6; ++move) {
    SCOPED_TRACE("move " + std::to_string(move));
    ExpectOnScreen(Expected(true, false));
    PlayFirstSquare();
  }
}

TEST_F(KeysTest, TheLastMoveIsMarkedAndTheMarkMovesOn) {
  Open(1.0);
  Key(Qt::Key_L);
  ASSERT_TRUE(w().viewAids().lastMove());
  Start();
  ExpectOnScreen({});
  PlayFirstSquare();
  const Move persons = *form().LastMove();
  ExpectOnScreen(Expected(false, true));
  ASSERT_TRUE(form().ComputerThinking()) << "the picture came too late";
  WaitForAnswer();
  ASSERT_NE(*form().LastMove(), persons);
  {
    SCOPED_TRACE("the computer's move; the person's disc shows plain again");
    ExpectOnScreen(Expected(false, true));
  }
  Key(Qt::Key_H);
  {
    SCOPED_TRACE("both aids");
    ExpectOnScreen(Expected(true, true));
  }
  Key(Qt::Key_Z, Qt::ControlModifier);
  {
    SCOPED_TRACE("after 待った: the opening, no move to mark");
    EXPECT_FALSE(form().LastMove().has_value());
    ExpectOnScreen(Expected(true, true));
  }
}

TEST_F(KeysTest, TheAidsAreRememberedForTheNextRun) {
  Key(Qt::Key_H);
  Key(Qt::Key_L);
  Key(Qt::Key_L);
  Open();
  EXPECT_TRUE(w().viewAids().hints());
  EXPECT_FALSE(w().viewAids().lastMove());
  Key(Qt::Key_L);
  Open();
  EXPECT_TRUE(w().viewAids().hints());
  EXPECT_TRUE(w().viewAids().lastMove());
  // They live in the settings folder the environment names, never elsewhere.
  const QSettings settings(QStringLiteral("zaruki"), QStringLiteral("zaruki"));
  EXPECT_TRUE(settings.fileName().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")))
      << settings.fileName().toStdString();
}

TEST_F(KeysTest, TakeBackRebuildsThePictureAsItWasAtThatTurn) {
  Start();
  PlayFirstSquare();
  WaitForAnswer();
  const QImage atTurn = OnScreen();
  const std::string score = qobject_cast<QLabel*>(w().control(Control::Label1))->text().toStdString();
  const std::string te = qobject_cast<QLabel*>(w().control(Control::te))->text().toStdString();
  PlayFirstSquare();
  WaitForAnswer();
  Key(Qt::Key_Z, Qt::ControlModifier);
  const QImage now = OnScreen();
  // The whole board area, the numbers and the turn indicator, pixel for pixel.
  const int cell = g().cellSize;
  const qreal ratio = now.devicePixelRatio();
  // Discs drawn over discs and discs drawn on the green blend their antialiased rims a little
  // differently; anything more is a difference in the picture. The turn indicator, redrawn over
  // itself at every move, is compared at its middle.
  const QRect indicator(static_cast<int>((10 * cell - cell / 2) * ratio), static_cast<int>(cell * ratio),
                        static_cast<int>(cell * ratio), static_cast<int>(cell * ratio));
  int differ = 0;
  for (int y = 0; y < static_cast<int>(9 * cell * ratio); ++y) {
    for (int x = 0; x < static_cast<int>(11 * cell * ratio); ++x) {
      if (indicator.contains(x, y)) continue;
      const QColor a = now.pixelColor(x, y);
      const QColor b = atTurn.pixelColor(x, y);
      if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 96) ++differ;
    }
  }
  EXPECT_EQ(Describe(now.pixelColor(indicator.center())), Describe(atTurn.pixelColor(indicator.center())));
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(qobject_cast<QLabel*>(w().control(Control::Label1))->text().toStdString(), score);
  EXPECT_EQ(qobject_cast<QLabel*>(w().control(Control::te))->text().toStdString(), te);
  EXPECT_EQ(Status().toStdString(), "");
}

TEST_F(KeysTest, TakeBackDuringThePauseDropsTheComputersMove) {
  Start();
  const std::string opening = ColourAt(OnScreen(), 4, 4);
  PlayFirstSquare();
  ASSERT_TRUE(form().ComputerThinking());
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_FALSE(form().ComputerThinking());
  EXPECT_EQ(Status().toStdString(), "");
  EXPECT_EQ(qobject_cast<QLabel*>(w().control(Control::Label2))->font().pointSizeF(), 16);
  QTest::qWait(100);
  EXPECT_EQ(g().discCount[BLACK] + g().discCount[WHITE], 4) << "nothing landed";
  EXPECT_EQ(ColourAt(OnScreen(), 4, 4), opening);
}

TEST_F(KeysTest, CopyPutsTheTranscriptOnTheClipboardAndPasteReplaysIt) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(QStringLiteral("kept"));
  Start();
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clipboard->text().toStdString(), "kept") << "nothing played yet";
  PlayFirstSquare();
  WaitForAnswer();
  PlayFirstSquare();
  WaitForAnswer();
  Key(Qt::Key_C, Qt::ControlModifier);
  const std::string transcript = clipboard->text().toStdString();
  EXPECT_EQ(played_.size(), 8u);
  EXPECT_EQ(transcript, played_);
  const std::string board = Board();

  // A new game, then the paste brings the copied game back.
  Start();
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Board(), board);
  EXPECT_EQ(form().Transcript(), transcript);
  EXPECT_FALSE(form().ComputerThinking());
  ExpectOnScreen({});

  // With spaces and capitals, ending at the computer's turn: it thinks and answers.
  clipboard->setText(QStringLiteral(" C4 c3\nD3\n"));
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(g().board[3][4], WHITE);
  EXPECT_EQ(g().board[4][3], WHITE);
  EXPECT_TRUE(form().ComputerThinking());
  WaitForAnswer();
  EXPECT_EQ(form().Transcript().size(), 8u);
}

TEST_F(KeysTest, APasteThatCannotBeReplayedSaysSoAndChangesNothing) {
  Start();
  PlayFirstSquare();
  WaitForAnswer();
  const std::string transcript = form().Transcript();
  QClipboard* clipboard = QGuiApplication::clipboard();
  const std::pair<QString, std::string> bad[] = {{QString(), "棋譜が不正：空"},
                                                 {QStringLiteral("c4c4"), "棋譜が不正：2"},
                                                 {QStringLiteral("棋譜"), "棋譜が不正：1"},
                                                 {QString(100000, QLatin1Char('c')), "棋譜が不正：長い"}};
  const auto* status = qobject_cast<QLabel*>(w().control(Control::Label2));
  for (const auto& [text, refusal] : bad) {
    SCOPED_TRACE(text.left(20).toStdString());
    clipboard->setText(text);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form().Transcript(), transcript);
    EXPECT_EQ(Status().toStdString(), refusal);
    ExpectOnScreen({});
    // The reason is whole on the status line, at the line's usual size.
    EXPECT_LE(QFontMetrics(status->font()).horizontalAdvance(status->text()), status->contentsRect().width());
    EXPECT_GE(status->font().pointSizeF(), 16.0) << "the size the computer's move left it at, or the designed one";
  }
  // Something that is not text at all.
  auto* data = new QMimeData;
  data->setData(QStringLiteral("application/octet-stream"), QByteArray("\0\x01\xff", 3));
  clipboard->setMimeData(data);
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(form().Transcript(), transcript);
  EXPECT_EQ(Status().toStdString(), "棋譜が不正：空");
}

TEST_F(KeysTest, TheKeysWorkWhereverTheFocusIs) {
  Start();
  QWidget* places[] = {Button(Control::owari), Button(Control::Option3), Button(Control::Option1), &*window};
  for (QWidget* focus : places) {
    SCOPED_TRACE(focus->objectName().toStdString());
    focus->setFocus();
    const std::string before = Board();
    PlayFirstSquare();
    WaitForAnswer();
    Key(Qt::Key_Z, Qt::ControlModifier, focus);
    EXPECT_EQ(Board(), before) << "待った";
    played_.resize(played_.size() - 4);
    const bool hints = w().viewAids().hints();
    Key(Qt::Key_H, Qt::NoModifier, focus);
    EXPECT_NE(w().viewAids().hints(), hints);
    const bool last = w().viewAids().lastMove();
    Key(Qt::Key_L, Qt::NoModifier, focus);
    EXPECT_NE(w().viewAids().lastMove(), last);
    PlayFirstSquare();
    WaitForAnswer();
    Key(Qt::Key_C, Qt::ControlModifier, focus);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), played_);
  }
}

// Held down, 待った goes on taking back, a turn at each repeat the keyboard sends; the keys
// of the view aids act once, however long they are held.
TEST_F(KeysTest, HeldKeysRepeatOnlyWhereTheyShould) {
  Start();
  std::vector<std::string> turns{Board()};
  for (int turn = 0; turn < 3; ++turn) {
    PlayFirstSquare();
    WaitForAnswer();
    turns.push_back(Board());
  }
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::function<std::string()> state;
    bool repeats;
  };
  const Case cases[] = {
      {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, [this] { return Board(); }, true},
      {"H", Qt::Key_H, Qt::NoModifier, [this] { return std::to_string(w().viewAids().hints()); }, false},
      {"L", Qt::Key_L, Qt::NoModifier, [this] { return std::to_string(w().viewAids().lastMove()); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = c.state();
    QTest::keyPress(&*window, c.key, c.modifiers);
    std::string now = c.state();
    EXPECT_NE(now, before) << "the press itself acts";
    for (int repeat = 1; repeat <= 2; ++repeat) {
      Repeat(c.key, c.modifiers);
      EXPECT_EQ(c.state() != now, c.repeats) << "repeat " << repeat;
      now = c.state();
    }
    QTest::keyRelease(&*window, c.key, c.modifiers);
    EXPECT_EQ(c.state(), now) << "the release does nothing";
  }
  // Three turns back: the opening.
  EXPECT_EQ(Board(), turns.front());
}

TEST_F(KeysTest, CtrlQQuitsAsTheQuitButtonDoes) {
  Start();
  PlayFirstSquare();
  ASSERT_TRUE(form().ComputerThinking());
  // The program's event loop ends with status 0, and the computer's pending move with it.
  QTimer::singleShot(0, &*window, [this] { Key(Qt::Key_Q, Qt::ControlModifier, Button(Control::Option1)); });
  QTimer giveUp;
  giveUp.setSingleShot(true);
  QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  giveUp.start(3000);
  EXPECT_EQ(QCoreApplication::exec(), 0);
  const std::string transcript = form().Transcript();
  QTest::qWait(250);
  EXPECT_EQ(form().Transcript(), transcript) << "the computer's move never lands";
}

TEST_F(KeysTest, F1OpensTheListOfKeysInJapanese) {
  Key(Qt::Key_F1);
  QDialog* help = w().findChild<QDialog*>(QStringLiteral("HelpWindow"));
  ASSERT_NE(help, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
  EXPECT_EQ(help->windowTitle().toStdString(), "キー操作");
  std::set<std::string> texts;
  for (const QLabel* label : help->findChildren<QLabel*>()) {
    const QString text = label->text();
    texts.insert(text.toStdString());
    // Whole, and in a font that has every character.
    EXPECT_GE(label->width(), label->sizeHint().width()) << text.toStdString();
    const QFontMetrics metrics(label->font());
    for (const QChar ch : text) EXPECT_TRUE(metrics.inFont(ch)) << QString(ch).toStdString();
  }
  for (const KeyHelp& k : kKeyList) {
    EXPECT_EQ(texts.count(k.keys), 1u) << k.keys;
    EXPECT_EQ(texts.count(k.japanese), 1u) << k.japanese;
  }
  const auto* close = help->findChild<QAbstractButton*>();
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->text().toStdString(), "閉じる");

  // Escape closes it; F1 brings the same window back.
  QTest::keyClick(help, Qt::Key_Escape);
  EXPECT_FALSE(help->isVisible());
  w().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&*window));
  Key(Qt::Key_F1);
  EXPECT_TRUE(help->isVisible());
  EXPECT_EQ(w().findChildren<QDialog*>().size(), 1);
  // The game window underneath is as it was.
  EXPECT_EQ(Status().toStdString(), "");
}

// How to pass, how the transcript names the squares and when a new choice in a frame holds are in
// the help window too.
TEST_F(KeysTest, TheHelpWindowTellsHowToPassAndHowTheTranscriptNamesSquares) {
  Key(Qt::Key_F1);
  auto* help = w().findChild<QDialog*>(QStringLiteral("HelpWindow"));
  ASSERT_NE(help, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
  std::set<std::string> texts;
  for (const QLabel* label : help->findChildren<QLabel*>()) texts.insert(label->text().toStdString());
  for (const char* text : {"パス", "打てる場所がない時、盤のどこかを押す（Space / Return も）", "棋譜",
                           "a〜h は盤の上の 1〜8、数字は左の 1〜8", "先手・後手", "変更は次の開始から"}) {
    EXPECT_EQ(texts.count(text), 1u) << text;
  }
  // What the note says of the transcript is what the game writes: c4 is column 3 along the top,
  // row 4 down the left.
  EXPECT_EQ(SquareName({3, 4, WHITE}), "c4");
  EXPECT_EQ(SquareName({1, 8, WHITE}), "a8");
  EXPECT_EQ(SquareName({8, 1, WHITE}), "h1");
}

TEST_F(KeysTest, AScreenReaderReadsEachLineOfTheHelpWindowWholeWithItsKey) {
  Key(Qt::Key_F1);
  auto* help = w().findChild<QDialog*>(QStringLiteral("HelpWindow"));
  ASSERT_NE(help, nullptr);
  std::map<std::string, int> named;  // each line's name, and how many labels bear it
  for (QLabel* label : help->findChildren<QLabel*>()) {
    const QString name = QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
    EXPECT_TRUE(name.contains(label->text())) << name.toStdString();
    ++named[name.toStdString()];
  }
  std::vector<std::pair<std::string, std::string>> lines;
  for (const KeyHelp& k : kKeyList) lines.emplace_back(k.keys, k.japanese);
  for (const HelpNote& n : kHelpNotes) lines.emplace_back(n.topic, n.japanese);
  ASSERT_EQ(named.size(), lines.size());
  for (const auto& [key, meaning] : lines) {
    const std::string line = key + " ： " + meaning;
    // Both halves of the line bear its whole text, so that a reader reading the window's texts
    // reads it once, key and meaning together.
    EXPECT_EQ(named[line], 2) << line;
    // A reader counts words by the blanks between them and passes over texts of fewer than three.
    EXPECT_GE(QString::fromStdString(line).split(QLatin1Char(' '), Qt::SkipEmptyParts).size(), 3) << line;
  }
  help->close();
}

TEST(HelpPlace, BesideTheGameWhereTheScreenHasRoomAndOverItOnlyWhereNot) {
  struct Case {
    const char* name;
    QRect screen;
    QRect game;
    QSize help;
    QPoint expected;
    bool beside;  // clear of the game window
  };
  // clang-format off
  const Case cases[] = {
      {"a wide screen: to the right", {0, 0, 1920, 1080}, {100, 100, 400, 350}, {420, 380}, {508, 100}, true},
      {"the right side full: to the left", {0, 0, 1920, 1080}, {1400, 100, 400, 350}, {420, 380}, {972, 100}, true},
      {"just room on the right", {0, 0, 936, 700}, {100, 100, 400, 350}, {428, 380}, {508, 100}, true},
      {"one pixel short on the right, the left has room", {0, 0, 935, 700}, {500, 100, 400, 350}, {428, 380},
       {64, 100}, true},
      {"a screen right of another", {1920, 0, 1280, 1024}, {1940, 40, 400, 350}, {420, 380}, {2348, 40}, true},
      {"low on the screen: raised to stay whole", {0, 0, 1920, 1080}, {100, 900, 400, 150}, {420, 380}, {508, 700},
       true},
      {"a narrow screen: over the game at the roomier right edge", {0, 0, 800, 600}, {61, 93, 400, 350}, {420, 380},
       {380, 93}, false},
      {"a narrow screen: over the game at the roomier left edge", {0, 0, 800, 600}, {380, 93, 400, 350}, {420, 380},
       {0, 93}, false},
      {"wider than the screen: its left edge on it", {0, 0, 400, 600}, {0, 0, 300, 300}, {420, 380}, {0, 0}, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QPoint at = PlaceBeside(c.game, c.help, c.screen);
    EXPECT_EQ(at, c.expected);
    const QRect placed(at, c.help);
    EXPECT_EQ(!placed.intersects(c.game), c.beside);
    if (c.help.width() <= c.screen.width()) {
      EXPECT_TRUE(c.screen.contains(placed));
    }
  }
}

// Where a window goes among the others beside the game, on a screen of 1024 × 768 with the game
// window at 100, 100 (400 × 350) and its controls along its right side and its bottom.
TEST(WindowPlace, BesideTheGameAndTheOthersAndNeverOverTheControls) {
  const QRect screen(0, 0, 1024, 768);
  const QRect game(100, 100, 400, 350);
  const QList<QRect> controls = {{385, 180, 100, 250}, {115, 420, 370, 25}};
  struct Case {
    const char* name;
    QList<QRect> others;
    QSize wanted;
    QSize least;
    QRect expected;
  };
  // clang-format off
  const Case cases[] = {
      {"room on the right: level with the game", {}, {400, 300}, {400, 300}, {508, 100, 400, 300}},
      {"the right taken: below the window there, nearer than beside it", {{508, 100, 250, 200}}, {250, 200}, {250, 200},
       {508, 308, 250, 200}},
      {"no room beside the others: below the first", {{508, 100, 400, 300}}, {400, 300}, {400, 300}, {508, 408, 400, 300}},
      {"too wide for the right: made narrower, raised to stay on the screen", {}, {600, 700}, {300, 500},
       {508, 68, 516, 700}},
      {"the right taken, room below the game: there", {{508, 0, 516, 768}}, {270, 250}, {270, 250},
       {0, 458, 270, 250}},
      {"no room clear of the game: over its board, not its controls", {{508, 0, 516, 768}}, {270, 330}, {270, 330},
       {0, 82, 270, 330}},
      {"nothing clear of the controls: over the other window, as little as it can", {{508, 0, 516, 768}}, {500, 400},
       {500, 400}, {493, 100, 500, 400}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QRect placed = PlaceWindow(Room{screen, game, controls, c.others}, c.wanted, c.least);
    EXPECT_EQ(placed, c.expected) << placed.x() << ", " << placed.y() << " " << placed.width() << " × "
                                  << placed.height();
    EXPECT_TRUE(screen.contains(placed));
    for (const QRect& control : controls) EXPECT_FALSE(placed.intersects(control));
  }
  // Where nothing fits, as PlaceBeside would.
  const QRect tiny(0, 0, 420, 380);
  EXPECT_EQ(PlaceWindow(Room{tiny, {10, 10, 400, 350}, {{300, 10, 100, 340}}, {}}, {300, 300}, {300, 300}).topLeft(),
            PlaceBeside({10, 10, 400, 350}, {300, 300}, tiny));
}

// On a screen with room beside the game window (the run on a wide screen) the window that `key`
// opens goes there, to the right of the game or, at the screen's right edge, to its left; on a
// small screen, where it finds room, below the game. Either way it stays on the screen.
void ExpectOpensBesideTheGame(QtWindow& w, Qt::Key key, const QString& name) {
  const QRect screen = w.screen()->availableGeometry();
  for (const bool atLeft : {true, false}) {
    SCOPED_TRACE(atLeft ? "the game at the screen's left edge" : "the game at its right edge");
    w.move(atLeft ? screen.left() : screen.right() + 1 - w.frameGeometry().width(), screen.top());
    QTest::qWait(20);
    QTest::keyClick(&w, key);
    auto* opened = w.findChild<QDialog*>(name);
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(opened));
    const QRect game = w.frameGeometry();
    const QRect list = opened->frameGeometry();
    const bool room =
        screen.height() - game.height() - 8 >= list.height() || screen.width() - game.width() - 8 >= list.width();
    if (room) {
      EXPECT_FALSE(list.intersects(game)) << name.toStdString() << " at " << list.x() << ", " << list.y();
    }
    if (game.width() + list.width() + 8 <= screen.width()) {
      EXPECT_FALSE(list.intersects(game)) << name.toStdString() << " at " << list.x() << ", game at " << game.x();
      EXPECT_EQ(list.left() > game.right(), atLeft);
      EXPECT_EQ(list.top(), game.top());
    }
    if (list.width() <= screen.width() && list.height() <= screen.height()) {
      EXPECT_TRUE(screen.contains(list));
    }
    opened->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened->isVisible(); }));
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  }
}

TEST_F(KeysTest, TheHelpWindowOpensBesideTheGameWindow) {
  ExpectOpensBesideTheGame(w(), Qt::Key_F1, QStringLiteral("HelpWindow"));
}

// The 強さ window leaves the board in view as the list of keys does.
TEST_F(KeysTest, TheStrengthWindowOpensBesideTheGameWindow) {
  ExpectOpensBesideTheGame(w(), Qt::Key_F2, QStringLiteral("StrengthWindow"));
}

// While the window that `key` opens has the keyboard, the game's keys still act on the game.
void KeysTest::ExpectTheGamesKeysWorkIn(Qt::Key key, const QString& name) {
  Start();
  PlayFirstSquare();
  WaitForAnswer();
  Key(key);
  auto* opened = w().findChild<QDialog*>(name);
  ASSERT_NE(opened, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == opened; }));
  QWidget* focus = opened->focusWidget() ? opened->focusWidget() : opened;

  const bool hints = w().viewAids().hints();
  Key(Qt::Key_H, Qt::NoModifier, focus);
  EXPECT_NE(w().viewAids().hints(), hints);
  const bool last = w().viewAids().lastMove();
  Key(Qt::Key_L, Qt::NoModifier, focus);
  EXPECT_NE(w().viewAids().lastMove(), last);

  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(QStringLiteral("kept"));
  Key(Qt::Key_C, Qt::ControlModifier, focus);
  EXPECT_EQ(clipboard->text().toStdString(), played_);

  Key(Qt::Key_Z, Qt::ControlModifier, focus);
  EXPECT_EQ(form().Transcript(), "") << "待った";

  clipboard->setText(QStringLiteral("c4c3d3"));
  Key(Qt::Key_V, Qt::ControlModifier, focus);
  EXPECT_EQ(form().Transcript(), "c4c3d3");
  EXPECT_TRUE(opened->isVisible()) << "the window stays open";

  // Ctrl+Q ends the program as 終了 does.
  QTimer::singleShot(0, opened, [&] { Key(Qt::Key_Q, Qt::ControlModifier, focus); });
  QTimer giveUp;
  giveUp.setSingleShot(true);
  QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  giveUp.start(3000);
  EXPECT_EQ(QCoreApplication::exec(), 0);
}

TEST_F(KeysTest, TheGamesKeysWorkWhileTheHelpWindowIsOpen) {
  ExpectTheGamesKeysWorkIn(Qt::Key_F1, QStringLiteral("HelpWindow"));
}

TEST_F(KeysTest, TheGamesKeysWorkWhileTheStrengthWindowHasTheFocus) {
  ExpectTheGamesKeysWorkIn(Qt::Key_F2, QStringLiteral("StrengthWindow"));
}

// F1's list names F2 and F3, and F1 is the key for help wherever the player is: each of the three
// small windows opens from each of the others, and each is made once.
TEST_F(KeysTest, F1F2AndF3WorkInEachOthersWindows) {
  const std::pair<Qt::Key, QString> windows[] = {{Qt::Key_F1, QStringLiteral("HelpWindow")},
                                                 {Qt::Key_F2, QStringLiteral("StrengthWindow")},
                                                 {Qt::Key_F3, QStringLiteral("ReviewWindow")}};
  Start();
  const auto opened = [&](const QString& name) { return w().findChild<QDialog*>(name); };
  for (const auto& [fromKey, fromName] : windows) {
    for (const auto& [key, name] : windows) {
      if (key == fromKey) continue;
      SCOPED_TRACE((name + QStringLiteral(" from ") + fromName).toStdString());
      for (QDialog* d : w().findChildren<QDialog*>()) d->close();
      w().activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
      Key(fromKey);
      QDialog* from = opened(fromName);
      ASSERT_NE(from, nullptr);
      ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == from; }));
      Key(key, Qt::NoModifier, from->focusWidget() ? from->focusWidget() : from);
      ASSERT_NE(opened(name), nullptr);
      EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == opened(name); }));
    }
  }
  EXPECT_EQ(w().findChildren<QDialog*>().size(), 3) << "the same three windows";
  EXPECT_EQ(opened(QStringLiteral("StrengthWindow"))->focusWidget(),
            opened(QStringLiteral("StrengthWindow"))->findChild<QRadioButton*>(QStringLiteral("level1")));
}

// The 強さ window: the six levels as option buttons, the one the game plays at chosen and with the
// focus, the arrows choosing, Esc and Enter closing; the caption follows, and the choice is kept.
TEST_F(KeysTest, F2ChoosesTheStrengthFromTheKeyboardAndTheChoiceStays) {
  EXPECT_EQ(w().windowTitle().toStdString(), "ザルキＧａｍｅ");
  Key(Qt::Key_F2);
  auto* strength = w().findChild<QDialog*>(QStringLiteral("StrengthWindow"));
  ASSERT_NE(strength, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(strength));
  EXPECT_EQ(strength->windowTitle().toStdString(), "強さ");
  const QList<QRadioButton*> levels = strength->findChildren<QRadioButton*>();
  ASSERT_EQ(levels.size(), 6);
  for (int i = 0; i < 6; ++i) {
    const QString text = levels[i]->text();
    SCOPED_TRACE(text.toStdString());
    // Each line starts with its level, in the caption's full-width digits, and is whole.
    EXPECT_TRUE(text.startsWith(QString::fromUtf8(std::vector<const char*>{"１", "２", "３", "４", "５", "６"}[i])));
    EXPECT_GT(text.size(), 3);
    EXPECT_GE(levels[i]->width(), levels[i]->sizeHint().width());
    const QFontMetrics metrics(levels[i]->font());
    for (const QChar ch : text) EXPECT_TRUE(metrics.inFont(ch)) << QString(ch).toStdString();
    EXPECT_EQ(levels[i]->isChecked(), i == 0);
    // A voice hears the level's number in ordinary digits.
    const QString name = QAccessible::queryAccessibleInterface(levels[i])->text(QAccessible::Name);
    EXPECT_EQ(name, QString::number(i + 1) + text.mid(1)) << name.toStdString();
  }
  EXPECT_EQ(strength->focusWidget(), levels[0]);

  // Down three times: level 4 at once, in the caption and in the settings.
  for (int i = 0; i < 3; ++i) QTest::keyClick(strength->focusWidget(), Qt::Key_Down);
  EXPECT_TRUE(levels[3]->isChecked());
  EXPECT_EQ(strength->focusWidget(), levels[3]);
  EXPECT_EQ(form().Level(), 4);
  EXPECT_EQ(w().windowTitle().toStdString(), "ザルキＧａｍｅ（強さ４）");
  const QSettings settings(QStringLiteral("zaruki"), QStringLiteral("zaruki"));
  EXPECT_EQ(settings.value(QStringLiteral("computer/level")).toInt(), 4);

  // Esc closes it; F2 brings the same window back at the level now played, Up goes down a level
  // and Enter closes it.
  QTest::keyClick(strength->focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(strength->isVisible());
  EXPECT_EQ(form().Level(), 4);
  w().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&*window));
  Key(Qt::Key_F2);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(strength));
  EXPECT_EQ(w().findChildren<QDialog*>().size(), 1);
  EXPECT_EQ(strength->focusWidget(), levels[3]);
  QTest::keyClick(strength->focusWidget(), Qt::Key_Up);
  EXPECT_EQ(form().Level(), 3);
  QTest::keyClick(strength->focusWidget(), Qt::Key_Return);
  EXPECT_FALSE(strength->isVisible());
  EXPECT_EQ(w().windowTitle().toStdString(), "ザルキＧａｍｅ（強さ３）");

  // The next run plays at 3; one that chooses 1 again has the designed caption and keeps 1.
  Open();
  EXPECT_EQ(form().Level(), 3);
  EXPECT_EQ(w().windowTitle().toStdString(), "ザルキＧａｍｅ（強さ３）");
  Key(Qt::Key_F2);
  strength = w().findChild<QDialog*>(QStringLiteral("StrengthWindow"));
  ASSERT_NE(strength, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(strength));
  QTest::mouseClick(strength->findChild<QRadioButton*>(QStringLiteral("level1")), Qt::LeftButton);
  EXPECT_EQ(form().Level(), 1);
  EXPECT_EQ(w().windowTitle().toStdString(), "ザルキＧａｍｅ");
  Open();
  EXPECT_EQ(form().Level(), 1);
  // The game window underneath is as it was.
  EXPECT_EQ(Status().toStdString(), "");
}

TEST_F(KeysTest, TheStrengthIsChosenWithTheMouseAndALevelGivenForTheRunIsNotKept) {
  // A level given when the window opens (--level) is played but not written down.
  Open(0.05, 5);
  EXPECT_EQ(form().Level(), 5);
  EXPECT_EQ(w().windowTitle().toStdString(), "ザルキＧａｍｅ（強さ５）");
  EXPECT_FALSE(
      QSettings(QStringLiteral("zaruki"), QStringLiteral("zaruki")).contains(QStringLiteral("computer/level")));
  Key(Qt::Key_F2);
  auto* strength = w().findChild<QDialog*>(QStringLiteral("StrengthWindow"));
  ASSERT_NE(strength, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(strength));
  EXPECT_TRUE(strength->findChild<QRadioButton*>(QStringLiteral("level5"))->isChecked());
  QTest::mouseClick(strength->findChild<QRadioButton*>(QStringLiteral("level6")), Qt::LeftButton);
  EXPECT_EQ(form().Level(), 6);
  EXPECT_EQ(w().windowTitle().toStdString(), "ザルキＧａｍｅ（強さ６）");
  Open();
  EXPECT_EQ(form().Level(), 6);
  // A level in the settings that is not one is level 1.
  QSettings(QStringLiteral("zaruki"), QStringLiteral("zaruki")).setValue(QStringLiteral("computer/level"), 9);
  Open();
  EXPECT_EQ(form().Level(), 1);
  EXPECT_EQ(w().windowTitle().toStdString(), "ザルキＧａｍｅ");
}

// The top level in the real window: the search runs while the notice shows and only then, its
// move lands when the pause ends, and the window answers all the while.
TEST_F(KeysTest, TheTopLevelThinksDuringThePauseOnly) {
  Open(0.25, kTopLevel);
  Start();
  EXPECT_FALSE(w().search().Busy());
  PlayFirstSquare();
  ASSERT_TRUE(form().ComputerThinking());
  EXPECT_TRUE(w().search().Busy());
  EXPECT_EQ(Status().toStdString(), "Computer思考中");
  // The window goes on answering its keys while the computer thinks.
  Key(Qt::Key_H);
  EXPECT_TRUE(w().viewAids().hints());
  const int discs = g().discCount[BLACK] + g().discCount[WHITE];
  WaitForAnswer();
  EXPECT_FALSE(w().search().Busy());
  EXPECT_EQ(g().discCount[BLACK] + g().discCount[WHITE], discs + 1);
  EXPECT_GT(w().search().LastNodes(), 0u);
  // The computer's disc is on one of the squares it could play after the person's move.
  ASSERT_TRUE(form().LastMove());
  const auto legal = LegalSquares(afterPress_, Opposite(afterPress_.moveColor));
  EXPECT_NE(std::find(legal.begin(), legal.end(), std::pair{int{form().LastMove()->col}, int{form().LastMove()->row}}),
            legal.end());
}

TEST_F(KeysTest, CtrlQDuringTheTopLevelsThinkingStopsTheSearch) {
  Open(1.0, kTopLevel);
  Start();
  PlayFirstSquare();
  ASSERT_TRUE(w().search().Busy());
  QTimer::singleShot(200, &*window, [this] { Key(Qt::Key_Q, Qt::ControlModifier); });
  QTimer giveUp;
  giveUp.setSingleShot(true);
  QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  giveUp.start(3000);
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_FALSE(w().search().Busy()) << "the search ended with the program";
  const std::string transcript = form().Transcript();
  QTest::qWait(2500);
  EXPECT_EQ(form().Transcript(), transcript) << "the abandoned search's move never lands";
}

}  // namespace

int main(int argc, char** argv) {
  // Never the real user's settings, whoever runs these tests: a settings folder of their own.
  QTemporaryDir settings;
  if (!settings.isValid()) return 1;
  qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  RegisterFontSubstitutes();
  return RUN_ALL_TESTS();
}
