// The 検討 window of the real Qt window on the offscreen platform: made only by F3 and opened beside
// the game and the other small windows, a row a move with the core's values seen from one side and
// estimates marked as such, the selection shared by the list, the graph and the small board, the
// small board by key, ここから打つ and the game going on from there, following the game through moves,
// 待った and a paste, and its work stopped by the computer's pause, by closing it and by Ctrl+Q.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "computer/computer.h"
#include "record/transcript.h"
#include "review/review.h"
#include "review/work.h"
#include "tests/legal_moves.h"
#include "tests/watchdog.h"
#include "window/qt/announcer.h"
#include "window/qt/board_view.h"
#include "window/qt/qt_window.h"
#include "window/qt/review_board.h"
#include "window/qt/review_graph.h"
#include "window/qt/review_window.h"

namespace {

// Six moves of an opening, and a whole game of 60 moves (white 31, black 33).
const QString kOpening = QStringLiteral("d3c5d6e3b4c6");
const QString kWholeGame = QStringLiteral(
    "d3e3f2e2f4g1f1c3h1g4e6d2d1c4b5e7h4c5b6g3b4a5c6c1e8b3h2f5f6g6c2d7a6e1d6a4b1f7g7h8h6c7a3h3a7g5h5h7f3g8d8a2a1c8b8"
    "f8b7a8b2g2");

// The verdicts worked out here, straight from the core, for the window's to be held against.
std::vector<review::Verdict> Judged(const QString& transcript) {
  return review::Review(review::Plies(ReadTranscript(transcript.toStdString()).moves));
}

QString Signed(int v) { return v > 0 ? QStringLiteral("+%1").arg(v) : QString::number(v); }
// A value as the window writes it: the engine's estimates with ≈ before them.
QString Written(int v, bool exact) { return exact ? Signed(v) : QStringLiteral("≈") + Signed(v); }
// A value of the move's mover as the window shows it: from `side`'s point of view.
int SeenFrom(std::int16_t side, const review::Verdict& v, int value) { return v.move.color == side ? value : -value; }

class ReviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QSettings(QStringLiteral("zaruki"), QStringLiteral("zaruki")).clear();
    Open();
  }
  void Open(double pauseScale = 0.05, std::optional<int> level = std::nullopt) {
    window.reset();
    window.emplace(pauseScale, level);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&*window));
  }
  QtWindow& w() { return *window; }
  Form1& form() { return window->form(); }
  QAbstractButton* Button(Control c) { return qobject_cast<QAbstractButton*>(w().control(c)); }
  ReviewWindow* Review() { return w().findChild<ReviewWindow*>(); }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QWidget* target = nullptr) {
    QTest::keyClick(target ? target : &*window, key, modifiers);
  }
  // Two people at the screen: nothing thinks but the review.
  void TwoPeople() {
    QTest::mouseClick(Button(Control::Option3), Qt::LeftButton);
    QTest::mouseClick(Button(Control::kaisi), Qt::LeftButton);
  }
  void Paste(const QString& transcript, QWidget* target = nullptr) {
    QGuiApplication::clipboard()->setText(transcript);
    Key(Qt::Key_V, Qt::ControlModifier, target);
  }
  ReviewWindow& OpenReview() {
    Key(Qt::Key_F3);
    ReviewWindow* review = Review();
    EXPECT_NE(review, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(review));
    return *review;
  }
  ::testing::AssertionResult Completes(ReviewWindow& review, int limitMs = 30000) {
    if (QTest::qWaitFor([&] { return review.Complete(); }, limitMs)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << review.Known() << " of " << review.Verdicts().size() << " judged";
  }
  QPoint At(int c, int r) const {
    const int cell = window->form().State().cellSize;
    return {c * cell + cell / 2, r * cell + cell / 2};
  }
  // A press on the first square where the side to move may play.
  void PlayFirstSquare() {
    const GameState& g = form().State();
    const auto squares = LegalSquares(g, Opposite(g.moveColor));
    ASSERT_FALSE(squares.empty());
    QTest::mouseClick(&*window, Qt::LeftButton, Qt::NoModifier, At(squares.front().first, squares.front().second));
  }
  // A double-click as the window system delivers one: a click, then a press that comes with the
  // double-click, and its release.
  static void DoubleClick(QWidget* widget, QPoint at) {
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, at);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &twice);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
  }
  // The row's texts, cell by cell.
  static std::vector<std::string> Row(const ReviewWindow& review, int index) {
    std::vector<std::string> cells;
    for (int c = 0; c < review.List()->columnCount(); ++c) cells.push_back(review.CellText(index, c).toStdString());
    return cells;
  }

  std::optional<QtWindow> window;
};

TEST_F(ReviewTest, F3OpensTheReviewBesideTheGameAndOnlyThen) {
  TwoPeople();
  Paste(kOpening);
  EXPECT_EQ(Review(), nullptr) << "nothing of the review is made before F3";
  const QRect screen = w().screen()->availableGeometry();
  for (const bool atLeft : {true, false}) {
    SCOPED_TRACE(atLeft ? "the game at the screen's left edge" : "the game at its right edge");
    w().move(atLeft ? screen.left() : screen.right() + 1 - w().frameGeometry().width(), screen.top());
    QTest::qWait(20);
    ReviewWindow& review = OpenReview();
    EXPECT_EQ(review.windowTitle().toStdString(), "検討");
    const QRect game = w().frameGeometry();
    const QRect placed = review.frameGeometry();
    // On the screen where it fits, even a screen smaller than the window at its smallest.
    if (screen.height() >= placed.height()) {
      EXPECT_TRUE(screen.contains(placed)) << "placed at " << placed.x() << ", " << placed.y();
    }
    // Made smaller where the screen has no room for all of it beside the game, never smaller than
    // it can be laid out.
    EXPECT_GE(review.width(), review.LeastSize().width());
    EXPECT_GE(review.height(), review.LeastSize().height());
    if (game.width() + review.LeastSize().width() + 16 <= screen.width()) {
      EXPECT_FALSE(placed.intersects(game));
      EXPECT_EQ(placed.left() > game.right(), atLeft);
    }
    // Esc closes it, and the work with it.
    QTest::keyClick(review.List(), Qt::Key_Escape);
    EXPECT_FALSE(review.isVisible());
    EXPECT_FALSE(review.Working());
    w().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&*window));
  }
  EXPECT_EQ(w().findChildren<ReviewWindow*>().size(), 1) << "F3 brings the same window back";
}

