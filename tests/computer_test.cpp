// The computer opponent against the recording fake: the weight of a square, the choice of the
// square, the announcement, the pass and the order in which the status line changes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "computer/computer.h"
#include "rules/game_state.h"
#include "rules/rules.h"
#include "tests/test_support.h"
#include "window/geometry.h"

using ::testing::ElementsAre;

namespace {

// The four edges as images of the left one: a board written for column 1 is turned so that
// column 1 becomes the top row, the rightmost column or the bottom row. Rays and neighbours
// along the edge turn with it.
enum class Edge { Left, Top, Right, Bottom };

struct Square {
  // Column first, then row, both from 1 to 8, in the same order as the indices of GameState's
  // board. The pair 0, 0 lies off the board and can stand for no square.
  int c, r;
};

// Maps a square of the column 1 layout onto the chosen edge. The edge square (1, 4) becomes (4, 1)
// on top, (8, 4) on the right and (4, 8) at the bottom; its inner neighbour (2, 4) becomes (4, 2),
// (7, 4) and (4, 7), so inwards stays inwards.
Square OnEdge(Edge e, int c, int r) {
  switch (e) {
    case Edge::Left: return {c, r};
    case Edge::Top: return {r, c};
    case Edge::Right: return {9 - c, r};
    case Edge::Bottom: return {r, 9 - c};
  }
  // The switch covers all four enumerators; this return only gives a value to the path after it.
  return {c, r};
}

const char* EdgeName(Edge e) {
  switch (e) {
    case Edge::Left: return "left edge";
    case Edge::Top: return "top edge";
    case Edge::Right: return "right edge";
    case Edge::Bottom: return "bottom edge";
  }
  return "";
}

// Copies the whole state and moves only the discs. The colour of the last move comes along
// unchanged, and disc counts stay right because turning a board neither adds nor removes a disc.
// The current square is not turned, so a caller has to place its trial on the turned board
// afterwards.
GameState Turned(const GameState& g, Edge e) {
  GameState out = g;
  for (auto& column : out.board) {
    for (auto& square : column) square = EMPTY;
  }
  for (int c = 1; c <= 8; ++c) {
    for (int r = 1; r <= 8; ++r) {
      // OnEdge is one to one on the 64 squares, so each target is written exactly once and no disc
      // overwrites another.
      const Square s = OnEdge(e, c, r);
      out.board[s.c][s.r] = g.board[c][r];
    }
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The weight of a square

TEST(PositionWeight, FactorOfEverySquareOffTheEdges) {
  // 0 marks the edge squares, whose factor depends on their neighbours.
  // clang-format off
  constexpr int kFactor[8][8] = {
      {1000, 0, 0, 0, 0, 0, 0, 1000},
      {0, 1, 3, 3, 3, 3, 1, 0},
      {0, 3, 7, 7, 7, 7, 3, 0},
      {0, 3, 7, 7, 7, 7, 3, 0},
      {0, 3, 7, 7, 7, 7, 3, 0},
      {0, 3, 7, 7, 7, 7, 3, 0},
      {0, 1, 3, 3, 3, 3, 1, 0},
      {1000, 0, 0, 0, 0, 0, 0, 1000},
  };
  // clang-format on
  for (int r = 1; r <= 8; ++r) {
    for (int c = 1; c <= 8; ++c) {
      // The table is written as the board looks, row first and from 0, while the board itself is
      // indexed column first and from 1.
      const int factor = kFactor[r - 1][c - 1];
      if (factor == 0) continue;
      SCOPED_TRACE(At(c, r));
      GameState g =
          StateFrom({"........", "........", "........", "........", "........", "........", "........", "........"});
      g.col = static_cast<std::int16_t>(c);
      g.row = static_cast<std::int16_t>(r);
      g.moveColor = WHITE;
      g.board[c][r] = WHITE;
      // The count is set by hand on an otherwise empty board, so the factor is tested apart from
      // the turning of discs: 3 becomes 21 in the middle and 3000 on a corner.
      g.flipCount = 3;
      // A step along a ray is -1, 0 or 1, so 2 serves as a marker: a direction written while
      // weighing one of these squares would show in the state comparison.
      g.dirX = 2;
      g.dirY = 2;
      const GameState before = g;
      PositionWeight(g, g.col, g.row);
      EXPECT_EQ(g.flipCount, 3 * factor);
      // The one field that is meant to change is put back, so that the comparison covers
      // everything else.
      g.flipCount = before.flipCount;
      EXPECT_TRUE(SameState(g, before)) << "only flipCount changes off the edges";
    }
  }
}

// Here the count comes from a real trial. PutTrial leaves the number of turned discs in flipCount
// and PositionWeight replaces it with the score. The largest case is a corner with three full rays
// of six discs, 18 in all, which scores 18 * 1000.
TEST(PositionWeight, ScoresOfWholeTrials) {
  struct Case {
    const char* name;
    Rows rows;
    int col, row;
    int turns, score;
  };
  // clang-format off
  const Case cases[] = {
      {"a corner turning 18 discs",
       {".BBBBBBW", "BB......", "B.B.....", "B..B....", "B...B...", "B....B..", "B.....B.", "W......W"},
       1, 1, 18, 18000},
      {"a corner turning one disc",
       {".BW.....", "........", "........", "........", "........", "........", "........", "........"},
       1, 1, 1, 1000},
      {"the far corner turning one disc",
       {"........", "........", "........", "........", "........", "........", "........", ".....WB."},
       8, 8, 1, 1000},
      {"(2, 2) turning 5",
       {"........", "........", "..B.....", "...B....", "....B...", ".....B..", "......B.", ".......W"},
       2, 2, 5, 5},
      {"(4, 4) turning 2",
       {"........", "........", "........", "WBB.....", "........", "........", "........", "........"},
       4, 4, 2, 14},
      {"(2, 4) turning 2",
       {"........", "........", "........", "..BBW...", "........", "........", "........", "........"},
       2, 4, 2, 6},
      {"(7, 3) turning 2",
       {"........", "........", "...WBB..", "........", "........", "........", "........", "........"},
       7, 3, 2, 6},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // moveColor holds the side that moved last, so passing BLACK makes white the side whose move
    // is tried.
    GameState g = StateFrom(c.rows, BLACK);  // the computer plays white
    PutTrial(g, c.col, c.row);
    // A wrong count would make the score below meaningless, so the case stops here if the drawn
    // board does not turn what it claims.
    ASSERT_EQ(g.flipCount, c.turns);
    PositionWeight(g, g.col, g.row);
    EXPECT_EQ(g.flipCount, c.score);
  }
}

// Each case is written for column 1, with white to move on (1, row), and runs on all four edges.
TEST(PositionWeight, EdgeRuleOnEveryEdge) {
  struct Case {
    const char* name;
    Rows rows;
    int row;
    int turns;  // over all eight directions
    // In these cases 51 goes to a move that turns its single opponent neighbour along the edge.
    // Without a single opponent neighbour, the factor is 1 when an own disc stands two away behind
    // a square that is not own, and 25 otherwise. With turns 2 and factor 51 the score is 102.
    int factor;
    bool measuresTheEdge;  // the one-opponent branch, which counts along the edge
  };
  // clang-format off
  const Case cases[] = {
      {"one opponent neighbour, the move turns along the edge and inwards",
       {"........", "........", "........", ".BW.....", "B.......", "W.......", "........", "........"},
       4, 2, 51, true},
      {"one opponent neighbour, own on the other side, turns along the edge",
       {"........", "........", "W.......", "........", "B.......", "W.......", "........", "........"},
       4, 1, 51, true},
      {"one opponent neighbour, the move turns only away from the edge",
       {"........", "........", "........", ".BW.....", "BB......", "..W.....", "........", "........"},
       4, 2, 1, true},
      {"the opponent on the corner next to it, nothing closes it",
       {"B.......", ".BW.....", "........", "........", "........", "........", "........", "........"},
       2, 1, 1, true},
      {"opponent on both sides, own two away",
       {"........", "........", "B.......", "........", "B.......", "W.......", "........", "........"},
       4, 1, 1, false},
      {"opponent on both sides, nothing two away",
       {"........", "........", "B.......", ".BW.....", "B.......", "........", "........", "........"},
       4, 1, 25, false},
      {"own on both sides, own two away as well",
       {"........", "W.......", "W.......", ".BW.....", "W.......", "W.......", "........", "........"},
       4, 1, 25, false},
      {"both sides empty, own two away forwards",
       {"........", "........", "........", ".BW.....", "........", "W.......", "........", "........"},
       4, 1, 1, false},
      {"both sides empty, own two away backwards",
       {"........", "W.......", "........", ".BW.....", "........", "........", "........", "........"},
       4, 1, 1, false},
      {"both sides empty, the opponent two away",
       {"........", "B.......", "........", ".BW.....", "........", "B.......", "........", "........"},
       4, 1, 25, false},
      {"own on one side, own two away on the other",
       {"........", "W.......", "........", ".BW.....", "W.......", "........", "........", "........"},
       4, 1, 1, false},
      {"next to the corner: two away backwards is the border",
       {"........", ".BW.....", "........", "........", "........", "........", "........", "........"},
       2, 1, 25, false},
      {"next to the corner, own two away forwards",
       {"........", ".BW.....", "........", "W.......", "........", "........", "........", "........"},
       2, 1, 1, false},
      {"next to the far corner: two away forwards is the border",
       {"........", "........", "........", "........", "........", "........", ".BW.....", "........"},
       7, 1, 25, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    for (Edge e : {Edge::Left, Edge::Top, Edge::Right, Edge::Bottom}) {
      SCOPED_TRACE(std::string(c.name) + ", " + EdgeName(e));
      // The board is turned before the trial is placed, so the trial's rays run over the turned
      // discs. Turning keeps every line of discs intact, which is why one expected count serves
      // all four edges.
      GameState g = Turned(StateFrom(c.rows, BLACK), e);
      const Square s = OnEdge(e, 1, c.row);
      PutTrial(g, s.c, s.r);
      ASSERT_EQ(g.flipCount, c.turns) << BoardText(g);
      // Taken after the trial, not before it: weighing has to leave the trial disc and the
      // direction of the trial as they are, except where the edge is measured.
      const GameState before = g;
      PositionWeight(g, g.col, g.row);
      // The count along the edge never leaks into the score.
      EXPECT_EQ(g.flipCount, c.turns * c.factor);
      EXPECT_EQ(BoardText(g), BoardText(before));
      EXPECT_EQ(g.moveColor, before.moveColor);
      EXPECT_EQ(g.col, s.c);
      EXPECT_EQ(g.row, s.r);
      // The edge count leaves the direction at the second step along the edge.
      const bool upright = e == Edge::Left || e == Edge::Right;
      // On the left and right edges a step along the edge changes the row, giving (0, 1); on the
      // top and bottom it changes the column, giving (1, 0). In the other branches the direction
      // stays as PutTrial left it.
      EXPECT_EQ(g.dirX, c.measuresTheEdge ? (upright ? 0 : 1) : before.dirX);
      EXPECT_EQ(g.dirY, c.measuresTheEdge ? (upright ? 1 : 0) : before.dirY);
    }
  }
}

TEST(PositionWeight, OwnAndOpponentFollowTheMover) {
  // The first edge case with the colours swapped: black to move weighs it the same.
  GameState g = StateFrom(
      {"........", "........", "........", ".WB.....", "W.......", "B.......", "........", "........"}, WHITE);
  // Black on (1, 4) turns (2, 4) inwards and (1, 5) along the edge, so the score is 2 * 51 = 102.
  PutTrial(g, 1, 4);
  ASSERT_EQ(g.flipCount, 2);
  PositionWeight(g, g.col, g.row);
  EXPECT_EQ(g.flipCount, 102);
}

// ---------------------------------------------------------------------------------------------
// Choosing the square

TEST(ChooseComputerSquare, BestScoreAndFirstSquareInColumnOrder) {
  // The best score is turned discs times factor. In the opening each of the four moves turns one
  // disc on a square of factor 7. In the last two boards (1, 4) turns six discs along the row and
  // two along the edge, 8 * 51 = 408, which a corner turning a single disc still beats with 1000.
  struct Case {
    const char* name;
    Rows rows;
    std::int16_t moveColor;  // the computer plays the other colour
    int best;
    const char* square;
  };
  // clang-format off
  const Case cases[] = {
      {"opening as white: four ties, the lowest column", kOpening, BLACK, 7, "(3, 4)"},
      {"opening as black", kOpening, WHITE, 7, "(3, 5)"},
      {"a tie in one column: the lowest row",
       {"........", "........", "...BW...", "........", "........", "...BW...", "........", "........"},
       BLACK, 7, "(3, 3)"},
      {"a corner turning one disc beats everything, even last in order",
       {"........", "........", "........", ".BBBBBBW", "B.......", "B.......", "W.......", ".....WB."},
       BLACK, 1000,
       "(8, 8)"},
      {"without the corner the edge square wins",
       {"........", "........", "........", ".BBBBBBW", "B.......", "B.......", "W.......", ".....W.."},
       BLACK, 408,
       "(1, 4)"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameState g = StateFrom(c.rows, c.moveColor);
    const std::string board = BoardText(g);
    std::int16_t bestCol = 0;
    std::int16_t bestRow = 0;
    // The score is the return value and the square comes back through the two references.
    EXPECT_EQ(ChooseComputerSquare(g, bestCol, bestRow), c.best);
    EXPECT_EQ(At(bestCol, bestRow), c.square);
    // The search tries moves on the state it is given, so the board, the side and the counts must
    // all be back in place when it returns.
    EXPECT_EQ(BoardText(g), board);
    EXPECT_EQ(g.moveColor, c.moveColor);
    EXPECT_EQ(CheckInvariants(g), "");
  }
}

// White would need a square beyond the black disc on (1, 1), and there is none. The result 0
// cannot be mistaken for a poor move, because a move that turns at least one disc scores at least
// 1.
TEST(ChooseComputerSquare, NoSquareTurnsADisc) {
  GameState g = StateFrom(
      {"BW......", "........", "........", "........", "........", "........", "........", "........"}, BLACK);
  std::int16_t bestCol = 0;
  std::int16_t bestRow = 0;
  EXPECT_EQ(ChooseComputerSquare(g, bestCol, bestRow), 0);
  EXPECT_EQ(g.moveColor, BLACK);
  EXPECT_EQ(CheckInvariants(g), "");
}

// Plays random games and, at every position, works out the choice a second way: each square is
// tried on a fresh copy and the results are compared with one search. Anything a trial left behind
// inside the search would show as a different score or square.
TEST(ChooseComputerSquare, AgreesWithEachSquareTriedAloneOverRandomGames) {
  // The fixed seed gives the same games on every run with the same standard library, so a failure
  // can be repeated.
  std::mt19937 rng(20240601);
  int positions = 0;
  for (int game = 0; game < 40; ++game) {
    FakeWindow w;
    GameState g = StateFrom(kOpening);
    // The opening has 60 empty squares, so 70 plies leave room for passes, which use up a ply
    // without filling a square.
    for (int ply = 0; ply < 70; ++ply) {
      SCOPED_TRACE("game " + std::to_string(game) + ", ply " + std::to_string(ply) + "\n" + BoardText(g));
      ++positions;
      // Every square on its own: the first with the highest score must be the choice.
      int best = 0;
      std::vector<Square> legal;
      Square first{0, 0};
      // Columns outside and rows inside: this must be the order of the search itself, or ties
      // would be settled on another square.
      for (int c = 1; c <= 8; ++c) {
        for (int r = 1; r <= 8; ++r) {
          if (g.board[c][r] != EMPTY) continue;
          GameState t = g;
          PutTrial(t, c, r);
          // A trial that turns nothing is not a legal move. This has to be asked before weighing,
          // which overwrites the count with the score.
          if (t.flipCount == 0) continue;
          legal.push_back({c, r});
          PositionWeight(t, t.col, t.row);
          EXPECT_GE(t.flipCount, 1);
          // Strictly greater, so the first of several equal squares is kept.
          if (t.flipCount > best) {
            best = t.flipCount;
            first = {c, r};
          }
        }
      }
      GameState chooser = g;
      std::int16_t bestCol = 0;
      std::int16_t bestRow = 0;
      EXPECT_EQ(ChooseComputerSquare(chooser, bestCol, bestRow), best);
      // With no legal move there is no square to compare; only the score of 0 counts.
      if (best > 0) {
        EXPECT_EQ(At(bestCol, bestRow), At(first.c, first.r));
      }
      EXPECT_EQ(BoardText(chooser), BoardText(g));
      EXPECT_EQ(chooser.moveColor, g.moveColor);

      // Move on: a random legal square, or a pass; stop when neither side can move.
      if (legal.empty()) {
        // A pass counts as the turn of the side that passes. Once moveColor names that side,
        // CheckMustPass looks at the other one, and mustPass of 1 then means that neither can move
        // and the game is over.
        g.moveColor = Opposite(g.moveColor);
        CheckMustPass(g, g.col, g.row);
        if (g.mustPass == 1) break;
        continue;
      }
      // The list is not empty here, so size() - 1 cannot wrap round.
      const Square s = legal[std::uniform_int_distribution<std::size_t>(0, legal.size() - 1)(rng)];
      g.col = static_cast<std::int16_t>(s.c);
      g.row = static_cast<std::int16_t>(s.r);
      // The side changes before the disc is placed, because moveColor must name the mover when the
      // disc and its rays are coloured.
      g.moveColor = Opposite(g.moveColor);
      g.board[g.col][g.row] = g.moveColor;
      g.moveMade = 0;
      // The callback takes no arguments: it reads the current direction from g at each call, so
      // g.dirX and g.dirY must not be copied beforehand.
      ForEachDirection(g, [&] { FlipRay(g, w, g.col, g.row, g.dirX, g.dirY); });
      ASSERT_EQ(CheckInvariants(g), "");
    }
  }
  // Guards against games that break off early, which would leave the comparison with little to
  // check: 40 games must average more than 50 positions.
  EXPECT_GT(positions, 40 * 50);
}

// ---------------------------------------------------------------------------------------------
// The computer's turn

TEST(ComputerPlay, AnnouncesAndPlaysTheBestSquare) {
  struct Case {
    const char* name;
    Rows rows;
    std::int16_t moveColor;
    const char* announcement;
    int col, row;
  };
  // clang-format off
  const Case cases[] = {
      {"white opens the game", kOpening, BLACK, "白は ( 3, 4)に", 3, 4},
      {"black in the middle",
       {"........", "........", "........", "...WB...", "........", "........", "........", "........"},
       WHITE, "黒は ( 3, 4)に",
       3, 4},
      {"white takes the corner",
       {".....WB.", "........", "........", "...BW...", "...WB...", "........", "........", "........"},
       BLACK, "白は ( 8, 1)に",
       8, 1},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWindow w;
    GameState g = StateFrom(c.rows, c.moveColor);
    const std::int16_t computer = Opposite(c.moveColor);
    const GameState before = g;
    ComputerPlay(g, w);
    EXPECT_EQ(w[Control::Label2].caption, c.announcement);
    EXPECT_EQ(g.col, c.col);
    EXPECT_EQ(g.row, c.row);
    EXPECT_EQ(g.board[c.col][c.row], computer);
    EXPECT_EQ(g.moveColor, computer);
    EXPECT_EQ(g.moveMade, 1);
    EXPECT_EQ(CheckInvariants(g), "");
    // The placed disc alone adds one, so a rise of more than one proves that something was turned
    // too. In the opening white goes from 2 to 4.
    EXPECT_GT(g.discCount[computer], before.discCount[computer] + 1);
    // The placed disc and every turned disc are drawn in the computer's colour.
    for (int x = 1; x <= 8; ++x) {
      for (int y = 1; y <= 8; ++y) {
        if (g.board[x][y] == before.board[x][y]) continue;
        SCOPED_TRACE(At(x, y));
        bool drawn = false;
        for (const DrawnCircle& d : w.circles) {
          // One matching circle is enough, since other circles, such as the side indicator, are
          // drawn as well. The fill is looked up in the palette at the colour's value less one.
          drawn = drawn || (d.x == SquareCentre(g, x) && d.y == SquareCentre(g, y) && d.fill == Palette(computer - 1));
        }
        EXPECT_TRUE(drawn);
      }
    }
    EXPECT_EQ(w[Control::Label2].back, Palette(14));
    EXPECT_EQ(w[Control::Label2].fontSize, 16);
    EXPECT_EQ(w.beeps, 0);
  }
}

TEST(ComputerPlay, OpeningAsWhiteInOrder) {
  FakeWindow w;
  GameState g = StateFrom(kOpening, BLACK);
  ComputerPlay(g, w);
  // Square centres lie 30 apart, at 30 * n + 15, so (3, 4) is drawn at 105, 135 and the turned
  // disc (4, 4) at 135, 135. The circle at 300, 45 is the indicator for the side to move next; it
  // and its label change between the placed disc and the turned one.
  EXPECT_THAT(w.log,
              ElementsAre("Back Label2 255,255,0", "Caption Label2 '白は ( 3, 4)に'", "Fill 255,255,255",
                          "Circle 105 135 12 255,255,255", "Fill 0,0,0", "Circle 300 45 12 0,0,0", "Caption te '後手'",
                          "Fill 255,255,255", "Circle 135 135 12 255,255,255", "FontSize Label2 16"));
}

// In both boards the computer is stuck while the person still has a move on (3, 1), so this is a
// pass in the middle of a game and not its end.
TEST(ComputerPlay, PassesWhenNoSquareTurnsADisc) {
  struct Case {
    const char* name;
    Rows rows;
    std::int16_t moveColor;  // the person's last move
    const char* notice;
    const char* indicator;  // the person's colour
    const char* te;         // the label beside it, naming the person's side
  };
  // clang-format off
  const Case cases[] = {
      {"white cannot move",
       {"BW......", "........", "........", "........", "........", "........", "........", "........"},
       BLACK, "白はパス",
       "0,0,0", "後手"},
      {"black cannot move",
       {"WB......", "........", "........", "........", "........", "........", "........", "........"},
       WHITE, "黒はパス",
       "255,255,255", "先手"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWindow w;
    // A text the program does not use, so that the label is seen to be rewritten even on a pass.
    w[Control::te].caption = "unchanged";
    GameState g = StateFrom(c.rows, c.moveColor);
    // Stands for the person's move just made; the pass has to clear it, as nothing was played.
    g.moveMade = 1;
    const std::string board = BoardText(g);
    ComputerPlay(g, w);
    EXPECT_EQ(BoardText(g), board);
    // The side changes although no disc was placed, which gives the next turn to the person.
    EXPECT_EQ(g.moveColor, Opposite(c.moveColor));
    EXPECT_EQ(g.moveMade, 0);
    EXPECT_EQ(w.beeps, 3);
    EXPECT_EQ(w[Control::te].caption, c.te);
    EXPECT_EQ(CheckInvariants(g), "");
    // The label first takes the background of an ordinary turn and gets the pass colour only once
    // no square is found. The notice is set before the beeps, and the font size comes last, as
    // after a move.
    EXPECT_THAT(w.log, ElementsAre("Back Label2 255,255,0", "Back Label2 255,0,255",
                                   std::string("Caption Label2 '") + c.notice + "'", "Beep", "Beep", "Beep",
                                   std::string("Fill ") + c.indicator, std::string("Circle 300 45 12 ") + c.indicator,
                                   std::string("Caption te '") + c.te + "'", "FontSize Label2 16"));
  }
}

// ComputerMove only shows the notice and starts the pause, then returns; the move itself runs when
// the pause ends. The state and the window must therefore outlive the call.
TEST(ComputerMove, ThinksThenPlaysWhenThePauseRunsOut) {
  FakeWindow w;
  // Differs from the background that ComputerPlay sets, so a change made too early would be
  // noticed.
  w[Control::Label2].back = Palette(13);
  GameState g = StateFrom(kOpening, BLACK);
  const GameState before = g;
  std::vector<std::size_t> continuations;
  // Records the length of the log at the moment of the call. One entry equal to the final length
  // shows both that it ran once and that no window call followed it.
  ComputerMove(g, w, [&] { continuations.push_back(w.log.size()); });

  // The notice stands on the old background for the whole pause, and nothing is played yet.
  EXPECT_THAT(w.log, ElementsAre("FontSize Label2 12", "Caption Label2 'Computer思考中'", "Pause 2000"));
  EXPECT_EQ(kComputerPauseMs, 2000);
  EXPECT_TRUE(w.PausePending());
  EXPECT_TRUE(SameState(g, before));
  EXPECT_EQ(w[Control::Label2].back, Palette(13));
  EXPECT_TRUE(continuations.empty());

  ASSERT_TRUE(w.RunPause());
  // Entries 0 to 2 were written before the pause, so the end of the pause is entry 3 and the move
  // follows it.
  EXPECT_EQ(w.log[3], "PauseEnd");
  EXPECT_EQ(w.log[4], "Back Label2 255,255,0");
  EXPECT_EQ(w.log[5], "Caption Label2 '白は ( 3, 4)に'");
  EXPECT_EQ(w.log.back(), "FontSize Label2 16");
  // The continuation runs once, after the move is complete.
  EXPECT_THAT(continuations, ElementsAre(w.log.size()));
  EXPECT_EQ(g.board[3][4], WHITE);
  EXPECT_EQ(g.board[4][4], WHITE);
  EXPECT_EQ(g.moveMade, 1);
  EXPECT_FALSE(w.PausePending());
}

// A pass takes the same path as a move: silent until the pause is over, then notice and beeps, and
// the continuation still runs once so that the game can go on.
TEST(ComputerMove, PassAfterThePause) {
  FakeWindow w;
  GameState g = StateFrom(
      {"BW......", "........", "........", "........", "........", "........", "........", "........"}, BLACK);
  int continued = 0;
  ComputerMove(g, w, [&] { ++continued; });
  EXPECT_EQ(w.beeps, 0);
  ASSERT_TRUE(w.RunPause());
  EXPECT_EQ(continued, 1);
  EXPECT_EQ(w.beeps, 3);
  EXPECT_EQ(w[Control::Label2].caption, "白はパス");
  EXPECT_EQ(w[Control::Label2].back, Palette(13));
  EXPECT_EQ(w[Control::Label2].fontSize, 16);
  // White is the side that passed, so black is next.
  EXPECT_EQ(g.moveColor, WHITE);
}
