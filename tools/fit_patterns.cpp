// zaruki-fit-patterns: fits the values of the evaluation's patterns to positions from the engine's
// own games, and writes them in the form the game is built with:
//
//   build/tools/zaruki-fit-patterns --work build/fit --jobs 10 > engine/patterns.bin
//
// Options, with what the game's file was made with: --games N (300000), --exact-empties E (16),
// --label-depth D (6), --rounds R (200) of the fit's conjugate gradients, --work FOLDER
// (build/fit), --jobs J (1), the threads it works on.
//
// 1. Games: N games from the start, 4 to 12 random moves, then a 4-ply search with the ten features
//    playing both sides, a random move one time in ten, so that the positions vary. Every
//    position where the side to move has a move is kept, once: a position met again, in the same
//    game or another, or as a turn or reflection of one already met, is dropped.
// 2. Labels, all from the engine itself, from the end of the game back to its start: a position
//    with up to E empty squares is solved exactly (its final disc difference with best play);
//    one with more gets the value of a D-ply search whose leaves, D squares nearer the end, are
//    judged by the patterns' values already fitted for them.
// 3. The values of each stage are the least-squares fit, with a small ridge, of the labels of the
//    positions with that stage's numbers of empty squares; one position in ten is held out, and
//    the error on those is printed with the other figures on standard error.
//
// Each part's results are kept in the work folder: the games' positions, the labels of each
// number of empty squares, the values of each stage. A run that is stopped goes on from where it
// was when started again; a file made with other options, or over other labels or values, is made
// again. Only the output is the shipped file; the folder may be removed once it is written.
//
// The same options give the same file, byte for byte, whatever the number of jobs: each game has
// its own seed, each label its own search, and the fit adds its sums in one fixed order.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/evaluation.h"
#include "tools/fitting.h"

namespace {

using engine::Bits;
using engine::Clock;
using engine::Position;
namespace pattern = engine::pattern;

// The versions of what the files of the work folder hold: a change to how games are played, or
// to how a stage is fitted, changes its number, so that no file made the old way is taken for a
// new one. Labels name the games and the values they were searched over.
constexpr int kGamesVersion = 1;
constexpr int kFitVersion = 2;
constexpr int kPlayDepth = 4;
constexpr int kRandomMoveOneIn = 10;
constexpr double kRidge = 16.0;

struct Options {
  int games = 300000;
  int exactEmpties = 16;  // solved exactly up to this many empty squares
  int labelDepth = 6;     // plies searched for the labels of the others
  int rounds = 200;       // of the fit's conjugate gradients
  int jobs = 1;
  std::string work = "build/fit";
};

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// ---- The files of the work folder ----

// A 64-bit digest of bytes (FNV-1a): what a file was made from, named in its header.
std::uint64_t Digest(std::string_view bytes, std::uint64_t h = 14695981039346656037ull) {
  for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h;
}

// A kept file is a header line naming what it holds and what it was made from, then its data.
bool ReadKept(const std::filesystem::path& path, const std::string& header, std::string& data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  if (!std::getline(in, line) || line != header) return false;
  data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Written beside its place and then moved there, so that a stopped run leaves no half of a file.
void WriteKept(const std::filesystem::path& path, const std::string& header, std::string_view data) {
  const std::filesystem::path part = path.string() + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << header << '\n';
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out) {
      std::fprintf(stderr, "zaruki-fit-patterns: cannot write %s\n", part.c_str());
      std::exit(1);
    }
  }
  std::filesystem::rename(part, path);
}

template <typename T>
std::string_view BytesOf(const std::vector<T>& v) {
  return {reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T)};
}
template <typename T>
bool FromBytes(const std::string& bytes, std::vector<T>& v) {
  if (bytes.size() % sizeof(T) != 0) return false;
  v.resize(bytes.size() / sizeof(T));
  if (!bytes.empty()) std::memcpy(v.data(), bytes.data(), bytes.size());
  return true;
}

// ---- 1. Games ----

