// The pattern evaluation: where each pattern lies, how a position's fillings are read, and the
// values' shipped form (see evaluation.h).
#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <utility>

#include "engine/evaluation.h"

// The values the game plays with, written by tools/fit_patterns.cpp into engine/patterns.bin and
// built into the program as they are: they are read only when GamePatterns() is first called.
asm(".section .rodata\n"
    ".balign 16\n"
    ".hidden zaruki_patterns_begin\n"
    ".globl zaruki_patterns_begin\n"
    "zaruki_patterns_begin:\n"
    ".incbin \"" ZARUKI_PATTERNS_FILE
    "\"\n"
    ".hidden zaruki_patterns_end\n"
    ".globl zaruki_patterns_end\n"
    "zaruki_patterns_end:\n"
    ".previous\n");
extern "C" const char zaruki_patterns_begin[];
extern "C" const char zaruki_patterns_end[];

namespace engine {

namespace {

using pattern::kCount;

// The squares of each pattern where it is read on the board as it stands; the first square is the
// filling's lowest digit.
struct PatternShape {
  int size;
  int squares[10];
};
constexpr PatternShape kShapes[kCount] = {
    {10, {0, 1, 2, 3, 4, 5, 6, 7, 9, 14}},    // a1-h1, b2, g2
    {9, {0, 1, 2, 8, 9, 10, 16, 17, 18}},     // a1-c3
    {10, {0, 1, 2, 3, 4, 8, 9, 10, 11, 12}},  // a1-e2
    {8, {8, 9, 10, 11, 12, 13, 14, 15}},      // the second row
    {8, {16, 17, 18, 19, 20, 21, 22, 23}},    // the third row
    {8, {24, 25, 26, 27, 28, 29, 30, 31}},    // the fourth row
    {8, {0, 9, 18, 27, 36, 45, 54, 63}},      // a1-h8
    {7, {1, 10, 19, 28, 37, 46, 55}},         // b1-h7
    {6, {2, 11, 20, 29, 38, 47}},             // c1-h6
    {5, {3, 12, 21, 30, 39}},                 // d1-h5
    {4, {4, 13, 22, 31}},                     // e1-h4
};

constexpr int Power3(int n) { return n == 0 ? 1 : 3 * Power3(n - 1); }

// The eight turns and reflections of the board: k & 4 reflects it in the a1-h8 diagonal, then
// k & 1 in the line between the d and e columns, then k & 2 in the line between rows 4 and 5.
constexpr Bits FlipRows(Bits b) {
  b = ((b >> 8) & 0x00FF00FF00FF00FFull) | ((b & 0x00FF00FF00FF00FFull) << 8);
  b = ((b >> 16) & 0x0000FFFF0000FFFFull) | ((b & 0x0000FFFF0000FFFFull) << 16);
  return (b >> 32) | (b << 32);
}
constexpr Bits FlipColumns(Bits b) {
  b = ((b >> 1) & 0x5555555555555555ull) | ((b & 0x5555555555555555ull) << 1);
  b = ((b >> 2) & 0x3333333333333333ull) | ((b & 0x3333333333333333ull) << 2);
  return ((b >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((b & 0x0F0F0F0F0F0F0F0Full) << 4);
}
constexpr Bits FlipDiagonal(Bits b) {
  Bits t = 0x0F0F0F0F00000000ull & (b ^ (b << 28));
  b ^= t ^ (t >> 28);
  t = 0x3333000033330000ull & (b ^ (b << 14));
  b ^= t ^ (t >> 14);
  t = 0x5500550055005500ull & (b ^ (b << 7));
  return b ^ t ^ (t >> 7);
}
constexpr Bits Transform(int k, Bits b) {
  if (k & 4) b = FlipDiagonal(b);
  if (k & 1) b = FlipColumns(b);
  if (k & 2) b = FlipRows(b);
  return b;
}

constexpr Bits ShapeMask(int pattern) {
  Bits m = 0;
  for (int i = 0; i < kShapes[pattern].size; ++i) m |= Bit(kShapes[pattern].squares[i]);
  return m;
}

// The board's turns under which a pattern lands on places of its own: the pattern read on the
// board turned by each of them is the pattern read in one of its places on the board as it is.
struct Readings {
  int count[kCount] = {};
  int turn[kCount][8] = {};
  int pattern[kPatternReadings] = {};
};
constexpr Readings MakeReadings() {
  Readings r{};
  int n = 0;
  for (int pat = 0; pat < kCount; ++pat) {
    Bits seen[8] = {};
    for (int k = 0; k < 8; ++k) {
      // The squares of the board as it is that land on the pattern.
      Bits place = 0;
      for (int s = 0; s < 64; ++s)
        if (Transform(k, Bit(s)) & ShapeMask(pat)) place |= Bit(s);
      bool known = false;
      for (int j = 0; j < r.count[pat]; ++j) known = known || seen[j] == place;
      if (known) continue;
      seen[r.count[pat]] = place;
      r.turn[pat][r.count[pat]++] = k;
      r.pattern[n++] = pat;
    }
  }
  return r;
}
constexpr Readings kReadings = MakeReadings();
static_assert(kReadings.count[pattern::kEdgeX] == 4 && kReadings.count[pattern::kCorner2x5] == 8 &&
              kReadings.count[pattern::kDiagonal8] == 2 && kReadings.count[pattern::kDiagonal4] == 4);
constexpr int CountReadings() {
  int n = 0;
  for (int c : kReadings.count) n += c;
  return n;
}
static_assert(CountReadings() == kPatternReadings);

// For each byte, its bits taken as the digits of a number in base 3.
struct Ternary {
  std::uint16_t of[256] = {};
};
constexpr Ternary MakeTernary() {
  Ternary t{};
  for (int v = 0; v < 256; ++v)
    for (int bit = 0; bit < 8; ++bit)
      if (v & (1 << bit)) t.of[v] = static_cast<std::uint16_t>(t.of[v] + Power3(bit));
  return t;
}
constexpr Ternary kTernary = MakeTernary();

inline int Cells(unsigned own, unsigned other) { return kTernary.of[own] + 2 * kTernary.of[other]; }
inline int Cell(Bits own, Bits other, int square) {
  return static_cast<int>((own >> square) & 1) + 2 * static_cast<int>((other >> square) & 1);
}
// The diagonal that starts on the top row at column c and runs one column right for each row down.
constexpr Bits DiagonalMask(int c) {
  Bits m = 0;
  for (int r = 0; r + c < 8; ++r) m |= Bit(r * 8 + r + c);
  return m;
}
// The squares of a diagonal from the top row down, gathered into the top byte of the product.
inline unsigned Diagonal(Bits b, Bits mask, int shift) {
  return static_cast<unsigned>(((b & mask) * 0x0101010101010101ull) >> shift);
}

// The filling of a pattern on the board `own`, `other` in its first place, digit by digit in the
// order of kShapes.
template <int Pattern>
inline int Filling(Bits own, Bits other) {
  if constexpr (Pattern == pattern::kEdgeX) {
    return Cells(own & 0xFF, other & 0xFF) + Power3(8) * Cell(own, other, 9) + Power3(9) * Cell(own, other, 14);
  } else if constexpr (Pattern == pattern::kCorner3x3) {
    return Cells(own & 7, other & 7) + 27 * Cells((own >> 8) & 7, (other >> 8) & 7) +
           729 * Cells((own >> 16) & 7, (other >> 16) & 7);
  } else if constexpr (Pattern == pattern::kCorner2x5) {
    return Cells(own & 31, other & 31) + 243 * Cells((own >> 8) & 31, (other >> 8) & 31);
  } else if constexpr (Pattern == pattern::kLine2 || Pattern == pattern::kLine3 || Pattern == pattern::kLine4) {
    constexpr int shift = 8 * (Pattern - pattern::kLine2 + 1);
    return Cells((own >> shift) & 0xFF, (other >> shift) & 0xFF);
  } else {
    constexpr int c = Pattern - pattern::kDiagonal8;
    constexpr Bits mask = DiagonalMask(c);
    return Cells(Diagonal(own, mask, 56 + c), Diagonal(other, mask, 56 + c));
  }
}

// The filling read square by square: what Filling must agree with.
int SlowFilling(int pat, Bits own, Bits other) {
  int filling = 0;
  for (int i = kShapes[pat].size - 1; i >= 0; --i) filling = 3 * filling + Cell(own, other, kShapes[pat].squares[i]);
  return filling;
}

// For each pattern, the number of each filling's class under the pattern's own turns and
// reflections (a filling and its mirror image have one value).
struct Canonical {
  std::array<std::vector<std::int32_t>, kCount> of;
  std::array<int, kCount> classes{};
};
const Canonical& Classes() {
  static const Canonical canonical = [] {
    Canonical c;
    for (int pat = 0; pat < kCount; ++pat) {
      const PatternShape& shape = kShapes[pat];
      // The turns that map the pattern onto its own squares, as permutations of its digits.
      std::vector<std::array<int, 10>> perms;
      for (int k = 1; k < 8; ++k) {
        std::array<int, 10> perm{};
        bool onto = true;
        for (int i = 0; i < shape.size && onto; ++i) {
          // Digit i on the turned board is the square that lands on squares[i].
          int from = -1;
          for (int j = 0; j < shape.size; ++j)
            if (Transform(k, Bit(shape.squares[j])) == Bit(shape.squares[i])) from = j;
          onto = from >= 0;
          perm[static_cast<std::size_t>(i)] = from;
        }
        if (onto) perms.push_back(perm);
      }
      const int fillings = Power3(shape.size);
      std::vector<std::int32_t>& of = c.of[static_cast<std::size_t>(pat)];
      of.assign(static_cast<std::size_t>(fillings), -1);
      int classes = 0;
      for (int f = 0; f < fillings; ++f) {
        int digits[10];
        for (int i = 0, rest = f; i < shape.size; ++i, rest /= 3) digits[i] = rest % 3;
        int least = f;
        for (const auto& perm : perms) {
          int g = 0;
          for (int i = shape.size - 1; i >= 0; --i) g = 3 * g + digits[perm[static_cast<std::size_t>(i)]];
          least = std::min(least, g);
        }
        // The least filling of a class comes first, and numbers it.
        if (least == f) of[static_cast<std::size_t>(f)] = classes++;
        of[static_cast<std::size_t>(f)] = of[static_cast<std::size_t>(least)];
      }
      c.classes[static_cast<std::size_t>(pat)] = classes;
    }
    return c;
  }();
  return canonical;
}

struct Offsets {
  int of[kCount] = {};
  int total = 0;
};
constexpr Offsets MakeOffsets() {
  Offsets o{};
  for (int pat = 0; pat < kCount; ++pat) {
    o.of[pat] = o.total;
    o.total += Power3(kShapes[pat].size);
  }
  return o;
}
constexpr Offsets kOffsets = MakeOffsets();

struct Boards {
  Bits own[8];
  Bits other[8];
};

// Transform(k, b) for every k, each made from another with one step.
[[gnu::always_inline]] inline void AllTurns(Bits b, Bits* turned) {
  turned[0] = b;
  turned[1] = FlipColumns(b);
  turned[2] = FlipRows(b);
  turned[3] = FlipRows(turned[1]);
  turned[4] = FlipDiagonal(b);
  turned[5] = FlipColumns(turned[4]);
  turned[6] = FlipRows(turned[4]);
  turned[7] = FlipRows(turned[5]);
}

// The readings of one pattern, unrolled so that each reads its turned board directly.
template <int Pattern, int... I>
[[gnu::always_inline]] inline int SumReadings(const std::int16_t* v, const Boards& b, std::integer_sequence<int, I...>) {
  return (v[Filling<Pattern>(b.own[kReadings.turn[Pattern][I]], b.other[kReadings.turn[Pattern][I]])] + ...);
}
template <int Pattern>
[[gnu::always_inline]] inline int Sum(const std::int16_t* values, const Boards& b) {
  return SumReadings<Pattern>(values + kOffsets.of[Pattern], b,
                              std::make_integer_sequence<int, kReadings.count[Pattern]>{});
}

using pattern::kTables;
using pattern::kTableSizes;

// The entries of the tables a position reads, its moves and the other side's counted already.
[[gnu::always_inline]] inline void TableEntries(const Position& p, int moves, int otherMoves, std::int32_t* entries) {
  const Bits empty = p.Empty();
  entries[pattern::kMoveCount] = std::min(moves, kTableSizes[pattern::kMoveCount] - 1);
  entries[pattern::kOtherMoveCount] = std::min(otherMoves, kTableSizes[pattern::kOtherMoveCount] - 1);
  entries[pattern::kFrontier] = Count(Neighbours(p.opponent) & empty);
  entries[pattern::kOtherFrontier] = Count(Neighbours(p.player) & empty);
  constexpr Bits kQuarter = 0x0F0F0F0Full;  // a1-d4
  entries[pattern::kOddQuarters] = (Count(empty & kQuarter) & 1) + (Count(empty & (kQuarter << 4)) & 1) +
                                   (Count(empty & (kQuarter << 32)) & 1) + (Count(empty & (kQuarter << 36)) & 1);
}

constexpr Offsets MakeTableOffsets() {
  Offsets o{};
  for (int t = 0; t < kTables; ++t) {
    o.of[t] = o.total;
    o.total += kTableSizes[t];
  }
  return o;
}
constexpr Offsets kTableOffsets = MakeTableOffsets();

constexpr char kMagic[8] = {'Z', 'R', 'K', 'P', 'A', 'T', '2', '\n'};

// Numbers are written seven bits a byte, the lowest first, the top bit set on every byte but the
// last; a signed number is first folded onto 0, -1, 1, -2, .. as 0, 1, 2, 3, ..
void PutNumber(std::string& out, std::uint32_t v) {
  for (; v >= 0x80; v >>= 7) out.push_back(static_cast<char>((v & 0x7F) | 0x80));
  out.push_back(static_cast<char>(v));
}
void PutSigned(std::string& out, int v) {
  PutNumber(out, v >= 0 ? 2 * static_cast<std::uint32_t>(v) : 2 * static_cast<std::uint32_t>(-(v + 1)) + 1);
}
// Refuses a number cut short, and any of more than `most`.
bool GetNumber(std::string_view& in, std::uint32_t most, std::uint32_t& v) {
  v = 0;
  for (int shift = 0; shift < 28; shift += 7) {
    if (in.empty()) return false;
    const auto byte = static_cast<unsigned char>(in.front());
    in.remove_prefix(1);
    v |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
    if (!(byte & 0x80)) return v <= most;
    if (v > most) return false;
  }
  return false;
}
bool GetSigned(std::string_view& in, int least, int most, int& v) {
  std::uint32_t folded = 0;
  if (!GetNumber(in, 2 * static_cast<std::uint32_t>(std::max(most, -least)) + 1, folded)) return false;
  v = folded % 2 == 0 ? static_cast<int>(folded / 2) : -static_cast<int>(folded / 2) - 1;
  return v >= least && v <= most;
}

constexpr int kMostScalar = 1 << 24;

}  // namespace

int PatternSquares(int pat) { return kShapes[pat].size; }
int PatternFillings(int pat) { return Power3(kShapes[pat].size); }
int PatternCanonicalCount(int pat) { return Classes().classes[static_cast<std::size_t>(pat)]; }
int PatternCanonical(int pat, int filling) {
  return Classes().of[static_cast<std::size_t>(pat)][static_cast<std::size_t>(filling)];
}
int PatternOfReading(int reading) { return kReadings.pattern[reading]; }

void ReadPatterns(const Position& p, int* fillings) {
  int n = 0;
  for (int pat = 0; pat < kCount; ++pat) {
    for (int i = 0; i < kReadings.count[pat]; ++i) {
      const int k = kReadings.turn[pat][i];
      fillings[n++] = SlowFilling(pat, Transform(k, p.player), Transform(k, p.opponent));
    }
  }
}

void ReadPatternScalars(const Position& p, std::int32_t* scalars) {
  scalars[pattern::kConstant] = 1;
  scalars[pattern::kOdd] = p.EmptyCount() & 1;
  scalars[pattern::kOwnMoves] = Count(Moves(p.player, p.opponent));
  scalars[pattern::kOtherMoves] = Count(Moves(p.opponent, p.player));
}

void ReadPatternTables(const Position& p, std::int32_t* entries) {
  TableEntries(p, Count(Moves(p.player, p.opponent)), Count(Moves(p.opponent, p.player)), entries);
}

Bits TurnBoard(int how, Bits b) { return Transform(how, b); }

namespace {

// The values of a pattern or a table, `size` of them, as their differences from `before` (the
// stage before's, or none for the first stage): a difference of 0 is followed by how many
// differences of 0 there are in its run. A vector of another size is taken as all zeros.
void PutValues(std::string& out, std::size_t size, const std::vector<std::int16_t>& values,
               const std::vector<std::int16_t>* before) {
  const auto value = [size](const std::vector<std::int16_t>& v, std::size_t i) { return v.size() == size ? v[i] : 0; };
  const auto difference = [&](std::size_t i) { return value(values, i) - (before ? value(*before, i) : 0); };
  for (std::size_t i = 0; i < size;) {
    if (difference(i) != 0) {
      PutSigned(out, difference(i++));
      continue;
    }
    std::uint32_t run = 0;
    while (i < size && difference(i) == 0) ++i, ++run;
    PutSigned(out, 0);
    PutNumber(out, run);
  }
}

bool GetValues(std::string_view& in, std::size_t size, std::vector<std::int16_t>& values,
               const std::vector<std::int16_t>* before) {
  values.clear();
  values.reserve(size);
  const auto base = [&](std::size_t i) -> int { return before ? (*before)[i] : 0; };
  while (values.size() < size) {
    const int from = base(values.size());
    int difference = 0;
    if (!GetSigned(in, -32767 - from, 32767 - from, difference)) return false;
    if (difference != 0) {
      values.push_back(static_cast<std::int16_t>(from + difference));
      continue;
    }
    std::uint32_t run = 0;
    if (!GetNumber(in, static_cast<std::uint32_t>(size - values.size()), run) || run == 0) return false;
    for (std::uint32_t k = 0; k < run; ++k) values.push_back(static_cast<std::int16_t>(base(values.size())));
  }
  return true;
}

// The numbers the header names: stages, scalars, patterns and each one's classes of fillings,
// tables and each one's entries.
std::vector<std::uint32_t> Layout() {
  std::vector<std::uint32_t> layout{kPatternStages, pattern::kScalars, kCount};
  for (int pat = 0; pat < kCount; ++pat) layout.push_back(static_cast<std::uint32_t>(PatternCanonicalCount(pat)));
  layout.push_back(kTables);
  for (int t = 0; t < kTables; ++t) layout.push_back(static_cast<std::uint32_t>(kTableSizes[t]));
  return layout;
}

}  // namespace

// After the header naming the layout, so that values of another are refused, each stage is
// written as its differences from the stage before (the first from zeros): each scalar's, then
// each pattern's classes' in their order, then each table's. Neighbouring stages differ little
// and fillings never seen stay 0 throughout, so most of a stage is runs and numbers of one byte.
std::string EncodePatterns(const PatternFit& fit) {
  std::string out(kMagic, sizeof kMagic);
  for (const std::uint32_t n : Layout()) PutNumber(out, n);
  const PatternStageValues* before = nullptr;
  for (const PatternStageValues& stage : fit) {
    for (std::size_t k = 0; k < stage.scalars.size(); ++k) {
      const int scalar = std::clamp(stage.scalars[k], -kMostScalar, kMostScalar);
      PutSigned(out, scalar - (before ? std::clamp(before->scalars[k], -kMostScalar, kMostScalar) : 0));
    }
    for (int pat = 0; pat < kCount; ++pat)
      PutValues(out, static_cast<std::size_t>(PatternCanonicalCount(pat)), stage.values[static_cast<std::size_t>(pat)],
                before ? &before->values[static_cast<std::size_t>(pat)] : nullptr);
    for (int t = 0; t < kTables; ++t)
      PutValues(out, static_cast<std::size_t>(kTableSizes[t]), stage.tables[static_cast<std::size_t>(t)],
                before ? &before->tables[static_cast<std::size_t>(t)] : nullptr);
    before = &stage;
  }
  return out;
}

bool DecodePatterns(std::string_view in, PatternFit& fit) {
  if (in.size() < sizeof kMagic || std::memcmp(in.data(), kMagic, sizeof kMagic) != 0) return false;
  in.remove_prefix(sizeof kMagic);
  for (const std::uint32_t n : Layout()) {
    std::uint32_t read = 0;
    if (!GetNumber(in, n, read) || read != n) return false;
  }
  const PatternStageValues* before = nullptr;
  for (PatternStageValues& stage : fit) {
    for (std::size_t k = 0; k < stage.scalars.size(); ++k) {
      const int base = before ? before->scalars[k] : 0;
      int difference = 0;
      if (!GetSigned(in, -kMostScalar - base, kMostScalar - base, difference)) return false;
      stage.scalars[k] = base + difference;
    }
    for (int pat = 0; pat < kCount; ++pat)
      if (!GetValues(in, static_cast<std::size_t>(PatternCanonicalCount(pat)),
                     stage.values[static_cast<std::size_t>(pat)],
                     before ? &before->values[static_cast<std::size_t>(pat)] : nullptr))
        return false;
    for (int t = 0; t < kTables; ++t)
      if (!GetValues(in, static_cast<std::size_t>(kTableSizes[t]), stage.tables[static_cast<std::size_t>(t)],
                     before ? &before->tables[static_cast<std::size_t>(t)] : nullptr))
        return false;
    before = &stage;
  }
  return in.empty();
}

PatternWeights::PatternWeights(const PatternFit& fit)
    : values_(static_cast<std::size_t>(kPatternStages) * static_cast<std::size_t>(kOffsets.total)),
      tables_(static_cast<std::size_t>(kPatternStages) * static_cast<std::size_t>(kTableOffsets.total)) {
  for (int stage = 0; stage < kPatternStages; ++stage) {
    const PatternStageValues& from = fit[static_cast<std::size_t>(stage)];
    scalars_[static_cast<std::size_t>(stage)] = from.scalars;
    std::int16_t* to = values_.data() + static_cast<std::size_t>(stage) * kOffsets.total;
    for (int pat = 0; pat < kCount; ++pat) {
      const std::vector<std::int16_t>& canonical = from.values[static_cast<std::size_t>(pat)];
      if (canonical.empty()) continue;
      for (int f = 0; f < PatternFillings(pat); ++f)
        to[kOffsets.of[pat] + f] = canonical[static_cast<std::size_t>(PatternCanonical(pat, f))];
    }
    std::int16_t* table = tables_.data() + static_cast<std::size_t>(stage) * kTableOffsets.total;
    for (int t = 0; t < kTables; ++t) {
      const std::vector<std::int16_t>& entries = from.tables[static_cast<std::size_t>(t)];
      if (entries.size() == static_cast<std::size_t>(kTableSizes[t]))
        std::copy(entries.begin(), entries.end(), table + kTableOffsets.of[t]);
    }
  }
}

int PatternWeights::Evaluate(const Position& p, Bits moves) const {
  const int empty = p.EmptyCount();
  const int stage = PatternStage(empty);
  Boards b;
  AllTurns(p.player, b.own);
  AllTurns(p.opponent, b.other);
  const std::int16_t* v = values_.data() + static_cast<std::size_t>(stage) * kOffsets.total;
  const std::int16_t* t = tables_.data() + static_cast<std::size_t>(stage) * kTableOffsets.total;
  const auto& s = scalars_[static_cast<std::size_t>(stage)];
  const int own = Count(moves);
  const int other = Count(Moves(p.opponent, p.player));
  std::int32_t entries[kTables];
  TableEntries(p, own, other, entries);
  int value = s[pattern::kConstant] + ((empty & 1) ? s[pattern::kOdd] : 0) + s[pattern::kOwnMoves] * own +
              s[pattern::kOtherMoves] * other;
  for (int k = 0; k < kTables; ++k) value += t[kTableOffsets.of[k] + entries[k]];
  value += Sum<pattern::kEdgeX>(v, b) + Sum<pattern::kCorner3x3>(v, b) + Sum<pattern::kCorner2x5>(v, b) +
           Sum<pattern::kLine2>(v, b) + Sum<pattern::kLine3>(v, b) + Sum<pattern::kLine4>(v, b) +
           Sum<pattern::kDiagonal8>(v, b) + Sum<pattern::kDiagonal7>(v, b) + Sum<pattern::kDiagonal6>(v, b) +
           Sum<pattern::kDiagonal5>(v, b) + Sum<pattern::kDiagonal4>(v, b);
  // A guess stays clear of the scores of finished games won by many discs.
  return std::clamp(value, -6300, 6300);
}

const PatternWeights& GamePatterns() {
  static const PatternWeights weights = [] {
    PatternFit fit;
    if (!DecodePatterns({zaruki_patterns_begin, static_cast<std::size_t>(zaruki_patterns_end - zaruki_patterns_begin)},
                        fit)) {
      // Only a broken build gets here (a test reads the built-in values): judge by moves alone.
      fit = PatternFit{};
      for (auto& stage : fit) stage.scalars = {0, 0, 100, -100};
    }
    return PatternWeights(fit);
  }();
  return weights;
}

}  // namespace engine
