// zaruki-accuracy: how far a fixed-depth search's value is from the exact one, on positions of
// 20 to 24 empty squares from the engine's own games:
//
//   build/tools/zaruki-accuracy [--depth D[,D...]] [--eval features|patterns|FILE] [--threads T]
//                               [--search think|value] [--selectivity C] [--positions N] [--jobs J]
//                               [--solved FILE]
//
// The positions come from the engine's games, seeded otherwise than the fitting tool's and
// played otherwise (a few random moves, then a 6-ply search with the ten features on both sides),
// so that none is a position the patterns were fitted on: game n gives its position at 20 + n % 5
// empty squares. Each position is solved exactly once, and so is each position a search's move leads to
// where that move is not the solve's own best one; the exact scores are kept in the file --solved
// names (build/accuracy-solved.txt unless told) and read from there on the next run, so only a new
// position costs a solve.
//
// For each depth it prints the mean absolute difference, in discs, between the search's value of
// each position and its exact value (overall and by number of empty squares), their mean
// difference (the search's bias), and the share of positions where the search's move is one of
// the exactly best moves. --eval chooses what the search judges by: the ten features of the
// lower levels and the review, the patterns the game is built with (the default), or pattern
// values read from a file (the shipped form, or the one before it). --search chooses the search:
// "think" (the default) deepens a ply at a time to the depth as the levels do, "value" searches
// the whole depth at once for a value and no move. J positions are searched at once (default 1),
// each with a table of its own; T is the threads of each search (default 1). --selectivity makes
// the search selective with confidence C, as the top level's is (0, the default: not).
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/evaluation.h"
#include "tools/fitting.h"
#include "tools/pattern_file.h"

namespace {

using engine::Bits;
using engine::Clock;
using engine::Position;

constexpr int kFewestEmpty = 20;
constexpr int kEmptySpread = 5;  // 20 to 24

// The position at `empty` empty squares of game `game`, when the game reaches it with a move to
// make: a few random moves from the start, then a 6-ply search with the ten features on both
// sides.
std::optional<Position> GamePosition(int game, int empty) {
  std::mt19937 rng(static_cast<std::uint32_t>(424242u + 104729u * static_cast<std::uint32_t>(game)));
  engine::Search search(16);
  Position p = engine::kOpening;
  const int randomPlies = 4 + static_cast<int>(rng() % 9);
  for (int ply = 0;; ++ply) {
    const Bits moves = engine::Moves(p);
    if (moves == 0) {
      if (engine::Moves(p.opponent, p.player) == 0) return std::nullopt;
      p = p.Passed();
      continue;
    }
    if (p.EmptyCount() == empty) return p;
    const int square =
        ply < randomPlies ? RandomMove(moves, rng) : search.Think(p, 6, Clock::time_point::max(), nullptr).square;
    p = engine::Play(p, square, engine::Flips(square, p.player, p.opponent));
  }
}

// The common text form, the side to move as X.
std::string Text(const Position& p) {
  std::string s(64, '-');
  for (int i = 0; i < 64; ++i)
    s[static_cast<std::size_t>(i)] = (p.player >> i & 1) ? 'X' : (p.opponent >> i & 1) ? 'O' : '-';
  return s + " X";
}

// The file of solved positions: one a line, the position, its exact score for the side to move,
// and a best move where the position was solved as one of those measured (not only as the
// position a move leads to).
struct Solved {
  int score = 0;
  int square = engine::kPass;
};

std::map<std::string, Solved> ReadSolved(const std::string& path) {
  std::map<std::string, Solved> solved;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::string error;
    if (line.size() < 68 || !engine::ParsePosition(line.substr(0, 66), error)) continue;
    std::istringstream rest(line.substr(67));
    Solved s;
    std::string square;
    if (!(rest >> s.score)) continue;
    if (rest >> square)
      for (int k = 0; k < 64; ++k)
        if (engine::SquareName(k) == square) s.square = k;
    solved[line.substr(0, 66)] = s;
  }
  return solved;
}

std::string SolvedLine(const std::string& text, const Solved& s) {
  return text + " " + std::to_string(s.score) + (s.square == engine::kPass ? "" : " " + engine::SquareName(s.square));
}

// The exact scores of positions, read from the file and solved where it has none, with each
// newly solved one added to it at once.
class ExactScores {
 public:
  explicit ExactScores(std::string path) : path_(std::move(path)), known_(ReadSolved(path_)) {}

