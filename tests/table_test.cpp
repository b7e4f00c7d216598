// The keys the transposition table is asked by, which differ with the side to move.
#include <gtest/gtest.h>

#include "engine/board.h"
#include "engine/search.h"
#include "tests/engine_support.h"

namespace {

// The same discs with the other side to move are another position, with the other side's score:
// the table must never answer for one with the other.
TEST(EngineKey, DiffersWithTheSideToMove) {
  for (const Position& p : RandomPositions(10, 5)) EXPECT_NE(engine::Key(p), engine::Key(p.Passed())) << Text(p);

  // A table that has solved a position is asked for the same discs with the other side to move;
  // their lines cross, two moves on, at the same discs with the sides to move swapped.
  engine::Search solver(22);
  int checked = 0;
  for (const Position& p : RandomPositions(60, 37)) {
    const int empty = p.EmptyCount();
    if (empty < 12 || empty > 14 || engine::Moves(p) == 0 || engine::Moves(p.Passed()) == 0 || checked >= 12) continue;
    ++checked;
    ASSERT_EQ(solver.Solve(p, Clock::time_point::max(), nullptr).score, PlainSolve(p)) << Text(p);
    ASSERT_EQ(solver.Solve(p.Passed(), Clock::time_point::max(), nullptr).score, PlainSolve(p.Passed()))
        << Text(p.Passed());
  }
  EXPECT_EQ(checked, 12);
}

}  // namespace
