// The rules against the recording fake: the ray scan, placing a disc and turning discs, passes
// and the end of the game. Boards are eight strings, row 1 first, column 1 leftmost.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "rules/game_state.h"
#include "rules/rules.h"
#include "tests/test_support.h"
#include "window/geometry.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// What the press handler does before its eight FlipRay calls: the mover's disc goes down on
// (c, r) with the totals not yet counting it.
GameState Placed(const Rows& rows, int c, int r, std::int16_t mover) {
  // StateFrom gets the opposite colour because a press begins with moveColor still naming the
  // previous mover; the swap below then makes it the mover. The disc is written straight to the
  // board, so the totals stay one behind until a closing ray counts it, and moveMade has to be 0
  // for that to happen.
  GameState g = StateFrom(rows, Opposite(mover));
  g.col = static_cast<std::int16_t>(c);
  g.row = static_cast<std::int16_t>(r);
  g.moveColor = Opposite(g.moveColor);
  g.board[g.col][g.row] = g.moveColor;
  g.moveMade = 0;
  return g;
}

// ForEachDirection writes each direction into g.dirX and g.dirY before it calls the lambda, so the
// lambda must hold g by reference and read both fields afresh on each call.
void PlayPlaced(GameState& g, WindowServices& w) {
  ForEachDirection(g, [&] { FlipRay(g, w, g.col, g.row, g.dirX, g.dirY); });
}

// Builds the log line of a drawn disc from the same SquareCentre arithmetic as the board, so the
// expected text follows the geometry. The opening state serves only as a source of that geometry;
// its discs play no part.
std::string CircleAt(int c, int r, const char* fill) {
  const GameState g = StateFrom(kOpening);
  return "Circle " + Format(SquareCentre(g, c)) + " " + Format(SquareCentre(g, r)) + " 12 " + fill;
}

// Colours in the text form the fake window writes to its log, for comparison with whole log lines.
// Checks on recorded circles compare Rgb values instead.
constexpr const char* kWhite = "255,255,255";
constexpr const char* kBlack = "0,0,0";

}  // namespace

// ---------------------------------------------------------------------------------------------
// The game state

TEST(GameStateCodes, OppositeAndPaletteIndexes) {
  EXPECT_EQ(Opposite(BLACK), WHITE);
  EXPECT_EQ(Opposite(WHITE), BLACK);
  // A disc of colour c has palette index c - 1, the opposite colour 16 - c.
  EXPECT_EQ(Palette(BLACK - 1), (Rgb{0, 0, 0}));
  // The two index formulas meet when the codes of both colours add up to 17: 16 - c is then the
  // other colour's code less one. The four checks pin this down from both sides.
  EXPECT_EQ(Palette(WHITE - 1), (Rgb{255, 255, 255}));
  EXPECT_EQ(Palette(16 - BLACK), (Rgb{255, 255, 255}));
  EXPECT_EQ(Palette(16 - WHITE), (Rgb{0, 0, 0}));
}

// Each case damages a fresh copy of one valid state in a single way. A total raised without a disc
// and a disc set without a total are separate cases, since board and totals can drift apart from
// either side.
TEST(GameStateInvariants, NameTheFirstBrokenRule) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table can capture nothing and work only on
    // the state they are handed.
    void (*breakIt)(GameState&);
  };
  // clang-format off
  const Case cases[] = {
      {"a disc on the border", [](GameState& g) { g.board[0][4] = BLACK; }},
      {"a disc on the far border", [](GameState& g) { g.board[5][9] = WHITE; }},
      {"a code that is no disc", [](GameState& g) { g.board[3][3] = 5; }},
      {"a total out of step", [](GameState& g) { ++g.discCount[WHITE]; }},
      {"a disc with no total", [](GameState& g) { g.board[1][1] = BLACK; }},
      {"the EMPTY entry used", [](GameState& g) { g.discCount[EMPTY] = 1; }},
      {"an unused entry used", [](GameState& g) { g.discCount[2] = 3; }},
      {"moveColor EMPTY", [](GameState& g) { g.moveColor = EMPTY; }},
      {"mustPass 2", [](GameState& g) { g.mustPass = 2; }},
      {"moveMade -1", [](GameState& g) { g.moveMade = -1; }},
      {"playing 2", [](GameState& g) { g.playing = 2; }},
      {"both players the computer",
       [](GameState& g) {
         // The starting state already has secondIsComputer set, so firstIsComputer is the change
         // that breaks the rule; setting both keeps the case independent of that start.
         g.firstIsComputer = 1;
         g.secondIsComputer = 1;
       }},
  };
  // clang-format on
  GameState good = StateFrom(kOpening);
  // One computer player is allowed, so this state must pass. It is checked before the loop because
  // a bad start would let each case below succeed for the wrong reason.
  good.secondIsComputer = 1;
  EXPECT_EQ(CheckInvariants(good), "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameState g = good;
    c.breakIt(g);
    EXPECT_NE(CheckInvariants(g), "");
  }
}

