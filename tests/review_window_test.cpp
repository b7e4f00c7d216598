// The 検討 window of the real Qt window on the offscreen platform: made only by F3 and opened beside
// the game, a row a move with the core's values, the selection shared by the list, the graph and
// the small board, following the game through moves, 待った and a paste, and its work stopped by
// the computer's pause, by closing it and by Ctrl+Q.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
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
#include "window/qt/help_window.h"
#include "window/qt/qt_window.h"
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
// A value as the window shows it, and as a screen reader hears it: estimates with ≈, or 約, before.
QString Shown(int v, bool exact) { return (exact ? QString() : QStringLiteral("≈")) + Signed(v); }
QString Spoken(int v, bool exact) { return (exact ? QString() : QStringLiteral("約")) + Signed(v); }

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
  // The row's texts, cell by cell.
  static std::vector<std::string> Row(const ReviewWindow& review, int index) {
    std::vector<std::string> cells;
    const QTreeWidgetItem* item = review.List()->topLevelItem(index);
    for (int c = 0; c < review.List()->columnCount(); ++c) cells.push_back(item->text(c).toStdString());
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
    EXPECT_EQ(placed.topLeft(), PlaceBeside(game, placed.size(), screen));
    if (game.width() + placed.width() + 8 <= screen.width()) {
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

// Each move's row holds what the core says of it; a screen reader reads the row as one line.
TEST_F(ReviewTest, EachMoveHasARowWithTheCoresVerdictReadAsOneLine) {
  TwoPeople();
  Paste(kOpening);
  ReviewWindow& review = OpenReview();
  ASSERT_TRUE(Completes(review));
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
    const std::vector<std::string> cells = {std::to_string(i + 1),
                                            side,
                                            square,
                                            Shown(v.value, false).toStdString(),
                                            SquareText(v.bestSquare).toStdString(),
                                            Shown(v.bestValue, false).toStdString(),
                                            "≈" + std::to_string(v.loss),
                                            mark};
    EXPECT_EQ(Row(review, i), cells);
    EXPECT_EQ(side, i % 2 == 0 ? "白" : "黒") << "no passes in this opening: the sides alternate";
    std::string line = std::to_string(i + 1) + " " + side + " " + square + " " + Spoken(v.value, false).toStdString() +
                       " 最善 " + cells[4] + " " + Spoken(v.bestValue, false).toStdString() + " 損 約" +
                       std::to_string(v.loss);
    if (!mark.empty()) line += " " + mark;
    EXPECT_EQ(review.RowLine(i).toStdString(), line);
    QAccessibleInterface* cell = list->tableInterface()->cellAt(i, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name).toStdString(), line);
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
    QTest::mouseClick(review.Graph(), Qt::LeftButton, Qt::NoModifier, review.Graph()->PointAt(index).toPoint());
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
      EXPECT_EQ(board->ValueText(square),
                value ? Shown(*value, v.exactValues[static_cast<std::size_t>(square)]) : QString())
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
    EXPECT_EQ(Row(review, i)[3], Shown(v.value, v.exact).toStdString());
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
  // Where a move without a value would be drawn: on the zero line.
  const qreal zero = graph->PointAt(-1).y();
  int above = 0;
  int below = 0;
  // The last move is selected, its ring and line drawn over it: the moves before it.
  for (int i = 0; i + 1 < static_cast<int>(review.Verdicts().size()); ++i) {
    const review::Verdict& v = *review.Verdicts()[static_cast<std::size_t>(i)];
    const int value = v.move.color == review.GraphSide() ? v.value : -v.value;
    if (std::abs(value) * 4 < graph->Scale()) continue;  // too near the zero line to tell
    SCOPED_TRACE("move " + std::to_string(i + 1) + ", " + Signed(value).toStdString());
    const QPointF point = graph->PointAt(i);
    EXPECT_EQ(point.y() < zero, value > 0);
    EXPECT_LT(grey(point), 170) << "the point is drawn where it is said to be";
    EXPECT_EQ(grey(QPointF(point.x(), 2 * zero - point.y())), 255) << "nothing on the other side";
    ++(value > 0 ? above : below);
  }
  EXPECT_GT(above, 0);
  EXPECT_GT(below, 0);
}

// With the focus on the graph, Left and Right step a move back and on, Home and End go to the first
// and the last, and the list and the small board follow.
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
                          {Qt::Key_Left, 0}}) {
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
              value ? Shown(*value, v.exactValues[static_cast<std::size_t>(square)]) : QString())
        << square;
    if (value) ++shown;
  }
  EXPECT_GT(shown, 0);
  EXPECT_TRUE(review.Board()->accessibleDescription().contains(QStringLiteral("最善 ") + SquareText(v.bestSquare)));
}

// From 22 empty squares the values are exact and shown as they are; before that they are estimates
// and look it: ≈ before them in the list and on the small board, 約 where a screen reader reads
// them, and a paler point on the graph.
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
    EXPECT_EQ(cells[3], Shown(v.value, v.exact).toStdString());
    EXPECT_EQ(cells[5], Shown(v.bestValue, v.bestExact).toStdString());
    EXPECT_EQ(cells[6], (v.exact && v.bestExact ? "" : "≈") + std::to_string(v.loss));
    EXPECT_TRUE(
        review.RowLine(i).startsWith(QStringLiteral("%1 %2 %3 %4 最善 ")
                                         .arg(i + 1)
                                         .arg(v.move.color == WHITE ? QStringLiteral("白") : QStringLiteral("黒"))
                                         .arg(SquareText(v.square))
                                         .arg(Spoken(v.value, v.exact))))
        << review.RowLine(i).toStdString();
    EXPECT_EQ(graph->Points()[static_cast<std::size_t>(i)].exact, v.exact);
    if (v.exact && v.bestExact) ++exactRows;
    // An unmarked point away from the selected one: dark where exact, pale where estimated.
    if (v.mark == review::Mark::None && i < last) {
      const int grey = qGray(shot.pixel((graph->PointAt(i) * ratio).toPoint()));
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
      EXPECT_EQ(review.Board()->ValueText(square), Shown(*value, exact)) << SquareText(square).toStdString();
      EXPECT_TRUE(review.Board()->accessibleDescription().contains(SquareText(square) + QLatin1Char(' ') +
                                                                   Spoken(*value, exact)));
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

// Once every move is judged, one notice speaks both sides' accounts, as the window shows them, and
// the graph's description says in words where the game turned.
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
  const QString description = review.Graph()->accessibleDescription();
  EXPECT_TRUE(description.contains(QStringLiteral("最後は -2"))) << description.toStdString();
  EXPECT_TRUE(description.contains(QStringLiteral("が優勢"))) << description.toStdString();
  EXPECT_TRUE(description.contains(QStringLiteral("最大の損"))) << description.toStdString();
  const int notices = w().announcer().Notices();
  QTest::qWait(200);
  EXPECT_EQ(w().announcer().Notices(), notices) << "said once";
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
