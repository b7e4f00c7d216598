// The search and the solver on many threads: their answers are one thread's, they run on exactly
// the threads asked for (by default the cores the process may run on), and a stop reaches every
// helper, so that the search ends at once with every thread joined. Each search here runs under a
// watchdog: one that never ends fails in seconds instead of hanging the binary.
#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "tests/engine_support.h"
#include "tests/threads_now.h"

namespace {

using std::chrono::milliseconds;

// On many threads each thread asks about another score, and they share the table: the score and
// the move must be those of one thread, whichever thread finds them and in whatever order.
TEST(EngineThreads, ASolveScoresAsTheSolveOnOne) {
  int checked = 0;
  for (const Position& p : RandomPositions(200, 67)) {
    const int empty = p.EmptyCount();
    if (empty < 12 || empty > 17 || engine::Moves(p) == 0) continue;
    engine::Search one(20);
    const engine::SearchResult expected = one.Solve(p, Clock::time_point::max(), nullptr);
    for (const int threads : {2, engine::Search::kMostThreads}) {
      const engine::SearchResult r = Bounded("the solve", [&] {
        engine::Search many(20);
        many.SetThreads(threads);
        return many.Solve(p, Clock::time_point::max(), nullptr);
      });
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
TEST(EngineThreads, ASearchToTheEndScoresAsAPlainSolver) {
  PlainSolver plain(2'000'000);
  int checked = 0;
  for (const Position& p : RandomPositions(200, 71)) {
    const int empty = p.EmptyCount();
    if (empty < 9 || empty > 12 || engine::Count(engine::Moves(p)) < 3) continue;
    const std::optional<int> expected = plain.Solve(p);
    if (!expected) continue;
    for (const int threads : {2, engine::Search::kMostThreads}) {
      const engine::SearchResult r = Bounded("the search", [&] {
        engine::Search search(16, nullptr, checked % 2 == 0 ? &engine::GamePatterns() : nullptr);
        search.SetThreads(threads);
        return search.Think(p, 60, Clock::time_point::max(), nullptr);
      });
      ASSERT_TRUE(r.exact) << Text(p);
      ASSERT_EQ(r.score, *expected) << threads << " threads: " << Text(p);
      ASSERT_EQ(-PlainSolve(After(p, r.square)), *expected)
          << threads << " threads: " << Text(p) << ": " << engine::SquareName(r.square);
    }
    if (++checked == 16) break;
  }
  EXPECT_EQ(checked, 16);
}

// In the middle of the game, at a fixed depth, the threads must find the value one thread finds,
// though they share the table and finish in any order. They can: a position's distance from the
// root is its number of empty squares less the root's (a pass keeps the depth), so every entry
// that may cut a search off was stored at the same depth of the same search, and its bounds are
// bounds of the same value; entries of earlier depths only order the moves. The move answered
// must reach that value, searched a ply less from the position it leaves.
TEST(EngineThreads, AtAFixedDepthTheValueIsTheOneThreadValue) {
  // Most of these are positions where, at the depth given, the first move's value falls under the
  // guess that the helpers refuted the other moves by, and a move the guess refuted is the better:
  // the shared root must take that refutation back.
  const struct {
    int empty;
    std::uint32_t seed;
    int depth;
    bool patterns;
  } cases[] = {
      {24, 12, 9, false}, {30, 24, 9, false}, {30, 25, 8, false}, {24, 29, 8, false},
      {24, 52, 9, false}, {42, 54, 8, false}, {36, 55, 7, false}, {42, 58, 8, false},
      {24, 60, 8, false}, {30, 60, 8, false}, {36, 24, 8, true},  {36, 36, 8, true},
      {42, 45, 8, true},  {30, 60, 7, true},  {44, 1, 7, false},  {40, 4, 7, true},
  };
  std::uint64_t shared = 0;
  for (const auto& c : cases) {
    const Position p = WithEmpties(c.empty, c.seed);
    SCOPED_TRACE(Text(p) + ", " + std::to_string(c.depth) + " plies, " + (c.patterns ? "patterns" : "features"));
    const engine::PatternWeights* patterns = c.patterns ? &engine::GamePatterns() : nullptr;
    engine::Search one(20, nullptr, patterns);
    const engine::SearchResult expected = one.Think(p, c.depth, Clock::time_point::max(), nullptr);
    ASSERT_EQ(expected.depth, c.depth);
    for (const int threads : {2, engine::Search::kMostThreads}) {
      const engine::SearchResult r = Bounded("the search", [&] {
        engine::Search many(20, nullptr, patterns);
        many.SetThreads(threads);
        return many.Think(p, c.depth, Clock::time_point::max(), nullptr);
      });
      ASSERT_EQ(r.depth, c.depth);
      shared += r.sharedMoves;
      EXPECT_EQ(r.score, expected.score) << threads << " threads";
      engine::Search check(20, nullptr, patterns);
      EXPECT_EQ(-check.Value(After(p, r.square), c.depth - 1), expected.score)
          << threads << " threads: " << engine::SquareName(r.square);
    }
  }
  // The positions below the root shared out their moves too, so their values are checked here.
  EXPECT_GT(shared, 0U);
}

// Runs `think` with a minute to go on a thread of its own until it has searched for `running`,
// counts the process's threads, stops it, and answers how many threads it ran on, that one
// included, and what it answered. A stop that is not heard ends the binary within kHeardWithin.
struct Seen {
  int threads = 0;
  engine::SearchResult result;
};
Seen WhileItRuns(const std::function<engine::SearchResult(const std::atomic<bool>*)>& think, milliseconds running) {
  const int before = ThreadsNow();
  std::atomic<bool> stop{false};
  auto search = std::async(std::launch::async, [&] { return think(&stop); });
  std::this_thread::sleep_for(running);
  Seen seen;
  seen.threads = ThreadsNow() - before;
  stop = true;
  seen.result = AwaitOrEnd(search, kHeardWithin, "the stopped search");
  EXPECT_EQ(ThreadsOnceJoined(before), before) << "a thread of the search is still running";
  return seen;
}

// The top level's thinking on `p`, with a minute to go, as `WhileItRuns` runs it: its move.
std::function<engine::SearchResult(const std::atomic<bool>*)> TopLevel(const Position& p) {
  return [p](const std::atomic<bool>* stop) {
    engine::SearchResult r;
    r.square = engine::ChooseMove(p, engine::kTopLevel, Clock::now() + std::chrono::minutes(1), stop).square;
    return r;
  };
}

// The search and the solve run on the threads they are given, the calling thread and a helper for
// each thread more, neither more nor fewer; and the top level, given no number, on the cores the
// process may run on.
TEST(EngineThreads, ASearchRunsOnExactlyTheThreadsItIsGiven) {
  const Position middle = WithMoveAndEmpties(36, 13);
  const Position late = WithMoveAndEmpties(30, 17);
  for (const int threads : {1, 2, 3, engine::Search::kMostThreads}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const auto search = [&](const std::atomic<bool>* stop) {
      engine::Search s(20);
      s.SetThreads(threads);
      return s.Think(middle, 60, Clock::now() + std::chrono::minutes(1), stop);
    };
    Seen seen = WhileItRuns(search, milliseconds(200));
    EXPECT_EQ(seen.threads, threads) << "the search";
    EXPECT_TRUE(seen.result.stopped);
    EXPECT_TRUE(engine::Moves(middle) & Bit(seen.result.square));
    const auto solve = [&](const std::atomic<bool>* stop) {
      engine::Search s(20);
      s.SetThreads(threads);
      return s.Solve(late, Clock::now() + std::chrono::minutes(1), stop);
    };
    seen = WhileItRuns(solve, milliseconds(200));
    EXPECT_EQ(seen.threads, threads) << "the solve";
    EXPECT_TRUE(seen.result.stopped);
    EXPECT_TRUE(engine::Moves(late) & Bit(seen.result.square));
  }
  const Seen seen = WhileItRuns(TopLevel(middle), milliseconds(200));
  EXPECT_EQ(seen.threads, engine::CoresAvailable()) << "the top level";
  EXPECT_TRUE(engine::Moves(middle) & Bit(seen.result.square));
}

// The affinity of this thread, which the threads it starts inherit, as it was, restored at the end
// of the scope whatever the test's checks found.
class KeptAffinity {
 public:
  KeptAffinity() { EXPECT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0); }
  ~KeptAffinity() { EXPECT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0); }
  KeptAffinity(const KeptAffinity&) = delete;
  KeptAffinity& operator=(const KeptAffinity&) = delete;
  std::vector<int> Cpus() const {
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &allowed)) cpus.push_back(cpu);
    }
    return cpus;
  }
  cpu_set_t allowed;
};