// ---------------------------------------------------------------------------------------------
// The ray scan

TEST(CountRay, AddsWhatOneDirectionTurns) {
  // One ray per case, given by start square and step. Row 1 is the top, so dirY -1 goes up. In
  // "leftwards along a row" the scan from (5, 1) passes white at columns 4 and 3 and meets black
  // at column 2, which adds 2.
  struct Case {
    const char* name;
    Rows rows;
    int col, row, dirX, dirY;
    int adds;
    // Cases that leave this out get BLACK. The case that sets WHITE starts on a black disc and
    // still expects the two white discs to count, which shows that the scan takes its colour from
    // the board.
    std::int16_t moveColor = BLACK;
  };
  // clang-format off
  const Case cases[] = {
      {"one disc closed at once",
       {"BWB.....", "........", "........", "........", "........", "........", "........", "........"},
       1, 1, 1, 0, 1},
      {"leftwards along a row",
       {".BWWB...", "........", "........", "........", "........", "........", "........", "........"},
       5, 1, -1, 0, 2},
      {"upwards in a column",
       {"........", "........", "........", "........", "..W.....", "..B.....", "..B.....", "..W....."},
       3, 8, 0, -1, 2},
      {"the long diagonal",
       {"B.......", ".W......", "..W.....", "...W....", "....W...", ".....W..", "......W.", ".......B"},
       1, 1, 1, 1, 6},
      {"the other diagonal",
       {".......W", "......B.", ".....B..", "....W...", "........", "........", "........", "........"},
       8, 1, -1, 1, 2},
      {"the colour is the start square's, not moveColor's",
       {"BWWB....", "........", "........", "........", "........", "........", "........", "........"},
       1, 1, 1, 0, 2, WHITE},
      {"a run to the edge never closes",
       {"BWWWWWWW", "........", "........", "........", "........", "........", "........", "........"},
       1, 1, 1, 0, 0},
      {"a run off the corner never closes",
       {".......W", "......W.", ".....W..", "....W...", "...W....", "..W.....", ".W......", "B......."},
       1, 8, 1, -1, 0},
      {"off the board at once, leftwards",
       {"........", "........", "........", "BW......", "........", "........", "........", "........"},
       1, 4, -1, 0, 0},
      {"off the board at once, diagonally",
       {"........", "........", "........", "........", "........", "........", "......W.", ".......B"},
       8, 8, 1, 1, 0},
      {"a gap breaks the run",
       {"BWW.WB..", "........", "........", "........", "........", "........", "........", "........"},
       1, 1, 1, 0, 0},
      {"an own neighbour ends the ray",
       {"BBWB....", "........", "........", "........", "........", "........", "........", "........"},
       1, 1, 1, 0, 0},
      {"an empty start square",
       {".WB.....", "........", "........", "........", "........", "........", "........", "........"},
       1, 1, 1, 0, 0},
      {"direction (0, 0)",
       {"BWB.....", "........", "........", "........", "........", "........", "........", "........"},
       1, 1, 0, 0, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameState g = StateFrom(c.rows, c.moveColor);
    g.col = static_cast<std::int16_t>(c.col);
    g.row = static_cast<std::int16_t>(c.row);
    g.dirX = static_cast<std::int16_t>(c.dirX);
    g.dirY = static_cast<std::int16_t>(c.dirY);
    // A start other than 0 tells adding from assigning: a ray worth 2 must end at 5, and a ray
    // that does not close must leave 3 rather than reset the sum.
    g.flipCount = 3;  // the running sum of earlier rays
    // Copied after all the inputs are set, so the comparison at the end sees only what CountRay
    // itself changed.
    const GameState before = g;
    CountRay(g, g.col, g.row, g.dirX, g.dirY);
    EXPECT_EQ(g.flipCount, 3 + c.adds);
    // Nothing but flipCount changes: no square, no scan variable, no total.
    g.flipCount = before.flipCount;
    EXPECT_TRUE(SameState(g, before)) << BoardText(g);
  }
}

// Splits the count by direction, which also fixes the order of ForEachDirection: dirX is the outer
// step, dirY the inner one, and (0, 0) is left out. Downwards from (4, 3) lie black (4, 4) and
// white (4, 5), hence the single 1.
TEST(CountRay, TrialInTheOpeningTurnsOnlyDownwards) {
  GameState g = StateFrom(kOpening);
  g.board[4][3] = WHITE;  // the trial disc of white, the side to move
  g.col = 4;
  g.row = 3;
  std::vector<std::string> added;
  ForEachDirection(g, [&] {
    // Cleared for each ray, because CountRay adds to the sum and each entry would otherwise
    // include the rays before it.
    g.flipCount = 0;
    CountRay(g, g.col, g.row, g.dirX, g.dirY);
    added.push_back(std::to_string(g.dirX) + "," + std::to_string(g.dirY) + ":" + std::to_string(g.flipCount));
  });
  // (1, 1) adds nothing: (5, 4), next to the start, is already white.
  EXPECT_THAT(added, ElementsAre("-1,-1:0", "-1,0:0", "-1,1:0", "0,-1:0", "0,1:1", "1,-1:0", "1,0:0", "1,1:0"));
}

TEST(CountRay, WhiteHasFourOpeningSquaresEachTurningOne) {
  struct Case {
    std::int16_t mover;
    // Listed column by column, then by row, in the order of the loops below; the comparison is of
    // whole vectors, so order matters.
    std::vector<std::string> squares;
  };
  // clang-format off
  const Case cases[] = {
      {WHITE, {"(3, 4)=1", "(4, 3)=1", "(5, 6)=1", "(6, 5)=1"}},
      {BLACK, {"(3, 5)=1", "(4, 6)=1", "(5, 3)=1", "(6, 4)=1"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mover == WHITE ? "white" : "black");
    GameState g = StateFrom(kOpening);
    std::vector<std::string> found;
    for (int col = 1; col <= 8; ++col) {
      for (int row = 1; row <= 8; ++row) {
        if (g.board[col][row] != EMPTY) continue;
        g.col = static_cast<std::int16_t>(col);
        g.row = static_cast<std::int16_t>(row);
        // The trial disc has to be on the board during the scan, since CountRay reads the colour
        // from the start square; an empty start would count nothing.
        g.board[col][row] = c.mover;
        g.flipCount = 0;
        ForEachDirection(g, [&] { CountRay(g, g.col, g.row, g.dirX, g.dirY); });
        // Taken back before the next square is tried. A disc left behind would close rays for
        // later squares and give false moves.
        g.board[col][row] = EMPTY;
        // For white on (3, 4), the ray to the right crosses black (4, 4) and closes on white (5,
        // 4), giving "(3, 4)=1". Squares with a sum of 0 are no legal moves and are left out.
        if (g.flipCount != 0) found.push_back(At(col, row) + "=" + std::to_string(g.flipCount));
      }
    }
    EXPECT_EQ(found, c.squares);
  }
}

// Three rays from (1, 1) without clearing flipCount in between: two discs to the right, two more
// downwards, then a diagonal that stops at once and leaves the 4 alone.
TEST(CountRay, CallsAccumulate) {
  GameState g =
      StateFrom({"BWWB....", "W.......", "W.......", "B.......", "........", "........", "........", "........"});
  g.col = 1;
  g.row = 1;
  g.flipCount = 0;
  g.dirX = 1;
  g.dirY = 0;
  CountRay(g, g.col, g.row, g.dirX, g.dirY);
  EXPECT_EQ(g.flipCount, 2);
  g.dirX = 0;
  g.dirY = 1;
  CountRay(g, g.col, g.row, g.dirX, g.dirY);
  EXPECT_EQ(g.flipCount, 4);
  g.dirX = 1;
  g.dirY = 1;  // (2, 2) is empty
  CountRay(g, g.col, g.row, g.dirX, g.dirY);
  EXPECT_EQ(g.flipCount, 4);
}

// ---------------------------------------------------------------------------------------------
// Placing a disc and turning discs

TEST(FlipRay, OpeningMoveAtFourThree) {
  FakeWindow w;
  GameState g = Placed(kOpening, 4, 3, WHITE);
  PlayPlaced(g, w);
  EXPECT_EQ(BoardText(g), "........\n........\n...W....\n...WW...\n...WB...\n........\n........\n........\n");
  // The opening has two discs a side. White gains the placed disc and the turned one, 2 + 1 + 1 =
  // 4, and black drops from 2 to 1.
  EXPECT_EQ(g.discCount[WHITE], 4);
  EXPECT_EQ(g.discCount[BLACK], 1);
  EXPECT_EQ(g.moveMade, 1);
  EXPECT_EQ(CheckInvariants(g), "");
  // The placed disc, the turn indicator in black (black to move), the turn label, then (4, 4).
  EXPECT_THAT(w.log, ElementsAre("Fill 255,255,255", CircleAt(4, 3, kWhite), "Fill 0,0,0", "Circle 300 45 12 0,0,0",
                                 "Caption te '後手'", "Fill 255,255,255", CircleAt(4, 4, kWhite)));
}

// A run of six with the closing disc in the far corner, long enough to show the drawing order: the
// placed disc first, then from (7, 7) back towards the start.
TEST(FlipRay, TurnsFromTheClosingDiscBack) {
  FakeWindow w;
  GameState g = Placed({"........", ".B......", "..B.....", "...B....", "....B...", ".....B..", "......B.", ".......W"},
                       1, 1, WHITE);
  EXPECT_EQ(g.discCount[BLACK], 6);
  // White already stands on both corners, but the placed disc is not in the total yet. After the
  // move it is 1 + 1 + 6 = 8.
  EXPECT_EQ(g.discCount[WHITE], 1);
  PlayPlaced(g, w);
  EXPECT_EQ(g.discCount[BLACK], 0);
  EXPECT_EQ(g.discCount[WHITE], 8);
  std::vector<std::string> discs;
  for (const DrawnCircle& c : w.circles) {
    if (c.x == 300 && c.y == 45) continue;  // the turn indicator
    // Whole-number division by 30 takes a drawn centre back to its column or row, so the order can
    // be checked as squares instead of pixels.
    discs.push_back(At(static_cast<int>(c.x) / 30, static_cast<int>(c.y) / 30));
    EXPECT_EQ(c.fill, Palette(15));
  }
  EXPECT_THAT(discs, ElementsAre("(1, 1)", "(7, 7)", "(6, 6)", "(5, 5)", "(4, 4)", "(3, 3)", "(2, 2)"));
}

// Plays whole moves through all eight rays and derives the expected totals and drawing counts from
// the board afterwards, so a new case needs only its two boards and the number of closing rays.
TEST(FlipRay, WholeMoves) {
  struct Case {
    const char* name;
    Rows before;  // without the placed disc
    int col, row;
    std::int16_t mover;
    Rows after;
    int closingRays;  // directions that turn discs
  };
  // clang-format off
  const Case cases[] = {
      {"one direction, black",
       kOpening, 5, 3, BLACK,
       {"........", "........", "....B...", "...BB...", "...WB...", "........", "........", "........"},
       1},
      {"three directions from a corner",
       {".BW.....", "BB......", "W.W.....", "........", "........", "........", "........", "........"},
       1, 1, WHITE,
       {"WWW.....", "WW......", "W.W.....", "........", "........", "........", "........", "........"},
       3},
      {"all eight directions",
       {"........", ".W.W.W..", "..BBB...", ".WB.BW..", "..BBB...", ".W.W.W..", "........", "........"},
       4, 4, WHITE,
       {"........", ".W.W.W..", "..WWW...", ".WWWWW..", "..WWW...", ".W.W.W..", "........", "........"},
       8},
      {"two runs of different length",
       {"........", "........", "........", "WBBB.BW.", "........", "........", "........", "........"},
       5, 4, WHITE,
       {"........", "........", "........", "WWWWWWW.", "........", "........", "........", "........"},
       2},
      {"an own neighbour blocks the discs further on",
       {".WBW....", "........", "........", "........", "........", "........", "........", "........"},
       1, 1, WHITE,
       {"WWBW....", "........", "........", "........", "........", "........", "........", "........"},
       0},
      {"a run to the edge",
       {".BBBBBBB", "........", "........", "........", "........", "........", "........", "........"},
       1, 1, WHITE,
       {"WBBBBBBB", "........", "........", "........", "........", "........", "........", "........"},
       0},
      {"a broken run",
       {"........", "........", "........", "........", "........", "........", "........", "B.WW...."},
       5, 8, BLACK,
       {"........", "........", "........", "........", "........", "........", "........", "B.WWB..."},
       0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWindow w;
    // A known caption makes an untouched label visible in the cases where no ray closes.
    w[Control::te].caption = "unchanged";
    GameState g = Placed(c.before, c.col, c.row, c.mover);
    // Holds the placed disc on the board but not in the totals, which is why the sums below add or
    // take away one for it.
    const GameState before = g;
    PlayPlaced(g, w);
    const GameState expected = StateFrom(c.after);
    EXPECT_EQ(BoardText(g), BoardText(expected));
    // StateFrom counts the discs of the final board, so the rise in the mover's total less the
    // placed disc is the number turned. In the corner case white goes from 3 to 7, and 7 - 3 - 1 =
    // 3.
    const int turned = expected.discCount[c.mover] - before.discCount[c.mover] - 1;
    if (c.closingRays == 0) {
      // Nothing at all: no total, no drawing, no label; the placed disc stands undrawn.
      EXPECT_EQ(g.moveMade, 0);
      EXPECT_EQ(g.discCount[BLACK], before.discCount[BLACK]);
      EXPECT_EQ(g.discCount[WHITE], before.discCount[WHITE]);
      EXPECT_THAT(w.log, IsEmpty());
      EXPECT_EQ(w[Control::te].caption, "unchanged");
      continue;
    }
    // The first closing ray raises this from 0 and counts the placed disc; later rays find it set
    // and count only what they turn.
    EXPECT_EQ(g.moveMade, 1);
    // The placed disc counts once however many rays close.
    EXPECT_EQ(g.discCount[c.mover], before.discCount[c.mover] + turned + 1);
    EXPECT_EQ(g.discCount[Opposite(c.mover)], before.discCount[Opposite(c.mover)] - turned);
    EXPECT_EQ(CheckInvariants(g), "");
    // The label follows the mover: 先手 (first player) for black, 後手 (second player) for white. The
    // indicator's fill, checked below, is the opposite colour.
    EXPECT_EQ(w[Control::te].caption, c.mover == BLACK ? "先手" : "後手");
    // Each closing ray draws the placed disc and the indicator again; each turned disc once.
    const Rgb own = Palette(c.mover - 1);
    int indicators = 0;
    int discs = 0;
    for (const DrawnCircle& d : w.circles) {
      // The indicator is drawn with the same kind of circle as a disc, so its fixed centre is what
      // separates it from the discs on the board.
      if (d.x == 300 && d.y == 45) {
        ++indicators;
        EXPECT_EQ(d.fill, Palette(16 - c.mover));
      } else {
        ++discs;
        EXPECT_EQ(d.fill, own);
      }
    }
    EXPECT_EQ(indicators, c.closingRays);
    // With two runs of different length, two rays close and four discs turn: the placed disc is
    // drawn twice and each turned disc once, six circles besides the two indicators.
    EXPECT_EQ(discs, c.closingRays + turned);
    EXPECT_EQ(w.Calls("Caption te").size(), static_cast<std::size_t>(c.closingRays));
  }
}

// Plays one ray alone, straight down from (4, 3). The odd value 77 in flipCount shows that turning
// discs neither uses that sum nor clears it, and the square and direction must come out as they
// went in.
TEST(FlipRay, ReadsItsArgumentsAndLeavesFlipCount) {
  FakeWindow w;
  GameState g = Placed(kOpening, 4, 3, WHITE);
  g.dirX = 0;
  g.dirY = 1;
  g.flipCount = 77;
  FlipRay(g, w, g.col, g.row, g.dirX, g.dirY);
  EXPECT_EQ(g.board[4][4], WHITE);
  EXPECT_EQ(g.col, 4);
  EXPECT_EQ(g.row, 3);
  EXPECT_EQ(g.dirX, 0);
  EXPECT_EQ(g.dirY, 1);
  EXPECT_EQ(g.flipCount, 77);
}

// ---------------------------------------------------------------------------------------------
// Passes and the end of the game

TEST(ShowPass, NamesTheSideThatPasses) {
  struct Case {
    // The colour that moved last, so the side named in the text is the other one. With EMPTY there
    // is no such side: the caption stays, yet the background is still set.
    std::int16_t lastMove;
    const char* text;
  };
  const Case cases[] = {{WHITE, "黒はパス"}, {BLACK, "白はパス"}, {EMPTY, "before"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lastMove);
    FakeWindow w;
    w[Control::Label2].caption = "before";
    // Set beforehand so that the check after the call can tell that ShowPass leaves the font size
    // alone.
    w[Control::Label2].fontSize = 16;
    ShowPass(w, c.lastMove);
    EXPECT_EQ(w[Control::Label2].back, (Rgb{255, 0, 255}));
    EXPECT_EQ(w[Control::Label2].caption, c.text);
    EXPECT_EQ(w[Control::Label2].fontSize, 16);
    EXPECT_EQ(w.log.front(), "Back Label2 255,0,255");
  }
}

// The scan tries a disc on the empty squares, column by column, and must leave no trace on the
// board, in the totals or in moveColor. A full board offers no square to try and an empty one
// nothing to turn, so both mean a pass.
TEST(CheckMustPass, DecidesForTheSideToMove) {
  struct Case {
    const char* name;
    Rows rows;
    std::int16_t moveColor;  // the side to move is the other colour
    int mustPass;
    // For black to move on "BW......" this is (3, 1), whose ray to the left crosses white (2, 1)
    // and closes on black (1, 1). White has no such square, as the closing disc would have to lie
    // beyond the edge.
    const char* stopsAt;  // first square in column order that turns a disc
  };
  // clang-format off
  const Case cases[] = {
      {"opening, white to move", kOpening, BLACK, 0, "(3, 4)"},
      {"opening, black to move", kOpening, WHITE, 0, "(3, 5)"},
      {"white cannot take a disc on the edge",
       {"BW......", "........", "........", "........", "........", "........", "........", "........"},
       BLACK, 1, ""},
      {"black can take the white disc",
       {"BW......", "........", "........", "........", "........", "........", "........", "........"},
       WHITE, 0, "(3, 1)"},
      {"the one move is the last square scanned",
       {"........", "........", "........", "........", "........", "........", "........", ".....WB."},
       BLACK, 0, "(8, 8)"},
      {"white wiped out, white to move",
       {"........", "..B.....", "........", "...BB...", "........", "........", "........", "........"},
       BLACK, 1, ""},
      {"an empty board",
       {"........", "........", "........", "........", "........", "........", "........", "........"},
       BLACK, 1, ""},
      {"a full board",
       {"BBBBBBBB", "WWWWWWWW", "BBBBBBBB", "WWWWWWWW", "BBBBBBBB", "WWWWWWWW", "BBBBBBBB", "WWWWWWWW"},
       BLACK, 1, ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameState g = StateFrom(c.rows, c.moveColor);
    // Starts at the opposite of the expected answer, so a call that forgot to write mustPass would
    // fail in every case.
    g.mustPass = static_cast<std::int16_t>(1 - c.mustPass);
    const std::string board = BoardText(g);
    CheckMustPass(g, g.col, g.row);
    EXPECT_EQ(g.mustPass, c.mustPass);
    EXPECT_EQ(BoardText(g), board);
    EXPECT_EQ(g.moveColor, c.moveColor);
    EXPECT_EQ(CheckInvariants(g), "");
    // The scan stops at the first square that turns a disc.
    if (c.mustPass == 0) {
      // The scan leaves its square in g.col and g.row. The position is compared only when a move
      // was found; a scan that ends in a pass has no square to name.
      EXPECT_EQ(At(g.col, g.row), c.stopsAt);
    }
  }
}

// Three things end a game: a full board, a colour with no discs, or moveMade 0 together with
// mustPass 1. The result then comes from the totals. Either flag alone lets the game go on.
TEST(CheckGameEnd, EndsOnEachConditionAndOtherwiseGoesOn) {
  struct Case {
    const char* name;
    Rows rows;
    // These flags are taken as given and not worked out again from the board: the opening
    // position, where both sides could move, still ends as a draw at 2 to 2 when they are 0 and 1.
    int moveMade, mustPass;
    const char* result;  // nullptr: the game goes on
  };
  constexpr Rows kFullBlack = {"BBBBBBBB", "BBBBBBBB", "BBBBBBBB", "BBBBBBBB",
                               "BBBBBBBB", "WWWWWWWW", "WWWWWWWW", "WWWWWWWW"};
  // Four full rows and one more disc make 33 white against 31 black, the narrowest win on a full
  // board.
  constexpr Rows kFullWhite = {"WWWWWWWW", "WWWWWWWW", "WWWWWWWW", "WWWWWWWW",
                               "WBBBBBBB", "BBBBBBBB", "BBBBBBBB", "BBBBBBBB"};
  constexpr Rows kFullEven = {"BWBWBWBW", "WBWBWBWB", "BWBWBWBW", "WBWBWBWB",
                              "BWBWBWBW", "WBWBWBWB", "BWBWBWBW", "WBWBWBWB"};
  // Four black discs against two white with empty squares left, so neither a full board nor a
  // missing colour applies and the flags alone decide.
  constexpr Rows kMidGame = {"........", "........", "..W.....", "...BW...",
                             "...BBB..", "........", "........", "........"};
  // clang-format off
  const Case cases[] = {
      {"a full board, black ahead", kFullBlack, 1, 1, "黒の勝ち"},
      {"a full board, white ahead 33 to 31", kFullWhite, 1, 1, "白の勝ち"},
      {"a full board, 32 to 32", kFullEven, 1, 1, "引き分け"},
      {"black wiped out",
       {"........", "........", "...WWW..", "...WW...", "........", "........", "........", "........"},
       1, 0, "白の勝ち"},
      {"white wiped out",
       {"B.......", "........", "........", "........", "........", "........", "........", "........"},
       1, 0, "黒の勝ち"},
      {"neither side can move, black ahead", kMidGame, 0, 1, "黒の勝ち"},
      {"neither side can move, even", kOpening, 0, 1, "引き分け"},
      {"the side to move must pass next", kMidGame, 1, 1, nullptr},
      {"a move is still possible after a pass", kMidGame, 0, 0, nullptr},
      {"the usual case", kMidGame, 1, 0, nullptr},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWindow w;
    // Disabled first, so that the end of the game can be seen to enable it and a game that goes on
    // can be seen to leave it.
    w[Control::kaisi].enabled = false;
    w[Control::Label2].caption = "白は ( 3, 4)に";
    GameState g = StateFrom(c.rows);
    g.playing = 1;
    g.moveMade = static_cast<std::int16_t>(c.moveMade);
    g.mustPass = static_cast<std::int16_t>(c.mustPass);
    const GameState before = g;
    CheckGameEnd(g, w);
    if (c.result == nullptr) {
      // While the game goes on the call must be without effect: same state, no window call, and
      // the caption of the last move still showing.
      EXPECT_TRUE(SameState(g, before));
      EXPECT_THAT(w.log, IsEmpty());
      EXPECT_EQ(w[Control::Label2].caption, "白は ( 3, 4)に");
      EXPECT_FALSE(w[Control::kaisi].enabled);
      continue;
    }
    // The exact list also rules out further window calls: background, then result text, then the
    // control enabled.
    EXPECT_THAT(w.log, ElementsAre("Back Label2 0,255,255", std::string("Caption Label2 '") + c.result + "'",
                                   "Enabled kaisi 1"));
    EXPECT_EQ(g.playing, 0);
    // Putting playing back on a copy lets one comparison cover all the other fields, so discs,
    // totals and flags of the finished game must be left as they were.
    GameState rest = g;
    rest.playing = 1;
    EXPECT_TRUE(SameState(rest, before)) << "only playing changes";
  }
}