// F1, F2 and F3 open beside the game and beside each other: on a screen with room for them all
// (1600 × 1000), in whatever order they are opened, none covers another or the game window; on a
// small one (1024 × 768) none covers the game's controls or runs off the screen, the 強さ window goes
// beside the list of keys or the review, clear of it and of the game, and the review alone beside a
// game in the middle of the screen is made narrower to keep clear of the game altogether. The runs
// on those two screens.
TEST_F(ReviewTest, TheSmallWindowsKeepOutOfEachOthersWayAndOfTheGame) {
  const QRect screen = w().screen()->availableGeometry();
  const bool roomy = screen.size() == QSize(1600, 1000);
  if (!roomy && screen.size() != QSize(1024, 768)) GTEST_SKIP() << "for the 1600 × 1000 and 1024 × 768 screens";
  const QRect designed = w().frameGeometry();
  const std::pair<Qt::Key, QString> windows[] = {{Qt::Key_F1, QStringLiteral("HelpWindow")},
                                                 {Qt::Key_F2, QStringLiteral("StrengthWindow")},
                                                 {Qt::Key_F3, QStringLiteral("ReviewWindow")}};
  const auto opened = [&](const QString& name) { return w().findChild<QDialog*>(name); };
  const auto closeAll = [&] {
    for (QDialog* d : w().findChildren<QDialog*>()) d->close();
    w().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&*window));
  };
  std::array<int, 3> order{0, 1, 2};
  do {
    const std::string named = std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]);
    SCOPED_TRACE("opened in the order " + named + " (0 F1, 1 F2, 2 F3)");
    for (const int i : order) Key(windows[i].first);
    QTest::qWait(20);
    const QRect game = w().frameGeometry();
    EXPECT_EQ(game, designed) << "the game window stays where it is";
    std::vector<QRect> frames;
    for (const auto& [key, name] : windows) {
      QDialog* d = opened(name);
      ASSERT_NE(d, nullptr);
      ASSERT_TRUE(d->isVisible());
      const QRect frame = d->frameGeometry();
      frames.push_back(frame);
      EXPECT_TRUE(screen.contains(frame)) << name.toStdString() << " runs off the screen";
      for (const QRect& control : w().ControlAreas()) {
        EXPECT_FALSE(frame.intersects(control)) << name.toStdString() << " covers a control of the game";
      }
      if (roomy) {
        EXPECT_FALSE(frame.intersects(game)) << name.toStdString() << " covers the game window";
      }
    }
    for (int a = 0; roomy && a < 3; ++a) {
      for (int b = a + 1; b < 3; ++b) {
        EXPECT_FALSE(frames[a].intersects(frames[b]))
            << windows[a].second.toStdString() << " and " << windows[b].second.toStdString() << " overlap";
      }
    }
    closeAll();
  } while (std::next_permutation(order.begin(), order.end()));

  // On the small screen the list of keys and the review cannot both be beside the game: the
  // strength window goes beside either.
  for (const auto& [first, second] : {std::pair{0, 1}, {1, 0}, {1, 2}, {2, 1}}) {
    SCOPED_TRACE(windows[first].second.toStdString() + " then " + windows[second].second.toStdString());
    Key(windows[first].first);
    Key(windows[second].first);
    QTest::qWait(20);
    EXPECT_FALSE(
        opened(windows[first].second)->frameGeometry().intersects(opened(windows[second].second)->frameGeometry()));
    for (const int i : {first, second}) {
      EXPECT_FALSE(opened(windows[i].second)->frameGeometry().intersects(w().frameGeometry())) << "clear of the game";
    }
    closeAll();
  }

  // The game in the middle of the screen, the review alone.
  w().move(screen.center() - QPoint(w().frameGeometry().width() / 2, w().frameGeometry().height() / 2));
  QTest::qWait(20);
  ReviewWindow& review = OpenReview();
  const QRect placed = review.frameGeometry();
  EXPECT_TRUE(screen.contains(placed));
  EXPECT_FALSE(placed.intersects(w().frameGeometry()))
      << "the review at " << placed.x() << ", " << placed.width() << " wide, the game from " << w().frameGeometry().x();
  EXPECT_GE(review.width(), review.LeastSize().width());
}

// Each move's row holds what the core says of it, every value seen from one side, the graph's (here
// 先手's, white), the engine's estimates marked ≈; a screen reader reads the row as one line, from
// its first cell, and hears nothing more of the others, which would be read out after it.
TEST_F(ReviewTest, EachMoveHasARowWithTheCoresVerdictReadAsOneLine) {
  TwoPeople();
  Paste(kOpening);
  ReviewWindow& review = OpenReview();
  ASSERT_TRUE(Completes(review));
  ASSERT_EQ(review.GraphSide(), WHITE);
  const std::vector<review::Verdict> judged = Judged(kOpening);
  ASSERT_EQ(review.List()->topLevelItemCount(), static_cast<int>(judged.size()));
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(review.List());
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->tableInterface(), nullptr);
  for (int i = 0; i < static_cast<int>(judged.size()); ++i) {
    SCOPED_TRACE(i);
    const review::Verdict& v = judged[static_cast<std::size_t>(i)];
    const std::string side = v.move.color == WHITE ? "白" : "黒";
    const std::string square = kOpening.mid(2 * i, 2).toStdString();
    const std::string mark = v.mark == review::Mark::Mistake      ? "悪手"
                             : v.mark == review::Mark::Inaccuracy ? "疑問手"
                                                                  : "";
    ASSERT_FALSE(v.exact || v.bestExact) << "an opening's values are all estimates";
    const std::string loss = (v.exact && v.bestExact ? "" : "≈") + std::to_string(v.loss);
    const std::vector<std::string> cells = {std::to_string(i + 1),
                                            side,
                                            square,
                                            Written(SeenFrom(WHITE, v, v.value), v.exact).toStdString(),
                                            SquareText(v.bestSquare).toStdString(),
                                            Written(SeenFrom(WHITE, v, v.bestValue), v.bestExact).toStdString(),
                                            loss,
                                            mark};
    EXPECT_EQ(Row(review, i), cells);
    EXPECT_EQ(side, i % 2 == 0 ? "白" : "黒") << "no passes in this opening: the sides alternate";
    // For black's moves, white's side: the best of them is the lowest.
    EXPECT_EQ(SeenFrom(WHITE, v, v.bestValue) - SeenFrom(WHITE, v, v.value), v.move.color == WHITE ? v.loss : -v.loss);
    std::string line = std::to_string(i + 1) + " " + side + " " + square + " " + cells[3] + " 最善 " + cells[4] + " " +
                       cells[5] + " 損 " + cells[6];
    if (!mark.empty()) line += " " + mark;
    EXPECT_EQ(review.RowLine(i).toStdString(), line);
    QAccessibleInterface* cell = list->tableInterface()->cellAt(i, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name).toStdString(), line);
    for (int c = 1; c < review.List()->columnCount(); ++c) {
      EXPECT_EQ(list->tableInterface()->cellAt(i, c)->text(QAccessible::Name), QString()) << "column " << c;
    }
  }
  // Each column already as wide as its widest text or its heading: fitted again, none changes.
  QHeaderView* header = review.List()->header();
  std::vector<int> shown;
  for (int c = 0; c < review.List()->columnCount(); ++c) shown.push_back(header->sectionSize(c));
  header->resizeSections(QHeaderView::ResizeToContents);
  for (int c = 0; c < review.List()->columnCount(); ++c) EXPECT_EQ(shown[c], header->sectionSize(c)) << "column " << c;
}

