// The search and the solver on many threads: their answers are one thread's, and a stop ends
// them at once with every thread joined.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <optional>

#include "engine/engine.h"
#include "tests/engine_support.h"

namespace {

// On many threads each thread asks about another score, and they share the table: the score and
// the move must be those of one thread, whichever thread finds them and in whatever order.
TEST(EngineSolve, OnManyThreadsScoresEqualTheSolveOnOne) {
  int checked = 0;
  for (const Position& p : RandomPositions(200, 67)) {
    const int empty = p.EmptyCount();
    if (empty < 12 || empty > 17 || engine::Moves(p) == 0) continue;
    engine::Search one(20);
    const engine::SearchResult expected = one.Solve(p, Clock::time_point::max(), nullptr);
    for (const int threads : {2, engine::Search::kMostThreads}) {
      engine::Search many(20);
      many.SetThreads(threads);
      const engine::SearchResult r = many.Solve(p, Clock::time_point::max(), nullptr);
      ASSERT_FALSE(r.stopped);
      ASSERT_EQ(r.score, expected.score) << threads << " threads: " << Text(p);
      ASSERT_EQ(-one.Solve(After(p, r.square), Clock::time_point::max(), nullptr).score, expected.score)
          << threads << " threads: " << Text(p) << ": " << engine::SquareName(r.square);
    }
    if (++checked == 12) break;
  }
  EXPECT_EQ(checked, 12);
}

// A search on many threads shares out the moves of the root, refutes some by a guess before the
// first move's value is known and searches again those that turn out better. Deep enough to reach
// the end of the game in every line, its value is exact whatever the order the threads finish in,
// and must be the plain solver's, with a move that keeps it, judged by the features and by the
// patterns.
TEST(EngineSolve, ASearchOnManyThreadsToTheEndScoresEqualAPlainSolver) {
  PlainSolver plain(2'000'000);
  int checked = 0;
  for (const Position& p : RandomPositions(200, 71)) {
    const int empty = p.EmptyCount();
    if (empty < 9 || empty > 12 || engine::Count(engine::Moves(p)) < 3) continue;
    const std::optional<int> expected = plain.Solve(p);
    if (!expected) continue;
    for (const int threads : {2, engine::Search::kMostThreads}) {
      engine::Search search(16, nullptr, checked % 2 == 0 ? &engine::GamePatterns() : nullptr);
      search.SetThreads(threads);
      const engine::SearchResult r = search.Think(p, 60, Clock::time_point::max(), nullptr);
      ASSERT_TRUE(r.exact) << Text(p);
      ASSERT_EQ(r.score, *expected) << threads << " threads: " << Text(p);
      ASSERT_EQ(-PlainSolve(After(p, r.square)), *expected)
          << threads << " threads: " << Text(p) << ": " << engine::SquareName(r.square);
    }
    if (++checked == 16) break;
  }
  EXPECT_EQ(checked, 16);
}

// Runs `think` (a search or a solve on many threads, more than this machine may have, with a
// minute to go) on a thread of its own and stops it from here: it ends with a legal move, and
// every helper that was at work beside it has been joined by the time it answers.
void ExpectAStopEndsItWithEveryThreadJoined(
    const Position& p, const std::function<engine::SearchResult(engine::Search&, const std::atomic<bool>*)>& think) {
  const int before = ThreadsNow();
  ASSERT_GT(before, 0);
  std::atomic<bool> stop{false};
  auto running = std::async(std::launch::async, [&] {
    engine::Search search(20);
    search.SetThreads(engine::Search::kMostThreads);
    return think(search, &stop);
  });
  ASSERT_EQ(running.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  // The helpers are at work beside the search and the thread that runs it.
  EXPECT_GT(ThreadsNow(), before + 1);
  stop = true;
  ASSERT_EQ(running.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the stop was not heard";
  const engine::SearchResult r = running.get();
  EXPECT_TRUE(r.stopped);
  EXPECT_TRUE(engine::Moves(p) & Bit(r.square));
  EXPECT_EQ(ThreadsNow(), before);
}

TEST(EngineLevels, AStopEndsASearchOnManyThreadsWithEveryThreadJoined) {
  const Position p = WithMoveAndEmpties(36, 13);
  ExpectAStopEndsItWithEveryThreadJoined(p, [&](engine::Search& search, const std::atomic<bool>* stop) {
    return search.Think(p, 60, Clock::now() + std::chrono::minutes(1), stop);
  });

  // The same search with the stop given before it starts: the helpers see it as soon as they begin.
  const int before = ThreadsNow();
  const std::atomic<bool> stop{true};
  engine::Search search(20);
  search.SetThreads(engine::Search::kMostThreads);
  const engine::SearchResult early = search.Think(p, 60, Clock::now() + std::chrono::minutes(1), &stop);
  EXPECT_TRUE(engine::Moves(p) & Bit(early.square));
  EXPECT_LT(early.nodes, 20'000u * engine::Search::kMostThreads);
  EXPECT_EQ(ThreadsNow(), before);
}

TEST(EngineLevels, AStopEndsASolveOnManyThreadsWithEveryThreadJoined) {
  const Position p = WithMoveAndEmpties(30, 17);
  ExpectAStopEndsItWithEveryThreadJoined(p, [&](engine::Search& search, const std::atomic<bool>* stop) {
    return search.Solve(p, Clock::now() + std::chrono::minutes(1), stop);
  });
}

}  // namespace
