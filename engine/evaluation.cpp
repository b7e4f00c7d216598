#include "engine/evaluation.h"

#include <algorithm>

#include "engine/weights.h"

namespace engine {

namespace {

constexpr Bits kFileH = 0x8080808080808080ull;
constexpr Bits kRow1 = 0x00000000000000FFull;
constexpr Bits kRow8 = 0xFF00000000000000ull;
constexpr Bits kRim = kFileA | kFileH | kRow1 | kRow8;

struct FullLines {
  Bits horizontal = 0, vertical = 0, downRight = 0, downLeft = 0;
};

FullLines FindFullLines(Bits filled) {
  FullLines f;
  for (int r = 0; r < 8; ++r) {
    const Bits row = kRow1 << (8 * r);
    if ((filled & row) == row) f.horizontal |= row;
  }
  Bits columns = filled;
  columns &= columns >> 32;
  columns &= columns >> 16;
  columns &= columns >> 8;
  f.vertical = (columns & 0xFF) * kFileA;
  for (int i = 0; i < 15; ++i) {
    if ((filled & kDiagonals.downRight[i]) == kDiagonals.downRight[i]) f.downRight |= kDiagonals.downRight[i];
    if ((filled & kDiagonals.downLeft[i]) == kDiagonals.downLeft[i]) f.downLeft |= kDiagonals.downLeft[i];
  }
  return f;
}

// b2, g2, b7, g7 and the corner each of them gives away.
constexpr int kXSquare[4] = {9, 14, 49, 54};
constexpr int kXCorner[4] = {0, 7, 56, 63};
// b1, a2, g1, h2, a7, b8, h7, g8 and their corners.
constexpr int kCSquare[8] = {1, 8, 6, 15, 48, 57, 55, 62};
constexpr int kCCorner[8] = {0, 0, 7, 7, 56, 56, 63, 63};
constexpr Bits kEdges = kRim & ~kCorners;

}  // namespace

Bits StableDiscs(Bits own, Bits filled) {
  // A disc is stable when along each of the four lines through it the line is full, or the disc
  // sits on the board's rim at that line's end, or its neighbour on that line is a stable disc of
  // its own colour. Corners start it; the rest follows until nothing changes.
  const FullLines full = FindFullLines(filled);
  const Bits horizontalEnds = full.horizontal | kFileA | kFileH;
  const Bits verticalEnds = full.vertical | kRow1 | kRow8;
  const Bits downRightEnds = full.downRight | kRim;
  const Bits downLeftEnds = full.downLeft | kRim;
  Bits stable = 0;
  for (;;) {
    const Bits horizontal = horizontalEnds | ((stable << 1) & kNotFileA) | ((stable >> 1) & kNotFileH);
    const Bits vertical = verticalEnds | (stable << 8) | (stable >> 8);
    const Bits downRight = downRightEnds | ((stable << 9) & kNotFileA) | ((stable >> 9) & kNotFileH);
    const Bits downLeft = downLeftEnds | ((stable << 7) & kNotFileH) | ((stable >> 7) & kNotFileA);
    const Bits next = own & horizontal & vertical & downRight & downLeft;
    if (next == stable) return stable;
    stable = next;
  }
}

Features ComputeFeatures(const Position& p) {
  Features f{};
  const Bits empty = p.Empty();
  const Bits filled = ~empty;
  f[feature::kMobility] = Count(Moves(p.player, p.opponent)) - Count(Moves(p.opponent, p.player));
  f[feature::kPotentialMobility] = Count(Neighbours(p.opponent) & empty) - Count(Neighbours(p.player) & empty);
  f[feature::kCorners] = Count(p.player & kCorners) - Count(p.opponent & kCorners);
  for (int i = 0; i < 4; ++i) {
    if (empty & Bit(kXCorner[i]))
      f[feature::kXSquares] += ((p.player >> kXSquare[i]) & 1) - ((p.opponent >> kXSquare[i]) & 1);
  }
  for (int i = 0; i < 8; ++i) {
    if (empty & Bit(kCCorner[i]))
      f[feature::kCSquares] += ((p.player >> kCSquare[i]) & 1) - ((p.opponent >> kCSquare[i]) & 1);
  }
  f[feature::kStable] = Count(StableDiscs(p.player, filled)) - Count(StableDiscs(p.opponent, filled));
  f[feature::kEdges] = Count(p.player & kEdges) - Count(p.opponent & kEdges);
  f[feature::kDiscs] = Count(p.player) - Count(p.opponent);
  f[feature::kParity] = (Count(empty) & 1) ? 1 : -1;
  f[feature::kTempo] = 1;
  return f;
}

const WeightTable& GameWeights() { return kFittedWeights; }

int Evaluate(const Position& p, const WeightTable& weights) {
  const Features f = ComputeFeatures(p);
  const Weights& w = weights[static_cast<std::size_t>(std::min(p.EmptyCount(), 60))];
  int value = 0;
  for (int i = 0; i < feature::kCount; ++i) value += w[static_cast<std::size_t>(i)] * f[static_cast<std::size_t>(i)];
  // A guess stays clear of the scores of finished games won by many discs.
  if (value > 6300) value = 6300;
  if (value < -6300) value = -6300;
  return value;
}

}  // namespace engine