// Against the computer every value is the person's, whichever side moved: the row of the computer's
// move and the small board at it say what that move left the person with.
TEST_F(ReviewTest, AgainstTheComputerEveryValueIsThePersons) {
  QTest::mouseClick(Button(Control::Option2), Qt::LeftButton);  // the computer first: the person is black
  Paste(kOpening);
  ReviewWindow& review = OpenReview();
  ASSERT_TRUE(Completes(review));
  ASSERT_EQ(review.GraphSide(), BLACK);
  EXPECT_TRUE(review.findChild<QLabel*>(QStringLiteral("seenFrom"))->text().contains(QStringLiteral("あなた（黒）")));
  const std::vector<review::Verdict> judged = Judged(kOpening);
  for (int i = 0; i < static_cast<int>(judged.size()); ++i) {
    SCOPED_TRACE(i);
    const review::Verdict& v = judged[static_cast<std::size_t>(i)];
    EXPECT_EQ(review.CellText(i, 3), Written(SeenFrom(BLACK, v, v.value), v.exact));
    review.Select(i);
    for (int square = 0; square < 64; ++square) {
      const auto& value = v.values[static_cast<std::size_t>(square)];
      EXPECT_EQ(
          review.Board()->ValueText(square),
          value ? Written(SeenFrom(BLACK, v, *value), v.exactValues[static_cast<std::size_t>(square)]) : QString());
    }
  }
}

// Up, Down, Home and End step through the list, a click on the graph chooses a move, and the small
// board shows the position before the selected move with the square played and the best square
// framed and each playable square's value.
TEST_F(ReviewTest, TheListTheGraphAndTheBoardShareTheSelection) {
  TwoPeople();
  Paste(kOpening);
  ReviewWindow& review = OpenReview();
  ASSERT_TRUE(Completes(review));
  EXPECT_EQ(review.Selected(), 5) << "the last move at first";
  struct Step {
    Qt::Key key;
    int selected;
  };
  for (const Step step :
       {Step{Qt::Key_Home, 0}, {Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_End, 5}, {Qt::Key_Up, 4}}) {
    QTest::keyClick(review.List(), step.key);
    EXPECT_EQ(review.Selected(), step.selected);
    EXPECT_EQ(review.Graph()->Selected(), step.selected);
  }
  const std::vector<review::Verdict> judged = Judged(kOpening);
  for (const int index : {2, 0, 3}) {
    SCOPED_TRACE(index);
    QTest::mouseClick(review.Graph(), Qt::LeftButton, Qt::NoModifier, review.Graph()->PointAt(index)->toPoint());
    EXPECT_EQ(review.Selected(), index);
    EXPECT_EQ(review.List()->indexOfTopLevelItem(review.List()->currentItem()), index);

    const review::Verdict& v = judged[static_cast<std::size_t>(index)];
    ReviewBoard* board = review.Board();
    const QImage shot = board->grab().toImage();
    const qreal ratio = shot.devicePixelRatio();
    auto colourAt = [&](QPointF at) { return shot.pixelColor((at * ratio).toPoint()); };
    for (int square = 0; square < 64; ++square) {
      const QRect cell = board->SquareRect(square);
      const engine::Bits bit = engine::Bit(square);
      const QColor centre = colourAt(QPointF(cell.center()) + QPointF(0, cell.height() / 4.0));
      if (v.before.player & bit || v.before.opponent & bit) {
        const bool white = (v.before.player & bit) ? v.move.color == WHITE : v.move.color != WHITE;
        EXPECT_EQ(centre, white ? QColor(Qt::white) : QColor(Qt::black)) << SquareText(square).toStdString();
      }
      const auto& value = v.values[static_cast<std::size_t>(square)];
      EXPECT_EQ(
          board->ValueText(square),
          value ? Written(SeenFrom(WHITE, v, *value), v.exactValues[static_cast<std::size_t>(square)]) : QString())
          << SquareText(square).toStdString();
    }
    // The square played in a red frame, the best one in a blue frame inside its own.
    const QRect played = board->SquareRect(v.square);
    EXPECT_GT(colourAt(QPointF(played.left() + 2, played.center().y())).red(), 200);
    const QRect best = board->SquareRect(v.bestSquare);
    EXPECT_GT(colourAt(QPointF(best.left() + 4, best.center().y() + best.height() / 4.0)).blue(), 200);
  }
}

// Open during the game, it follows it: a move adds a row and 待った takes it away, while rows still
// right keep their values; a verdict met before is not worked out again; a paste starts afresh.
TEST_F(ReviewTest, TheReviewFollowsTheGame) {
  TwoPeople();
  ReviewWindow& review = OpenReview();
  EXPECT_EQ(review.List()->topLevelItemCount(), 0);
  EXPECT_EQ(review.Progress()->text().toStdString(), "まだ手がありません");
  PlayFirstSquare();
  QTest::qWait(0);
  ASSERT_EQ(review.List()->topLevelItemCount(), 1);
  ASSERT_TRUE(Completes(review));
  const QString first = review.RowLine(0);

  PlayFirstSquare();
  QTest::qWait(0);
  ASSERT_EQ(review.List()->topLevelItemCount(), 2);
  EXPECT_EQ(review.RowLine(0), first) << "the first move's row keeps its values";
  EXPECT_EQ(review.Selected(), 1) << "the selection follows the newest move";
  ASSERT_TRUE(Completes(review));
  const QString second = review.RowLine(1);

  QTest::keyClick(review.List(), Qt::Key_Z, Qt::ControlModifier);
  QTest::qWait(0);
  ASSERT_EQ(form().Moves().size(), 1u) << "待った works from the review window";
  EXPECT_EQ(review.List()->topLevelItemCount(), 1);
  EXPECT_EQ(review.RowLine(0), first);
  EXPECT_TRUE(review.Complete());

  // The same move again: its verdict is known, so no work starts.
  PlayFirstSquare();
  QTest::qWait(0);
  EXPECT_EQ(review.RowLine(1), second);
  EXPECT_TRUE(review.Complete());
  EXPECT_FALSE(review.Working());
  EXPECT_EQ(review.Progress()->text().toStdString(), "検討済み 2手");

  Paste(kOpening, review.List());
  QTest::qWait(0);
  ASSERT_EQ(review.List()->topLevelItemCount(), 6);
  ASSERT_TRUE(Completes(review));
  // Every row is the pasted game's own, none left from the game before.
  const std::vector<review::Verdict> judged = Judged(kOpening);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const review::Verdict& v = judged[static_cast<std::size_t>(i)];
    EXPECT_EQ(review.Verdicts()[static_cast<std::size_t>(i)]->values, v.values);
    EXPECT_EQ(Row(review, i)[2], kOpening.mid(2 * i, 2).toStdString());
    EXPECT_EQ(Row(review, i)[3], Written(SeenFrom(WHITE, v, v.value), v.exact).toStdString());
    EXPECT_EQ(Row(review, i)[4], SquareText(v.bestSquare).toStdString());
  }
}

