// How good a position is for the side to move, before the game's end is in sight. There are two
// ways of judging it: a sum of ten features (the levels 2 to 5 and the review), and a sum of the
// values of board patterns (the top level). Both give hundredths of a disc of final score.
//
// The features. The value is a sum of a few features of the position, each the side to move's figure less the
// other side's, times a weight that depends on how many squares are still empty. The unit is a
// hundredth of a disc of final score, so that a value of 300 means "ahead by about three discs at
// the end", and a finished game scores its disc difference times 100.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The patterns. A pattern is a fixed group of squares; each way its squares can be filled (empty,
// the side to move's, the other side's) has a value of its own, fitted to positions from the
// engine's own games by tools/fit_patterns.cpp. Every pattern is read in each of its places on
// the board, all of them turns and reflections of one another that share its values, so the
// value of a position is the same for all eight turns and reflections of the board:
//
//   edge and X     a1 b1 c1 d1 e1 f1 g1 h1 and b2 g2: an edge with the squares that give its
//                  corners away (4 places)
//   corner 3x3     a1-c3 (4 places)
//   corner 2x5     a1-e2, the corner with five squares of its edge and the row behind (8 places)
//   lines          the second, third and fourth rows and columns from each edge (4 places each)
//   diagonals      a1-h8 (2 places); b1-h7, c1-h6, d1-h5 and e1-h4 (4 places each)
//
// Besides those 46 readings, values by counts: a constant, one for an odd number of empty
// squares, and a value a move of each side (the scalars); then tables of a value for each count
// of the side to move's moves and of the other side's, of the empty squares next to the other
// side's discs and next to its own (where moves may open up), and of the quarters of the board
// with an odd number of empty squares (where the side to move may get the last move). The tables
// let a count weigh more at one end of its range than the other: few moves left is worse than
// a straight line from many would say. There are kPatternStages sets of values, each for four
// numbers of empty squares (1-4, 5-8, .., 57-60).
//
// Measured on the fitting's held-out positions (root mean square error in discs, at 5-8 and 9-12
// empty squares): stages of four numbers of empty squares 6.97 and 8.15, of two 6.99 and 8.22, of
// one 6.98 and 8.27, of one fitted with its neighbours' positions 7.00 and 8.20. The tables took
// 0.8-1.2 % off the error (5-8, 9-12 and 17-20 empty squares) for a few operations; two more
// patterns of ten squares (the corner's triangle a1-d1 a2-c2 a3-b3 a4, and a1 c1-f1 h1 c2-f2)
// another 1.3 % for eight more readings, not worth their time in the search.
namespace pattern {
enum Pattern : int {
  kEdgeX,
  kCorner3x3,
  kCorner2x5,
  kLine2,
  kLine3,
  kLine4,
  kDiagonal8,
  kDiagonal7,
  kDiagonal6,
  kDiagonal5,
  kDiagonal4,
  kCount
};
enum Scalar : int { kConstant, kOdd, kOwnMoves, kOtherMoves, kScalars };
enum Table : int { kMoveCount, kOtherMoveCount, kFrontier, kOtherFrontier, kOddQuarters, kTables };
// The entries of each table: moves up to 31 (more read as 31), empty squares up to 60, quarters
// up to 4.
inline constexpr int kTableSizes[kTables] = {32, 32, 61, 61, 5};
}  // namespace pattern

inline constexpr int kPatternStages = 15;
inline constexpr int kPatternReadings = 46;
inline int PatternStage(int empty) { return empty <= 4 ? 0 : empty >= 60 ? kPatternStages - 1 : (empty - 1) / 4; }

// The values of one stage as they are fitted and shipped: for each pattern one value for each
// filling up to turns and reflections of the pattern itself (see PatternCanonical), hundredths
// of a disc.
struct PatternStageValues {
  std::array<int, pattern::kScalars> scalars{};
  std::array<std::vector<std::int16_t>, pattern::kCount> values;
  // kTableSizes values each, or none where all are 0.
  std::array<std::vector<std::int16_t>, pattern::kTables> tables;
};
using PatternFit = std::array<PatternStageValues, kPatternStages>;

// The number of squares of a pattern, its fillings (3^squares), and the fillings left once those
// that are turns or reflections of each other are taken as one.
int PatternSquares(int pattern);
int PatternFillings(int pattern);
int PatternCanonicalCount(int pattern);
// The number, 0 to PatternCanonicalCount - 1, of a filling's class.
int PatternCanonical(int pattern, int filling);

// What a position shows the patterns: for each of the 46 readings its pattern (fixed) and its
// filling, the digits of the filling being 0 for empty, 1 for the side to move's disc and 2 for
// the other side's, the first square the lowest digit.
int PatternOfReading(int reading);
void ReadPatterns(const Position& p, int* fillings);
// The figures the scalars' values multiply, in the order of pattern::Scalar.
void ReadPatternScalars(const Position& p, std::int32_t* scalars);
// The entry of each table that a position reads, in the order of pattern::Table.
void ReadPatternTables(const Position& p, std::int32_t* entries);

// The board `b` turned or reflected: how & 4 reflects it in the a1-h8 diagonal, then how & 1 in
// the line between the d and e columns, then how & 2 in the line between rows 4 and 5.
Bits TurnBoard(int how, Bits b);

// The shipped form: a header naming the layout (stages, scalars, patterns and their classes), then
// each stage as its differences from the stage before, in numbers of one byte or more, runs of
// no difference counted. DecodePatterns answers false for anything else, a run of no length
// included.
std::string EncodePatterns(const PatternFit& fit);
bool DecodePatterns(std::string_view bytes, PatternFit& fit);

// The values laid out for the search: every filling of every pattern at every stage.
class PatternWeights {
 public:
  explicit PatternWeights(const PatternFit& fit);
  // The value of a position with moves left to play, in hundredths of a disc.
  int Evaluate(const Position& p) const { return Evaluate(p, Moves(p)); }
  // The same, given the moves of the side to move.
  int Evaluate(const Position& p, Bits moves) const;

 private:
  std::vector<std::int16_t> values_;  // stage by stage, pattern by pattern, filling by filling
  std::vector<std::int16_t> tables_;  // stage by stage, table by table
  std::array<std::array<int, pattern::kScalars>, kPatternStages> scalars_{};
};

// The patterns' values the game plays with, built into the program and laid out at the first
// call (which may come from any thread); nothing of them is read before.
const PatternWeights& GamePatterns();

// The discs of `own` that can never be turned again on a board filled as `filled`.
Bits StableDiscs(Bits own, Bits filled);

// The squares next to any of `discs`, in all eight directions.
inline Bits Neighbours(Bits d) {
  const Bits sideways = ((d << 1) & kNotFileA) | ((d >> 1) & kNotFileH);
  const Bits row = d | sideways;
  return sideways | (row << 8) | (row >> 8);
}

}  // namespace engine
