// The evaluation's parts: stable discs, the ten features' judgement of corners and of a position
// turned or mirrored, and the patterns: where each is read, their symmetry, their shipped form
// and the values the game plays with.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "engine/evaluation.h"
#include "tests/engine_support.h"

namespace {

// ---- The evaluation's parts ----

TEST(EngineEvaluation, StableDiscs) {
  // White holds a1 to d1 along the top edge and a2 below it; h8 is black's corner with g8 beside
  // it; e5 is white in the middle, turnable.
  const Bits white = Bit(0) | Bit(1) | Bit(2) | Bit(3) | Bit(8) | Bit(36);
  const Bits black = Bit(63) | Bit(62) | Bit(4);
  const Bits filled = white | black;
  EXPECT_EQ(engine::StableDiscs(white, filled), Bit(0) | Bit(1) | Bit(2) | Bit(3) | Bit(8));
  EXPECT_EQ(engine::StableDiscs(black, filled), Bit(63) | Bit(62));
  // A full board: every disc is stable.
  EXPECT_EQ(engine::StableDiscs(0x00FF00FF00FF00FFull, ~Bits{0}), 0x00FF00FF00FF00FFull);
}

// A corner of one's own against the same corner the other side's, all else as it was: a lone disc
// on an empty corner of positions from random games, at every stage where corners still count.
TEST(EngineEvaluation, OwningACornerIsWorthMoreThanTheOtherSideOwningIt) {
  const engine::WeightTable& weights = engine::GameWeights();
  int compared = 0;
  for (const Position& p : RandomPositions(60, 19)) {
    const int empty = p.EmptyCount();
    if (empty < 6 || empty > 52) continue;
    for (const int corner : {0, 7, 56, 63}) {
      // The corner and its three neighbours empty: the lone disc turns nothing and gives no move.
      if ((engine::Neighbours(Bit(corner)) | Bit(corner)) & ~p.Empty()) continue;
      const Position own{p.player | Bit(corner), p.opponent};
      const Position other{p.player, p.opponent | Bit(corner)};
      EXPECT_GT(engine::Evaluate(own, weights), engine::Evaluate(other, weights))
          << Text(p) << " with " << engine::SquareName(corner) << ", " << empty << " empty";
      ++compared;
    }
  }
  EXPECT_GT(compared, 300);
}

// The board mirrored left to right (how & 1), top to bottom (how & 2) and in its a1-h8 diagonal
// (how & 4), square by square.
Bits Turned(Bits b, int how) {
  Bits out = 0;
  for (int square = 0; square < 64; ++square) {
    if (!(b & Bit(square))) continue;
    int column = engine::Column(square);
    int row = engine::Row(square);
    if (how & 1) column = 7 - column;
    if (how & 2) row = 7 - row;
    if (how & 4) std::swap(column, row);
    out |= Bit(row * 8 + column);
  }
  return out;
}

// The board turned or mirrored is the same position to play.
TEST(EngineEvaluation, TheSameValueForTheEightTurnsAndMirrorsOfAPosition) {
  const auto transform = Turned;
  const engine::WeightTable& weights = engine::GameWeights();
  for (const Position& p : RandomPositions(10, 53)) {
    for (int how = 1; how < 8; ++how) {
      const Position turned{transform(p.player, how), transform(p.opponent, how)};
      ASSERT_EQ(engine::Evaluate(turned, weights), engine::Evaluate(p, weights)) << Text(p) << " turned " << how;
    }
  }
}

// ---- The patterns ----

// Values drawn at random for every class of filling, small enough that no sum is cut off.
engine::PatternFit RandomPatternValues(std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> value(-60, 60);
  engine::PatternFit fit;
  for (auto& stage : fit) {
    for (int& scalar : stage.scalars) scalar = value(rng);
    for (int pat = 0; pat < engine::pattern::kCount; ++pat) {
      auto& values = stage.values[static_cast<std::size_t>(pat)];
      values.resize(static_cast<std::size_t>(engine::PatternCanonicalCount(pat)));
      // Runs of zeros among them, as unseen fillings leave in a fit.
      for (auto& v : values) v = static_cast<std::int16_t>(rng() % 3 == 0 ? 0 : value(rng));
    }
  }
  return fit;
}

// The value of a position added up square by square from the squares each pattern is said to
// cover, in each of its places: what the evaluation's quick reading must agree with.
int PatternValueByHand(const Position& p, const engine::PatternFit& fit) {
  // Each pattern's squares in its first place, as evaluation.h lists them.
  const std::vector<std::vector<int>> shapes = {
      {0, 1, 2, 3, 4, 5, 6, 7, 9, 14}, {0, 1, 2, 8, 9, 10, 16, 17, 18}, {0, 1, 2, 3, 4, 8, 9, 10, 11, 12},
      {8, 9, 10, 11, 12, 13, 14, 15},  {16, 17, 18, 19, 20, 21, 22, 23}, {24, 25, 26, 27, 28, 29, 30, 31},
      {0, 9, 18, 27, 36, 45, 54, 63},  {1, 10, 19, 28, 37, 46, 55},      {2, 11, 20, 29, 38, 47},
      {3, 12, 21, 30, 39},             {4, 13, 22, 31}};
  const int empty = p.EmptyCount();
  const auto& stage = fit[static_cast<std::size_t>(engine::PatternStage(empty))];
  int value = stage.scalars[engine::pattern::kConstant] + (empty % 2 == 1 ? stage.scalars[engine::pattern::kOdd] : 0) +
              stage.scalars[engine::pattern::kOwnMoves] * engine::Count(engine::Moves(p.player, p.opponent)) +
              stage.scalars[engine::pattern::kOtherMoves] * engine::Count(engine::Moves(p.opponent, p.player));
  for (int pat = 0; pat < engine::pattern::kCount; ++pat) {
    std::vector<std::vector<int>> places;
    for (int how = 0; how < 8; ++how) {
      std::vector<int> place;
      for (int square : shapes[static_cast<std::size_t>(pat)]) place.push_back(std::countr_zero(Turned(Bit(square), how)));
      std::vector<int> sorted = place;
      std::sort(sorted.begin(), sorted.end());
      bool seen = false;
      for (const auto& other : places) {
        std::vector<int> otherSorted = other;
        std::sort(otherSorted.begin(), otherSorted.end());
        seen = seen || otherSorted == sorted;
      }
      if (!seen) places.push_back(place);
    }
    for (const auto& place : places) {
      int filling = 0;
      for (auto it = place.rbegin(); it != place.rend(); ++it)
        filling = 3 * filling + ((p.player & Bit(*it)) ? 1 : (p.opponent & Bit(*it)) ? 2 : 0);
      value += stage.values[static_cast<std::size_t>(pat)][static_cast<std::size_t>(engine::PatternCanonical(pat, filling))];
    }
  }
  return value;
}

TEST(EnginePatterns, EachPatternIsReadOnTheSquaresItCovers) {
  const engine::PatternFit fit = RandomPatternValues(5);
  const engine::PatternWeights weights(fit);
  for (const Position& p : RandomPositions(20, 61)) {
    ASSERT_EQ(weights.Evaluate(p), PatternValueByHand(p, fit)) << Text(p);
  }
}

TEST(EnginePatterns, TheSameValueForTheEightTurnsAndMirrorsOfAPosition) {
  const engine::PatternWeights randomValues(RandomPatternValues(9));
  for (const engine::PatternWeights* weights : {&randomValues, &engine::GamePatterns()}) {
    for (const Position& p : RandomPositions(10, 67)) {
      for (int how = 1; how < 8; ++how) {
        const Position turned{Turned(p.player, how), Turned(p.opponent, how)};
        ASSERT_EQ(weights->Evaluate(turned), weights->Evaluate(p)) << Text(p) << " turned " << how;
      }
    }
  }
}

// Mirror images of a filling within a pattern share one class, and no other fillings do.
TEST(EnginePatterns, AFillingAndItsMirrorImageShareOneValue) {
  using namespace engine::pattern;
  // An edge read from a1 to h1 and read from h1 to a1; a row likewise; a 3x3 corner by its rows
  // and by its columns; the 2x5 corner has no mirror image in itself.
  const auto filling = [](std::vector<int> digits) {
    int f = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) f = 3 * f + *it;
    return f;
  };
  const struct {
    int pattern;
    std::vector<int> digits, mirrored;
  } same[] = {
      {kEdgeX, {1, 2, 0, 0, 0, 0, 0, 0, 2, 0}, {0, 0, 0, 0, 0, 0, 2, 1, 0, 2}},
      {kLine2, {1, 1, 2, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 2, 1, 1}},
      {kCorner3x3, {1, 2, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 2, 0, 0, 0, 0, 0}},
      {kDiagonal7, {2, 1, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 1, 2}},
  };
  for (const auto& c : same) {
    EXPECT_EQ(engine::PatternCanonical(c.pattern, filling(c.digits)), engine::PatternCanonical(c.pattern, filling(c.mirrored)))
        << "pattern " << c.pattern;
    // Own and other's discs swapped is another filling altogether.
    std::vector<int> swapped = c.digits;
    for (int& d : swapped) d = d == 0 ? 0 : 3 - d;
    EXPECT_NE(engine::PatternCanonical(c.pattern, filling(c.digits)), engine::PatternCanonical(c.pattern, filling(swapped)))
        << "pattern " << c.pattern;
  }
  EXPECT_NE(engine::PatternCanonical(kCorner2x5, filling({1, 0, 0, 0, 0, 0, 0, 0, 0, 2})),
            engine::PatternCanonical(kCorner2x5, filling({2, 0, 0, 0, 0, 0, 0, 0, 0, 1})));
  EXPECT_EQ(engine::PatternCanonicalCount(kCorner2x5), engine::PatternFillings(kCorner2x5));
  EXPECT_EQ(engine::PatternCanonicalCount(kLine2), (6561 + 81) / 2);
}