// The engine is the computer's while it thinks: the review waits through the pause and goes on
// after the computer's move.
TEST_F(ReviewTest, TheReviewNeverWorksWhileTheComputerThinks) {
  for (const int level : {kFirstLevel, kTopLevel}) {
    SCOPED_TRACE(level);
    Open(0.5, level);
    QTest::mouseClick(Button(Control::kaisi), Qt::LeftButton);
    ReviewWindow& review = OpenReview();
    w().activateWindow();
    PlayFirstSquare();
    ASSERT_TRUE(form().ComputerThinking());
    // The engine is the computer's: at the top level its search thinks, the review waits.
    EXPECT_EQ(w().search().Busy(), level == kTopLevel);
    QTest::qWait(0);
    EXPECT_EQ(review.List()->topLevelItemCount(), 1);
    EXPECT_EQ(review.Progress()->text().toStdString(), "休止中 0／1");
    QElapsedTimer pause;
    pause.start();
    while (form().ComputerThinking()) {
      EXPECT_FALSE(review.Working()) << "at " << pause.elapsed() << " ms into the pause";
      QTest::qWait(20);
    }
    EXPECT_GE(pause.elapsed(), 900);
    QTest::qWait(0);
    EXPECT_EQ(review.List()->topLevelItemCount(), 2);
    ASSERT_TRUE(Completes(review));
  }
}

// Above zero the graph's side is ahead: a move after which the value for that side is positive is
// drawn above the zero line, one after which it is negative below it, where the picture has them.
TEST_F(ReviewTest, TheGraphDrawsTheSideAheadAboveZero) {
  TwoPeople();
  Paste(kWholeGame.left(14));  // seven moves: white ahead after some of them and behind after others
  ReviewWindow& review = OpenReview();
  ASSERT_TRUE(Completes(review));
  ReviewGraph* graph = review.Graph();
  const QImage shot = graph->grab().toImage();
  const qreal ratio = shot.devicePixelRatio();
  auto grey = [&](QPointF at) { return qGray(shot.pixel((at * ratio).toPoint())); };
  const qreal zero = graph->ZeroY();
  int above = 0;
  int below = 0;
  // The last move is selected, its ring and line drawn over it: the moves before it.
  for (int i = 0; i + 1 < static_cast<int>(review.Verdicts().size()); ++i) {
    const review::Verdict& v = *review.Verdicts()[static_cast<std::size_t>(i)];
    const int value = v.move.color == review.GraphSide() ? v.value : -v.value;
    if (std::abs(value) * 4 < graph->Scale()) continue;  // too near the zero line to tell
    SCOPED_TRACE("move " + std::to_string(i + 1) + ", " + Signed(value).toStdString());
    ASSERT_TRUE(graph->PointAt(i).has_value());
    const QPointF point = *graph->PointAt(i);
    EXPECT_EQ(point.y() < zero, value > 0);
    EXPECT_LT(grey(point), 170) << "the point is drawn where it is said to be";
    // Mirrored across zero no point is drawn; a light line crossing to the next move may pass there,
    // a neighbour's point (a marked one's, or the selected ring) may come near it, and at the
    // scale's end it is on the frame.
    const QPointF mirrored(point.x(), 2 * zero - point.y());
    bool covered = std::abs(value) >= graph->Scale();
    for (const int j : {i - 1, i + 1}) {
      const std::optional<QPointF> other = j >= 0 ? graph->PointAt(j) : std::nullopt;
      covered = covered || (other && QLineF(mirrored, *other).length() < 10);
    }
    if (!covered) {
      EXPECT_GT(grey(mirrored), 170) << "no point on the other side";
    }
    ++(value > 0 ? above : below);
  }
  EXPECT_GT(above, 0);
  EXPECT_GT(below, 0);
}

// With the focus on the graph, Left and Right step a move back and on, and so do Up and Down as in
// the list; Home and End go to the first and the last, and the list and the small board follow.
TEST_F(ReviewTest, TheGraphsKeysStepThroughTheMoves) {
  TwoPeople();
  Paste(kOpening);
  ReviewWindow& review = OpenReview();
  ASSERT_TRUE(Completes(review));
  review.Graph()->setFocus();
  struct Step {
    Qt::Key key;
    int selected;
  };
  for (const Step step : {Step{Qt::Key_Home, 0},
                          {Qt::Key_Right, 1},
                          {Qt::Key_Right, 2},
                          {Qt::Key_Left, 1},
                          {Qt::Key_End, 5},
                          {Qt::Key_Right, 5},
                          {Qt::Key_Left, 4},
                          {Qt::Key_Home, 0},
                          {Qt::Key_Left, 0},
                          {Qt::Key_Down, 1},
                          {Qt::Key_Down, 2},
                          {Qt::Key_Up, 1},
                          {Qt::Key_Up, 0},
                          {Qt::Key_Up, 0}}) {
    SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
    QTest::keyClick(review.Graph(), step.key);
    EXPECT_EQ(review.Graph()->Selected(), step.selected);
    EXPECT_EQ(review.Selected(), step.selected);
    EXPECT_EQ(review.List()->indexOfTopLevelItem(review.List()->currentItem()), step.selected);
    EXPECT_TRUE(
        review.Board()->accessibleDescription().startsWith(QStringLiteral("%1手目の前").arg(step.selected + 1)));
  }
}

// The small board shows the selected move's values as soon as its verdict arrives, without the row
// being chosen again.
TEST_F(ReviewTest, TheSmallBoardFillsInAsTheSelectedVerdictArrives) {
  TwoPeople();
  Paste(kWholeGame.left(40));  // twenty moves: the first one's verdict comes a second or so after F3
  ReviewWindow& review = OpenReview();
  // The first move chosen: its value, as every other, waits for those of the moves after it.
  Key(Qt::Key_Home, Qt::NoModifier, review.List());
  ASSERT_EQ(review.Selected(), 0);
  ASSERT_FALSE(review.Verdicts()[0].has_value());
  for (int square = 0; square < 64; ++square) EXPECT_EQ(review.Board()->ValueText(square), QString());
  ASSERT_TRUE(Completes(review));
  EXPECT_EQ(review.Selected(), 0);
  const review::Verdict& v = *review.Verdicts()[0];
  int shown = 0;
  for (int square = 0; square < 64; ++square) {
    const auto& value = v.values[static_cast<std::size_t>(square)];
    EXPECT_EQ(review.Board()->ValueText(square),
              value ? Written(SeenFrom(WHITE, v, *value), v.exactValues[static_cast<std::size_t>(square)]) : QString())
        << square;
    if (value) ++shown;
  }
  EXPECT_GT(shown, 0);
  EXPECT_TRUE(review.Board()->accessibleDescription().contains(QStringLiteral("最善 ") + SquareText(v.bestSquare)));
}

