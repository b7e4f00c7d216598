// zaruki-fit: fits the evaluation's weights to positions from the engine's own games, and prints
// them as the source file the engine is built with:
//
//   build/tools/zaruki-fit --games 3000 --rounds 1 --jobs 2 > engine/weights.h
//
// 1. Games: from the start, a few random moves, then a 2-ply search playing both sides with now
//    and then a random move, so that the positions vary. Every position with a move to make is
//    kept. The first round's games are played with weights set by hand in this file, each later
//    round's with the weights the round before fitted; nothing depends on the weights the engine
//    is built with.
// 2. Labels, all from the engine itself: a position with up to 16 empty squares is solved
//    exactly (its final disc difference with best play); one with more is given the value of a
//    4-ply search that judges its leaves with the weights already fitted for fewer empty squares.
//    So the fitting climbs from the end of the game to its start.
// 3. For each number of empty squares, the weights are the least-squares fit (with a small ridge)
//    of the labels on the features of the positions with that many empty squares, give or take one.
//
// The same options give the same file: the games are seeded, and each label is computed by a
// search of its own.
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/evaluation.h"
#include "tools/fitting.h"

namespace {

using engine::Bits;
using engine::Clock;
using engine::Features;
using engine::Position;
using engine::WeightTable;
namespace feature = engine::feature;

constexpr int kExactEmpties = 16;
constexpr int kLabelDepth = 4;

struct Sample {
  Position position;
  int empty = 0;
  int label = 0;  // hundredths of a disc, for the side to move
  bool labelled = false;
};

// Weights set by hand at four points of the game and drawn straight between them: what the first
// round's games are played with.
WeightTable StartingWeights() {
  struct Anchor {
    int empty;
    engine::Weights weights;
  };
  // mobility, potential mobility, corners, X-squares, C-squares, stable, edges, discs, parity, tempo
  const Anchor anchors[] = {{0, {20, 5, 300, -100, -50, 100, 20, 100, 150, 0}},
                            {16, {50, 15, 700, -250, -100, 120, 30, 30, 100, 0}},
                            {36, {70, 30, 900, -400, -150, 120, 20, -10, 20, 0}},
                            {60, {60, 25, 800, -350, -120, 100, 10, -20, 0, 0}}};
  WeightTable table{};
  for (int e = 0; e <= 60; ++e) {
    int a = 0;
    while (anchors[a + 1].empty < e) ++a;
    const Anchor& lo = anchors[a];
    const Anchor& hi = anchors[a + 1];
    for (int i = 0; i < feature::kCount; ++i) {
      table[e][i] = lo.weights[i] + (hi.weights[i] - lo.weights[i]) * (e - lo.empty) / (hi.empty - lo.empty);
    }
  }
  return table;
}

void PlayGame(int seed, const WeightTable& policy, std::vector<Sample>& out) {
  std::mt19937 rng(static_cast<std::uint32_t>(seed) * 7919u + 17u);
  const int randomPlies = std::uniform_int_distribution<int>(2, 12)(rng);
  engine::Search search(14, &policy);
  Position p = engine::kOpening;
  for (int ply = 0;; ++ply) {
    const Bits moves = engine::Moves(p);
    if (moves == 0) {
      if (engine::Moves(p.opponent, p.player) == 0) return;
      p = p.Passed();
      continue;
    }
    out.push_back({p, p.EmptyCount(), 0, false});
    int square;
    if (ply < randomPlies || std::uniform_int_distribution<int>(0, 9)(rng) == 0) {
      square = RandomMove(moves, rng);
    } else {
      square = search.Think(p, 2, Clock::time_point::max(), nullptr).square;
    }
    p = engine::Play(p, square, engine::Flips(square, p.player, p.opponent));
  }
}

// Solves (A + ridge I) x = b by Gaussian elimination with partial pivoting.
std::array<double, feature::kCount> SolveNormal(std::array<std::array<double, feature::kCount>, feature::kCount> a,
                                                std::array<double, feature::kCount> b, double ridge) {
  constexpr int n = feature::kCount;
  for (int i = 0; i < n; ++i) a[i][i] += ridge;
  for (int col = 0; col < n; ++col) {
    int pivot = col;
    for (int r = col + 1; r < n; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    std::swap(a[col], a[pivot]);
    std::swap(b[col], b[pivot]);
    for (int r = col + 1; r < n; ++r) {
      const double f = a[r][col] / a[col][col];
      for (int c = col; c < n; ++c) a[r][c] -= f * a[col][c];
      b[r] -= f * b[col];
    }
  }
  std::array<double, n> x{};
  for (int r = n - 1; r >= 0; --r) {
    double s = b[r];
    for (int c = r + 1; c < n; ++c) s -= a[r][c] * x[c];
    x[r] = s / a[r][r];
  }
  return x;
}

engine::Weights Fit(const std::vector<const Sample*>& samples) {
  std::array<std::array<double, feature::kCount>, feature::kCount> a{};
  std::array<double, feature::kCount> b{};
  for (const Sample* s : samples) {
    const Features f = engine::ComputeFeatures(s->position);
    for (int i = 0; i < feature::kCount; ++i) {
      for (int j = 0; j < feature::kCount; ++j) a[i][j] += static_cast<double>(f[i]) * f[j];
      b[i] += static_cast<double>(f[i]) * s->label;
    }
  }
  const std::array<double, feature::kCount> x = SolveNormal(a, b, 1.0 + 0.01 * static_cast<double>(samples.size()));
  engine::Weights w{};
  for (int i = 0; i < feature::kCount; ++i) w[i] = static_cast<int>(std::lround(x[i]));
  return w;
}

bool ReadNumber(const char* text, int& out) {
  const std::string s = text;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), out);
  return error == std::errc() && end == s.data() + s.size() && out > 0;
}

}  // namespace

