// Start-up, the layout, a new game and the score line, against the recording fake.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "rules/game_state.h"
#include "tests/test_support.h"
#include "window/geometry.h"

using ::testing::ElementsAre;

// Checks what the form computes, stores and draws at start-up and for a new game, using a window
// that records its calls as text. Each Rig pairs that window with a form that has already started
// up, so a test can read the state through g() and the controls and log through w at once. Cell
// size is tested first because the layout and the drawing coordinates scale with it. Later tests
// change the state through the reference from g(), call NewGame or ShowScore, and compare the
// results. The last two exercise SquareOf and CheckInvariants without a window.
TEST(CellSize, FollowsTheSmallerFitOfTheInnerArea) {
  struct Case {
    int width, height, cellSize;
  };
  // With a board of 8, the width has to hold 13 squares: 398 / 13 is 30.6, floored to 30, and 389
  // / 13 is 29.9, floored to 29. At 650 x 300 the width would allow 50, but ten squares of 30
  // already fill the height.
  const Case cases[] = {
      {398, 322, 30},  // 96 dpi: the width decides
      {498, 402, 38},  // 120 dpi
      {650, 300, 30},  // the height decides
      {390, 322, 30},  // exactly 13 squares across
      {389, 322, 29},  // one pixel short of it
      {796, 644, 61},  // 192 dpi
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    EXPECT_EQ(CellSizeFor(c.width, c.height, 8), c.cellSize);
    Rig rig(c.width, c.height);
    EXPECT_EQ(rig.g().cellSize, c.cellSize);
  }
}

TEST(Layout, ControlsFollowTheCellSize) {
  struct Case {
    int width, height;
    float right, upper, te;  // frames, buttons, labels; kaisi's top; the turn label's left
  };
  // The expected values are 9.5, 8.5 and 11 cells; at 37 that makes 351.5, 314.5 and 407.
  const Case cases[] = {
      {398, 322, 285, 255, 330},
      {498, 402, 361, 323, 418},
      {481, 370, 351.5f, 314.5f, 407},  // cellSize 37: the products keep their fractions
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    // A new rig for each case limits the log to one start-up, which the count of ten Left and Top
    // calls below relies on.
    Rig rig(c.width, c.height);
    FakeWindow& w = rig.w;
    EXPECT_EQ(w[Control::Frame1].left, c.right);
    EXPECT_EQ(w[Control::Frame2].left, c.right);
    EXPECT_EQ(w[Control::Label1].top, c.right);
    EXPECT_EQ(w[Control::Label2].top, c.right);
    EXPECT_EQ(w[Control::kaisi].left, c.right);
    EXPECT_EQ(w[Control::kaisi].top, c.upper);
    EXPECT_EQ(w[Control::owari].left, c.right);
    EXPECT_EQ(w[Control::owari].top, c.right);
    EXPECT_EQ(w[Control::te].left, c.te);
    EXPECT_EQ(w[Control::te].top, 40);  // 5 x boardSize, whatever the cell size
    // Only these coordinates move; the rest stay as designed.
    EXPECT_EQ(w.Calls("Left ").size() + w.Calls("Top ").size(), 10u);
  }
}

TEST(Load, SetsCaptionSettingsAndOpeningPosition) {
  Rig rig;
  const GameState& g = rig.g();
  EXPECT_EQ(rig.w.windowCaption, "ザルキＧａｍｅ");
  EXPECT_EQ(g.boardSize, 8);
  EXPECT_EQ(g.playing, 0);
  EXPECT_EQ(g.firstIsComputer, 0);
  EXPECT_EQ(g.secondIsComputer, 1);
  // moveColor holds the opposite of the side to move, so BLACK means that white opens; the turn
  // indicator drawn by a new game is white to match.
  EXPECT_EQ(g.moveColor, BLACK);
  EXPECT_EQ(g.mustPass, 0);
  EXPECT_EQ(CheckInvariants(g), "");
  // Each text line is a row, while the array is indexed [column][row]: the first B is board[4][4]
  // and the W beside it is board[5][4].
  EXPECT_EQ(BoardText(g),
            "........\n"
            "........\n"
            "........\n"
            "...BW...\n"
            "...WB...\n"
            "........\n"
            "........\n"
            "........\n");
  EXPECT_EQ(rig.w[Control::te].caption, "先手");
  EXPECT_EQ(rig.w[Control::Label1].caption, "白： 2 黒： 2");
  EXPECT_EQ(rig.w[Control::Label2].caption, "");
  EXPECT_EQ(rig.w[Control::Label2].back, (Rgb{255, 255, 0}));
}