// From 22 empty squares the values are exact and shown as they are; before that they are estimates
// and look it: ≈ before them in the list, in the line a screen reader reads and on the small board,
// and a paler point on the graph.
TEST_F(ReviewTest, EstimatesLookLikeEstimatesAndExactValuesDoNot) {
  TwoPeople();
  Paste(kWholeGame.left(80));  // forty moves: the last two played from 22 empty squares or fewer
  ReviewWindow& review = OpenReview();
  ASSERT_TRUE(Completes(review));
  ReviewGraph* graph = review.Graph();
  const QImage shot = graph->grab().toImage();
  const qreal ratio = shot.devicePixelRatio();
  const int last = static_cast<int>(review.Verdicts().size()) - 1;
  ASSERT_EQ(last, 39);
  int exactRows = 0;
  for (int i = 0; i <= last; ++i) {
    SCOPED_TRACE("move " + std::to_string(i + 1));
    const review::Verdict& v = *review.Verdicts()[static_cast<std::size_t>(i)];
    // No passes in these moves: the position a move leaves has one empty square fewer.
    EXPECT_EQ(v.exact, v.before.EmptyCount() - 1 <= 22);
    EXPECT_EQ(v.bestExact, v.before.EmptyCount() <= 22);
    const std::vector<std::string> cells = Row(review, i);
    EXPECT_EQ(cells[3], Written(SeenFrom(WHITE, v, v.value), v.exact).toStdString());
    EXPECT_EQ(cells[5], Written(SeenFrom(WHITE, v, v.bestValue), v.bestExact).toStdString());
    EXPECT_EQ(cells[6], (v.exact && v.bestExact ? "" : "≈") + std::to_string(v.loss));
    EXPECT_TRUE(
        review.RowLine(i).startsWith(QStringLiteral("%1 %2 %3 %4 最善 ")
                                         .arg(i + 1)
                                         .arg(v.move.color == WHITE ? QStringLiteral("白") : QStringLiteral("黒"))
                                         .arg(SquareText(v.square))
                                         .arg(Written(SeenFrom(WHITE, v, v.value), v.exact))))
        << review.RowLine(i).toStdString();
    EXPECT_EQ(graph->Points()[static_cast<std::size_t>(i)].exact, v.exact);
    if (v.exact && v.bestExact) ++exactRows;
    // An unmarked point away from the selected one: dark where exact, pale where estimated.
    if (v.mark == review::Mark::None && i < last) {
      ASSERT_TRUE(graph->PointAt(i).has_value());
      const int grey = qGray(shot.pixel((*graph->PointAt(i) * ratio).toPoint()));
      if (v.exact) {
        EXPECT_LT(grey, 100);
      } else {
        EXPECT_GT(grey, 100);
        EXPECT_LT(grey, 200);
      }
    }
  }
  EXPECT_EQ(exactRows, 2);

  // On the small board: the values of a move from 22 empty squares, its other squares estimates;
  // those of the first move, all estimates.
  for (const int index : {38, 0}) {
    SCOPED_TRACE(index);
    review.Select(index);
    const review::Verdict& v = *review.Verdicts()[static_cast<std::size_t>(index)];
    int estimates = 0;
    for (int square = 0; square < 64; ++square) {
      const auto& value = v.values[static_cast<std::size_t>(square)];
      if (!value) continue;
      const bool exact = v.exactValues[static_cast<std::size_t>(square)];
      const QString written = Written(SeenFrom(WHITE, v, *value), exact);
      EXPECT_EQ(review.Board()->ValueText(square), written) << SquareText(square).toStdString();
      EXPECT_TRUE(review.Board()->accessibleDescription().contains(SquareText(square) + QLatin1Char(' ') + written));
      EXPECT_TRUE(review.Board()->SquareLine(square).startsWith(SquareText(square) + QStringLiteral(" 空 ") + written))
          << review.Board()->SquareLine(square).toStdString();
      if (!exact) ++estimates;
    }
    EXPECT_GT(estimates, 0);
    EXPECT_EQ(v.exactValues[static_cast<std::size_t>(v.square)], index == 38);
    EXPECT_EQ(v.exactValues[static_cast<std::size_t>(v.bestSquare)], index == 38);
  }
}

// Against the computer the graph shows the person's side; between two people, 先手's.
TEST_F(ReviewTest, TheGraphIsSeenFromThePersonsSideOrFromTheFirstPlayers) {
  struct Case {
    Control choice;  // clicked before 開始
    const char* side;
    std::int16_t color;
  };
  for (const Case& c : {Case{Control::Option1, "あなた（白）", WHITE},
                        {Control::Option2, "あなた（黒）", BLACK},
                        {Control::Option3, "先手（白）", WHITE}}) {
    SCOPED_TRACE(c.side);
    QTest::mouseClick(Button(c.choice), Qt::LeftButton);
    QTest::mouseClick(Button(Control::kaisi), Qt::LeftButton);
    ReviewWindow& review = OpenReview();
    EXPECT_EQ(review.GraphSide(), c.color);
    EXPECT_TRUE(review.Graph()->accessibleDescription().startsWith(QString::fromUtf8(c.side) + "から見た石差"))
        << review.Graph()->accessibleDescription().toStdString();
    review.close();
    Open();
  }
}

// Closing the window stops the work at once, and nothing more is filled in; F3 takes it up again.
TEST_F(ReviewTest, ClosingTheWindowStopsTheWork) {
  TwoPeople();
  Paste(kWholeGame);
  ReviewWindow& review = OpenReview();
  ASSERT_TRUE(QTest::qWaitFor([&] { return review.Known() >= 1; }, 10000));
  ASSERT_FALSE(review.Complete());
  QElapsedTimer clock;
  clock.start();
  EndUnlessWithin(std::chrono::seconds(10), "closing the 検討 window", [&] { review.close(); });
  // A stop heard ends the work within a few thousand positions of the search; one never heard
  // would wait for the rest of the game's moves.
  EXPECT_LT(clock.elapsed(), 1000) << "closing waited for the work to end";
  EXPECT_FALSE(review.Working());
  const int known = review.Known();
  QTest::qWait(300);
  EXPECT_EQ(review.Known(), known);
  w().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&*window));
  OpenReview();
  EXPECT_TRUE(review.Working() || review.Complete());
}

// 開始 and a paste take away the moves the worker is judging: it stops at once, within the
// handler, and takes up the new game's moves after.
TEST_F(ReviewTest, StartAndAPasteStopTheWorkAtOnce) {
  TwoPeople();
  Paste(kWholeGame);
  ReviewWindow& review = OpenReview();
  ASSERT_TRUE(QTest::qWaitFor([&] { return review.Known() >= 1; }, 10000));
  ASSERT_TRUE(review.Working());
  const bool firstShown = review.Verdicts().front().has_value();
  Paste(kOpening, review.List());
  EXPECT_FALSE(review.Working()) << "stopped by the paste";
  QTest::qWait(0);
  EXPECT_EQ(review.List()->topLevelItemCount(), 6);
  ASSERT_TRUE(review.Working() || review.Complete());
  // The game's first move is the game before's: its row shows what it showed until its new value
  // is in.
  EXPECT_EQ(review.Verdicts().front().has_value(), firstShown);
  ASSERT_TRUE(Completes(review));

  Paste(kWholeGame, review.List());
  ASSERT_TRUE(QTest::qWaitFor([&] { return review.Working(); }, 1000));
  QTest::mouseClick(Button(Control::kaisi), Qt::LeftButton);
  EXPECT_FALSE(review.Working()) << "stopped by 開始";
  QTest::qWait(0);
  EXPECT_EQ(review.List()->topLevelItemCount(), 0);
  EXPECT_FALSE(review.Working());
}

