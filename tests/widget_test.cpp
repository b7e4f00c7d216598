// The real Qt window on the offscreen platform: its pixels, its controls and its fonts.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPicture>
#include <QRadioButton>
#include <QStyleHints>
#include <QStyleOptionButton>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "record/transcript.h"
#include "rules/game_state.h"
#include "tests/on_screen.h"
#include "window/form.h"
#include "window/geometry.h"
#include "window/qt/accessible_window.h"
#include "window/qt/qt_window.h"

namespace {

QColor PixelAt(const QImage& image, double x, double y) {
  const qreal ratio = image.devicePixelRatio();
  return image.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
}

const char* ControlNameOf(Control c) { return c == Control::Frame1 ? "Frame1" : "Frame2"; }

std::string Describe(const QColor& c) {
  return std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue());
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  QImage Shot() {
    QImage image = window.grab().toImage();
    // ZARUKI_SHOT=file.png keeps a picture of the window for a person to look at.
    if (qEnvironmentVariableIsSet("ZARUKI_SHOT")) image.save(qEnvironmentVariable("ZARUKI_SHOT"));
    return image;
  }
  // Centre of square index i for the window's cell size.
  double Centre(int i) const {
    const int cell = window.form().State().cellSize;
    return i * cell + cell / 2.0;
  }
  QtWindow window;
};

TEST_F(WindowTest, OpensWithTheDesignedSizeCaptionAndCellSize) {
  EXPECT_EQ(window.windowTitle(), QStringLiteral("ザルキＧａｍｅ"));
  const double dpi = window.screen()->logicalDotsPerInch();
  EXPECT_EQ(window.width(), qRound(5976 * dpi / 1440));
  EXPECT_EQ(window.height(), qRound(4824 * dpi / 1440));
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
  if (dpi == 96) {
    EXPECT_EQ(window.form().State().cellSize, 30);
  }
}

TEST_F(WindowTest, HasTheGamesIcon) {
  const QImage icon = window.windowIcon().pixmap(64, 64).toImage();
  ASSERT_FALSE(icon.isNull());
  const double s = icon.width() / 128.0;                                          // the icon is designed on 128 x 128
  EXPECT_EQ(Describe(icon.pixelColor(int(37 * s), int(37 * s))), "0,0,0");        // black disc
  EXPECT_EQ(Describe(icon.pixelColor(int(91 * s), int(37 * s))), "255,255,255");  // white disc
  EXPECT_EQ(Describe(icon.pixelColor(int(16 * s), int(16 * s))), "0,128,0");      // the board
}

TEST_F(WindowTest, ShowsTheOpeningPosition) {
  const QImage shot = Shot();
  const QColor green(0, 128, 0), black(0, 0, 0), white(255, 255, 255);
  struct Sample {
    int c, r;
    QColor expected;
  };
  const Sample samples[] = {
      {4, 4, black}, {5, 5, black}, {4, 5, white}, {5, 4, white},
      {1, 1, green}, {8, 8, green}, {3, 4, green}, {6, 5, green},
  };
  for (const Sample& s : samples) {
    SCOPED_TRACE("square " + std::to_string(s.c) + ", " + std::to_string(s.r));
    EXPECT_EQ(Describe(PixelAt(shot, Centre(s.c), Centre(s.r))), Describe(s.expected));
  }
  const int cell = window.form().State().cellSize;
  EXPECT_EQ(Describe(PixelAt(shot, 10 * cell, 1.5 * cell)), Describe(white)) << "turn indicator";
  EXPECT_EQ(Describe(PixelAt(shot, 11 * cell - 4, 4)), "192,192,0") << "window background";
  // A grid line between squares (1, 1) and (2, 1).
  EXPECT_EQ(Describe(PixelAt(shot, 2 * cell, Centre(1))), Describe(black));
}