TEST(NewGame, LeavesExactlyTheOpeningPositionOnADirtyBoard) {
  Rig rig;
  GameState& g = rig.g();
  // Everything a finished game, a pass or a stray write could have left behind.
  for (int c = 0; c <= 9; ++c) {
    // Indexes 0 and 9 are the border, so NewGame has to clear that as well as the 64 playable
    // squares.
    for (int r = 0; r <= 9; ++r) g.board[c][r] = (c + r) % 2 ? WHITE : BLACK;
  }
  g.discCount[BLACK] = 40;
  g.discCount[WHITE] = 24;
  g.moveColor = WHITE;
  g.mustPass = 1;
  g.moveMade = 1;
  g.flipCount = 123;
  g.col = 7;
  g.row = 2;
  g.dirX = -1;
  g.dirY = 1;
  g.playing = 1;
  // Start-up leaves these two flags at 0 and 1. Swapping them makes a NewGame that restored the
  // defaults fail the checks below.
  g.firstIsComputer = 1;
  g.secondIsComputer = 0;
  rig.w.SetBackColor(Control::Label2, Palette(11));
  rig.w.SetCaption(Control::Label2, "黒の勝ち");
  rig.w.SetFontSize(Control::Label2, 12);

  rig.form.NewGame();

  for (int c = 0; c <= 9; ++c) {
    for (int r = 0; r <= 9; ++r) {
      const bool black = (c == 4 && r == 4) || (c == 5 && r == 5);
      const bool white = (c == 5 && r == 4) || (c == 4 && r == 5);
      SCOPED_TRACE("square " + std::to_string(c) + ", " + std::to_string(r));
      EXPECT_EQ(g.board[c][r], black ? BLACK : white ? WHITE : EMPTY);
    }
  }
  EXPECT_EQ(g.discCount[BLACK], 2);
  EXPECT_EQ(g.discCount[WHITE], 2);
  EXPECT_EQ(g.moveColor, BLACK);
  EXPECT_EQ(g.mustPass, 0);
  // Fields NewGame must leave alone.
  EXPECT_EQ(g.moveMade, 1);
  EXPECT_EQ(g.flipCount, 123);
  EXPECT_EQ(g.col, 7);
  EXPECT_EQ(g.row, 2);
  EXPECT_EQ(g.dirX, -1);
  EXPECT_EQ(g.dirY, 1);
  EXPECT_EQ(g.playing, 1);
  EXPECT_EQ(g.firstIsComputer, 1);
  EXPECT_EQ(g.secondIsComputer, 0);
  EXPECT_EQ(g.boardSize, 8);
  EXPECT_EQ(g.cellSize, 30);
  // The label's colour and text are reset, but its font size has to survive.
  EXPECT_EQ(rig.w[Control::Label2].fontSize, 12);
  EXPECT_EQ(rig.w[Control::Label2].back, (Rgb{255, 255, 0}));
  EXPECT_EQ(rig.w[Control::Label2].caption, "");
  EXPECT_EQ(rig.w[Control::Label1].caption, "白： 2 黒： 2");
  EXPECT_EQ(CheckInvariants(g), "");
}