// Once every move is judged, one notice speaks both sides' accounts, as the window shows them; the
// same game pasted anew speaks them again.
TEST_F(ReviewTest, TheSummaryIsSpokenOnceWhenTheReviewIsComplete) {
  TwoPeople();
  Paste(kWholeGame);
  QElapsedTimer clock;
  clock.start();
  ReviewWindow& review = OpenReview();
  ASSERT_TRUE(QTest::qWaitFor([&] { return review.Known() >= 1; }, 10000));
  const qint64 first = clock.elapsed();
  ASSERT_TRUE(Completes(review, 60000));
  std::cout << "[ review   ] 60 moves: the first value " << first << " ms after F3, all " << clock.elapsed()
            << " ms after\n";
  ASSERT_TRUE(QTest::qWaitFor([&] { return w().announcer().Notice().startsWith(QStringLiteral("検討完了")); }));
  const QString notice = w().announcer().Notice();
  EXPECT_TRUE(notice.contains(review.findChild<QLabel*>(QStringLiteral("whiteAccount"))->text()));
  EXPECT_TRUE(notice.contains(review.findChild<QLabel*>(QStringLiteral("blackAccount"))->text()));
  EXPECT_TRUE(notice.contains(review.SummaryLine(WHITE)));
  // The last move ends the game 33 to 31 for black, who played it: seen from white, -2.
  EXPECT_EQ(review.Verdicts().back()->value, 2);
  const int notices = w().announcer().Notices();
  QTest::qWait(200);
  EXPECT_EQ(w().announcer().Notices(), notices) << "said once";

  // The same game pasted anew: every value is known at once, and the summary is said again, in a
  // notice of its own after the paste's.
  Paste(kWholeGame, review.List());
  ASSERT_TRUE(QTest::qWaitFor([&] { return w().announcer().Notices() >= notices + 2; }));
  EXPECT_TRUE(review.Complete());
  EXPECT_EQ(w().announcer().Notice(), notice);
  QTest::qWait(200);
  EXPECT_EQ(w().announcer().Notices(), notices + 2);
}

// The graph's description names the moves that lost most, largest first, and the last value.
TEST_F(ReviewTest, TheGraphsDescriptionNamesTheMovesThatLostMost) {
  TwoPeople();
  Paste(kWholeGame);
  ReviewWindow& review = OpenReview();
  ASSERT_TRUE(Completes(review, 60000));
  std::vector<review::Verdict> byLoss;
  for (const auto& v : review.Verdicts()) byLoss.push_back(*v);
  std::stable_sort(byLoss.begin(), byLoss.end(), [](const auto& a, const auto& b) { return a.loss > b.loss; });
  QStringList named;
  for (int i = 0; i < 3; ++i) {
    const review::Verdict& v = byLoss[static_cast<std::size_t>(i)];
    named << QStringLiteral("%1手目 %2 %3 %4%5石")
                 .arg(v.number)
                 .arg(v.move.color == WHITE ? QStringLiteral("白") : QStringLiteral("黒"))
                 .arg(SquareText(v.square))
                 .arg(v.exact && v.bestExact ? QString() : QStringLiteral("≈"))
                 .arg(v.loss);
  }
  EXPECT_EQ(review.Graph()->accessibleDescription().toStdString(),
            (QStringLiteral("先手（白）から見た石差。損の大きい手 ") + named.join(QStringLiteral("、")) +
             QStringLiteral("。最後は -2"))
                .toStdString());
}

// ここから打つ from a row, by Enter on it, by a double-click on it and by the button beside 閉じる: the game
// is set to the position before that move, with the players chosen in the frames, and goes on from
// there, the computer answering where it is its turn; the player is back at the game's board, the
// review stays open on the game as it now is, and 待った takes back after it.
TEST_F(ReviewTest, PlayFromARowAndTheGameGoesOnFromThere) {
  enum class How { Enter, DoubleClick, Button };
  struct Case {
    const char* name;
    How how;
    int row;
    bool computerAnswers;       // black's move: the computer (black) is to play it again
    const char* afterTakeBack;  // 待った then, once the person has played if it is the person's turn
  };
  const Case cases[] = {
      {"Enter on black's move", How::Enter, 3, true, "d3c5"},
      {"a double-click on white's move", How::DoubleClick, 4, false, "d3c5"},
      {"the button on the first move: the opening", How::Button, 0, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open();
    Paste(kOpening);  // the person (white) against the computer, white to move after six moves
    ReviewWindow& review = OpenReview();
    ASSERT_TRUE(Completes(review));
    review.Select(c.row);
    switch (c.how) {
      case How::Enter: QTest::keyClick(review.List(), Qt::Key_Return); break;
      case How::DoubleClick: {
        QTreeWidgetItem* item = review.List()->topLevelItem(c.row);
        review.List()->scrollToItem(item);
        const QRect row = review.List()->visualItemRect(item);
        ASSERT_TRUE(review.List()->viewport()->rect().contains(row.center()));
        DoubleClick(review.List()->viewport(), row.center());
        break;
      }
      case How::Button: QTest::mouseClick(review.PlayFromButton(), Qt::LeftButton); break;
    }
    EXPECT_EQ(form().Transcript(), kOpening.left(2 * c.row).toStdString());
    EXPECT_EQ(form().State().playing, 1);
    EXPECT_EQ(form().ComputerThinking(), c.computerAnswers);
    EXPECT_TRUE(review.isVisible()) << "ここから打つ leaves the window open";
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &w(); }));
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(w().board())) << "the player plays on at the board";
    ASSERT_TRUE(QTest::qWaitFor([&] { return w().announcer().Notices() > 0 && !form().ComputerThinking(); }));
    if (c.computerAnswers) {
      EXPECT_EQ(form().Moves().size(), static_cast<std::size_t>(c.row + 1)) << "the computer answered";
    } else {
      EXPECT_EQ(form().Moves().size(), static_cast<std::size_t>(c.row));
      if (c.row == 0) {
        PlayFirstSquare();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form().Moves().size() == 2 && !form().ComputerThinking(); }));
      }
    }
    QTest::qWait(0);
    EXPECT_EQ(review.List()->topLevelItemCount(), static_cast<int>(form().Moves().size()));
    EXPECT_EQ(review.Selected(), review.List()->topLevelItemCount() - 1) << "on the newest move";
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form().Transcript(), c.afterTakeBack) << "待った";
  }
}