TEST_F(WindowTest, LabelsAndFramesHaveTheirColours) {
  const QImage shot = Shot();
  auto inside = [&](Control c, int dx, int dy) {
    const QWidget* w = window.control(c);
    return Describe(PixelAt(shot, w->x() + dx, w->y() + dy));
  };
  EXPECT_EQ(inside(Control::Label2, window.control(Control::Label2)->width() / 2, 12), "255,255,0");
  EXPECT_EQ(inside(Control::Label1, window.control(Control::Label1)->width() - 4, 12), "255,255,0");
  // The style may shade the inside of a frame by a few levels.
  auto near = [&](Control c, int value) {
    const QWidget* w = window.control(c);
    const QColor got = PixelAt(shot, w->x() + w->width() - 8, w->y() + w->height() / 2);
    EXPECT_LE(std::abs(got.red() - value) + std::abs(got.green() - value) + std::abs(got.blue() - value), 12)
        << ControlNameOf(c) << " " << Describe(got);
  };
  near(Control::Frame1, 255);
  near(Control::Frame2, 0);
}

TEST_F(WindowTest, ControlsCarryTheirNamesCaptionsAndSelection) {
  struct Expected {
    Control control;
    const char* name;
    QString caption;
  };
  const Expected expected[] = {
      {Control::kaisi, "kaisi", QStringLiteral("開始")},
      {Control::owari, "owari", QStringLiteral("終了")},
      {Control::te, "te", QStringLiteral("先手")},
      {Control::Label1, "Label1", QStringLiteral("白： 2 黒： 2")},
      {Control::Label2, "Label2", QString()},
      {Control::Frame1, "Frame1", QStringLiteral("先手")},
      {Control::Frame2, "Frame2", QStringLiteral("後手")},
      {Control::Option1, "Option1", QStringLiteral("Pｌａｙｅｒ１")},
      {Control::Option2, "Option2", QStringLiteral("Computer")},
      {Control::Option3, "Option3", QStringLiteral("Player2")},
      {Control::Option4, "Option4", QStringLiteral("Computer")},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    QWidget* w = window.findChild<QWidget*>(QString::fromLatin1(e.name));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w, window.control(e.control));
    QString caption;
    if (auto* label = qobject_cast<QLabel*>(w)) caption = label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) caption = button->text();
    if (auto* frame = qobject_cast<QGroupBox*>(w)) caption = frame->title();
    EXPECT_EQ(caption.toStdString(), e.caption.toStdString());
    // Screen readers read what the control shows, its full-width letters and digits in ordinary
    // width (Pｌａｙｅｒ１ as Player1).
    EXPECT_EQ(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name).toStdString(),
              OrdinaryWidth(caption).toStdString());
    // Every character of the caption is in the font that draws it: no empty boxes.
    const QFontMetrics metrics(w->font());
    for (const QChar ch : caption) EXPECT_TRUE(metrics.inFont(ch)) << QString(ch).toStdString();
  }
  EXPECT_TRUE(qobject_cast<QRadioButton*>(window.control(Control::Option1))->isChecked());
  EXPECT_FALSE(qobject_cast<QRadioButton*>(window.control(Control::Option2))->isChecked());
  EXPECT_FALSE(qobject_cast<QRadioButton*>(window.control(Control::Option3))->isChecked());
  EXPECT_TRUE(qobject_cast<QRadioButton*>(window.control(Control::Option4))->isChecked());
  EXPECT_TRUE(window.control(Control::kaisi)->isEnabled());
}

