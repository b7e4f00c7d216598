// The rules over many random games, each from a fixed seed: what the ray scan counts is what a
// move turns, the totals follow the board, the border stays empty, and a game ends exactly when
// nobody can move any more.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "computer/computer.h"
#include "rules/game_state.h"
#include "rules/rules.h"
#include "tests/test_support.h"

namespace {

constexpr int kGames = 200;

// An independent count of what a disc of `color` on (c, r) turns along (dx, dy), with plain
// bounds tests instead of the border ring.
int ReferenceRay(const GameState& g, int c, int r, std::int16_t color, int dx, int dy) {
  auto inside = [](int x, int y) { return x >= 1 && x <= 8 && y >= 1 && y <= 8; };
  int run = 0;
  int x = c + dx;
  int y = r + dy;
  while (inside(x, y) && g.board[x][y] == Opposite(color)) {
    ++run;
    x += dx;
    y += dy;
  }
  return run > 0 && inside(x, y) && g.board[x][y] == color ? run : 0;
}

int ReferenceTurns(const GameState& g, int c, int r, std::int16_t color) {
  int total = 0;
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dy = -1; dy <= 1; ++dy) {
      if (dx != 0 || dy != 0) total += ReferenceRay(g, c, r, color, dx, dy);
    }
  }
  return total;
}

bool ReferenceCanMove(const GameState& g, std::int16_t color) {
  for (int c = 1; c <= 8; ++c) {
    for (int r = 1; r <= 8; ++r) {
      if (g.board[c][r] == EMPTY && ReferenceTurns(g, c, r, color) > 0) return true;
    }
  }
  return false;
}

// The sum of CountRay over the eight directions for a trial disc of the side to move, put down
// and taken back the way the pass scan and the computer do it.
int TrialSum(GameState& g, int c, int r) {
  PutTrial(g, c, r);
  g.moveColor = Opposite(g.moveColor);
  g.board[g.col][g.row] = EMPTY;
  return g.flipCount;
}

// A real move of the side to move at (c, r), as the press handler makes it.
void Play(GameState& g, WindowServices& w, int c, int r) {
  g.col = static_cast<std::int16_t>(c);
  g.row = static_cast<std::int16_t>(r);
  g.moveColor = Opposite(g.moveColor);
  g.board[g.col][g.row] = g.moveColor;
  g.moveMade = 0;
  ForEachDirection(g, [&] { FlipRay(g, w, g.col, g.row, g.dirX, g.dirY); });
}

// Counts the calls and draws nothing: for the many trial moves whose picture nobody looks at.
class CountingWindow : public WindowServices {
 public:
  int calls = 0;
  void SetWindowCaption(const std::string&) override { ++calls; }
  int InnerWidth() const override { return 398; }
  int InnerHeight() const override { return 322; }
  void ClearSurface() override { ++calls; }
  void Line(float, float, float, float, Rgb) override { ++calls; }
  void Box(float, float, float, float, Rgb) override { ++calls; }
  void SetFillColor(Rgb) override { ++calls; }
  void Circle(float, float, float) override { ++calls; }
  void Text(float, float, const std::string&) override { ++calls; }
  void SetCaption(Control, const std::string&) override { ++calls; }
  void SetBackColor(Control, Rgb) override { ++calls; }
  void SetFontSize(Control, float) override { ++calls; }
  void SetLeft(Control, float) override { ++calls; }
  void SetTop(Control, float) override { ++calls; }
  void Repaint(Control) override { ++calls; }
  void SetEnabled(Control, bool) override { ++calls; }
  void Select(Control) override { ++calls; }
  void StartPause(int, std::function<void()>) override { ++calls; }
  void CancelPause() override { ++calls; }
  void StartSearch(const GameState&, int, int) override { ++calls; }
  int SearchAnswer() override { return ++calls, -1; }
  void Beep() override { ++calls; }
  void Quit() override { ++calls; }
};

bool SameBoard(const GameState& a, const GameState& b) { return std::memcmp(a.board, b.board, sizeof a.board) == 0; }

struct Square {
  int c, r;
};