TEST(NewGame, DrawsTheBoardInOrderAndKeepsFractions) {
  // 481 x 370 gives cellSize 37: halves, quarters and 0.4 of it are not whole.
  Rig rig(481, 370);
  // The coordinates below are worked out for 37, so the test stops here on another size.
  ASSERT_EQ(rig.g().cellSize, 37);
  // Drops the start-up calls, so that the indexes and counts below cover NewGame alone.
  rig.w.log.clear();
  rig.form.NewGame();
  const auto& log = rig.w.log;
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], "Clear");
  EXPECT_EQ(log[1], "Back Label2 255,255,0");
  EXPECT_EQ(log[2], "Box 37 37 333 333 0,128,0");

  // Eight cells need nine lines each way, hence 18. The far edge is 9 x 37 = 333.
  const auto lines = rig.w.Calls("Line ");
  ASSERT_EQ(lines.size(), 18u);
  EXPECT_EQ(lines[0], "Line 37 37 37 333 0,0,0");
  EXPECT_EQ(lines[1], "Line 37 37 333 37 0,0,0");
  EXPECT_EQ(lines[17], "Line 37 333 333 333 0,0,0");

  // Labels sit a quarter cell into their square: 0.25 x 37 = 9.25, 1.25 x 37 = 46.25 and 8.25 x 37
  // = 305.25.
  const auto texts = rig.w.Calls("Text ");
  ASSERT_EQ(texts.size(), 16u);
  EXPECT_EQ(texts[0], "Text 46.25 9.25 ' 1'");
  EXPECT_EQ(texts[1], "Text 9.25 46.25 ' 1'");
  EXPECT_EQ(texts[15], "Text 9.25 305.25 ' 8'");

  // Disc centres lie half a cell in: 4.5 x 37 = 166.5 and 5.5 x 37 = 203.5, with radius 0.4 x 37 =
  // 14.8. ElementsAre fixes both number and order, so an extra or swapped disc fails.
  EXPECT_THAT(rig.w.Calls("Circle "), ElementsAre("Circle 166.5 166.5 14.8 0,0,0",        // (4, 4)
                                                  "Circle 203.5 203.5 14.8 0,0,0",        // (5, 5)
                                                  "Circle 166.5 203.5 14.8 255,255,255",  // (4, 5)
                                                  "Circle 203.5 166.5 14.8 255,255,255",  // (5, 4)
                                                  "Circle 370 55.5 14.8 255,255,255"));   // turn indicator
  EXPECT_THAT(rig.w.Calls("Caption "),
              ElementsAre("Caption te '先手'", "Caption Label1 '白： 2 黒： 2'", "Caption Label2 ''"));
}

TEST(ShowScore, WritesWhiteThenBlackWithABlankBeforeEachNumber) {
  struct Case {
    int white, black;
    const char* text;
  };
  const Case cases[] = {
      {2, 2, "白： 2 黒： 2"},
      {10, 54, "白： 10 黒： 54"},
      {0, 64, "白： 0 黒： 64"},
      {33, 9, "白： 33 黒： 9"},
  };
  // The board keeps its four opening discs throughout, so a score such as 10 to 54 has to come
  // from discCount.
  Rig rig;
  for (const Case& c : cases) {
    rig.g().discCount[WHITE] = static_cast<std::int16_t>(c.white);
    rig.g().discCount[BLACK] = static_cast<std::int16_t>(c.black);
    rig.form.ShowScore();
    EXPECT_EQ(rig.w[Control::Label1].caption, c.text);
  }
}

TEST(SquareOf, FloorsInSinglePrecisionAndStaysInRange) {
  struct Case {
    float coordinate;
    int square;
  };
  // -5 / 30 must floor to -1, where truncation would give 0 and land on the border. The huge
  // coordinate is held at 10, one past the far border at 9.
  const Case cases[] = {{0, 0}, {29.99f, 0}, {30, 1}, {269.5f, 8}, {270, 9}, {-5, -1}, {1e9f, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coordinate);
    EXPECT_EQ(SquareOf(c.coordinate, 30, 8), c.square);
  }
}

TEST(CheckInvariants, NamesWhatIsBroken) {
  const Rows opening = {"........", "........", "........", "...BW...", "...WB...", "........", "........", "........"};
  struct Case {
    const char* name;
    void (*breakIt)(GameState&);
  };
  const Case cases[] = {
      {"disc on the border", [](GameState& g) { g.board[0][3] = BLACK; }},
      {"unknown code", [](GameState& g) { g.board[2][2] = 5; }},
      {"total out of step", [](GameState& g) { ++g.discCount[WHITE]; }},
      {"unused total", [](GameState& g) { g.discCount[EMPTY] = 1; }},
      {"moveColor", [](GameState& g) { g.moveColor = EMPTY; }},
      {"flag", [](GameState& g) { g.mustPass = 2; }},
      {"both computer",
       [](GameState& g) {
         // Either flag may be 1 by itself; it is the pair that breaks the rule.
         g.firstIsComputer = 1;
         g.secondIsComputer = 1;
       }},
  };
  // The untouched position must pass first, or the complaints below would prove nothing about each
  // change.
  EXPECT_EQ(CheckInvariants(StateFrom(opening)), "");
  for (const Case& c : cases) {
    // A fresh state per case keeps one breakage from hiding the next.
    GameState g = StateFrom(opening);
    c.breakIt(g);
    EXPECT_NE(CheckInvariants(g), "") << c.name;
  }
}
