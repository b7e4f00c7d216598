// The selective search (Multi-ProbCut): its cuts act in the middle game, keep the values near the
// full search's, never reach the exact solver, and a search they shaped is never taken for exact.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/engine.h"
#include "engine/evaluation.h"
#include "engine/selective.h"
#include "tests/engine_support.h"

namespace {

double TopSelectivity() { return engine::LevelSettings(engine::kTopLevel).selectivity; }

struct Searched {
  int value = 0;
  std::uint64_t nodes = 0;
};

Searched SearchTo(const Position& p, int depth, double selectivity) {
  engine::Search search(18, nullptr, &engine::GamePatterns());
  search.SetSelectivity(selectivity);
  const engine::SearchResult r = search.Think(p, depth, Clock::time_point::max(), nullptr);
  return {r.score, r.nodes};
}

TEST(Selective, TheTopLevelSearchesSelectively) { EXPECT_GT(TopSelectivity(), 0.0); }

// At the top level's confidence the cuts save most of a deep search, and the value stays near the
// full search's: a cut that answered the wrong bound, or forecast from the wrong side, would land
// far from it.
TEST(Selective, CutsSaveMostOfADeepSearchAndKeepItsValueNear) {
  double difference = 0;
  std::uint64_t full = 0;
  std::uint64_t selective = 0;
  constexpr int kPositions = 8;
  for (int i = 0; i < kPositions; ++i) {
    const Position p = WithEmpties(i % 2 == 0 ? 40 : 32, 500 + static_cast<std::uint32_t>(i));
    SCOPED_TRACE(Text(p));
    const Searched a = SearchTo(p, 9, 0);
    const Searched b = SearchTo(p, 9, TopSelectivity());
    full += a.nodes;
    selective += b.nodes;
    difference += std::abs(a.value - b.value);
    EXPECT_LE(std::abs(a.value - b.value), 800);
  }
  EXPECT_LT(selective * 2, full);
  EXPECT_LE(difference / kPositions, 250.0);
}

// A confidence no forecast can meet cuts nothing: the search is the full one, node for node.
TEST(Selective, AConfidenceNoForecastMeetsIsTheFullSearch) {
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    const Position p = WithEmpties(36, seed);
    SCOPED_TRACE(Text(p));
    const Searched a = SearchTo(p, 8, 0);
    const Searched b = SearchTo(p, 8, 1e9);
    EXPECT_EQ(a.value, b.value);
    EXPECT_EQ(a.nodes, b.nodes);
  }
}

// The exact solver is never selective: its score and every position it goes through are the same
// with the search's selectivity set.
TEST(Selective, NoCutActsInsideAnExactSolve) {
  for (int empty : {12, 15, 18}) {
    const Position p = WithMoveAndEmpties(empty, 40 + static_cast<std::uint32_t>(empty));
    SCOPED_TRACE(Text(p));
    engine::Search full(18, nullptr, &engine::GamePatterns());
    engine::Search selective(18, nullptr, &engine::GamePatterns());
    selective.SetSelectivity(TopSelectivity());
    const engine::SearchResult a = full.Solve(p, Clock::time_point::max(), nullptr);
    const engine::SearchResult b = selective.Solve(p, Clock::time_point::max(), nullptr);
    EXPECT_EQ(a.score, b.score);
    EXPECT_EQ(a.nodes, b.nodes);
    EXPECT_EQ(a.score, PlainSolve(p));
  }
}

// Every line of a search as deep as the empty squares reaches the end of the game; it gives the
// result with best play only where nothing was cut.
TEST(Selective, ASelectiveSearchToTheEndIsNotTakenForExact) {
  const Position p = WithMoveAndEmpties(12, 7);
  engine::Search full(16, nullptr, &engine::GamePatterns());
  const engine::SearchResult a = full.Think(p, 60, Clock::time_point::max(), nullptr);
  EXPECT_TRUE(a.exact);
  EXPECT_EQ(a.score, PlainSolve(p));
  engine::Search selective(16, nullptr, &engine::GamePatterns());
  selective.SetSelectivity(TopSelectivity());
  const engine::SearchResult b = selective.Think(p, 60, Clock::time_point::max(), nullptr);
  EXPECT_FALSE(b.exact);
}

// The forecast of a deep search comes from a shallower one of the same parity.
TEST(Selective, TheForecastIsShallowerAndOfTheSameParity) {
  for (int deep = engine::kProbCutFewestPlies; deep <= 40; ++deep) {
    SCOPED_TRACE(deep);
    const int shallow = engine::ProbCutShallow(deep);
    EXPECT_GE(shallow, 1);
    EXPECT_LT(shallow, deep);
    EXPECT_EQ((deep - shallow) % 2, 0);
  }
}

}  // namespace