TEST(EnginePatterns, TheShippedFormReadsBackAsWritten) {
  const engine::PatternFit fit = RandomPatternValues(13);
  const std::string bytes = engine::EncodePatterns(fit);
  engine::PatternFit read;
  ASSERT_TRUE(engine::DecodePatterns(bytes, read));
  EXPECT_EQ(engine::EncodePatterns(read), bytes);
  for (std::size_t stage = 0; stage < fit.size(); ++stage) {
    EXPECT_EQ(read[stage].scalars, fit[stage].scalars);
    EXPECT_EQ(read[stage].values, fit[stage].values);
  }
  // Cut short, one byte too many, or another file's header: refused.
  EXPECT_FALSE(engine::DecodePatterns(std::string_view(bytes).substr(0, bytes.size() - 2), read));
  EXPECT_FALSE(engine::DecodePatterns(bytes + "x", read));
  std::string other = bytes;
  other[0] = 'X';
  EXPECT_FALSE(engine::DecodePatterns(other, read));
  EXPECT_FALSE(engine::DecodePatterns("", read));
}

// The values the game plays with are the ones in the source tree, and they were fitted: on
// positions 14 squares from the end of games the engine played against itself, they tell the side
// that wins from the side that loses at least as often as the ten features do, and in most
// positions.
TEST(EnginePatterns, TheGamePlaysWithTheShippedValues) {
  std::ifstream file(ZARUKI_PATTERNS_FILE, std::ios::binary);
  ASSERT_TRUE(file) << ZARUKI_PATTERNS_FILE;
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  engine::PatternFit fit;
  ASSERT_TRUE(engine::DecodePatterns(bytes, fit));
  const engine::PatternWeights fromFile(fit);
  const engine::PatternWeights& game = engine::GamePatterns();
  for (const Position& p : RandomPositions(10, 71)) ASSERT_EQ(game.Evaluate(p), fromFile.Evaluate(p));

  std::mt19937 rng(83);
  engine::Search solver(18);
  int decided = 0, byPatterns = 0, byFeatures = 0;
  while (decided < 60) {
    // Four random moves, then level 3 for both sides to 14 empty squares.
    Position p = engine::kOpening;
    for (int ply = 0; p.EmptyCount() > 14; ++ply) {
      Bits moves = engine::Moves(p);
      if (moves == 0) {
        p = p.Passed();
        if (engine::Moves(p) == 0) break;
        continue;
      }
      int square = engine::ChooseMove(p, 3, Clock::time_point::max(), nullptr).square;
      if (ply < 4) {
        int pick = std::uniform_int_distribution<int>(0, engine::Count(moves) - 1)(rng);
        while (pick-- > 0) moves &= moves - 1;
        square = std::countr_zero(moves);
      }
      p = engine::Play(p, square, engine::Flips(square, p.player, p.opponent));
    }
    if (p.EmptyCount() != 14 || engine::Moves(p) == 0) continue;
    const int exact = solver.Solve(p, Clock::time_point::max(), nullptr).score;
    if (exact == 0) continue;
    ++decided;
    byPatterns += (game.Evaluate(p) > 0) == (exact > 0);
    byFeatures += (engine::Evaluate(p, engine::GameWeights()) > 0) == (exact > 0);
  }
  EXPECT_GE(byPatterns, byFeatures);
  EXPECT_GE(byPatterns, decided * 3 / 4) << byPatterns << " of " << decided;
}

}  // namespace
