// Benchmarks of the searching engine. They print figures and judge nothing.
//
//   engine_bench                                  everything (the 24-empty solves take minutes)
//   engine_bench --benchmark_filter=TopLevel      the top level's use of its thinking time, how
//                                                 often it solves the end within it, and whether
//                                                 it plays a best move there
//   engine_bench --benchmark_filter=Perft         one of them
//
// The positions are the engine's own: games from the start with a few random moves and then
// level 3 on both sides, the same every run.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/engine.h"

namespace {

using engine::Bits;
using engine::Clock;
using engine::Position;

// `count` positions with `empty` empty squares and a move to make, one from each game.
std::vector<Position> GamePositions(int empty, int count, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<Position> out;
  while (static_cast<int>(out.size()) < count) {
    Position p = engine::kOpening;
    const int randomPlies = std::uniform_int_distribution<int>(4, 10)(rng);
    for (int ply = 0; p.EmptyCount() > empty; ++ply) {
      Bits moves = engine::Moves(p);
      if (moves == 0) {
        if (engine::Moves(p.opponent, p.player) == 0) break;
        p = p.Passed();
        continue;
      }
      int square;
      if (ply < randomPlies) {
        int pick = std::uniform_int_distribution<int>(0, engine::Count(moves) - 1)(rng);
        while (pick-- > 0) moves &= moves - 1;
        square = std::countr_zero(moves);
      } else {
        square = engine::ChooseMove(p, 3, Clock::time_point::max(), nullptr).square;
      }
      p = engine::Play(p, square, engine::Flips(square, p.player, p.opponent));
    }
    if (p.EmptyCount() == empty && engine::Moves(p) != 0) out.push_back(p);
  }
  return out;
}

// A benchmark's number of threads: the argument, or 0 for as many as the benchmark may run on.
int ThreadsOf(std::int64_t argument) { return argument > 0 ? static_cast<int>(argument) : engine::CoresAvailable(); }

// Perft 11 from the opening: 212,258,800 final positions, the last ply's moves counted, not made.
void BM_Perft11(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(engine::Perft(engine::kOpening, 11));
  state.counters["leaves"] = 212'258'800;
}
BENCHMARK(BM_Perft11)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The middle-game search, 8 plies deep from positions with 40 empty squares. One table serves
// them all, as one serves the top level's whole thinking time in a game: a new one for each short
// search would mostly measure the system handing over its pages.
void BM_MidgameSearch(benchmark::State& state) {
  const std::vector<Position> positions = GamePositions(40, 20, 40);
  std::uint64_t nodes = 0;
  for (auto _ : state) {
    engine::Search search(20);
    for (const Position& p : positions) nodes += search.Think(p, 8, Clock::time_point::max(), nullptr).nodes;
  }
  state.counters["nodes_per_s"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
  state.counters["positions"] = static_cast<double>(positions.size());
}
BENCHMARK(BM_MidgameSearch)->Unit(benchmark::kMillisecond)->Iterations(1);

// One evaluation of a middle-game position, by the patterns' values (argument 1) or the ten
// features (0): 512 positions of 36 empty squares from the engine's games, judged over and over,
// so that the values of their stage stay in the caches as they do in a search.
void BM_Evaluate(benchmark::State& state) {
  std::vector<Position> positions;
  for (std::uint32_t seed = 0; positions.size() < 512; ++seed) {
    const std::vector<Position> some = GamePositions(36, 64, 500 + seed);
    positions.insert(positions.end(), some.begin(), some.end());
  }
  const engine::PatternWeights& patterns = engine::GamePatterns();
  const engine::WeightTable& weights = engine::GameWeights();
  std::size_t i = 0;
  for (auto _ : state) {
    const Position& p = positions[i++ % positions.size()];
    benchmark::DoNotOptimize(state.range(0) != 0 ? patterns.Evaluate(p) : engine::Evaluate(p, weights));
  }
}
BENCHMARK(BM_Evaluate)->Arg(1)->Arg(0);

// The processor time this thread has used, in seconds: unlike the clock, it does not run on while
// another program has the core.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Exact solves, each position once with a fresh table of the top level's size, on one thread or
// (second argument 0) on every core; the counters give the median, the slowest and the total
// solve, in processor seconds on one thread and by the clock on many, and the solver's speed in
// positions a second.
void BM_Solve(benchmark::State& state) {
  const int empty = static_cast<int>(state.range(0));
  const int threads = ThreadsOf(state.range(1));
  const int count = empty >= 24 ? 5 : empty >= 20 ? 10 : 20;
  const std::vector<Position> positions = GamePositions(empty, count, static_cast<std::uint32_t>(empty));
  std::vector<double> seconds;
  std::uint64_t nodes = 0;
  for (auto _ : state) {
    for (const Position& p : positions) {
      engine::Search search(20);  // the top level's table
      search.SetThreads(threads);
      const Clock::time_point clock = Clock::now();
      const double start = ThreadSeconds();
      nodes += search.Solve(p, Clock::time_point::max(), nullptr).nodes;
      seconds.push_back(threads > 1 ? std::chrono::duration<double>(Clock::now() - clock).count()
                                    : ThreadSeconds() - start);
    }
  }
  double total = 0;
  for (const double s : seconds) total += s;
  std::sort(seconds.begin(), seconds.end());
  state.counters["threads"] = threads;
  state.counters["median_s"] = seconds[seconds.size() / 2];
  state.counters["slowest_s"] = seconds.back();
  state.counters["total_s"] = total;
  state.counters["positions"] = static_cast<double>(positions.size());
  state.counters["nodes_per_s"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Solve)
    ->Args({16, 1})
    ->Args({20, 1})
    ->Args({20, 0})
    ->Args({22, 1})
    ->Args({22, 0})
    ->Args({24, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The processor time all the threads of this program have used, in seconds.
double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The top level's move in the middle of the game, with the thinking time it has in a game: how
// much of that time it is at work, by the clock, and in processor time of the thread that asked
// and of all the threads together; how deep it gets, and how many positions it looks at. The
// processor time falls short of the clock's only when other programs have the cores.
void BM_TopLevelThinking(benchmark::State& state) {
  const std::vector<Position> positions = GamePositions(36, 10, 36);
  double clockSeconds = 0;
  double threadSeconds = 0;
  double allSeconds = 0;
  double depths = 0;
  std::uint64_t nodes = 0;
  for (auto _ : state) {
    for (const Position& p : positions) {
      const Clock::time_point start = Clock::now();
      const double thread = ThreadSeconds();
      const double all = ProcessSeconds();
      const engine::Choice c = engine::ChooseMove(p, engine::kTopLevel, start + engine::kTopLevelThinking, nullptr);
      threadSeconds += ThreadSeconds() - thread;
      allSeconds += ProcessSeconds() - all;
      clockSeconds += std::chrono::duration<double>(Clock::now() - start).count();
      depths += c.depth;
      nodes += c.nodes;
    }
  }
  const double count = static_cast<double>(positions.size());
  state.counters["clock_s"] = clockSeconds / count;
  state.counters["thread_processor_s"] = threadSeconds / count;
  state.counters["all_processor_s"] = allSeconds / count;
  state.counters["depth"] = depths / count;
  state.counters["nodes_per_clock_s"] = static_cast<double>(nodes) / clockSeconds;
  state.counters["nodes_per_processor_s"] = static_cast<double>(nodes) / allSeconds;
}
BENCHMARK(BM_TopLevelThinking)->Unit(benchmark::kMillisecond)->Iterations(1);

// The top level's move near the end with the thinking time it has in a game, from 20 positions
// with the argument's empty squares: the share of them it solves exactly in that time, the share
// where its move is a best one (each position and the one its move leaves solved afterwards, on
// every core, with no deadline), and the median and slowest time to its answer.
void BM_TopLevelEnd(benchmark::State& state) {
  const int empty = static_cast<int>(state.range(0));
  const std::vector<Position> positions = GamePositions(empty, 20, static_cast<std::uint32_t>(100 + empty));
  int solved = 0;
  int bestMoves = 0;
  std::vector<double> seconds;
  const auto exactScore = [](const Position& p) {
    engine::Search search(engine::LevelSettings(engine::kTopLevel).tableBits);
    search.SetThreads(ThreadsOf(0));
    return search.Solve(p, Clock::time_point::max(), nullptr).score;
  };
  for (auto _ : state) {
    for (const Position& p : positions) {
      const Clock::time_point start = Clock::now();
      const engine::Choice c = engine::ChooseMove(p, engine::kTopLevel, start + engine::kTopLevelThinking, nullptr);
      seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
      solved += c.exact;
      state.PauseTiming();
      const Position after = engine::Play(p, c.square, engine::Flips(c.square, p.player, p.opponent));
      bestMoves += -exactScore(after) == exactScore(p);
      state.ResumeTiming();
    }
  }
  std::sort(seconds.begin(), seconds.end());
  const double count = static_cast<double>(seconds.size());
  state.counters["solved"] = static_cast<double>(solved) / count;
  state.counters["best_move"] = static_cast<double>(bestMoves) / count;
  state.counters["median_s"] = seconds[seconds.size() / 2];
  state.counters["slowest_s"] = seconds.back();
}
BENCHMARK(BM_TopLevelEnd)->Arg(20)->Arg(21)->Arg(22)->Unit(benchmark::kMillisecond)->Iterations(1);

// The top level's search on 1 thread and on as many as the machine has (up to the engine's
// limit), each for the top level's thinking time from the same middle-game positions: positions
// looked at per second of the clock and per second of processor time, all threads together, the
// processor seconds they had per second of the clock, and the depth reached. The second argument
// is 1 for the patterns' values the top level judges by, 0 for the ten features of the levels
// below it; the third 1 for the top level's selective search, 0 for the full one.
void BM_Threads(benchmark::State& state) {
  const int threads = ThreadsOf(state.range(0));
  const std::vector<Position> positions = GamePositions(36, 5, 37);
  double seconds = 0;
  double processor = 0;
  double depths = 0;
  std::uint64_t nodes = 0;
  for (auto _ : state) {
    for (const Position& p : positions) {
      engine::Search search(engine::LevelSettings(engine::kTopLevel).tableBits, nullptr,
                            state.range(1) != 0 ? &engine::GamePatterns() : nullptr);
      search.SetThreads(threads);
      search.SetSelectivity(state.range(2) != 0 ? engine::kTopSelectivity : 0);
      const Clock::time_point start = Clock::now();
      const double all = ProcessSeconds();
      const engine::SearchResult r = search.Think(p, 60, start + engine::kTopLevelThinking, nullptr);
      processor += ProcessSeconds() - all;
      seconds += std::chrono::duration<double>(Clock::now() - start).count();
      nodes += r.nodes;
      depths += r.depth;
    }
  }
  state.counters["threads"] = std::clamp(threads, 1, engine::Search::kMostThreads);
  state.counters["nodes_per_clock_s"] = static_cast<double>(nodes) / seconds;
  state.counters["nodes_per_processor_s"] = static_cast<double>(nodes) / processor;
  state.counters["cores_had"] = processor / seconds;
  state.counters["depth"] = depths / static_cast<double>(positions.size());
}
BENCHMARK(BM_Threads)
    ->ArgsProduct({{1, 0}, {1, 0}, {1, 0}})
    ->ArgNames({"threads", "patterns", "selective"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The time the top level's search takes to finish 12 plies (the full search) or 20 (the selective
// one, which is through 12 in a fraction of a second) from 8 middle-game positions, on 1 thread
// and (argument 0) on as many as the machine has: what more threads bring is a depth sooner,
// which more positions a second need not mean. The second argument is 1 for the top level's
// selective search, 0 for the full one.
void BM_ThreadsToDepth(benchmark::State& state) {
  const int threads = ThreadsOf(state.range(0));
  const std::vector<Position> positions = GamePositions(36, 8, 38);
  double seconds = 0;
  std::uint64_t nodes = 0;
  for (auto _ : state) {
    for (const Position& p : positions) {
      engine::Search search(engine::LevelSettings(engine::kTopLevel).tableBits, nullptr, &engine::GamePatterns());
      search.SetThreads(threads);
      search.SetSelectivity(state.range(1) != 0 ? engine::kTopSelectivity : 0);
      const Clock::time_point start = Clock::now();
      nodes += search.Think(p, state.range(1) != 0 ? 20 : 12, Clock::time_point::max(), nullptr).nodes;
      seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
  }
  state.counters["threads"] = std::clamp(threads, 1, engine::Search::kMostThreads);
  state.counters["clock_s"] = seconds;
  state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_ThreadsToDepth)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->ArgNames({"threads", "selective"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