// What ここから打つ says, and Return where it should do nothing: on the graph, and on a list without
// rows; Esc still closes.
TEST_F(ReviewTest, ReturnNeverClosesTheWindow) {
  Paste(kOpening);
  ReviewWindow& review = OpenReview();
  ASSERT_TRUE(Completes(review));
  review.Graph()->setFocus();
  QTest::keyClick(review.Graph(), Qt::Key_Return);
  EXPECT_TRUE(review.isVisible());
  EXPECT_EQ(form().Transcript(), kOpening.toStdString()) << "nothing played";
  review.Select(2);
  review.List()->setFocus();
  QTest::keyClick(review.List(), Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(form().Transcript(), kOpening.left(4).toStdString());
  ASSERT_TRUE(QTest::qWaitFor([&] { return w().announcer().Notice().startsWith(QStringLiteral("3手目から ")); }))
      << w().announcer().Notice().toStdString();
  EXPECT_TRUE(w().announcer().Notice().contains(QStringLiteral("白： 3 黒： 3 白の番")))
      << w().announcer().Notice().toStdString();
  form().Click(Control::kaisi);  // 開始, which waits greyed during a game
  review.activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &review; }));
  QTest::qWait(0);
  ASSERT_EQ(review.List()->topLevelItemCount(), 0);
  EXPECT_FALSE(review.PlayFromButton()->isEnabled());
  QTest::keyClick(review.List(), Qt::Key_Return);
  EXPECT_TRUE(review.isVisible());
  QTest::keyClick(review.List(), Qt::Key_Escape);
  EXPECT_FALSE(review.isVisible());
}

// The small board takes the focus; the arrow keys move its cursor, which starts on the square
// played, and a screen reader reads each square as one line: the square, its disc or 空, where the
// side could play that square's value, and whether it is the move played or the best.
TEST_F(ReviewTest, TheSmallBoardIsReadSquareBySquareFromTheKeyboard) {
  TwoPeople();
  Paste(kOpening);
  ReviewWindow& review = OpenReview();
  ASSERT_TRUE(Completes(review));
  const std::vector<review::Verdict> judged = Judged(kOpening);
  ReviewBoard* board = review.Board();
  QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(board);
  ASSERT_NE(grid, nullptr);
  ASSERT_NE(grid->tableInterface(), nullptr);
  EXPECT_EQ(grid->text(QAccessible::Name).toStdString(), "局面");
  ASSERT_EQ(grid->childCount(), 64);
  for (const int index : {3, 0}) {
    SCOPED_TRACE(index);
    review.Select(index);
    const review::Verdict& v = judged[static_cast<std::size_t>(index)];
    EXPECT_EQ(board->Cursor(), v.square) << "on the square played";
    for (int square = 0; square < 64; ++square) {
      const engine::Bits bit = engine::Bit(square);
      std::string line = SquareText(square).toStdString() + " ";
      if ((v.before.player | v.before.opponent) & bit) {
        line += ((v.before.player & bit) != 0) == (v.move.color == WHITE) ? "白" : "黒";
      } else {
        line += "空";
      }
      const auto& value = v.values[static_cast<std::size_t>(square)];
      if (value)
        line +=
            " " + Written(SeenFrom(WHITE, v, *value), v.exactValues[static_cast<std::size_t>(square)]).toStdString();
      if (square == v.square) line += " 打った手";
      if (square == v.bestSquare) line += " 最善";
      QAccessibleInterface* cell = grid->tableInterface()->cellAt(square / 8, square % 8);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->text(QAccessible::Name).toStdString(), line);
      EXPECT_EQ(cell->role(), QAccessible::Cell);
    }
  }
  // The cursor from the keyboard; the cell under it is the focused one.
  review.activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &review; }));
  board->setFocus();
  ASSERT_TRUE(board->hasFocus());
  board->SetCursor(0);
  struct Step {
    Qt::Key key;
    int square;
  };
  for (const Step step : {Step{Qt::Key_Right, 1},
                          {Qt::Key_Down, 9},
                          {Qt::Key_Left, 8},
                          {Qt::Key_Left, 8},
                          {Qt::Key_Up, 0},
                          {Qt::Key_Up, 0}}) {
    QTest::keyClick(board, step.key);
    EXPECT_EQ(board->Cursor(), step.square);
    EXPECT_TRUE(grid->tableInterface()->cellAt(step.square / 8, step.square % 8)->state().focused);
  }
  EXPECT_FALSE(grid->tableInterface()->cellAt(1, 1)->state().focused);
  // Tab reaches it from the graph.
  review.Graph()->setFocus();
  QTest::keyClick(review.Graph(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), board);
}

// The small board grows with the window, and its figures with it; at the smallest the window can be
// made, its squares are still large enough to read.
TEST_F(ReviewTest, TheSmallBoardGrowsWithTheWindow) {
  TwoPeople();
  Paste(kOpening);
  ReviewWindow& review = OpenReview();
  const auto squareAt = [&](QSize size) {
    review.resize(size);
    QTest::qWait(50);
    return review.Board()->SquareRect(0).width();
  };
  EXPECT_GE(squareAt(review.LeastSize()), 24);
  const int wanted = squareAt(review.sizeHint());
  const int twice = squareAt(review.sizeHint() * 2);
  EXPECT_GE(twice, wanted * 9 / 5);
}

// Before the first move the small board shows the opening discs: white on d5 and e4.
TEST_F(ReviewTest, TheSmallBoardShowsTheOpeningBeforeTheFirstMove) {
  ReviewWindow& review = OpenReview();
  ASSERT_EQ(review.List()->topLevelItemCount(), 0);
  ReviewBoard* board = review.Board();
  const QImage shot = board->grab().toImage();
  const qreal ratio = shot.devicePixelRatio();
  for (const auto& [square, colour] :
       {std::pair{27, QColor(Qt::black)}, {36, QColor(Qt::black)}, {28, QColor(Qt::white)}, {35, QColor(Qt::white)}}) {
    SCOPED_TRACE(SquareText(square).toStdString());
    const QPointF centre =
        QRectF(board->SquareRect(square)).center() + QPointF(0, board->SquareRect(square).height() / 4.0);
    EXPECT_EQ(shot.pixelColor((centre * ratio).toPoint()), colour);
    EXPECT_EQ(board->SquareLine(square), SquareText(square) + (colour == Qt::white ? " 白" : " 黒"));
  }
  EXPECT_EQ(board->SquareLine(0).toStdString(), "a1 空");
}