// The processors this process may run on decide the top level's threads: one core gives one
// thread, two give two, and more than the engine's most are as many as its most (each where this
// machine lets the test run on that many).
TEST(EngineThreads, TheTopLevelSearchesOnTheCoresTheProcessMayRunOn) {
  const KeptAffinity kept;
  const std::vector<int> cpus = kept.Cpus();
  ASSERT_FALSE(cpus.empty());
  EXPECT_EQ(engine::CoresAvailable(), std::min(static_cast<int>(cpus.size()), engine::Search::kMostThreads));

  const Position middle = WithMoveAndEmpties(36, 13);
  for (const std::size_t count : {std::size_t{1}, std::size_t{2}, std::size_t{engine::Search::kMostThreads + 1}}) {
    if (count > cpus.size()) continue;
    SCOPED_TRACE(std::to_string(count) + " cores");
    cpu_set_t some;
    CPU_ZERO(&some);
    for (std::size_t i = 0; i < count; ++i) CPU_SET(cpus[i], &some);
    ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
    const int expected = std::min(static_cast<int>(count), engine::Search::kMostThreads);
    EXPECT_EQ(engine::CoresAvailable(), expected);
    EXPECT_EQ(WhileItRuns(TopLevel(middle), milliseconds(200)).threads, expected);
  }
}