// Every control's designed place, size and font at 96 dots per inch (15 twips a pixel, cellSize
// 30), after start-up has moved the frames, the buttons and the two lines below the board. Option
// buttons stand within their frames.
TEST_F(WindowTest, ControlsStandWhereDesignedInTheirFonts) {
  if (window.screen()->logicalDotsPerInch() != 96) GTEST_SKIP() << "the table is for 96 dots per inch";
  EXPECT_EQ(window.width(), 398);
  EXPECT_EQ(window.height(), 322);
  EXPECT_DOUBLE_EQ(window.font().pointSizeF(), 16.2);
  struct Designed {
    Control control;
    const char* name;
    int left, top, width, height;
    double points;
    // The option buttons other than Option1 were widened so that "Computer" shows whole: at least
    // their designed width, never past their frame's edge.
    bool widened;
  };
  using enum Control;
  // clang-format off
  const Designed designed[] = {
      {Label1,  "Label1",  16,  285, 121, 25, 16.2, false},
      {Label2,  "Label2",  152, 285, 121, 25, 16.2, false},
      {Frame1,  "Frame1",  285, 88,  97,  73, 16.2, false},
      {Option1, "Option1", 8,   24,  73,  22, 10.2, false},
      {Option2, "Option2", 8,   48,  81,  22, 10.2, true},
      {Frame2,  "Frame2",  285, 176, 97,  73, 16.2, false},
      {Option3, "Option3", 8,   24,  81,  22, 10.2, true},
      {Option4, "Option4", 8,   48,  81,  22, 10.2, true},
      {kaisi,   "kaisi",   285, 255, 97,  25, 13.8, false},
      {owari,   "owari",   285, 285, 97,  25, 13.8, false},
      {te,      "te",      330, 40,  65,  33, 16.2, false},
  };
  // clang-format on
  for (const Designed& d : designed) {
    SCOPED_TRACE(d.name);
    const QWidget* w = window.control(d.control);
    EXPECT_EQ(w->x(), d.left);
    EXPECT_EQ(w->y(), d.top);
    EXPECT_EQ(w->height(), d.height);
    if (d.widened) {
      EXPECT_GE(w->width(), d.width);
      EXPECT_LE(w->x() + w->width(), w->parentWidget()->width());
    } else {
      EXPECT_EQ(w->width(), d.width);
    }
    EXPECT_DOUBLE_EQ(w->font().pointSizeF(), d.points);
    EXPECT_EQ(w->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
  }
}

// The room a text has in its control, and the width and height the control's font gives it.
struct Fit {
  QRect room;
  qreal width = 0;
  qreal height = 0;
};

Fit Measure(QWidget* w, const QString& text) {
  const QFontMetricsF metrics(w->font());
  Fit fit;
  fit.width = std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).right());
  fit.height = metrics.height();
  fit.room = w->contentsRect();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = text;
    const bool radio = qobject_cast<QRadioButton*>(w) != nullptr;
    fit.room = w->style()->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_PushButtonContents,
                                          &option, button);
  }
  return fit;
}

// Every reason a pasted transcript can be refused for: nothing to read, too much, or the move
// (1 to 61) at which the reading stopped.
std::vector<std::string> Refusals() {
  std::vector<std::string> out;
  for (const TranscriptError error : {TranscriptError::Empty, TranscriptError::TooLong}) {
    out.push_back(RefusalText({error, 0, {}}));
  }
  for (int at = 1; at <= 61; ++at) out.push_back(RefusalText({TranscriptError::NotLegal, at, {}}));
  return out;
}