std::vector<Position> PlayGame(int game) {
  std::mt19937 rng(static_cast<std::uint32_t>(20270117u + 7919u * static_cast<std::uint32_t>(game)));
  engine::Search search(14);
  std::vector<Position> kept;
  Position p = engine::kOpening;
  const int randomPlies = 4 + static_cast<int>(rng() % 9);
  for (int ply = 0;; ++ply) {
    const Bits moves = engine::Moves(p);
    if (moves == 0) {
      if (engine::Moves(p.opponent, p.player) == 0) break;
      p = p.Passed();
      continue;
    }
    kept.push_back(p);
    int square;
    if (ply < randomPlies || rng() % kRandomMoveOneIn == 0) {
      square = RandomMove(moves, rng);
    } else {
      square = search.Think(p, kPlayDepth, Clock::time_point::max(), nullptr).square;
    }
    p = engine::Play(p, square, engine::Flips(square, p.player, p.opponent));
  }
  return kept;
}

// The least of a position's eight turns and reflections: one key for all of them.
std::pair<Bits, Bits> Canonical(const Position& p) {
  std::pair<Bits, Bits> least{p.player, p.opponent};
  for (int how = 1; how < 8; ++how)
    least = std::min(least, {engine::TurnBoard(how, p.player), engine::TurnBoard(how, p.opponent)});
  return least;
}

// The positions of `games` games, each once, by their number of empty squares, in the order of
// the games.
std::vector<std::vector<Position>> PlayGames(const Options& o) {
  const std::string header =
      "zaruki-fit-patterns positions v" + std::to_string(kGamesVersion) + " games=" + std::to_string(o.games);
  const std::filesystem::path path = std::filesystem::path(o.work) / "positions.bin";
  std::vector<std::vector<Position>> byEmpty(61);
  std::string bytes;
  std::vector<Position> all;
  std::vector<std::uint32_t> counts;
  if (ReadKept(path, header, bytes) && bytes.size() >= 61 * sizeof(std::uint32_t)) {
    FromBytes(bytes.substr(0, 61 * sizeof(std::uint32_t)), counts);
    FromBytes(bytes.substr(61 * sizeof(std::uint32_t)), all);
    std::size_t at = 0;
    for (int e = 0; e <= 60; ++e) {
      byEmpty[static_cast<std::size_t>(e)].assign(
          all.begin() + static_cast<std::ptrdiff_t>(at),
          all.begin() + static_cast<std::ptrdiff_t>(at + counts[static_cast<std::size_t>(e)]));
      at += counts[static_cast<std::size_t>(e)];
    }
    std::fprintf(stderr, "games: %zu positions kept from an earlier run\n", all.size());
    return byEmpty;
  }

  const Clock::time_point begin = Clock::now();
  {
    std::vector<std::vector<Position>> played(static_cast<std::size_t>(o.games));
    Parallel(o.games, o.jobs, [&](int g) { played[static_cast<std::size_t>(g)] = PlayGame(g); });
    for (auto& game : played) {
      all.insert(all.end(), game.begin(), game.end());
      std::vector<Position>().swap(game);
    }
  }
  const std::size_t met = all.size();
  {
    // Each position's first meeting stands for all of them.
    struct Met {
      std::pair<Bits, Bits> key;
      std::uint32_t index;
    };
    std::vector<Met> keys(all.size());
    Parallel(static_cast<int>(all.size()), o.jobs, [&](int i) {
      keys[static_cast<std::size_t>(i)] = {Canonical(all[static_cast<std::size_t>(i)]), static_cast<std::uint32_t>(i)};
    });
    std::sort(keys.begin(), keys.end(),
              [](const Met& a, const Met& b) { return a.key != b.key ? a.key < b.key : a.index < b.index; });
    std::vector<bool> first(all.size(), false);
    for (std::size_t i = 0; i < keys.size(); ++i)
      if (i == 0 || keys[i].key != keys[i - 1].key) first[keys[i].index] = true;
    for (std::size_t i = 0; i < all.size(); ++i)
      if (first[i]) byEmpty[static_cast<std::size_t>(all[i].EmptyCount())].push_back(all[i]);
  }

  counts.assign(61, 0);
  all.clear();
  for (int e = 0; e <= 60; ++e) {
    counts[static_cast<std::size_t>(e)] = static_cast<std::uint32_t>(byEmpty[static_cast<std::size_t>(e)].size());
    all.insert(all.end(), byEmpty[static_cast<std::size_t>(e)].begin(), byEmpty[static_cast<std::size_t>(e)].end());
  }
  std::string data(BytesOf(counts));
  data += BytesOf(all);
  WriteKept(path, header, data);
  std::fprintf(stderr, "games: %d games, %zu positions met, %zu kept, %.0f s\n", o.games, met, all.size(),
               Seconds(begin));
  return byEmpty;
}

