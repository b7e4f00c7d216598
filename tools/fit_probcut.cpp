// zaruki-fit-probcut: fits how well a shallow search foretells a deep one, which the selective
// search (Multi-ProbCut) cuts by, and writes it as the source file the engine is built with:
//
//   build/tools/zaruki-fit-probcut --positions 6000 --jobs 3 > engine/probcut.h
//
// 1. Positions: each from a game of its own, from the start with a few random moves, then a 2-ply
//    search by the patterns' values on both sides with now and then a random move, stopped at a
//    random number of empty squares from kFewest to kMost.
// 2. Values: each position is searched with the whole window at every depth from 0 to kDeepest
//    plies by the patterns' values, the non-selective search, a table of its own for each.
// 3. For each number of empty squares (with the positions up to kSpread squares either side):
//    the deep value as a line in the shallow one, where the shallow depth is the one the search
//    uses for each deep one (ProbCutShallow), fitted by least squares apart for even and odd
//    depths, which judge from different sides; and the spread of what the line misses, as a
//    plane in the two depths fitted to every pair of depths of one parity, so that it reaches the
//    deeper searches of the game beyond kDeepest.
//
// The same options give the same file, byte for byte, whatever the number of jobs: each position
// has its own seed and its own search, and the fit runs in one fixed order.
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/evaluation.h"
#include "engine/selective.h"
#include "tools/fitting.h"