// A move still being worked out has no point on the graph: its line across, but no ring on the zero
// line, where it would read as a draw; once its value is in, the ring is drawn on it.
TEST_F(ReviewTest, APendingValueIsNotDrawnAsZero) {
  TwoPeople();
  Paste(kWholeGame.left(40));
  ReviewWindow& review = OpenReview();
  ReviewGraph* graph = review.Graph();
  ASSERT_EQ(review.Selected(), 19);
  ASSERT_FALSE(review.Verdicts()[19].has_value()) << "judged last";
  EXPECT_FALSE(graph->PointAt(19).has_value());
  const auto ringAt = [&](QPointF centre) {
    const QImage shot = graph->grab().toImage();
    const qreal ratio = shot.devicePixelRatio();
    const QColor left = shot.pixelColor(((centre - QPointF(7, 0)) * ratio).toPoint());
    const QColor right = shot.pixelColor(((centre + QPointF(7, 0)) * ratio).toPoint());
    return left.blue() > 150 && left.red() < 100 && right.blue() > 150 && right.red() < 100;
  };
  EXPECT_FALSE(ringAt({graph->XAt(19), graph->ZeroY()}));
  ASSERT_TRUE(Completes(review));
  ASSERT_TRUE(graph->PointAt(19).has_value());
  EXPECT_TRUE(ringAt(*graph->PointAt(19)));
}

// The engine's estimates look like estimates: ≈ before them in the list and on the small board, and
// a lighter line on the graph where a move's value or the one before it is an estimate.
TEST_F(ReviewTest, EstimatesLookLikeEstimates) {
  TwoPeople();
  Paste(kWholeGame);
  ReviewWindow& review = OpenReview();
  ASSERT_TRUE(Completes(review, 60000));
  review.resize(1400, 900);
  QTest::qWait(50);
  int estimated = 0;
  int exact = 0;
  for (int i = 0; i < 60; ++i) {
    SCOPED_TRACE(i + 1);
    const review::Verdict& v = *review.Verdicts()[static_cast<std::size_t>(i)];
    ++(v.exact ? exact : estimated);
    EXPECT_EQ(review.CellText(i, 3).startsWith(QStringLiteral("≈")), !v.exact);
    EXPECT_EQ(review.CellText(i, 5).startsWith(QStringLiteral("≈")), !v.bestExact);
    EXPECT_EQ(review.CellText(i, 6).startsWith(QStringLiteral("≈")), !(v.exact && v.bestExact));
    EXPECT_EQ(review.RowLine(i).contains(QStringLiteral("≈")), !(v.exact && v.bestExact));
  }
  ASSERT_GT(estimated, 0) << "the game's first moves are estimated";
  ASSERT_GT(exact, 0) << "its last ones solved";
  for (const int index : {0, 59}) {
    review.Select(index);
    const review::Verdict& v = *review.Verdicts()[static_cast<std::size_t>(index)];
    for (int square = 0; square < 64; ++square) {
      if (!v.values[static_cast<std::size_t>(square)]) continue;
      EXPECT_EQ(review.Board()->ValueText(square).startsWith(QStringLiteral("≈")),
                !v.exactValues[static_cast<std::size_t>(square)])
          << index << " " << SquareText(square).toStdString();
    }
  }
  // The darkest the line is across the middle of each stretch between two moves, clear of the
  // points.
  review.Select(-1);
  ReviewGraph* graph = review.Graph();
  const QImage shot = graph->grab().toImage();
  const qreal ratio = shot.devicePixelRatio();
  int lightStretches = 0;
  int darkStretches = 0;
  for (int i = 1; i < 60; ++i) {
    const QPointF from = *graph->PointAt(i - 1);
    const QPointF to = *graph->PointAt(i);
    int darkest = 255;
    for (double t = 0.4; t <= 0.6; t += 0.02) {
      const QPointF at = from + (to - from) * t;
      if (std::abs(at.y() - graph->ZeroY()) < 3) continue;  // the zero line's own grey
      for (const double dy : {-1.0, 0.0, 1.0}) {
        darkest = std::min(darkest, qGray(shot.pixel(((at + QPointF(0, dy)) * ratio).toPoint())));
      }
    }
    const bool bothExact = review.Verdicts()[static_cast<std::size_t>(i - 1)]->exact &&
                           review.Verdicts()[static_cast<std::size_t>(i)]->exact;
    SCOPED_TRACE("between moves " + std::to_string(i) + " and " + std::to_string(i + 1));
    if (darkest == 255) continue;  // along the zero line
    if (bothExact) {
      EXPECT_LT(darkest, 100);
      ++darkStretches;
    } else {
      EXPECT_GT(darkest, 100);
      EXPECT_LT(darkest, 200) << "drawn all the same";
      ++lightStretches;
    }
  }
  EXPECT_GT(lightStretches, 0);
  EXPECT_GT(darkStretches, 0);
}

// After a paste the selection stays on the move it was on while the pasted game has that move, in
// the list as on the graph; where the pasted game goes another way before it, the newest move.
TEST_F(ReviewTest, APasteKeepsTheSelectionOnTheSameMove) {
  TwoPeople();
  Paste(kWholeGame);
  ReviewWindow& review = OpenReview();
  ASSERT_TRUE(Completes(review, 60000));
  struct Step {
    int selected;
    int movesPasted;  // the first moves of the same game
    int after;
  };
  for (const Step step : {Step{30, 44, 30}, {40, 40, 39}, {39, 40, 39}, {10, 20, 10}}) {
    SCOPED_TRACE(std::to_string(step.selected) + " selected, " + std::to_string(step.movesPasted) + " pasted");
    review.Select(step.selected);
    Paste(kWholeGame.left(2 * step.movesPasted), review.List());
    QTest::qWait(0);
    ASSERT_EQ(review.List()->topLevelItemCount(), step.movesPasted);
    EXPECT_EQ(review.Selected(), step.after);
    EXPECT_EQ(review.List()->indexOfTopLevelItem(review.List()->currentItem()), step.after);
    EXPECT_EQ(review.Graph()->Selected(), step.after);
  }
}

// Ctrl+Q while the review is at work ends the program at once, the work with it.
TEST_F(ReviewTest, CtrlQWhileTheReviewWorksEndsAtOnce) {
  TwoPeople();
  Paste(kWholeGame);
  ReviewWindow& review = OpenReview();
  ASSERT_TRUE(review.Working());
  QElapsedTimer clock;
  QTimer::singleShot(100, &review, [&] {
    clock.start();
    Key(Qt::Key_Q, Qt::ControlModifier, review.List());
  });
  QTimer giveUp;
  giveUp.setSingleShot(true);
  QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  giveUp.start(3000);
  int status = -1;
  EndUnlessWithin(std::chrono::seconds(10), "the event loop after Ctrl+Q", [&] { status = QCoreApplication::exec(); });
  EXPECT_EQ(status, 0);
  EXPECT_LT(clock.elapsed(), 1000) << "Ctrl+Q waited for the work to end";
  EXPECT_FALSE(review.Working());
  std::cout << "[ quit     ] " << clock.elapsed() << " ms from Ctrl+Q to the end of the event loop, the work stopped\n";
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir settings;
  if (!settings.isValid()) return 1;
  qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  RegisterFontSubstitutes();
  return RUN_ALL_TESTS();
}