WeightTable FitRound(const WeightTable& policy, int games, int jobs) {
  std::vector<std::vector<Sample>> perGame(static_cast<std::size_t>(games));
  Parallel(games, jobs, [&](int g) { PlayGame(g, policy, perGame[static_cast<std::size_t>(g)]); });
  std::vector<Sample> samples;
  for (auto& game : perGame) samples.insert(samples.end(), game.begin(), game.end());
  std::vector<std::vector<Sample*>> byEmpty(61);
  for (Sample& s : samples) byEmpty[static_cast<std::size_t>(s.empty)].push_back(&s);
  std::fprintf(stderr, "%zu positions from %d games\n", samples.size(), games);

  // The exact labels.
  std::vector<Sample*> endgame;
  for (int e = 1; e <= kExactEmpties; ++e) endgame.insert(endgame.end(), byEmpty[e].begin(), byEmpty[e].end());
  Parallel(static_cast<int>(endgame.size()), jobs, [&](int i) {
    engine::Search solver(16);
    Sample& s = *endgame[static_cast<std::size_t>(i)];
    s.label = 100 * solver.Solve(s.position, Clock::time_point::max(), nullptr).score;
    s.labelled = true;
  });
  std::fprintf(stderr, "solved %zu positions with up to %d empty squares\n", endgame.size(), kExactEmpties);

  // From the end of the game towards its start: label with the weights fitted so far, then fit.
  WeightTable table{};
  auto window = [&](int e) {
    std::vector<const Sample*> out;
    for (int k = std::max(1, e - 1); k <= std::min(60, e + 1); ++k)
      for (const Sample* s : byEmpty[static_cast<std::size_t>(k)])
        if (s->labelled) out.push_back(s);
    return out;
  };
  for (int e = 1; e <= 60; ++e) {
    if (e > kExactEmpties) {
      std::vector<Sample*>& here = byEmpty[static_cast<std::size_t>(e)];
      Parallel(static_cast<int>(here.size()), jobs, [&](int i) {
        engine::Search search(12, &table);
        Sample& s = *here[static_cast<std::size_t>(i)];
        s.label = search.Value(s.position, kLabelDepth);
        s.labelled = true;
      });
    }
    const std::vector<const Sample*> fitOn = window(e);
    table[static_cast<std::size_t>(e)] = Fit(fitOn);
    std::fprintf(stderr, "%2d empty: %zu positions\n", e, fitOn.size());
  }
  table[0] = table[1];
  return table;
}

int main(int argc, char** argv) {
  int games = 3000;
  int jobs = 1;
  int rounds = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    int* option = arg == "--games" ? &games : arg == "--jobs" ? &jobs : arg == "--rounds" ? &rounds : nullptr;
    if (option == nullptr || i + 1 >= argc || !ReadNumber(argv[++i], *option)) {
      std::fprintf(stderr, "usage: zaruki-fit [--games N] [--rounds R] [--jobs J] > engine/weights.h\n");
      return 2;
    }
  }

  WeightTable table = StartingWeights();
  for (int round = 1; round <= rounds; ++round) {
    std::fprintf(stderr, "round %d\n", round);
    table = FitRound(table, games, jobs);
  }

  std::printf(
      "// The evaluation's weights for each number of empty squares, in hundredths of a disc per unit\n"
      "// of each feature (the order of `feature::Feature`). Generated from the engine's own games by\n"
      "//   build/tools/zaruki-fit --games %d --rounds %d --jobs 2 > engine/weights.h\n"
      "// (the number of jobs changes nothing but the time it takes).\n"
      "// Do not edit by hand.\n"
      "#pragma once\n\n"
      "#include \"engine/evaluation.h\"\n\n"
      "namespace engine {\n\n"
      "// mobility, potential mobility, corners, X-squares, C-squares, stable, edges, discs, parity, tempo\n"
      "// clang-format off\n"
      "inline constexpr WeightTable kFittedWeights = {{\n",
      games, rounds);
  for (int e = 0; e <= 60; ++e) {
    std::printf("    {");
    for (int i = 0; i < feature::kCount; ++i) std::printf("%s%d", i ? ", " : "", table[e][i]);
    std::printf("},  // %d empty\n", e);
  }
  std::printf("}};\n// clang-format on\n\n}  // namespace engine\n");
  return 0;
}
