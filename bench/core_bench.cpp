// Benchmarks of the rules and the computer. They print figures and judge nothing; for steady
// numbers run them with repetitions, for instance
//   core_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// The window is a no-op here, so the figures are the game logic alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "computer/computer.h"
#include "rules/game_state.h"
#include "rules/rules.h"
#include "window/null_window.h"

namespace {

GameState Opening() {
  GameState g;
  g.boardSize = 8;
  g.cellSize = 30;
  g.board[4][4] = BLACK;
  g.board[5][5] = BLACK;
  g.board[5][4] = WHITE;
  g.board[4][5] = WHITE;
  g.moveColor = BLACK;
  g.discCount[BLACK] = 2;
  g.discCount[WHITE] = 2;
  g.playing = 1;
  return g;
}

struct Square {
  std::int16_t c, r;
};

// The squares where the side to move turns a disc, found the way the game finds them: a trial
// disc, the eight rays, the disc taken back.
void LegalSquares(GameState& g, std::vector<Square>& out) {
  out.clear();
  for (std::int16_t c = 1; c <= 8; ++c) {
    for (std::int16_t r = 1; r <= 8; ++r) {
      if (g.board[c][r] != EMPTY) continue;
      g.col = c;
      g.row = r;
      g.flipCount = 0;
      g.moveColor = Opposite(g.moveColor);
      g.board[c][r] = g.moveColor;
      ForEachDirection(g, [&] { CountRay(g, g.col, g.row, g.dirX, g.dirY); });
      g.moveColor = Opposite(g.moveColor);
      g.board[c][r] = EMPTY;
      if (g.flipCount != 0) out.push_back({c, r});
    }
  }
}

// One game between two random players, each move and pass made as a press makes it, with the
// pass and end checks after each. Every position before a move or pass goes into `positions`.
int PlayRandomGame(std::mt19937& rng, WindowServices& w, std::vector<GameState>* positions) {
  GameState g = Opening();
  std::vector<Square> legal;
  int moves = 0;
  while (g.playing == 1) {
    if (positions != nullptr) positions->push_back(g);
    if (g.mustPass == 1) {
      ShowPass(w, g.moveColor);
      g.moveColor = Opposite(g.moveColor);
      g.moveMade = 0;
    } else {
      LegalSquares(g, legal);
      const Square s = legal[std::uniform_int_distribution<std::size_t>(0, legal.size() - 1)(rng)];
      g.col = s.c;
      g.row = s.r;
      g.moveColor = Opposite(g.moveColor);
      g.board[g.col][g.row] = g.moveColor;
      g.moveMade = 0;
      ForEachDirection(g, [&] { FlipRay(g, w, g.col, g.row, g.dirX, g.dirY); });
      ++moves;
    }
    CheckMustPass(g, g.col, g.row);
    CheckGameEnd(g, w);
  }
  return moves;
}

// A few hundred positions from the openings to the ends of random games, the same every run.
const std::vector<GameState>& Positions() {
  static const std::vector<GameState> positions = [] {
    std::vector<GameState> out;
    std::mt19937 rng(20240601);
    NullWindow w;
    for (int game = 0; game < 6; ++game) PlayRandomGame(rng, w, &out);
    return out;
  }();
  return positions;
}

void BM_CheckMustPass_Opening(benchmark::State& state) {
  GameState g = Opening();
  for (auto _ : state) {
    CheckMustPass(g, g.col, g.row);
    benchmark::DoNotOptimize(g.mustPass);
  }
}
BENCHMARK(BM_CheckMustPass_Opening);

// The slowest case: 60 empty squares and not one of them turns a disc, so all are tried.
void BM_CheckMustPass_NoMove(benchmark::State& state) {
  GameState g = Opening();
  g.board[5][4] = BLACK;
  g.board[4][5] = BLACK;
  g.discCount[BLACK] = 4;
  g.discCount[WHITE] = 0;
  for (auto _ : state) {
    CheckMustPass(g, g.col, g.row);
    benchmark::DoNotOptimize(g.mustPass);
  }
}
BENCHMARK(BM_CheckMustPass_NoMove);

void BM_CheckMustPass_RandomGames(benchmark::State& state) {
  std::vector<GameState> positions = Positions();
  std::size_t i = 0;
  for (auto _ : state) {
    GameState& g = positions[i];
    CheckMustPass(g, g.col, g.row);
    benchmark::DoNotOptimize(g.mustPass);
    i = i + 1 == positions.size() ? 0 : i + 1;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["positions"] = static_cast<double>(positions.size());
}
BENCHMARK(BM_CheckMustPass_RandomGames);

void BM_RandomGame(benchmark::State& state) {
  NullWindow w;
  std::mt19937 rng(7);
  std::int64_t moves = 0;
  for (auto _ : state) moves += PlayRandomGame(rng, w, nullptr);
  state.SetItemsProcessed(state.iterations());
  state.counters["movesPerGame"] =
      benchmark::Counter(static_cast<double>(moves) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_RandomGame)->Unit(benchmark::kMicrosecond);

// The computer's decision without its pause: every empty square tried and weighted.
void BM_ChooseComputerSquare(benchmark::State& state) {
  std::vector<GameState> positions = Positions();
  std::size_t i = 0;
  for (auto _ : state) {
    GameState& g = positions[i];
    std::int16_t col = 0;
    std::int16_t row = 0;
    benchmark::DoNotOptimize(ChooseComputerSquare(g, col, row));
    benchmark::DoNotOptimize(col);
    i = i + 1 == positions.size() ? 0 : i + 1;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["positions"] = static_cast<double>(positions.size());
}
BENCHMARK(BM_ChooseComputerSquare);

// The computer against itself from the opening to the end, each turn as after its pause.
void BM_ComputerAgainstItself(benchmark::State& state) {
  NullWindow w;
  std::int64_t turns = 0;
  for (auto _ : state) {
    GameState g = Opening();
    while (g.playing == 1) {
      ComputerPlay(g, w);
      CheckMustPass(g, g.col, g.row);
      CheckGameEnd(g, w);
      ++turns;
    }
    benchmark::DoNotOptimize(g.discCount[BLACK]);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["turnsPerGame"] =
      benchmark::Counter(static_cast<double>(turns) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ComputerAgainstItself)->Unit(benchmark::kMicrosecond);

}  // namespace