// ---- 2. Labels ----

std::string Hex(std::uint64_t v) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

// The labels of the positions with `empty` empty squares, in hundredths of a disc for the side to
// move: exact, or searched over `sofar` (whose digest is `sofarDigest`).
std::vector<std::int32_t> Labels(const Options& o, int empty, const std::vector<Position>& positions,
                                 const engine::PatternWeights* sofar, std::uint64_t sofarDigest) {
  const bool exact = empty <= o.exactEmpties;
  std::string header = "zaruki-fit-patterns labels v" + std::to_string(kGamesVersion) +
                       " games=" + std::to_string(o.games) + " empty=" + std::to_string(empty);
  header += exact ? " exact" : " depth=" + std::to_string(o.labelDepth) + " over=" + Hex(sofarDigest);
  const std::filesystem::path path = std::filesystem::path(o.work) / ("labels-" + std::to_string(empty) + ".bin");
  std::vector<std::int32_t> labels;
  std::string bytes;
  if (ReadKept(path, header, bytes) && FromBytes(bytes, labels) && labels.size() == positions.size()) return labels;

  const Clock::time_point begin = Clock::now();
  labels.assign(positions.size(), 0);
  Parallel(static_cast<int>(positions.size()), o.jobs, [&](int i) {
    const Position& p = positions[static_cast<std::size_t>(i)];
    if (exact) {
      // One solver a thread. Its table, and the game's patterns by which it orders its moves,
      // only make it faster: an exact score is the same.
      thread_local engine::Search solver(18, nullptr, &engine::GamePatterns());
      labels[static_cast<std::size_t>(i)] = 100 * solver.Solve(p, Clock::time_point::max(), nullptr).score;
    } else {
      engine::Search search(12, nullptr, sofar);
      labels[static_cast<std::size_t>(i)] = search.Value(p, o.labelDepth);
    }
  });
  WriteKept(path, header, BytesOf(labels));
  std::fprintf(stderr, "labels: %2d empty, %7zu positions, %s, %.0f s\n", empty, positions.size(),
               exact ? "solved" : ("searched " + std::to_string(o.labelDepth) + " plies").c_str(), Seconds(begin));
  return labels;
}

// ---- 3. The fit ----

// A position as the fit sees it: the unknowns it reads once each (a class of filling for each
// reading of a pattern, an entry of each table), the figures of the scalars, and its label.
constexpr int kRead = engine::kPatternReadings + pattern::kTables;
struct Sample {
  std::int32_t ids[kRead];
  std::int32_t scalars[pattern::kScalars];
  double label;  // hundredths of a disc
};

