// The ten features of the lower levels and the review, on a position built by hand and counted by
// hand: each feature's figure and its side, and the value as the weights for its number of empty
// squares make it.
#include <gtest/gtest.h>

#include <initializer_list>

#include "engine/evaluation.h"

namespace {

using engine::Bit;
using engine::Bits;
using engine::Position;

Bits Squares(std::initializer_list<const char*> names) {
  Bits b = 0;
  for (const char* n : names) b |= Bit((n[1] - '1') * 8 + (n[0] - 'a'));
  return b;
}

// The side to move (X) holds the a1 corner and its edge to c1, and d4 and e5; the other side (O)
// holds b2 beside the taken corner, h2 beside the empty h1, g7 beside the empty h8, e4 and d5.
// 54 empty squares.
//
//     a b c d e f g h
//   1 X X X . . . . .
//   2 . O . . . . . O
//   3 . . . . . . . .
//   4 . . . X O . . .
//   5 . . . O X . . .
//   6 . . . . . . . .
//   7 . . . . . . O .
//   8 . . . . . . . .
const Position kHandBuilt{Squares({"a1", "b1", "c1", "d4", "e5"}), Squares({"b2", "d5", "e4", "g7", "h2"})};

// Counted square by square:
//   mobility      X plays a3 b3 c3 e3 f4 c5 d6 (7), O plays d3 c4 f5 e6 (4)
//   potential     empty squares next to O's discs: 5 by b2, 5 by h2, 5 by e4, 5 by d5, 8 by
//                 g7, none shared (28); next to X's: a2 c2 d1 d2 c3 d3 e3 c4 c5 f4 f5 d6 e6 f6 (14)
//   corners       a1 is X's
//   X-squares     g7 is O's and h8 is empty; b2 does not count, a1 being taken
//   C-squares     h2 is O's and h1 is empty; b1 does not count, a1 being taken
//   stable        a1, b1 and c1, anchored on the corner; none of O's
//   edges         X has b1 and c1, O has h2
//   discs         5 each
//   parity        54 empty squares, an even number
constexpr engine::Features kCounted = {7 - 4, 28 - 14, 1, -1, -1, 3, 2 - 1, 0, -1, 1};

TEST(Features, EachFigureAsCountedByHand) {
  const engine::Features f = engine::ComputeFeatures(kHandBuilt);
  for (int i = 0; i < engine::feature::kCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(f[static_cast<std::size_t>(i)], kCounted[static_cast<std::size_t>(i)]);
  }
}

// Each feature is the side to move's figure less the other side's: with the other side to move
// every one of them turns round, but parity and the tempo, which belong to the side to move.
TEST(Features, EachTurnsRoundWithTheSideToMove) {
  const engine::Features f = engine::ComputeFeatures(kHandBuilt.Passed());
  for (int i = 0; i < engine::feature::kCount; ++i) {
    SCOPED_TRACE(i);
    const bool ownToTheMover = i == engine::feature::kParity || i == engine::feature::kTempo;
    EXPECT_EQ(f[static_cast<std::size_t>(i)],
              ownToTheMover ? kCounted[static_cast<std::size_t>(i)] : -kCounted[static_cast<std::size_t>(i)]);
  }
}

// The value is the figures times the weights of the position's own number of empty squares, not
// of its neighbours'.
TEST(Features, TheValueTakesTheWeightsOfItsNumberOfEmptySquares) {
  engine::WeightTable table{};
  for (auto& row : table) row.fill(1000);
  //           mob pot corner X  C  stable edge disc parity tempo
  table[54] = {10, 3, 100, -50, -20, 40, 5, 1, 30, 7};
  // 3*10 + 14*3 + 1*100 + (-1)(-50) + (-1)(-20) + 3*40 + 1*5 + 0*1 + (-1)*30 + 1*7
  EXPECT_EQ(engine::Evaluate(kHandBuilt, table), 344);

  // The game's own weights the same way.
  const engine::Weights& w = engine::GameWeights()[54];
  int value = 0;
  for (int i = 0; i < engine::feature::kCount; ++i)
    value += w[static_cast<std::size_t>(i)] * kCounted[static_cast<std::size_t>(i)];
  EXPECT_EQ(engine::Evaluate(kHandBuilt, engine::GameWeights()), value);
}

// A value far beyond any final score is cut back to one short of the biggest.
TEST(Features, AValueStaysClearOfTheFinalScores) {
  engine::WeightTable table{};
  table[54][engine::feature::kPotentialMobility] = 1000;
  EXPECT_EQ(engine::Evaluate(kHandBuilt, table), 6300);
  EXPECT_EQ(engine::Evaluate(kHandBuilt.Passed(), table), -6300);
}

}  // namespace