// Every text the window can show, at each size it is shown at, measured in the real font: none is
// wider or taller than the room of the control that shows it.
TEST_F(WindowTest, EveryTextFitsItsControl) {
  struct Shown {
    Control control;
    std::string text;
    float points;  // the size the game asks for; 0 for the control's designed font
  };
  std::vector<Shown> shown;
  for (int white = 0; white <= 64; ++white) {
    for (int black = 0; white + black <= 64; ++black) {
      shown.push_back({Control::Label1, "白：" + NumberText(white) + " 黒：" + NumberText(black), 0});
    }
  }
  shown.push_back({Control::Label2, "Computer思考中", 12});
  for (const float points : {16.0f, 16.2f}) {
    for (const char* who : {"黒は (", "白は ("}) {
      for (int c = 1; c <= 8; ++c) {
        for (int r = 1; r <= 8; ++r) {
          shown.push_back({Control::Label2, who + NumberText(c) + "," + NumberText(r) + ")に", points});
        }
      }
    }
    for (const char* notice : {"黒はパス", "白はパス", "黒の勝ち", "白の勝ち", "引き分け"}) {
      shown.push_back({Control::Label2, notice, points});
    }
    for (const std::string& refusal : Refusals()) shown.push_back({Control::Label2, refusal, points});
  }
  for (const char* turn : {"先手", "後手"}) shown.push_back({Control::te, turn, 0});
  for (const Control fixed : {Control::Frame1, Control::Frame2, Control::Option1, Control::Option2, Control::Option3,
                              Control::Option4, Control::kaisi, Control::owari}) {
    shown.push_back({fixed, "", 0});
  }

  int overflowing = 0;
  int condensed = 0;
  int asDesigned = 0;
  int leftCondensed = 0;
  for (const Shown& s : shown) {
    QWidget* w = window.control(s.control);
    QString text = QString::fromStdString(s.text);
    if (s.text.empty()) {
      if (auto* frame = qobject_cast<QGroupBox*>(w)) text = frame->title();
      if (auto* button = qobject_cast<QAbstractButton*>(w)) text = button->text();
    } else {
      if (s.points > 0) window.SetFontSize(s.control, s.points);
      window.SetCaption(s.control, s.text);
      // A text that fits at the label's designed font, with a few pixels to spare, is shown in
      // that font, whatever was condensed before it: the window keeps its look.
      QFont designed = window.font();
      designed.setPointSizeF(s.points > 0 ? s.points : window.font().pointSizeF());
      if (Measure(w, text).room.width() - 3 >= QFontMetricsF(designed).horizontalAdvance(text) + 2) {
        ++asDesigned;
        if (w->font() != designed && ++leftCondensed <= 5) {
          ADD_FAILURE() << w->objectName().toStdString() << " '" << s.text
                        << "' fits at its designed font, yet shows at " << w->font().pointSizeF() << " pt, stretch "
                        << w->font().stretch();
        }
      } else {
        ++condensed;
      }
    }
    const Fit fit = Measure(w, text);
    if (fit.width > fit.room.width() || fit.height > fit.room.height()) {
      // Report a few; one overflowing text already fails.
      if (++overflowing <= 5) {
        ADD_FAILURE() << w->objectName().toStdString() << " '" << text.toStdString() << "' at "
                      << w->font().pointSizeF() << " pt needs " << fit.width << " x " << fit.height << " px, has "
                      << fit.room.width() << " x " << fit.room.height();
      }
    }
  }
  EXPECT_EQ(overflowing, 0) << "of " << shown.size() << " texts";
  EXPECT_EQ(leftCondensed, 0) << "of " << asDesigned << " texts that fit as designed";
  // Both kinds come in the list, one after another.
  EXPECT_GT(condensed, 0);
  EXPECT_GT(asDesigned, 0);
}

// A refused paste's reason is read at the status line's size: the text starts as the refusal always
// did, and the glyphs are condensed a little at most.
TEST_F(WindowTest, ARefusedPasteSaysWhyAtTheStatusLinesSize) {
  auto* status = qobject_cast<QLabel*>(window.control(Control::Label2));
  for (const float points : {16.0f, 16.2f}) {
    window.SetFontSize(Control::Label2, points);
    for (const std::string& refusal : Refusals()) {
      SCOPED_TRACE(refusal + " at " + std::to_string(points) + " pt");
      EXPECT_EQ(refusal.rfind("棋譜が不正：", 0), 0u);
      window.SetCaption(Control::Label2, refusal);
      EXPECT_EQ(status->font().pointSizeF(), points);
      EXPECT_GE(status->font().stretch() == QFont::AnyStretch ? 100 : status->font().stretch(), 70);
      EXPECT_LE(QFontMetricsF(status->font()).horizontalAdvance(status->text()), status->contentsRect().width());
    }
  }
}

// A repaint of two places far apart, the turn indicator and a square of the board, is painted
// place by place: the window's own painting, recorded and played back without the toolkit's clip,
// covers nothing else. A bounding rectangle would reach over the first player's frame, which
// shows on the screen at some pixel ratios and not at others; the recording shows it at every one.
TEST_F(WindowTest, TheKeptPictureIsRepaintedRectangleByRectangle) {
  const int cell = window.form().State().cellSize;
  QRegion region(QRect(9 * cell + cell / 2, cell, cell, cell));
  region += QRect(3 * cell, 3 * cell, cell, cell);
  ASSERT_TRUE(region.boundingRect().intersects(window.control(Control::Frame1)->geometry()));
  QPicture painted;
  window.render(&painted, region.boundingRect().topLeft(), region, QWidget::DrawWindowBackground);
  const QColor untouched(1, 2, 3);
  QImage image(window.size(), QImage::Format_RGB32);
  image.fill(untouched);
  {
    QPainter p(&image);
    p.drawPicture(0, 0, painted);
  }
  int inside = 0;
  int outside = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y) == untouched) continue;
      ++(region.contains(QPoint(x, y)) ? inside : outside);
    }
  }
  EXPECT_EQ(outside, 0) << "pixels painted outside the two places";
  EXPECT_GT(inside, cell * cell) << "the two places were painted";
}