// The unknowns of a stage: the scalars, then each pattern's classes of fillings, then each table's
// entries.
struct Layout {
  int offset[pattern::kCount];
  int tableOffset[pattern::kTables];
  int total;
};
Layout MakeLayout() {
  Layout l{};
  l.total = pattern::kScalars;
  for (int pat = 0; pat < pattern::kCount; ++pat) {
    l.offset[pat] = l.total;
    l.total += engine::PatternCanonicalCount(pat);
  }
  for (int t = 0; t < pattern::kTables; ++t) {
    l.tableOffset[t] = l.total;
    l.total += pattern::kTableSizes[t];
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
  std::int32_t entries[pattern::kTables];
  engine::ReadPatternTables(p, entries);
  for (int t = 0; t < pattern::kTables; ++t) s.ids[engine::kPatternReadings + t] = layout.tableOffset[t] + entries[t];
  engine::ReadPatternScalars(p, s.scalars);
  s.label = label;
  return s;
}

double Predict(const Sample& s, const std::vector<double>& w) {
  double v = 0;
  for (int k = 0; k < pattern::kScalars; ++k) v += s.scalars[k] * w[static_cast<std::size_t>(k)];
  for (const std::int32_t id : s.ids) v += w[static_cast<std::size_t>(id)];
  return v;
}

// Runs work(begin, end) over [0, count) in blocks of `block`, on `jobs` threads.
template <typename Work>
void ParallelBlocks(std::size_t count, std::size_t block, int jobs, Work work) {
  const auto blocks = static_cast<int>((count + block - 1) / block);
  Parallel(blocks, jobs, [&](int b) {
    const std::size_t begin = static_cast<std::size_t>(b) * block;
    work(begin, std::min(count, begin + block));
  });
}

// The ridge least-squares fit of the samples' labels, by conjugate gradients preconditioned by
// the diagonal. Every sum is added in the same order whatever the number of jobs: the products
// with the samples' rows one sample at a time, those with their columns one unknown at a time,
// over the samples that read it in their order.
class Fitter {
 public:
  Fitter(const std::vector<Sample>& samples, int unknowns, int rounds, int jobs)
      : samples_(samples), n_(static_cast<std::size_t>(unknowns)), rounds_(rounds), jobs_(jobs) {
    std::vector<std::uint32_t> count(n_ + 1, 0);
    for (const Sample& s : samples_)
      for (const std::int32_t id : s.ids) ++count[static_cast<std::size_t>(id) + 1];
    for (std::size_t i = 1; i <= n_; ++i) count[i] += count[i - 1];
    start_ = count;
    readers_.resize(count[n_]);
    for (std::size_t si = 0; si < samples_.size(); ++si)
      for (const std::int32_t id : samples_[si].ids)
        readers_[count[static_cast<std::size_t>(id)]++] = static_cast<std::uint32_t>(si);
  }

  std::vector<double> Fit() const {
    std::vector<double> diagonal(n_, 0.0), b(n_, 0.0);
    for (std::size_t i = pattern::kScalars; i < n_; ++i) diagonal[i] = kRidge + (start_[i + 1] - start_[i]);
    for (const Sample& s : samples_) {
      for (int k = 0; k < pattern::kScalars; ++k) {
        diagonal[static_cast<std::size_t>(k)] += static_cast<double>(s.scalars[k]) * s.scalars[k];
        b[static_cast<std::size_t>(k)] += s.scalars[k] * s.label;
      }
    }
    ParallelBlocks(n_ - pattern::kScalars, 4096, jobs_, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin + pattern::kScalars; i < end + pattern::kScalars; ++i)
        for (std::size_t r = start_[i]; r < start_[i + 1]; ++r) b[i] += samples_[readers_[r]].label;
    });
    for (double& d : diagonal) d = d > 0 ? d : 1;
    std::vector<double> w(n_, 0.0), r = b, z(n_), p(n_), q(n_);
    for (std::size_t i = 0; i < n_; ++i) z[i] = r[i] / diagonal[i];
    p = z;
    double rz = Dot(r, z);
    for (int round = 0; round < rounds_ && rz > 0; ++round) {
      Multiply(p, q);
      const double pq = Dot(p, q);
      if (pq <= 0) break;
      const double step = rz / pq;
      for (std::size_t i = 0; i < n_; ++i) {
        w[i] += step * p[i];
        r[i] -= step * q[i];
        z[i] = r[i] / diagonal[i];
      }
      const double next = Dot(r, z);
      for (std::size_t i = 0; i < n_; ++i) p[i] = z[i] + (next / rz) * p[i];
      rz = next;
    }
    return w;
  }

 private:
  static double Dot(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += a[i] * b[i];
    return sum;
  }

  // out = (XᵀX + ridge) v, X being the samples' rows.
  void Multiply(const std::vector<double>& v, std::vector<double>& out) const {
    std::vector<double> t(samples_.size());
    ParallelBlocks(samples_.size(), 4096, jobs_, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) t[i] = Predict(samples_[i], v);
    });
    std::fill(out.begin(), out.end(), 0.0);
    for (std::size_t si = 0; si < samples_.size(); ++si)
      for (int k = 0; k < pattern::kScalars; ++k) out[static_cast<std::size_t>(k)] += samples_[si].scalars[k] * t[si];
    ParallelBlocks(n_ - pattern::kScalars, 4096, jobs_, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin + pattern::kScalars; i < end + pattern::kScalars; ++i) {
        double sum = kRidge * v[i];
        for (std::size_t r = start_[i]; r < start_[i + 1]; ++r) sum += t[readers_[r]];
        out[i] = sum;
      }
    });
  }

  const std::vector<Sample>& samples_;
  std::size_t n_;
  int rounds_;
  int jobs_;
  std::vector<std::uint32_t> start_;    // for each unknown, where its samples begin in readers_
  std::vector<std::uint32_t> readers_;  // the samples that read each unknown, unknown by unknown
};

