// How good a position is for the side to move, before the game's end is in sight.
//
// The value is a sum of a few features of the position, each the side to move's figure less the
// other side's, times a weight that depends on how many squares are still empty. The unit is a
// hundredth of a disc of final score, so that a value of 300 means "ahead by about three discs at
// the end", and a finished game scores its disc difference times 100.
#pragma once

#include <array>

#include "engine/board.h"

namespace engine {

namespace feature {
enum Feature : int {
  // Squares the side may play now: the more choice, the less often it is forced into a bad move.
  kMobility,
  // Empty squares next to the other side's discs, where moves may open up later.
  kPotentialMobility,
  // Corners held: a corner disc can never be turned and anchors its edges.
  kCorners,
  // Discs on the diagonal neighbour of an empty corner (b2, g2, b7, g7): they hand the corner over.
  kXSquares,
  // Discs on the edge neighbours of an empty corner (b1, a2, ...): often a way into the corner.
  kCSquares,
  // Discs that can never be turned again, anchored on corners or in filled lines.
  kStable,
  // The other edge discs.
  kEdges,
  // Discs on the board: a burden early, what counts at the end.
  kDiscs,
  // +1 when an odd number of squares is empty, so that the side to move should get the last move
  // of the game, -1 when the number is even.
  kParity,
  // The same for every position: the worth of being the side to move.
  kTempo,
  kCount
};
}  // namespace feature

using Features = std::array<int, feature::kCount>;
using Weights = std::array<int, feature::kCount>;
// Weights for each number of empty squares, 0 to 60.
using WeightTable = std::array<Weights, 61>;

// The weights the game plays with.
const WeightTable& GameWeights();

Features ComputeFeatures(const Position& p);

// The value of a position with moves left to play, in hundredths of a disc.
int Evaluate(const Position& p, const WeightTable& weights);

// The discs of `own` that can never be turned again on a board filled as `filled`.
Bits StableDiscs(Bits own, Bits filled);

// The squares next to any of `discs`, in all eight directions.
Bits Neighbours(Bits discs);

}  // namespace engine
