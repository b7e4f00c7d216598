// zaruki-fit-patterns: fits the values of the evaluation's patterns to positions from the engine's
// own games, and writes them in the form the game is built with:
//
//   build/tools/zaruki-fit-patterns --games 20000 --jobs 2 > engine/patterns.bin
//
// 1. Games: from the start, 4 to 12 random moves, then a 3-ply search with the ten features
//    playing both sides, a random move now and then so that the positions vary. Every position
//    where the side to move has a move is kept.
// 2. Labels, all from the engine itself, from the end of the game back to its start: a position
//    with up to 16 empty squares is solved exactly (its final disc difference with best play);
//    one with more gets the value of a 4-ply search whose leaves, four squares nearer the end, are
//    judged by the patterns' values already fitted for them.
// 3. The values of each stage (four numbers of empty squares) are the least-squares fit, with a
//    small ridge, of the labels of that stage's positions; one position in ten is held out, and
//    the error on those is printed with the other figures on standard error.
//
// The same options give the same file, byte for byte, whatever the number of jobs: each game has
// its own seed, each label its own search, and the fit runs in one fixed order.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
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
using engine::Position;
namespace pattern = engine::pattern;

constexpr int kExactEmpties = 16;
constexpr int kLabelDepth = 4;
constexpr int kPlayDepth = 3;
constexpr double kRandomMove = 0.1;
constexpr double kRidge = 16.0;
constexpr int kRounds = 200;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

std::vector<Position> PlayGame(int game) {
  std::mt19937 rng(static_cast<std::uint32_t>(20261214u + 7919u * static_cast<std::uint32_t>(game)));
  engine::Search search(14);
  std::vector<Position> kept;
  Position p = engine::kOpening;
  const int randomPlies = std::uniform_int_distribution<int>(4, 12)(rng);
  for (int ply = 0;; ++ply) {
    const Bits moves = engine::Moves(p);
    if (moves == 0) {
      if (engine::Moves(p.opponent, p.player) == 0) break;
      p = p.Passed();
      continue;
    }
    kept.push_back(p);
    int square;
    if (ply < randomPlies || std::uniform_real_distribution<double>(0, 1)(rng) < kRandomMove) {
      square = RandomMove(moves, rng);
    } else {
      square = search.Think(p, kPlayDepth, Clock::time_point::max(), nullptr).square;
    }
    p = engine::Play(p, square, engine::Flips(square, p.player, p.opponent));
  }
  return kept;
}

struct Sample {
  int ids[engine::kPatternReadings];
  double scalars[pattern::kScalars];
  double label;  // hundredths of a disc
};

// The unknowns of a stage: the scalars, then each pattern's classes of fillings.
struct Layout {
  int offset[pattern::kCount];
  int total;
};
Layout MakeLayout() {
  Layout l{};
  l.total = pattern::kScalars;
  for (int pat = 0; pat < pattern::kCount; ++pat) {
    l.offset[pat] = l.total;
    l.total += engine::PatternCanonicalCount(pat);
  }
  return l;
}

Sample MakeSample(const Position& p, const Layout& layout, double label) {
  Sample s{};
  int fillings[engine::kPatternReadings];
  engine::ReadPatterns(p, fillings);
  for (int r = 0; r < engine::kPatternReadings; ++r) {
    const int pat = engine::PatternOfReading(r);
    s.ids[r] = layout.offset[pat] + engine::PatternCanonical(pat, fillings[r]);
  }
  s.scalars[pattern::kConstant] = 1;
  s.scalars[pattern::kOdd] = p.EmptyCount() & 1;
  s.scalars[pattern::kOwnMoves] = engine::Count(engine::Moves(p.player, p.opponent));
  s.scalars[pattern::kOtherMoves] = engine::Count(engine::Moves(p.opponent, p.player));
  s.label = label;
  return s;
}

double Predict(const Sample& s, const std::vector<double>& w) {
  double v = 0;
  for (int k = 0; k < pattern::kScalars; ++k) v += s.scalars[k] * w[static_cast<std::size_t>(k)];
  for (int id : s.ids) v += w[static_cast<std::size_t>(id)];
  return v;
}

// (XᵀX + ridge) v, X being the samples' rows.
void Multiply(const std::vector<Sample>& samples, const std::vector<double>& v, std::vector<double>& out) {
  std::fill(out.begin(), out.end(), 0.0);
  for (const Sample& s : samples) {
    const double t = Predict(s, v);
    for (int k = 0; k < pattern::kScalars; ++k) out[static_cast<std::size_t>(k)] += s.scalars[k] * t;
    for (int id : s.ids) out[static_cast<std::size_t>(id)] += t;
  }
  for (std::size_t i = pattern::kScalars; i < out.size(); ++i) out[i] += kRidge * v[i];
}

// The ridge least-squares fit by conjugate gradients, preconditioned by the diagonal.
std::vector<double> Fit(const std::vector<Sample>& samples, int unknowns) {
  const auto n = static_cast<std::size_t>(unknowns);
  std::vector<double> diagonal(n, 0.0), b(n, 0.0);
  for (std::size_t i = pattern::kScalars; i < n; ++i) diagonal[i] = kRidge;
  for (const Sample& s : samples) {
    for (int k = 0; k < pattern::kScalars; ++k) {
      diagonal[static_cast<std::size_t>(k)] += s.scalars[k] * s.scalars[k];
      b[static_cast<std::size_t>(k)] += s.scalars[k] * s.label;
    }
    for (int id : s.ids) {
      diagonal[static_cast<std::size_t>(id)] += 1;
      b[static_cast<std::size_t>(id)] += s.label;
    }
  }
  for (double& d : diagonal) d = d > 0 ? d : 1;
  std::vector<double> w(n, 0.0), r = b, z(n), p(n), q(n);
  for (std::size_t i = 0; i < n; ++i) z[i] = r[i] / diagonal[i];
  p = z;
  double rz = 0;
  for (std::size_t i = 0; i < n; ++i) rz += r[i] * z[i];
  for (int round = 0; round < kRounds && rz > 0; ++round) {
    Multiply(samples, p, q);
    double pq = 0;
    for (std::size_t i = 0; i < n; ++i) pq += p[i] * q[i];
    if (pq <= 0) break;
    const double step = rz / pq;
    for (std::size_t i = 0; i < n; ++i) {
      w[i] += step * p[i];
      r[i] -= step * q[i];
      z[i] = r[i] / diagonal[i];
    }
    double next = 0;
    for (std::size_t i = 0; i < n; ++i) next += r[i] * z[i];
    for (std::size_t i = 0; i < n; ++i) p[i] = z[i] + (next / rz) * p[i];
    rz = next;
  }
  return w;
}

