// The selective search (Multi-ProbCut): a shallow search foretells what a deep one would find, and
// where the forecast lies far enough beyond the window, the deep search is not made. How far is
// far enough comes from how well shallow searches foretold deep ones in the engine's own games,
// fitted by tools/fit_probcut.cpp into engine/probcut.h, times a confidence: the number of spreads
// the forecast must clear.
#pragma once

#include <array>

namespace engine {

// For one number of empty squares: the deep value as a line in the shallow one, apart for even
// and odd depths, and the spread of what the line misses as a plane in the two depths, in
// hundredths of a disc.
struct ProbCutFit {
  double evenSlope;
  double evenOffset;
  double oddSlope;
  double oddOffset;
  double base;
  double perShallow;
  double perDeep;
};
using ProbCutTable = std::array<ProbCutFit, 61>;

// The shallowest search cut selectively, and the depth of the search that foretells one of
// `depth` plies: about half as deep, and of the same parity, since an evaluation judged after the
// side to move's ply and one judged after the other side's differ in a way of their own.
inline constexpr int kProbCutFewestPlies = 3;
constexpr int ProbCutShallow(int depth) {
  const int half = (depth + 1) / 2;
  return (depth - half) % 2 == 0 ? half : half - 1;
}

}  // namespace engine
