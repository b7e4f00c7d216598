// zaruki-nodes: the engine's node signature, the number of positions its search and its solver
// go through over a fixed set of positions at fixed depths, on one thread.
//
//   zaruki-nodes
//
// A change meant to leave the search as it was (a file split, a renaming, a faster way to the same
// answers) must leave this number as it was; a change to the search says what its new number is.
// The positions come from random games with a fixed seed, played by the move generator alone, so
// they are the same whatever the search does. Each search starts with a fresh table and has no
// deadline, so nothing depends on the clock or the machine. Prints one line for each set and then
// the total; takes a few seconds.
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace {

using engine::Bits;
using engine::Clock;
using engine::Position;

// `count` positions with `empty` empty squares and at least two moves, each from a game of random
// moves. The moves are picked by the generator's raw output, whose sequence the language fixes.
std::vector<Position> RandomGamePositions(int empty, int count, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<Position> out;
  while (static_cast<int>(out.size()) < count) {
    Position p = engine::kOpening;
    while (p.EmptyCount() > empty) {
      Bits moves = engine::Moves(p);
      if (moves == 0) {
        if (engine::Moves(p.opponent, p.player) == 0) break;
        p = p.Passed();
        continue;
      }
      for (auto pick = rng() % static_cast<unsigned>(engine::Count(moves)); pick > 0; --pick) moves &= moves - 1;
      const int square = std::countr_zero(moves);
      p = engine::Play(p, square, engine::Flips(square, p.player, p.opponent));
    }
    if (p.EmptyCount() == empty && engine::Count(engine::Moves(p)) >= 2) out.push_back(p);
  }
  return out;
}

// Positions of the engine's own games (a few random moves, then level 3 on both sides) with 21 and
// 22 empty squares, where the solver orders its moves by short searches of each: random games
// leave few positions this near the end that solve in a second.
const char* const kLateGame[] = {
    "--OXXXX---XOXX-O---XOOOO--XXOOXO--XXOOXO--XXOOOO--XXOO-O-OOOOO-- X",
    "-OOOOO---OOXOO--XXOOOOOOXXOOXXOOXOXXOOOOX-XXO---X---OX------OX-- X",
    "-XXXXX----OOXO-X-XOOOOX-XXOXOOXX--OOXOXX---OOXXO---OOXX-----XXX- X",
};

std::uint64_t Report(const char* what, std::uint64_t nodes) {
  std::printf("%-58s %12llu\n", what, static_cast<unsigned long long>(nodes));
  return nodes;
}

// The middle-game search to `depth` plies from each position, judged by the features or by the
// patterns, and as selective as `selectivity` makes it.
std::uint64_t Searched(const std::vector<Position>& positions, int depth, bool patterns, double selectivity = 0) {
  std::uint64_t nodes = 0;
  for (const Position& p : positions) {
    engine::Search search(20, nullptr, patterns ? &engine::GamePatterns() : nullptr);
    search.SetSelectivity(selectivity);
    nodes += search.Think(p, depth, Clock::time_point::max(), nullptr).nodes;
  }
  return nodes;
}

// The exact solve of each position, its moves ordered by the features or by the patterns.
std::uint64_t Solved(const std::vector<Position>& positions, bool patterns) {
  std::uint64_t nodes = 0;
  for (const Position& p : positions) {
    engine::Search search(20, nullptr, patterns ? &engine::GamePatterns() : nullptr);
    nodes += search.Solve(p, Clock::time_point::max(), nullptr).nodes;
  }
  return nodes;
}

}  // namespace

int main() {
  const std::vector<Position> opening = RandomGamePositions(48, 6, 48);
  const std::vector<Position> middle = RandomGamePositions(36, 6, 36);
  const std::vector<Position> late = RandomGamePositions(26, 6, 26);
  const std::vector<Position> toTheEnd = RandomGamePositions(12, 6, 12);
  const std::vector<Position> fourteen = RandomGamePositions(14, 12, 14);
  const std::vector<Position> eighteen = RandomGamePositions(18, 4, 18);
  std::vector<Position> written;
  for (const char* text : kLateGame) {
    std::string error;
    written.push_back(engine::ParsePosition(text, error)->position);
  }

  std::uint64_t total = 0;
  total += Report("middle game, 48 empty, 6 positions, 9 plies, features", Searched(opening, 9, false));
  total += Report("middle game, 36 empty, 6 positions, 9 plies, features", Searched(middle, 9, false));
  total += Report("middle game, 36 empty, 6 positions, 9 plies, patterns", Searched(middle, 9, true));
  total += Report("middle game, 26 empty, 6 positions, 10 plies, patterns", Searched(late, 10, true));
  // The top level's selective search, deeper.
  const double selectivity = engine::LevelSettings(engine::kTopLevel).selectivity;
  total += Report("selective, 36 empty, 6 positions, 16 plies, patterns", Searched(middle, 16, true, selectivity));
  total += Report("selective, 26 empty, 6 positions, 16 plies, patterns", Searched(late, 16, true, selectivity));
  total += Report("to the end, 12 empty, 6 positions, features", Searched(toTheEnd, 60, false));
  total += Report("exact, 14 empty, 12 positions, features", Solved(fourteen, false));
  total += Report("exact, 18 empty, 4 positions, patterns", Solved(eighteen, true));
  total += Report("exact, 21 and 22 empty, 3 positions, patterns", Solved(written, true));
  std::printf("%-58s %12llu\n", "signature", static_cast<unsigned long long>(total));
  return 0;
}
