// The units of a score. The middle game counts in hundredths of a disc of final score, as the
// evaluation does, and a finished game there scores its disc difference times 100; the solver
// counts in whole discs, the final disc difference. The transposition table holds hundredths, so
// that a position the solver has solved serves the middle game's search too. The conversions
// between the two units are these and no others.
#pragma once

#include <cmath>

namespace engine {

// Beyond every score in either unit: the bound of a window open on that side.
inline constexpr int kInfinity = 30000;

inline constexpr int kHundredthsPerDisc = 100;

constexpr int Hundredths(int discs) { return discs * kHundredthsPerDisc; }

// The discs of a score in hundredths that is a whole number of discs (a final score, or an open
// bound, which stays beyond every final score).
constexpr int Discs(int hundredths) { return hundredths / kHundredthsPerDisc; }

// The even disc difference nearest to a middle-game value: the final score of a game that fills
// the board is always even.
inline int NearestEvenDiscs(int hundredths) {
  return 2 * static_cast<int>(std::lround(hundredths / (2.0 * kHundredthsPerDisc)));
}

}  // namespace engine