// Stopped after it has deepened for a while, the search ends at once: each thread looks at the
// flags every few thousand positions, so that a stop they all hear takes milliseconds. A helper
// that does not hear it goes on with its move of the root and answers only when that is done,
// often a tenth of a second or more at these depths, unless every helper happened to be waiting
// for the first move's value. So the search is stopped twelve times, at several depths in three
// positions, and at most two stops may take longer than a tenth of a second (a machine busy with
// other work may hold up one or two).
TEST(EngineThreads, AStopAfterDeepIterationsEndsTheSearchAtOnce) {
  constexpr milliseconds kAtOnce{100};
  int slow = 0;
  std::string took;
  for (const std::uint32_t seed : {13u, 5u, 9u}) {
    const Position p = WithMoveAndEmpties(36, seed);
    for (const milliseconds deepening : {milliseconds(300), milliseconds(600), milliseconds(900), milliseconds(1200)}) {
      std::atomic<bool> stop{false};
      auto running = std::async(std::launch::async, [&] {
        engine::Search search(20);
        search.SetThreads(engine::Search::kMostThreads);
        return search.Think(p, 60, Clock::now() + std::chrono::minutes(1), &stop);
      });
      ASSERT_EQ(running.wait_for(deepening), std::future_status::timeout) << "the search ended by itself";
      const Clock::time_point asked = Clock::now();
      stop = true;
      const engine::SearchResult r = AwaitOrEnd(running, kHeardWithin, "the stopped search");
      const auto stopping = std::chrono::duration_cast<milliseconds>(Clock::now() - asked);
      slow += stopping > kAtOnce;
      took += " " + std::to_string(stopping.count());
      EXPECT_TRUE(r.stopped);
      EXPECT_TRUE(engine::Moves(p) & Bit(r.square)) << Text(p);
    }
  }
  EXPECT_LE(slow, 2) << "the stops took (ms):" << took;
}

// A search or a solve given a stop that is already set ends at once, with a legal move, every
// thread of it looking at the flags at its first position and going no further, and with every
// thread joined. A search's helpers are given no move then, since the calling thread hears the
// stop first; a solve's begin their questions as the calling thread begins its own, so each must
// hear the stop itself: one that does not goes on to its next look at the flags, thousands of
// positions on, before the calling thread's halt reaches it. Forty times over, since it is the
// system that decides how soon each helper begins.
TEST(EngineThreads, AStopSetBeforeTheSearchReachesEveryHelper) {
  const Position middle = WithMoveAndEmpties(36, 13);
  // Below 19 empty squares the solver orders its moves by no search, so that each thread comes to
  // its first look at the flags within a few dozen positions.
  const Position late = WithMoveAndEmpties(18, 17);
  const int before = ThreadsNow();
  for (int run = 0; run < 40; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const std::atomic<bool> stop{true};
    const engine::SearchResult searched = Bounded("the search stopped before it began", [&] {
      engine::Search search(20);
      search.SetThreads(engine::Search::kMostThreads);
      return search.Think(middle, 60, Clock::now() + std::chrono::minutes(1), &stop);
    });
    EXPECT_TRUE(searched.stopped);
    EXPECT_TRUE(engine::Moves(middle) & Bit(searched.square));
    EXPECT_LT(searched.nodes, 100u);
    const engine::SearchResult solved = Bounded("the solve stopped before it began", [&] {
      engine::Search search(20);
      search.SetThreads(engine::Search::kMostThreads);
      return search.Solve(late, Clock::now() + std::chrono::minutes(1), &stop);
    });
    EXPECT_TRUE(solved.stopped);
    EXPECT_TRUE(engine::Moves(late) & Bit(solved.square));
    EXPECT_LT(solved.nodes, 100u * engine::Search::kMostThreads);
    EXPECT_EQ(ThreadsOnceJoined(before), before);
  }
}

}  // namespace
