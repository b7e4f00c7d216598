// The exact solver on one thread against plain solvers that know nothing of its search: one over
// the game's rules on positions with up to 10 empty squares, one over the engine's moves with 11
// to 16, where the solver's table is at work below the first move, within a window, across
// passes, and in games that end with squares left.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <random>

#include "engine/engine.h"
#include "rules/game_state.h"
#include "tests/engine_support.h"

namespace {

TEST(EngineSolve, ScoresEqualAPlainSolverOverTheRules) {
  std::mt19937 rng(5);
  int checked = 0;
  for (const Position& p : RandomPositions(120, 23)) {
    const int empty = p.EmptyCount();
    // A few hundred positions with 1 to 10 empty squares; fewer of the slow ones.
    if (empty > 10 || empty < 1) continue;
    if (std::uniform_int_distribution<int>(0, 9)(rng) >= 13 - empty) continue;
    GameState g = engine::ToGameState(p, WHITE);
    const int expected = RulesSolve(g, -65, 65);
    engine::Search search(12);
    const engine::SearchResult r = search.Solve(p, Clock::time_point::max(), nullptr);
    ASSERT_EQ(r.score, expected) << "with " << empty << " empty";
    ASSERT_FALSE(r.stopped);
    // The move it names reaches that score.
    if (engine::Moves(p) != 0) {
      ASSERT_TRUE(engine::Moves(p) & Bit(r.square));
      GameState after = RulesPlay(g, engine::Column(r.square) + 1, engine::Row(r.square) + 1);
      ASSERT_EQ(-RulesSolve(after, -65, 65), expected) << engine::SquareName(r.square);
    } else {
      ASSERT_EQ(r.square, engine::kPass);
    }
    ++checked;
  }
  EXPECT_GT(checked, 200);
}

// The last two empty squares, each square of the board among them, on boards filled at random:
// the solver counts what a move on the very last square turns from the lines through it, so each
// square's rows, columns and diagonals (of every length, to the corners) are checked here, with
// the last square taken by the side to move, by the other side, or by nobody.
TEST(EngineSolve, TheLastTwoSquaresScoreAsTheRulesOnEverySquare) {
  std::mt19937 rng(19);
  int neitherMoves = 0;
  for (int square = 0; square < 64; ++square) {
    for (int filling = 0; filling < 24; ++filling) {
      int other = std::uniform_int_distribution<int>(0, 62)(rng);
      if (other >= square) ++other;
      // Now and then one side holds nearly everything, so that nobody can move.
      const int share = std::array{5, 50, 95}[filling % 3];
      Position p;
      for (int s = 0; s < 64; ++s) {
        if (s == square || s == other) continue;
        (std::uniform_int_distribution<int>(0, 99)(rng) < share ? p.player : p.opponent) |= Bit(s);
      }
      if (GameOver(p)) ++neitherMoves;
      GameState g = engine::ToGameState(p, WHITE);
      engine::Search search(12);
      const engine::SearchResult r = search.Solve(p, Clock::time_point::max(), nullptr);
      ASSERT_EQ(r.score, RulesSolve(g, -65, 65)) << Text(p);
    }
  }
  EXPECT_GT(neitherMoves, 0);
}

// The solver again, with 11 to 16 empty squares, so that its table (kept from 10 empty squares up)
// is written and read below the first move. One solver answers all the positions, as zaruki-solve
// keeps one for all its lines: what one position leaves in the table must not mislead another.
TEST(EngineSolve, WithItsTableAtWorkScoresEqualAPlainSolver) {
  engine::Search solver(22);
  // The plain solver takes seconds over most positions with 15 empty squares and more: those it
  // cannot finish within two million positions are passed over. (With 16 empty squares it finishes
  // hardly any position of a random game in that, so the positions stop at 15.)
  PlainSolver plain(2'000'000);
  std::array<int, 16> wanted{};
  wanted[11] = 12, wanted[12] = 10, wanted[13] = 6, wanted[14] = 4, wanted[15] = 2;
  std::array<int, 16> found{};
  for (const Position& p : RandomPositions(300, 61)) {
    const int empty = p.EmptyCount();
    if (empty < 11 || empty > 15 || engine::Moves(p) == 0 || found[empty] >= wanted[empty]) continue;
    const std::optional<int> expected = plain.Solve(p);
    if (!expected) continue;
    ++found[empty];
    const engine::SearchResult r = solver.Solve(p, Clock::time_point::max(), nullptr);
    ASSERT_FALSE(r.stopped);
    ASSERT_EQ(r.score, *expected) << Text(p);
    ASSERT_TRUE(engine::Moves(p) & Bit(r.square)) << Text(p);
    ASSERT_EQ(-PlainSolve(After(p, r.square)), *expected) << Text(p) << ": " << engine::SquareName(r.square);
  }
  EXPECT_EQ(found, wanted);
}

// Within a window, with the table at work from one solve to the next: the score where it lies
// inside, else a bound on the side of it the window is, no further from the score than the
// window's edge. A side with no move solves across its pass.
TEST(EngineSolve, WithinAWindowTheScoreOrABoundOnItsSide) {
  engine::Search solver(20);
  PlainSolver plain(2'000'000);
  int checked = 0;
  for (const Position& p : RandomPositions(6, 83)) {
    const int empty = p.EmptyCount();
    if (empty < 6 || empty > 12 || GameOver(p)) continue;
    const std::optional<int> truth = plain.Solve(p);
    if (!truth) continue;
    ++checked;
    const std::pair<int, int> windows[] = {{*truth - 1, *truth + 1},  {*truth - 3, *truth - 1},
                                           {*truth + 1, *truth + 3},  {-65, 65},
                                           {*truth - 20, *truth - 6}, {*truth + 6, *truth + 20}};
    for (const auto& [alpha, beta] : windows) {
      SCOPED_TRACE(Text(p) + " in " + std::to_string(alpha) + ".." + std::to_string(beta));
      const engine::SearchResult r = solver.Solve(p, alpha, beta, Clock::time_point::max(), nullptr);
      ASSERT_FALSE(r.stopped);
      if (*truth <= alpha) {
        EXPECT_LE(r.score, alpha);
        EXPECT_GE(r.score, *truth);
      } else if (*truth >= beta) {
        EXPECT_GE(r.score, beta);
        EXPECT_LE(r.score, *truth);
      } else {
        EXPECT_EQ(r.score, *truth);
      }
    }
  }
  EXPECT_GE(checked, 20);
}

// Where the side to move must pass, and where each move but some leaves the other side to pass:
// the score is the same side's on both sides of the pass.
TEST(EngineSolve, AcrossAPassScoresEqualAPlainSolver) {
  engine::Search solver(22);
  PlainSolver plain(2'000'000);
  int mustPass = 0;
  int leavesAPass = 0;
  for (const Position& p : RandomPositions(2000, 83)) {
    const int empty = p.EmptyCount();
    if (empty < 8 || empty > 16 || GameOver(p)) continue;
    bool leaves = false;
    for (Bits left = engine::Moves(p); left != 0; left &= left - 1) {
      const Position after = After(p, std::countr_zero(left));
      leaves = leaves || (engine::Moves(after) == 0 && !GameOver(after));
    }
    const bool passes = engine::Moves(p) == 0;
    if (passes ? mustPass >= 12 : !leaves || empty < 10 || leavesAPass >= 20) continue;
    const std::optional<int> expected = plain.Solve(p);
    if (!expected) continue;
    ++(passes ? mustPass : leavesAPass);
    const engine::SearchResult r = solver.Solve(p, Clock::time_point::max(), nullptr);
    ASSERT_EQ(r.score, *expected) << Text(p);
    if (passes) {
      EXPECT_EQ(r.square, engine::kPass) << Text(p);
    }
  }
  EXPECT_EQ(mustPass, 12);
  EXPECT_EQ(leavesAPass, 20);
}

// A game that ends with squares left, by a wipe-out or with neither side able to move: the empty
// squares go to the winner, from the solver's first move down to its last squares. (Each
// hand-built case ends within a few moves whatever is played: the solver sees every line.)
TEST(EngineSolve, AGameThatEndsWithSquaresLeftGivesThemToTheWinner) {
  const struct {
    const char* name;
    std::array<const char*, 8> rows;
    char toMove;
    const char* move;  // "pass" when the side to move has none, "end" when the game is over
    int score;
  } cases[] = {
      // e4 turns O's only disc: 3 discs to none, and 61 empty squares to X.
      {"a wipe-out at once",
       {"--------", "--------", "--------", "--XO----", "--------", "--------", "--------", "--------"},
       'X',
       "e4",
       64},
      // f4, the only move, turns both O discs in the middle; O's corner is left, and nobody can
      // move again.
      {"neither side can move after the move",
       {"--------", "--------", "--------", "--XOO---", "--------", "--------", "--------", "-------O"},
       'X',
       "f4",
       62},
      // X cannot turn O's corner and passes; O turns b1 with c1.
      {"a pass, then a wipe-out",
       {"OX------", "--------", "--------", "--------", "--------", "--------", "--------", "--------"},
       'X',
       "pass",
       -64},
      {"over, the side to move ahead",
       {"XX------", "--------", "--------", "--------", "--------", "--------", "--------", "-------O"},
       'X',
       "end",
       62},
      {"over, the side to move behind",
       {"XX------", "--------", "--------", "--------", "--------", "--------", "--------", "-------O"},
       'O',
       "end",
       -62},
      {"over, a draw",
       {"X-------", "--------", "--------", "--------", "--------", "--------", "--------", "-------O"},
       'X',
       "end",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Position p = Written(c.rows, c.toMove);
    engine::Search solver(22);
    const engine::SearchResult r = solver.Solve(p, Clock::time_point::max(), nullptr);
    EXPECT_EQ(r.score, c.score);
    EXPECT_EQ(GameOver(p) ? "end" : engine::SquareName(r.square), c.move);
    EXPECT_EQ(PlainSolve(p), c.score) << "the case itself";
  }

  // Positions where one side holds almost every disc: below them, games often end in a wipe-out
  // or with squares nobody can take.
  std::mt19937 rng(29);
  engine::Search solver(22);
  PlainSolver bare;
  bare.emptyToWinner = false;
  int decided = 0;
  int checked = 0;
  for (const Position& q : RandomPositions(200, 41)) {
    const int empty = q.EmptyCount();
    if (empty < 11 || empty > 14 || checked >= 40) continue;
    const double share = checked % 2 == 0 ? 0.1 : 0.9;
    Position p;
    for (Bits left = q.player | q.opponent; left != 0; left &= left - 1) {
      const Bits bit = left & (0 - left);
      (std::bernoulli_distribution(share)(rng) ? p.player : p.opponent) |= bit;
    }
    if (p.player == 0 || p.opponent == 0 || engine::Moves(p) == 0) continue;
    ++checked;
    const int expected = PlainSolve(p);
    if (*bare.Solve(p) != expected) ++decided;
    const engine::SearchResult r = solver.Solve(p, Clock::time_point::max(), nullptr);
    ASSERT_EQ(r.score, expected) << Text(p);
    ASSERT_EQ(-PlainSolve(After(p, r.square)), expected) << Text(p) << ": " << engine::SquareName(r.square);
  }
  EXPECT_EQ(checked, 40);
  EXPECT_GE(decided, 4) << "too few positions where the squares left at the end count";
}

}  // namespace