  // Solves on `jobs` threads every position of `positions` not known yet; with `best`, a best
  // move of each as well.
  void SolveAll(const std::vector<Position>& positions, int jobs, bool best) {
    std::vector<Position> unknown;
    for (const Position& p : positions) {
      const auto it = known_.find(Text(p));
      if (it == known_.end() || (best && it->second.square == engine::kPass)) unknown.push_back(p);
    }
    if (unknown.empty()) return;
    std::ofstream out(path_, std::ios::app);
    if (!out) {
      std::fprintf(stderr, "zaruki-accuracy: cannot write the solved positions to %s\n", path_.c_str());
      std::exit(1);
    }
    std::fprintf(stderr, "solving %zu positions...\n", unknown.size());
    const Clock::time_point begin = Clock::now();
    std::mutex lock;
    Parallel(static_cast<int>(unknown.size()), jobs, [&](int i) {
      const Position& p = unknown[static_cast<std::size_t>(i)];
      Solved s;
      if (engine::Moves(p) == 0 && engine::Moves(p.opponent, p.player) == 0) {
        s.score = engine::FinalScore(p);
      } else {
        engine::Search solver(22, nullptr, &engine::GamePatterns());
        const engine::SearchResult r = solver.Solve(p, Clock::time_point::max(), nullptr);
        s.score = r.score;
        if (best) s.square = r.square;
      }
      const std::lock_guard<std::mutex> hold(lock);
      known_[Text(p)] = s;
      out << SolvedLine(Text(p), s) << '\n' << std::flush;
    });
    std::fprintf(stderr, "solved in %.0f s\n", std::chrono::duration<double>(Clock::now() - begin).count());
  }

  const Solved& Of(const Position& p) const { return known_.at(Text(p)); }

 private:
  std::string path_;
  std::map<std::string, Solved> known_;
};

// The position after the side to move plays `square`.
Position After(const Position& p, int square) {
  return engine::Play(p, square, engine::Flips(square, p.player, p.opponent));
}

// What the search being measured answers for a position: its value in hundredths of a disc and
// its move (none from a search that gives only a value).
struct Answer {
  int value = 0;
  int square = engine::kPass;
  std::uint64_t nodes = 0;
};
struct Setup {
  int depth = 8;
  int threads = 1;
  double selectivity = 0;
  const engine::PatternWeights* patterns = nullptr;  // the ten features when null
};

// The searches the engine offers for a fixed depth, by the name --search gives them.
struct Searcher {
  const char* name;
  Answer (*answer)(const Position& p, const Setup& setup);
};
constexpr Searcher kSearchers[] = {
    // Deepened a ply at a time to the depth, as the levels search.
    {"think",
     [](const Position& p, const Setup& setup) {
       engine::Search search(20, nullptr, setup.patterns);
       search.SetThreads(setup.threads);
       search.SetSelectivity(setup.selectivity);
       const engine::SearchResult r = search.Think(p, setup.depth, Clock::time_point::max(), nullptr);
       return Answer{r.exact ? 100 * r.score : r.score, r.square, r.nodes};
     }},
    // One search of the whole depth with the whole window: a value, no move.
    {"value",
     [](const Position& p, const Setup& setup) {
       engine::Search search(20, nullptr, setup.patterns);
       search.SetSelectivity(setup.selectivity);
       return Answer{search.Value(p, setup.depth), engine::kPass, 0};
     }},
};