// At one position: for every empty square, what the trial counts, what a move there turns and
// what an independent count says must agree; the position itself must be left as it was.
void CheckEverySquare(const GameState& position) {
  const std::int16_t mover = Opposite(position.moveColor);
  CountingWindow w;
  for (int c = 1; c <= 8; ++c) {
    for (int r = 1; r <= 8; ++r) {
      if (position.board[c][r] != EMPTY) continue;
      const auto at = [&] { return "at (" + std::to_string(c) + ", " + std::to_string(r) + ")"; };
      GameState trial = position;
      const int counted = TrialSum(trial, c, r);
      ASSERT_TRUE(SameBoard(trial, position)) << at() << "\n" << BoardText(trial);
      ASSERT_EQ(trial.moveColor, position.moveColor) << at();
      ASSERT_EQ(counted, ReferenceTurns(position, c, r, mover)) << at();

      GameState moved = position;
      w.calls = 0;
      Play(moved, w, c, r);
      int turned = 0;
      for (int x = 1; x <= 8; ++x) {
        for (int y = 1; y <= 8; ++y) {
          if ((x != c || y != r) && moved.board[x][y] != position.board[x][y]) {
            ++turned;
            ASSERT_EQ(moved.board[x][y], mover) << at();
          }
        }
      }
      ASSERT_EQ(turned, counted) << at();
      ASSERT_EQ(moved.moveMade, counted > 0 ? 1 : 0) << at();
      if (counted == 0) {
        ASSERT_EQ(w.calls, 0) << at();
        continue;
      }
      ASSERT_EQ(moved.discCount[mover], position.discCount[mover] + counted + 1) << at();
      ASSERT_EQ(moved.discCount[Opposite(mover)], position.discCount[Opposite(mover)] - counted) << at();
      ASSERT_EQ(CheckInvariants(moved), "") << at();
    }
  }
}

struct GameResult {
  int moves = 0;
  int passes = 0;
};

// One game from the opening. White always plays a random legal square; black does too, or is
// the computer. After every move and pass the pass and end checks run as they do after a press.
GameResult PlayRandomGame(std::uint32_t seed, bool computerPlaysBlack) {
  std::mt19937 rng(seed);
  FakeWindow w;
  GameState g = StateFrom(kOpening);
  g.playing = 1;
  GameResult result;
  for (int turn = 0; g.playing == 1; ++turn) {
    if (turn > 200) {
      ADD_FAILURE() << "the game does not end";
      break;
    }
    SCOPED_TRACE("turn " + std::to_string(turn) + "\n" + BoardText(g));
    CheckEverySquare(g);
    if (::testing::Test::HasFatalFailure()) return result;

    const std::int16_t mover = Opposite(g.moveColor);
    const bool canMove = ReferenceCanMove(g, mover);
    EXPECT_EQ(g.mustPass, canMove ? 0 : 1);
    if (computerPlaysBlack && mover == BLACK) {
      ComputerPlay(g, w);
      EXPECT_EQ(g.moveColor, mover);
      EXPECT_EQ(g.moveMade, canMove ? 1 : 0);
    } else if (!canMove) {
      ShowPass(w, g.moveColor);
      g.moveColor = mover;
      g.moveMade = 0;
    } else {
      std::vector<Square> legal;
      for (int c = 1; c <= 8; ++c) {
        for (int r = 1; r <= 8; ++r) {
          if (g.board[c][r] == EMPTY && ReferenceTurns(g, c, r, mover) > 0) legal.push_back({c, r});
        }
      }
      const Square s = legal[std::uniform_int_distribution<std::size_t>(0, legal.size() - 1)(rng)];
      Play(g, w, s.c, s.r);
    }
    result.moves += g.moveMade;
    result.passes += 1 - g.moveMade;
    EXPECT_EQ(CheckInvariants(g), "");

    const bool passed = g.moveMade == 0;
    CheckMustPass(g, g.col, g.row);
    EXPECT_EQ(CheckInvariants(g), "");
    const int black = g.discCount[BLACK];
    const int white = g.discCount[WHITE];
    const bool nextCanMove = ReferenceCanMove(g, Opposite(g.moveColor));
    EXPECT_EQ(g.mustPass, nextCanMove ? 0 : 1);
    const bool over = black + white == 64 || black == 0 || white == 0 || (passed && !nextCanMove);
    CheckGameEnd(g, w);
    EXPECT_EQ(g.playing, over ? 0 : 1);
  }
  // The game never ends while a side could still move, and the result follows the totals.
  EXPECT_FALSE(ReferenceCanMove(g, BLACK));
  EXPECT_FALSE(ReferenceCanMove(g, WHITE));
  const int black = g.discCount[BLACK];
  const int white = g.discCount[WHITE];
  EXPECT_EQ(w[Control::Label2].caption, black > white ? "黒の勝ち" : black < white ? "白の勝ち" : "引き分け");
  EXPECT_EQ(w[Control::Label2].back, Palette(11));
  return result;
}

}  // namespace

TEST(RulesProperty, RandomGamesBetweenTwoPeople) {
  int moves = 0;
  int passes = 0;
  for (std::uint32_t seed = 1; seed <= kGames; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const GameResult r = PlayRandomGame(seed, false);
    if (HasFatalFailure()) return;
    moves += r.moves;
    passes += r.passes;
  }
  // The seeds reach passes, not only the plain run of a game.
  EXPECT_GT(passes, 0);
  EXPECT_GT(moves, kGames * 40);
}

TEST(RulesProperty, RandomGamesAgainstTheComputer) {
  int passes = 0;
  for (std::uint32_t seed = 1001; seed <= 1000 + kGames; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    passes += PlayRandomGame(seed, true).passes;
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(passes, 0);
}
