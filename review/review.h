// What the engine says of a game, move by move: the value of the move played, the best move and
// its value, and the discs lost between them. Plain C++ over the engine and the game record; the
// window shows it, `zaruki-solve --review` prints it.
//
// A value is the final disc difference for the side that moved, with best play after the move.
// Every position of the game has one value, and everything else follows from it: the value of a
// move is the value of the position it leaves, turned round for the side that moved (as it is, for
// the same side, after the other passes); the best value of a position is the best of its move's
// own value and its other squares' values; a move's loss is the best value less its own. So the
// losses of one side less the other's are exactly what the game's result fell short of the
// opening's value, and the graph of the values drops at a move by just what the move lost.
//
// Positions with kExactEmpties empty squares or fewer are solved to the end of the game: their
// values, the move played's and the best, are exact. Before that a square's value is a search of
// kSearchDepth plies of the position it leaves, with the patterns' evaluation and the selective
// cuts the top level makes: an estimate; where a mark would rest on it, as the best square of a
// move, kCheckPlies more. No clock is involved anywhere, so the same game always
// gets the same values, however busy the machine is and on however many cores (values.h, work.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/board.h"
#include "record/moves.h"

namespace review {

// A move of the game as the review looks at it: which move of the game it is, who played it and
// where, and the position it was played in. Passes are not moves: a side with no square passes
// and the next move is the other side's again.
struct Ply {
  int number = 0;           // 1 for the game's first move
  Move move;                // the square played and the colour that played it
  engine::Position before;  // the discs before the move, the mover's as `player`
};

// The moves of a game, each with the position it was played in. The moves are the record's (or
// a transcript's as read), legal in turn from the opening.
std::vector<Ply> Plies(const std::vector<Move>& moves);
// The square of a move, 0 (a1) to 63 (h8).
int SquareOf(const Move& move);

// From this many empty squares down every position of the game is solved to the end: the value of
// the move played and the best value are exact. On this machine (2 cores) the game's positions
// from 22 empty squares down take 0.5 to 9 s together, solved from the end backwards with one
// table: each position's other squares asked at once, on every thread, whether one beats the value
// the move played proved; at 24 a single position takes 10 to 30 s.
inline constexpr int kExactEmpties = 22;
// From this many empty squares down every other square's value is exact too; between this and
// kExactEmpties the other squares are estimates, never above the exact best. Solving every square
// of a position costs 0.05 to 0.15 s at 18 empty squares, 0.1 to 0.3 s at 19, 0.6 to 1.5 s at 20
// and 4 to 8 s at 22; from 19 it took a whole game past 10 s on this machine.
inline constexpr int kEveryExactEmpties = 18;
// Before kExactEmpties, the plies of the search of the position each square leaves, and how
// selectively it searches (engine::Search::SetSelectivity; 0 for a full search). Against a full
// search of 12 plies (`zaruki-review-marks`, below), 10 plies with the top level's cuts are as
// close as 8 in full, 1.19 discs off in a move's value against 1.18, in little more than half the
// time; 8 with the cuts take a quarter of it but are 1.37 off and mark 4 moves that lost 2 or fewer.
inline constexpr int kSearchDepth = 10;
inline constexpr double kSearchSelectivity = 1.0;
// The value of a move played is that of the position it leaves, the best of the other side's
// squares there, each searched kSearchDepth plies: in effect one ply deeper than the other
// squares' own searches. Near a rout the two may differ by many discs (a game lost by 63, where
// every square loses 63: the move played -63, another square -54 by 10 plies, so marked as a loss
// of 9). So where an estimated loss would earn a mark, the square named best is searched this many
// plies deeper, as deep as the move played, and that value stands for it; again for the next
// square named best, until the best square has been searched so or the loss earns no mark. 0: no
// such search. Measured as the thresholds below: with 1, none of the 888 moves that lost 2 or
// fewer is marked (one before), and 114 of the 127 that lost 8 or more are (115 before); with 2,
// two of the 888 are marked, searched an even number of plies against the move played's odd.
inline constexpr int kCheckPlies = 1;

// How the review works a game out; the game's own unless a test or a tool asks for another.
struct Settings {
  int exactEmpties = kExactEmpties;
  int everyExactEmpties = kEveryExactEmpties;
  int depth = kSearchDepth;
  double selectivity = kSearchSelectivity;
  int checkPlies = kCheckPlies;
};

// How bad a move is, by the discs it lost.
enum class Mark { None, Inaccuracy, Mistake };

// The losses that earn a mark. A solved loss is certain, so a few discs already count: 4 for a
// 疑問手, 10 for a 悪手. An estimated loss is the difference of two searched values. Measured by
// `zaruki-review-marks --games 20 --depth 12` (20 games of the engine against itself at mixed
// levels, with mistakes; the reference the same review with every estimate searched 12 plies in
// full, none deeper; the review's marked moves with their best square searched a ply deeper, as
// above): the estimates were off by 1.14 discs on average in a move's value and 0.95 in its loss.
// Of the 89 estimated moves that truly lost 8 discs or more, a mark from 8 catches 76 (from 10
// only 66), with the 38 such solved moves 114 of 127 (89.8 %); of the 539 estimated moves that
// lost 2 or fewer it marks none. Of the estimated moves with a loss of 14 or more, all 47 truly
// lost 10 or more, as a solved 悪手 does (from 12, 53 of 57).
inline constexpr int kExactInaccuracy = 4;
inline constexpr int kExactMistake = 10;
inline constexpr int kSearchedInaccuracy = 8;
inline constexpr int kSearchedMistake = 14;

struct Verdict {
  int number = 0;
  Move move;
  engine::Position before;
  int square = engine::kPass;      // the square played, 0 (a1) to 63 (h8)
  int value = 0;                   // the move played, for the side that moved
  int bestSquare = engine::kPass;  // the best move there (the move played when it is as good)
  int bestValue = 0;
  int loss = 0;            // bestValue - value, never negative
  bool exact = false;      // `value` is the game's result with best play after the move
  bool bestExact = false;  // so is `bestValue`
  Mark mark = Mark::None;
  // The value of every square where the side could play, for the side that moved; nothing
  // where it could not. Those that are not exact are the engine's estimates.
  std::array<std::optional<int>, 64> values{};
  std::array<bool, 64> exactValues{};
  bool operator==(const Verdict&) const = default;
};

// A value of the search, in hundredths of a disc, as whole discs: rounded to the nearest, halves
// away from zero (+150 is +2, +149 is +1), and kept to what a game can end with.
int Discs(int hundredths);

// The mark a loss earns; `exact` says whether the loss was solved to the end.
Mark MarkFor(int loss, bool exact);

// One side's account of the game.
struct Summary {
  int moves = 0;                 // its moves judged
  int lost = 0;                  // discs lost by its moves, in all
  bool lostExact = true;         // every loss in `lost` is exact, none an estimate
  int marked = 0;                // its moves with a mark
  std::optional<Verdict> worst;  // the move that lost most, the earliest of equals; none when none lost
};
Summary Summarize(const std::vector<Verdict>& verdicts, std::int16_t color);

}  // namespace review