TEST_F(WindowTest, TabOrderRunsThroughOptionsThenButtons) {
  // The focus chain from Option1, keeping the controls that can take focus.
  std::vector<std::string> chain;
  QWidget* w = window.control(Control::Option1);
  for (int i = 0; i < 11; ++i, w = w->nextInFocusChain()) {
    if (qobject_cast<QAbstractButton*>(w)) chain.push_back(w->objectName().toStdString());
  }
  const std::vector<std::string> expected = {"Option1", "Option2", "Option3", "Option4", "kaisi", "owari"};
  chain.resize(expected.size());
  EXPECT_EQ(chain, expected);
}

TEST_F(WindowTest, NumbersAndBoardUseAFontWithKana) {
  const QFontMetrics metrics(window.font());
  EXPECT_TRUE(metrics.inFont(QChar(u'黒')));
  EXPECT_TRUE(metrics.inFont(QChar(u'ａ')));
}

TEST_F(WindowTest, SurfaceFollowsTheScreensPixelRatio) {
  // On a HiDPI screen the board is drawn at full resolution, not scaled up.
  EXPECT_EQ(window.surfaceRatio(), window.devicePixelRatio());
  const QImage shot = Shot();
  EXPECT_EQ(shot.devicePixelRatio(), window.devicePixelRatio());
  EXPECT_EQ(shot.width(), qRound(window.width() * window.devicePixelRatio()));
}

// The window played with the mouse; the computer's pause is cut to 20 ms.
class PlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  QPoint At(int c, int r) const {
    const int cell = window.form().State().cellSize;
    return QPoint(c * cell + cell / 2, r * cell + cell / 2);
  }
  QString Status() const { return qobject_cast<QLabel*>(window.control(Control::Label2))->text(); }
  QAbstractButton* Button(Control c) const { return qobject_cast<QAbstractButton*>(window.control(c)); }
  // Every playing square on the screen agrees with the board the game holds, read at several
  // points of its disc.
  void ExpectPictureMatchesBoard() {
    const QImage shot = OnScreen(window);
    ASSERT_FALSE(shot.isNull());
    const GameState& g = window.form().State();
    const int cell = g.cellSize;
    for (int c = 1; c <= 8; ++c) {
      for (int r = 1; r <= 8; ++r) {
        const std::string expected = g.board[c][r] == BLACK   ? "0,0,0"
                                     : g.board[c][r] == WHITE ? "255,255,255"
                                                              : "0,128,0";
        EXPECT_EQ(DiscSeen(shot, Centre(c), Centre(r), cell, shot.devicePixelRatio()), expected)
            << "square " << c << ", " << r;
      }
    }
  }
  double Centre(int i) const {
    const int cell = window.form().State().cellSize;
    return i * cell + cell / 2.0;
  }
  QtWindow window{0.01};
};

TEST_F(PlayTest, APressPlaysAndTheComputerAnswersAfterItsPause) {
  QTest::mouseClick(Button(Control::kaisi), Qt::LeftButton);
  EXPECT_FALSE(Button(Control::kaisi)->isEnabled());
  QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, At(4, 3));
  EXPECT_EQ(window.form().State().board[4][4], WHITE);
  EXPECT_EQ(Status().toStdString(), "Computer思考中");
  ExpectPictureMatchesBoard();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Status().startsWith(QStringLiteral("黒は (")); }, 3000));
  EXPECT_EQ(window.form().State().discCount[BLACK] + window.form().State().discCount[WHITE], 6);
  ExpectPictureMatchesBoard();
}