bool ReadNumber(const std::string& s, int& out) {
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), out);
  return error == std::errc() && end == s.data() + s.size() && out > 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: zaruki-accuracy [--depth D[,D...]] [--eval features|patterns|FILE] [--threads T] "
               "[--search think|value] [--selectivity C] [--positions N] [--jobs J] [--solved FILE]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> depths{8};
  std::string eval = "patterns";
  const Searcher* searcher = &kSearchers[0];
  std::string solvedPath = "build/accuracy-solved.txt";
  int threads = 1, count = 500, jobs = 1;
  double selectivity = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    if (arg == "--depth") {
      depths.clear();
      std::istringstream list(value);
      for (std::string d; std::getline(list, d, ',');) {
        int depth = 0;
        if (!ReadNumber(d, depth) || depth > 30) return Usage();
        depths.push_back(depth);
      }
      if (depths.empty()) return Usage();
    } else if (arg == "--eval") {
      eval = value;
    } else if (arg == "--search") {
      searcher = nullptr;
      for (const Searcher& s : kSearchers)
        if (value == s.name) searcher = &s;
      if (searcher == nullptr) return Usage();
    } else if (arg == "--selectivity") {
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), selectivity);
      if (error != std::errc() || end != value.data() + value.size() || selectivity < 0) return Usage();
    } else if (arg == "--solved") {
      solvedPath = value;
    } else if (arg == "--threads") {
      if (!ReadNumber(value, threads)) return Usage();
    } else if (arg == "--positions") {
      if (!ReadNumber(value, count)) return Usage();
    } else if (arg == "--jobs") {
      if (!ReadNumber(value, jobs)) return Usage();
    } else {
      return Usage();
    }
  }

  Setup setup;
  setup.threads = threads;
  setup.selectivity = selectivity;
  std::unique_ptr<engine::PatternWeights> fromFile;
  if (eval == "patterns") {
    setup.patterns = &engine::GamePatterns();
  } else if (eval != "features") {
    engine::PatternFit fit;
    if (!ReadPatternFile(eval, fit)) {
      std::fprintf(stderr, "zaruki-accuracy: %s is not a file of pattern values\n", eval.c_str());
      return 1;
    }
    fromFile = std::make_unique<engine::PatternWeights>(fit);
    setup.patterns = fromFile.get();
  }

  // Game n gives its position at 20 + n % 5 empty squares; the few games that end sooner give
  // none.
  std::vector<Position> positions;
  for (int first = 0; static_cast<int>(positions.size()) < count;) {
    const int games = count - static_cast<int>(positions.size()) + 16;
    std::vector<std::optional<Position>> played(static_cast<std::size_t>(games));
    Parallel(games, jobs, [&](int g) {
      played[static_cast<std::size_t>(g)] = GamePosition(first + g, kFewestEmpty + (first + g) % kEmptySpread);
    });
    for (const auto& p : played)
      if (p && static_cast<int>(positions.size()) < count) positions.push_back(*p);
    first += games;
  }

  ExactScores exact(solvedPath);
  exact.SolveAll(positions, jobs, true);
  for (const int depth : depths) {
    setup.depth = depth;
    std::vector<Answer> answers(positions.size());
    const Clock::time_point begin = Clock::now();
    Parallel(count, jobs, [&](int i) {
      answers[static_cast<std::size_t>(i)] = searcher->answer(positions[static_cast<std::size_t>(i)], setup);
    });
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    // Whether a move other than the solve's own best one is as good needs the position it leaves.
    std::vector<Position> after;
    for (int i = 0; i < count; ++i) {
      const Position& p = positions[static_cast<std::size_t>(i)];
      const int square = answers[static_cast<std::size_t>(i)].square;
      if (square != engine::kPass && square != exact.Of(p).square) after.push_back(After(p, square));
    }
    exact.SolveAll(after, jobs, false);
    double absolute = 0, signedSum = 0;
    double byEmpty[kEmptySpread] = {};
    int ofEmpty[kEmptySpread] = {};
    int best = 0, moved = 0;
    std::uint64_t nodes = 0;
    for (int i = 0; i < count; ++i) {
      const Position& p = positions[static_cast<std::size_t>(i)];
      const Solved& s = exact.Of(p);
      const Answer& a = answers[static_cast<std::size_t>(i)];
      const double difference = a.value / 100.0 - s.score;
      absolute += std::abs(difference);
      signedSum += difference;
      byEmpty[p.EmptyCount() - kFewestEmpty] += std::abs(difference);
      ++ofEmpty[p.EmptyCount() - kFewestEmpty];
      best += a.square != engine::kPass && (a.square == s.square || -exact.Of(After(p, a.square)).score == s.score);
      moved += a.square != engine::kPass;
      nodes += a.nodes;
    }
    if (selectivity > 0) std::printf("selectivity %.2f, ", selectivity);
    std::printf("depth %d, %s: mean absolute error %.2f discs (", depth, eval.c_str(), absolute / count);
    for (int e = 0; e < kEmptySpread; ++e)
      std::printf("%s%d empty %.2f", e ? ", " : "", kFewestEmpty + e, ofEmpty[e] ? byEmpty[e] / ofEmpty[e] : 0.0);
    std::printf("), mean error %+.2f; ", signedSum / count);
    if (moved > 0) std::printf("best move in %.1f %% of %d positions; ", 100.0 * best / moved, moved);
    std::printf("%d positions, %.1f s, %.0f nodes a position\n", count, seconds, static_cast<double>(nodes) / count);
    std::fflush(stdout);
  }
  return 0;
}
