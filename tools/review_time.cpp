// zaruki-review-time: how long the review takes, on games the engine plays against itself.
//
//   zaruki-review-time [--games N] [--depth D] [--exact E]
//
// Each game starts with four random moves, then level 3 plays both sides to the end; games that
// end before the board is full are skipped, so every game has 60 moves. For each game it prints
// the time to review the whole game, the time to the first verdict when the moves are judged from
// the first and from the last, and the slowest single move; then the medians. Times are processor
// time of the one thread that does the work, and the clock time beside it.
#include <time.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "review/review.h"

namespace {

using engine::Bits;
using engine::Clock;
using engine::Position;

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double WallSeconds() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

// A game of 60 moves, or nothing when it ends sooner.
std::vector<Move> SelfPlayedGame(std::mt19937& rng) {
  std::vector<Move> moves;
  Position p = engine::kOpening;
  std::int16_t toMove = WHITE;
  for (;;) {
    Bits legal = engine::Moves(p);
    if (legal == 0) {
      if (engine::Moves(p.opponent, p.player) == 0) break;
      p = p.Passed();
      toMove = Opposite(toMove);
      continue;
    }
    int square;
    if (moves.size() < 4) {
      int pick = std::uniform_int_distribution<int>(0, engine::Count(legal) - 1)(rng);
      while (pick-- > 0) legal &= legal - 1;
      square = std::countr_zero(legal);
    } else {
      square = engine::ChooseMove(p, 3, Clock::time_point::max(), nullptr).square;
    }
    moves.push_back({static_cast<std::int16_t>(square % 8 + 1), static_cast<std::int16_t>(square / 8 + 1), toMove});
    p = engine::Play(p, square, engine::Flips(square, p.player, p.opponent));
    toMove = Opposite(toMove);
  }
  if (moves.size() != 60) moves.clear();
  return moves;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

int Usage() {
  std::fprintf(stderr, "usage: zaruki-review-time [--games N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int games = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--games" && i + 1 < argc) {
      const std::string value = argv[++i];
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), games);
      if (error != std::errc() || end != value.data() + value.size() || games < 1) return Usage();
      continue;
    }
    return Usage();
  }

  std::printf("searched before %d empty squares at %d plies, solved from %d\n", review::kExactEmpties + 1,
              review::kSearchDepth, review::kExactEmpties);
  std::printf("%-5s %10s %10s %10s %14s %14s %20s\n", "game", "whole (s)", "searched", "clock (s)", "first, move 1",
              "first, move 60", "slowest move (s)");
  std::mt19937 rng(2024);
  std::vector<double> whole;
  std::vector<double> fromFirst;
  std::vector<double> fromLast;
  std::vector<double> slowest;
  for (int game = 1; game <= games;) {
    const std::vector<Move> moves = SelfPlayedGame(rng);
    if (moves.empty()) continue;
    const std::vector<review::Ply> plies = review::Plies(moves);
    double total = 0;
    double searched = 0;
    double worst = 0;
    int worstNumber = 0;
    const double wallStart = WallSeconds();
    std::vector<double> each;
    for (const review::Ply& ply : plies) {
      const double start = CpuSeconds();
      const auto verdict = review::Judge(ply);
      const double took = CpuSeconds() - start;
      if (!verdict) return 1;
      each.push_back(took);
      total += took;
      if (!verdict->exact) searched += took;
      if (took > worst) {
        worst = took;
        worstNumber = ply.number;
      }
    }
    const double wall = WallSeconds() - wallStart;
    whole.push_back(total);
    fromFirst.push_back(each.front());
    fromLast.push_back(each.back());
    slowest.push_back(worst);
    char worstText[32];
    std::snprintf(worstText, sizeof worstText, "%.3f (move %d)", worst, worstNumber);
    std::printf("%-5d %10.2f %10.2f %10.2f %14.3f %14.3f %20s\n", game, total, searched, wall, each.front(),
                each.back(), worstText);
    std::fflush(stdout);
    ++game;
  }
  std::printf("%-5s %10.2f %10s %10s %14.3f %14.3f %20.3f\n", "median", Median(whole), "", "", Median(fromFirst),
              Median(fromLast), Median(slowest));
  return 0;
}