double RootMeanSquare(const std::vector<Sample>& samples, const std::vector<double>& w) {
  double sum = 0;
  for (const Sample& s : samples) {
    const double e = Predict(s, w) - s.label;
    sum += e * e;
  }
  return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

std::int16_t Rounded(double v) { return static_cast<std::int16_t>(std::clamp(std::lround(v), -32767L, 32767L)); }

// What the fit of a stage gives: its values, and its errors in hundredths of a disc.
struct StageFit {
  engine::PatternStageValues values;
  double fittedError = 0, heldOutError = 0;
  std::uint32_t fitted = 0, heldOut = 0;
};

std::string StageBytes(const StageFit& f) {
  std::string out;
  const auto put = [&out](const void* data, std::size_t size) { out.append(static_cast<const char*>(data), size); };
  for (const int s : f.values.scalars) put(&s, sizeof s);
  for (const auto& v : f.values.values) put(v.data(), v.size() * sizeof v[0]);
  for (const auto& v : f.values.tables) put(v.data(), v.size() * sizeof v[0]);
  put(&f.fittedError, sizeof f.fittedError);
  put(&f.heldOutError, sizeof f.heldOutError);
  put(&f.fitted, sizeof f.fitted);
  put(&f.heldOut, sizeof f.heldOut);
  return out;
}
bool StageFromBytes(std::string_view in, StageFit& f) {
  const auto get = [&in](void* data, std::size_t size) {
    if (in.size() < size) return false;
    std::memcpy(data, in.data(), size);
    in.remove_prefix(size);
    return true;
  };
  for (int& s : f.values.scalars)
    if (!get(&s, sizeof s)) return false;
  for (int pat = 0; pat < pattern::kCount; ++pat) {
    auto& v = f.values.values[static_cast<std::size_t>(pat)];
    v.resize(static_cast<std::size_t>(engine::PatternCanonicalCount(pat)));
    if (!get(v.data(), v.size() * sizeof v[0])) return false;
  }
  for (int t = 0; t < pattern::kTables; ++t) {
    auto& v = f.values.tables[static_cast<std::size_t>(t)];
    v.resize(static_cast<std::size_t>(pattern::kTableSizes[t]));
    if (!get(v.data(), v.size() * sizeof v[0])) return false;
  }
  return get(&f.fittedError, sizeof f.fittedError) && get(&f.heldOutError, sizeof f.heldOutError) &&
         get(&f.fitted, sizeof f.fitted) && get(&f.heldOut, sizeof f.heldOut) && in.empty();
}

// The fit of one stage over the positions of its numbers of empty squares and their labels; one
// position in ten of each number is held out.
StageFit FitStage(const Options& o, int stage, const std::vector<const std::vector<Position>*>& positions,
                  const std::vector<const std::vector<std::int32_t>*>& labels) {
  std::uint64_t from = Digest("stage " + std::to_string(stage));
  for (std::size_t k = 0; k < positions.size(); ++k) {
    from = Digest(BytesOf(*positions[k]), from);
    from = Digest(BytesOf(*labels[k]), from);
  }
  const std::string header = "zaruki-fit-patterns stage v" + std::to_string(kFitVersion) +
                             " stage=" + std::to_string(stage) + " rounds=" + std::to_string(o.rounds) +
                             " from=" + Hex(from);
  const std::filesystem::path path = std::filesystem::path(o.work) / ("stage-" + std::to_string(stage) + ".bin");
  StageFit f;
  std::string bytes;
  if (ReadKept(path, header, bytes) && StageFromBytes(bytes, f)) return f;

  const Clock::time_point begin = Clock::now();
  static const Layout layout = MakeLayout();
  std::vector<Sample> train, held;
  for (std::size_t k = 0; k < positions.size(); ++k) {
    const std::vector<Position>& ps = *positions[k];
    for (std::size_t i = 0; i < ps.size(); ++i)
      (i % 10 == 9 ? held : train).push_back(MakeSample(ps[i], layout, (*labels[k])[i]));
  }
  const std::vector<double> w = Fitter(train, layout.total, o.rounds, o.jobs).Fit();
  for (int k = 0; k < pattern::kScalars; ++k)
    f.values.scalars[static_cast<std::size_t>(k)] = Rounded(w[static_cast<std::size_t>(k)]);
  for (int pat = 0; pat < pattern::kCount; ++pat) {
    auto& v = f.values.values[static_cast<std::size_t>(pat)];
    v.resize(static_cast<std::size_t>(engine::PatternCanonicalCount(pat)));
    for (std::size_t c = 0; c < v.size(); ++c) v[c] = Rounded(w[static_cast<std::size_t>(layout.offset[pat]) + c]);
  }
  for (int t = 0; t < pattern::kTables; ++t) {
    auto& v = f.values.tables[static_cast<std::size_t>(t)];
    v.resize(static_cast<std::size_t>(pattern::kTableSizes[t]));
    for (std::size_t c = 0; c < v.size(); ++c) v[c] = Rounded(w[static_cast<std::size_t>(layout.tableOffset[t]) + c]);
  }
  f.fittedError = RootMeanSquare(train, w);
  f.heldOutError = RootMeanSquare(held, w);
  f.fitted = static_cast<std::uint32_t>(train.size());
  f.heldOut = static_cast<std::uint32_t>(held.size());
  WriteKept(path, header, StageBytes(f));
  std::fprintf(stderr, "fit: stage %2d, %.0f s\n", stage, Seconds(begin));
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--work" && i + 1 < argc) {
      o.work = argv[++i];
      continue;
    }
    int* option = arg == "--games"           ? &o.games
                  : arg == "--jobs"          ? &o.jobs
                  : arg == "--exact-empties" ? &o.exactEmpties
                  : arg == "--label-depth"   ? &o.labelDepth
                  : arg == "--rounds"        ? &o.rounds
                                             : nullptr;
    if (option == nullptr || i + 1 >= argc || !ReadPositive(argv[++i], *option)) {
      std::fprintf(stderr,
                   "usage: zaruki-fit-patterns [--games N] [--jobs J] [--work FOLDER] [--exact-empties E] "
                   "[--label-depth D] [--rounds R] > engine/patterns.bin\n");
      return 2;
    }
  }
  std::error_code error;
  std::filesystem::create_directories(o.work, error);
  if (error) {
    std::fprintf(stderr, "zaruki-fit-patterns: cannot make the folder %s\n", o.work.c_str());
    return 1;
  }
  const Clock::time_point begin = Clock::now();
  const std::vector<std::vector<Position>> byEmpty = PlayGames(o);

  // The stages fitted so far; each one not yet fitted judges as the nearest fitted stage nearer
  // the end of the game, which a label's search reaches only through a pass.
  std::vector<StageFit> fits(engine::kPatternStages);
  std::vector<bool> fitted(engine::kPatternStages, false);
  std::vector<std::vector<std::int32_t>> labels(61);
  std::vector<bool> labelled(61, false);
  labelled[0] = true;
  const auto sofar = [&] {
    engine::PatternFit fit{};
    for (auto& stage : fit)
      for (int pat = 0; pat < pattern::kCount; ++pat)
        stage.values[static_cast<std::size_t>(pat)].assign(static_cast<std::size_t>(engine::PatternCanonicalCount(pat)),
                                                           0);
    for (int s = 0; s < engine::kPatternStages; ++s) {
      if (fitted[static_cast<std::size_t>(s)])
        fit[static_cast<std::size_t>(s)] = fits[static_cast<std::size_t>(s)].values;
      else if (s > 0)
        fit[static_cast<std::size_t>(s)] = fit[static_cast<std::size_t>(s - 1)];
    }
    return fit;
  };
  const auto fitReady = [&] {
    for (int s = 0; s < engine::kPatternStages; ++s) {
      if (fitted[static_cast<std::size_t>(s)]) continue;
      std::vector<const std::vector<Position>*> positions;
      std::vector<const std::vector<std::int32_t>*> stageLabels;
      bool ready = true;
      for (int e = 1; e <= 60; ++e) {
        if (engine::PatternStage(e) != s) continue;
        ready = ready && labelled[static_cast<std::size_t>(e)];
        positions.push_back(&byEmpty[static_cast<std::size_t>(e)]);
        stageLabels.push_back(&labels[static_cast<std::size_t>(e)]);
      }
      if (!ready) continue;
      fits[static_cast<std::size_t>(s)] = FitStage(o, s, positions, stageLabels);
      fitted[static_cast<std::size_t>(s)] = true;
    }
  };
  std::unique_ptr<engine::PatternWeights> weights;
  std::uint64_t weightsDigest = 0;
  for (int e = 1; e <= 60; ++e) {
    if (e > o.exactEmpties) {
      const std::string bytes = engine::EncodePatterns(sofar());
      if (!weights || Digest(bytes) != weightsDigest) {
        engine::PatternFit fit;
        engine::DecodePatterns(bytes, fit);
        weights = std::make_unique<engine::PatternWeights>(fit);
        weightsDigest = Digest(bytes);
      }
    }
    labels[static_cast<std::size_t>(e)] =
        Labels(o, e, byEmpty[static_cast<std::size_t>(e)], weights.get(), weightsDigest);
    labelled[static_cast<std::size_t>(e)] = true;
    fitReady();
  }

  const std::string bytes = engine::EncodePatterns(sofar());
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  double heldOut = 0;
  std::size_t heldOutCount = 0, positions = 0;
  for (int s = 0; s < engine::kPatternStages; ++s) {
    const StageFit& f = fits[static_cast<std::size_t>(s)];
    int lo = 60, hi = 0;
    for (int e = 1; e <= 60; ++e)
      if (engine::PatternStage(e) == s) lo = std::min(lo, e), hi = std::max(hi, e);
    std::fprintf(stderr,
                 "stage %2d (%2d-%2d empty): %8u positions fitted, error %.2f discs on those, %.2f on %u held out\n", s,
                 lo, hi, f.fitted, f.fittedError / 100, f.heldOutError / 100, f.heldOut);
    heldOut += f.heldOutError * f.heldOutError * f.heldOut;
    heldOutCount += f.heldOut;
    positions += f.fitted + f.heldOut;
  }
  std::fprintf(stderr, "%zu positions; held out in all: error %.2f discs; %zu bytes written; %.0f s in all\n",
               positions, std::sqrt(heldOut / static_cast<double>(std::max<std::size_t>(heldOutCount, 1))) / 100,
               bytes.size(), Seconds(begin));
  return 0;
}