double RootMeanSquare(const std::vector<Sample>& samples, const std::vector<double>& w) {
  double sum = 0;
  for (const Sample& s : samples) {
    const double e = Predict(s, w) - s.label;
    sum += e * e;
  }
  return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

std::int16_t Rounded(double v) { return static_cast<std::int16_t>(std::clamp(std::lround(v), -32767L, 32767L)); }

bool ReadNumber(const char* text, int& out) {
  const std::string s = text;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), out);
  return error == std::errc() && end == s.data() + s.size() && out > 0;
}

}  // namespace

int main(int argc, char** argv) {
  int games = 20000;
  int jobs = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    int* option = arg == "--games" ? &games : arg == "--jobs" ? &jobs : nullptr;
    if (option == nullptr || i + 1 >= argc || !ReadNumber(argv[++i], *option)) {
      std::fprintf(stderr, "usage: zaruki-fit-patterns [--games N] [--jobs J] > engine/patterns.bin\n");
      return 2;
    }
  }
  const Clock::time_point begin = Clock::now();

  std::vector<std::vector<Position>> played(static_cast<std::size_t>(games));
  Parallel(games, jobs, [&](int g) { played[static_cast<std::size_t>(g)] = PlayGame(g); });
  // The positions of each stage, in the order of the games.
  std::vector<std::vector<Position>> byStage(engine::kPatternStages);
  std::size_t total = 0;
  for (const auto& game : played) {
    for (const Position& p : game) byStage[static_cast<std::size_t>(engine::PatternStage(p.EmptyCount()))].push_back(p);
    total += game.size();
  }
  played.clear();
  std::fprintf(stderr, "%d games, %zu positions, %.0f s\n", games, total, Seconds(begin));

  const Layout layout = MakeLayout();
  engine::PatternFit fit;
  for (auto& stage : fit) {
    for (int pat = 0; pat < pattern::kCount; ++pat)
      stage.values[static_cast<std::size_t>(pat)].assign(static_cast<std::size_t>(engine::PatternCanonicalCount(pat)), 0);
  }
  std::unique_ptr<engine::PatternWeights> sofar;
  double heldOutSum = 0;
  std::size_t heldOutCount = 0;
  for (int stage = 0; stage < engine::kPatternStages; ++stage) {
    const Clock::time_point stageBegin = Clock::now();
    const std::vector<Position>& positions = byStage[static_cast<std::size_t>(stage)];
    std::vector<double> labels(positions.size());
    Parallel(static_cast<int>(positions.size()), jobs, [&](int i) {
      const Position& p = positions[static_cast<std::size_t>(i)];
      if (p.EmptyCount() <= kExactEmpties) {
        thread_local engine::Search solver(20);
        labels[static_cast<std::size_t>(i)] = 100.0 * solver.Solve(p, Clock::time_point::max(), nullptr).score;
      } else {
        engine::Search search(14, nullptr, sofar.get());
        labels[static_cast<std::size_t>(i)] = search.Value(p, kLabelDepth);
      }
    });
    std::vector<Sample> train, held;
    for (std::size_t i = 0; i < positions.size(); ++i)
      (i % 10 == 9 ? held : train).push_back(MakeSample(positions[i], layout, labels[i]));
    const std::vector<double> w = Fit(train, layout.total);

    engine::PatternStageValues& values = fit[static_cast<std::size_t>(stage)];
    for (int k = 0; k < pattern::kScalars; ++k) values.scalars[static_cast<std::size_t>(k)] = Rounded(w[static_cast<std::size_t>(k)]);
    for (int pat = 0; pat < pattern::kCount; ++pat) {
      auto& v = values.values[static_cast<std::size_t>(pat)];
      for (std::size_t c = 0; c < v.size(); ++c) v[c] = Rounded(w[static_cast<std::size_t>(layout.offset[pat]) + c]);
    }
    sofar = std::make_unique<engine::PatternWeights>(fit);
    const double heldOut = RootMeanSquare(held, w);
    heldOutSum += heldOut * heldOut * static_cast<double>(held.size());
    heldOutCount += held.size();
    std::fprintf(stderr,
                 "stage %2d (%2d-%2d empty): %7zu positions, error %.2f discs on those fitted, %.2f on %zu held out, "
                 "%.0f s\n",
                 stage, stage == 0 ? 1 : 4 * stage + 1, 4 * stage + 4, positions.size(), RootMeanSquare(train, w) / 100,
                 heldOut / 100, held.size(), Seconds(stageBegin));
  }
  const std::string bytes = engine::EncodePatterns(fit);
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fprintf(stderr, "held out in all: error %.2f discs; %zu bytes written; %.0f s in all\n",
               std::sqrt(heldOutSum / static_cast<double>(std::max<std::size_t>(heldOutCount, 1))) / 100, bytes.size(),
               Seconds(begin));
  return 0;
}