namespace {

using engine::Bits;
using engine::Clock;
using engine::Position;

constexpr int kFewest = 10;
constexpr int kMost = 58;
// The deepest search made of each position, unless --deepest says otherwise.
constexpr int kDeepest = 11;
constexpr int kSpread = 3;
constexpr double kRandomMove = 0.05;

struct Sample {
  int empty = 0;
  std::vector<int> values;
  bool kept = false;
};

Sample Take(int index, int deepest) {
  std::mt19937 rng(static_cast<std::uint32_t>(20261219u + 7919u * static_cast<std::uint32_t>(index)));
  Sample s;
  const int target = std::uniform_int_distribution<int>(kFewest, kMost)(rng);
  const int randomPlies = std::uniform_int_distribution<int>(2, 10)(rng);
  engine::Search play(12, nullptr, &engine::GamePatterns());
  Position p = engine::kOpening;
  for (int ply = 0; p.EmptyCount() > target; ++ply) {
    const Bits moves = engine::Moves(p);
    if (moves == 0) {
      if (engine::Moves(p.opponent, p.player) == 0) return s;
      p = p.Passed();
      continue;
    }
    const bool random = ply < randomPlies || std::uniform_real_distribution<double>(0, 1)(rng) < kRandomMove;
    const int square = random ? RandomMove(moves, rng) : play.Think(p, 2, Clock::time_point::max(), nullptr).square;
    p = engine::Play(p, square, engine::Flips(square, p.player, p.opponent));
  }
  if (engine::Moves(p) == 0) return s;
  engine::Search search(18, nullptr, &engine::GamePatterns());
  for (int d = 0; d <= deepest; ++d) s.values.push_back(search.Value(p, d));
  s.empty = p.EmptyCount();
  s.kept = true;
  return s;
}

struct Line {
  double slope = 1;
  double offset = 0;
  double spread = 0;  // the root mean square of what the line misses
};

Line FitLine(const std::vector<const Sample*>& samples, int shallow, int deep) {
  // Too few positions tell nothing: the shallow value is taken as it is, with no spread.
  if (samples.size() < 3) return {};
  const double n = static_cast<double>(samples.size());
  double mx = 0, my = 0;
  for (const Sample* s : samples) {
    mx += s->values[static_cast<std::size_t>(shallow)] / n;
    my += s->values[static_cast<std::size_t>(deep)] / n;
  }
  double sxx = 0, sxy = 0;
  for (const Sample* s : samples) {
    const double x = s->values[static_cast<std::size_t>(shallow)] - mx;
    sxx += x * x;
    sxy += x * (s->values[static_cast<std::size_t>(deep)] - my);
  }
  Line line;
  line.slope = sxx > 0 ? sxy / sxx : 1;
  line.offset = my - line.slope * mx;
  double misses = 0;
  for (const Sample* s : samples) {
    const double e = s->values[static_cast<std::size_t>(deep)] -
                     (line.slope * s->values[static_cast<std::size_t>(shallow)] + line.offset);
    misses += e * e;
  }
  line.spread = n > 2 ? std::sqrt(misses / (n - 2)) : 0;
  return line;
}

// The least-squares plane z = c0 + c1 x + c2 y through the points.
std::array<double, 3> FitPlane(const std::vector<std::array<double, 3>>& points) {
  double m[3][4] = {};
  for (const auto& p : points) {
    const double row[3] = {1, p[0], p[1]};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) m[i][j] += row[i] * row[j];
      m[i][3] += row[i] * p[2];
    }
  }
  for (int i = 0; i < 3; ++i) {
    if (m[i][i] == 0) return {};
    for (int j = i + 1; j < 3; ++j) {
      const double f = m[j][i] / m[i][i];
      for (int k = i; k < 4; ++k) m[j][k] -= f * m[i][k];
    }
  }
  std::array<double, 3> c{};
  for (int i = 2; i >= 0; --i) {
    double v = m[i][3];
    for (int k = i + 1; k < 3; ++k) v -= m[i][k] * c[static_cast<std::size_t>(k)];
    c[static_cast<std::size_t>(i)] = v / m[i][i];
  }
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  int positions = 6000;
  int jobs = 1;
  int deepest = kDeepest;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    int* option = arg == "--positions" ? &positions
                  : arg == "--jobs"    ? &jobs
                  : arg == "--deepest" ? &deepest
                                       : nullptr;
    if (option == nullptr || i + 1 >= argc || !ReadPositive(argv[++i], *option) ||
        deepest <= engine::kProbCutFewestPlies) {
      std::fprintf(stderr, "usage: zaruki-fit-probcut [--positions N] [--jobs J] [--deepest D] > engine/probcut.h\n");
      return 2;
    }
  }
  const Clock::time_point begin = Clock::now();
  std::vector<Sample> samples(static_cast<std::size_t>(positions));
  Parallel(positions, jobs, [&](int i) { samples[static_cast<std::size_t>(i)] = Take(i, deepest); });
  std::fprintf(stderr, "%d positions searched to %d plies, %.0f s\n", positions, deepest,
               std::chrono::duration<double>(Clock::now() - begin).count());

  std::printf(
      "// How well a shallow search foretells a deep one, for the selective search, for each number\n"
      "// of empty squares: the deep value is slope * shallow value + offset (apart for even and odd\n"
      "// depths), give or take spread = base + perShallow * shallow depth + perDeep * deep depth, in\n"
      "// hundredths of a disc. Generated from the engine's own searches by\n"
      "//   build/tools/zaruki-fit-probcut --positions %d%s --jobs J > engine/probcut.h\n"
      "// (the number of jobs J changes nothing but the time it takes). Do not edit by hand.\n"
      "#pragma once\n\n#include \"engine/selective.h\"\n\nnamespace engine {\n\n"
      "// even slope, even offset, odd slope, odd offset, base, per shallow, per deep\n"
      "// clang-format off\ninline constexpr ProbCutTable kFittedProbCut = {{\n",
      positions, deepest == kDeepest ? "" : (" --deepest " + std::to_string(deepest)).c_str());
  for (int empty = 0; empty <= 60; ++empty) {
    const int centre = std::clamp(empty, kFewest + kSpread, kMost - kSpread);
    std::vector<const Sample*> near;
    for (const Sample& s : samples)
      if (s.kept && std::abs(s.empty - centre) <= kSpread) near.push_back(&s);
    Line parity[2];
    std::vector<std::array<double, 3>> spreads;
    for (int deep = engine::kProbCutFewestPlies; deep <= deepest; ++deep) {
      // The deepest pair of each parity gives the line the deeper searches use.
      parity[deep % 2] = FitLine(near, engine::ProbCutShallow(deep), deep);
      // The spread from every pair of depths of one parity, so that the plane is held by more
      // than the pairs the search uses.
      for (int shallow = deep % 2 == 0 ? 2 : 1; shallow < deep; shallow += 2)
        spreads.push_back({static_cast<double>(shallow), static_cast<double>(deep), FitLine(near, shallow, deep).spread});
    }
    const std::array<double, 3> plane = FitPlane(spreads);
    std::printf("    {%.4f, %.1f, %.4f, %.1f, %.1f, %.2f, %.2f},  // %d empty\n", parity[0].slope, parity[0].offset,
                parity[1].slope, parity[1].offset, plane[0], plane[1], plane[2], empty);
    std::fprintf(stderr, "%2d empty (%zu positions): spread %.0f + %.1f shallow + %.1f deep\n", empty, near.size(),
                 plane[0], plane[1], plane[2]);
  }
  std::printf("}};\n// clang-format on\n\n}  // namespace engine\n");
  return 0;
}
