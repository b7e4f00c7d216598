// zaruki-match: two levels of the computer play each other and the score is counted.
//
//   zaruki-match LEVEL_A LEVEL_B [--openings N] [--jobs J] [--plies P]
//
// The games start from N fixed openings (default 100), each reached by P random moves (default
// 8) from the start with a fixed seed, so that every run plays the same openings. Each opening is
// played twice, A taking each colour once, so neither level profits from a lucky opening. Every
// move is given the top level's thinking time; the lower levels finish sooner by themselves.
// J games run at once (default 1), each on a thread of its own.
//
// Prints one line for each finished game and then the total from A's side: wins, draws, losses,
// the score rate (a win 1, a draw a half) with its 95 % interval, and the mean disc difference.
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "computer/computer.h"
#include "computer/levels.h"
#include "engine/engine.h"

namespace {

using engine::Bits;
using engine::Clock;
using engine::Position;

// Positions `plies` random moves from the start, each different, the side to move with a move.
std::vector<Position> Openings(int count, int plies) {
  std::vector<Position> out;
  std::set<std::pair<Bits, Bits>> seen;
  std::mt19937 rng(20261214);
  while (static_cast<int>(out.size()) < count) {
    Position p = engine::kOpening;
    for (int ply = 0; ply < plies; ++ply) {
      Bits moves = engine::Moves(p);
      if (moves == 0) break;
      int pick = std::uniform_int_distribution<int>(0, engine::Count(moves) - 1)(rng);
      while (pick-- > 0) moves &= moves - 1;
      const int square = std::countr_zero(moves);
      p = engine::Play(p, square, engine::Flips(square, p.player, p.opponent));
    }
    if (engine::Moves(p) == 0) continue;
    if (seen.insert({p.player, p.opponent}).second) out.push_back(p);
  }
  return out;
}

// Plays a game from `start`, `first` moving first; returns the final disc difference for `first`.
int Play(Position start, int first, int second) {
  Position p = start;
  bool firstToMove = true;
  for (;;) {
    const Bits moves = engine::Moves(p);
    if (moves == 0) {
      if (engine::Moves(p.opponent, p.player) == 0) {
        const int score = engine::FinalScore(p);
        return firstToMove ? score : -score;
      }
      p = p.Passed();
      firstToMove = !firstToMove;
      continue;
    }
    const int level = firstToMove ? first : second;
    const engine::Choice c = LevelMove(p, level, Clock::now() + engine::kTopLevelThinking, nullptr);
    if (c.square < 0 || (moves & engine::Bit(c.square)) == 0) {
      std::fprintf(stderr, "zaruki-match: level %d answered an illegal move\n", level);
      std::exit(3);
    }
    p = engine::Play(p, c.square, engine::Flips(c.square, p.player, p.opponent));
    firstToMove = !firstToMove;
  }
}

bool ReadNumber(const char* text, int& out) {
  const std::string s = text;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), out);
  return error == std::errc() && end == s.data() + s.size();
}

int Usage() {
  std::fprintf(stderr, "usage: zaruki-match LEVEL_A LEVEL_B [--openings N] [--jobs J] [--plies P]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> levels;
  int openings = 100;
  int jobs = 1;
  int plies = 8;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    int* option = arg == "--openings" ? &openings : arg == "--jobs" ? &jobs : arg == "--plies" ? &plies : nullptr;
    if (option != nullptr) {
      if (i + 1 >= argc || !ReadNumber(argv[++i], *option) || *option < 1) return Usage();
      continue;
    }
    int level = 0;
    if (!ReadNumber(argv[i], level) || level < kFirstLevel || level > kTopLevel) return Usage();
    levels.push_back(level);
  }
  if (levels.size() != 2) return Usage();
  const int a = levels[0];
  const int b = levels[1];

  const std::vector<Position> starts = Openings(openings, plies);
  const int games = 2 * openings;
  std::vector<int> results(static_cast<std::size_t>(games));
  std::atomic<int> next{0};
  std::mutex print;
  const Clock::time_point begin = Clock::now();
  auto worker = [&] {
    for (int game; (game = next.fetch_add(1)) < games;) {
      const Position& start = starts[static_cast<std::size_t>(game / 2)];
      // Even games: A moves first from the opening; odd games: B does.
      const bool aFirst = game % 2 == 0;
      const int firstScore = Play(start, aFirst ? a : b, aFirst ? b : a);
      const int score = aFirst ? firstScore : -firstScore;
      results[static_cast<std::size_t>(game)] = score;
      const std::lock_guard<std::mutex> lock(print);
      std::printf("game %3d  opening %3d  level %d first  level %d %+d\n", game + 1, game / 2 + 1, aFirst ? a : b, a,
                  score);
      std::fflush(stdout);
    }
  };
  std::vector<std::thread> threads;
  for (int j = 0; j < jobs; ++j) threads.emplace_back(worker);
  for (auto& t : threads) t.join();

  int wins = 0, draws = 0, losses = 0;
  double discs = 0;
  for (int r : results) {
    wins += r > 0;
    draws += r == 0;
    losses += r < 0;
    discs += r;
  }
  const double n = games;
  const double rate = (wins + 0.5 * draws) / n;
  double variance = 0;
  for (int r : results) {
    const double s = r > 0 ? 1.0 : r == 0 ? 0.5 : 0.0;
    variance += (s - rate) * (s - rate);
  }
  variance /= n;
  const double margin = 1.96 * std::sqrt(variance / n);
  std::printf(
      "level %d against level %d: %d games, %d wins, %d draws, %d losses; score %.1f %% (95 %% interval %.1f to "
      "%.1f %%); mean disc difference %+.1f; %.0f s\n",
      a, b, games, wins, draws, losses, 100 * rate, 100 * std::max(0.0, rate - margin),
      100 * std::min(1.0, rate + margin), discs / n, std::chrono::duration<double>(Clock::now() - begin).count());
  return 0;
}