TEST_F(PlayTest, ADisabledStartButtonLooksDisabled) {
  // Dark caption pixels of 開始: many while it can be pressed, few once its caption is greyed out.
  auto darkPixels = [&] {
    const QImage image = Button(Control::kaisi)->grab().toImage();
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 60;
    }
    return dark;
  };
  const int enabled = darkPixels();
  QTest::mouseClick(Button(Control::kaisi), Qt::LeftButton);
  ASSERT_FALSE(Button(Control::kaisi)->isEnabled());
  const int disabled = darkPixels();
  EXPECT_GT(enabled, 20);
  EXPECT_LT(disabled, enabled / 4) << enabled << " dark pixels enabled, " << disabled << " disabled";
}

TEST_F(PlayTest, TheRightButtonPlaysToo) {
  QTest::mouseClick(Button(Control::kaisi), Qt::LeftButton);
  QTest::mouseClick(&window, Qt::RightButton, Qt::NoModifier, At(6, 5));
  EXPECT_EQ(window.form().State().board[6][5], WHITE);
  EXPECT_EQ(window.form().State().board[5][5], WHITE);
}

TEST_F(PlayTest, PressesOnControlsNeverReachTheBoard) {
  QTest::mouseClick(Button(Control::kaisi), Qt::LeftButton);
  // While a pass is due every press on the window passes; a press on a label must not.
  window.form().State().mustPass = 1;
  for (Control c : {Control::Label1, Control::Label2, Control::te, Control::Frame1, Control::Frame2}) {
    QWidget* w = window.control(c);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(w->width() - 3, w->height() - 3));
    EXPECT_EQ(Status().toStdString(), "") << w->objectName().toStdString();
  }
  QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(Status().toStdString(), "Computer思考中");
}

TEST_F(PlayTest, ChoosingTheComputerForOneSideMovesTheOtherToItsPerson) {
  QTest::mouseClick(Button(Control::kaisi), Qt::LeftButton);
  QTest::mouseClick(Button(Control::Option2), Qt::LeftButton);
  EXPECT_TRUE(Button(Control::Option2)->isChecked());
  EXPECT_TRUE(Button(Control::Option3)->isChecked());
  EXPECT_FALSE(Button(Control::Option4)->isChecked());
  EXPECT_TRUE(Button(Control::kaisi)->isEnabled());
  EXPECT_EQ(window.form().State().firstIsComputer, 1);
  EXPECT_EQ(window.form().State().secondIsComputer, 0);
  // The computer now opens as white, always at (3, 4).
  QTest::mouseClick(Button(Control::kaisi), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Status() == QStringLiteral("白は ( 3, 4)に"); }, 3000));
  ExpectPictureMatchesBoard();
}

// Two people at one screen; white has no move, black can play (3, 1).
class DoubleClickTest : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    QTest::mouseClick(Button(Control::Option3), Qt::LeftButton);
    QTest::mouseClick(Button(Control::kaisi), Qt::LeftButton);
    GameState& g = window.form().State();
    for (auto& column : g.board) {
      for (auto& square : column) square = EMPTY;
    }
    g.board[1][1] = BLACK;
    g.board[2][1] = WHITE;
    g.board[7][8] = WHITE;
    g.board[8][8] = BLACK;
    g.discCount[BLACK] = 2;
    g.discCount[WHITE] = 2;
    g.moveColor = BLACK;
    g.mustPass = 1;
  }
};

TEST_F(DoubleClickTest, ADoubleClickIsOnePress) {
  // White's pass; the second click of the pair must not play black's move on that square.
  QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, At(3, 1));
  const GameState& g = window.form().State();
  EXPECT_EQ(Status().toStdString(), "白はパス");
  EXPECT_EQ(g.moveColor, WHITE);
  EXPECT_EQ(g.board[3][1], EMPTY);
}

TEST_F(DoubleClickTest, TwoSeparateClicksAreTwoPresses) {
  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, At(3, 1));
  QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, At(3, 1));
  const GameState& g = window.form().State();
  EXPECT_EQ(g.board[3][1], BLACK);
  EXPECT_EQ(g.board[2][1], BLACK);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  RegisterFontSubstitutes();
  return RUN_ALL_TESTS();
}
