// The board as the engine sees it: two 64-bit masks, one for the discs of the side to move and
// one for the other side's. Bit 0 is a1 (column 1, row 1, the top left), bit 7 is h1, bit 8 is a2
// and bit 63 is h8, so the bits run row by row from the top left as a position is written out.
//
// Legal moves come from shifts and masks, the discs a move turns from small tables of the four
// lines through its square: neither loops over the squares.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rules/game_state.h"

namespace engine {

using Bits = std::uint64_t;

inline constexpr int kPass = -1;

inline constexpr Bits kFileA = 0x0101010101010101ull;     // column a
inline constexpr Bits kNotFileA = 0xFEFEFEFEFEFEFEFEull;  // no disc in column a
inline constexpr Bits kNotFileH = 0x7F7F7F7F7F7F7F7Full;  // no disc in column h
inline constexpr Bits kInner = kNotFileA & kNotFileH;
inline constexpr Bits kCorners = 0x8100000000000081ull;

constexpr Bits Bit(int square) { return Bits{1} << square; }
constexpr int Column(int square) { return square % 8; }  // 0 for a
constexpr int Row(int square) { return square / 8; }     // 0 for row 1

// The squares of each diagonal, both ways. The square s lies on downRight[Column(s) - Row(s) + 7]
// and on downLeft[Column(s) + Row(s)].
struct Diagonals {
  Bits downRight[15];  // lines of step +9 (a1 to h8 and its parallels)
  Bits downLeft[15];   // lines of step +7 (h1 to a8 and its parallels)
};
constexpr Diagonals MakeDiagonals() {
  Diagonals d{};
  for (int s = 0; s < 64; ++s) {
    d.downRight[Column(s) - Row(s) + 7] |= Bit(s);
    d.downLeft[Column(s) + Row(s)] |= Bit(s);
  }
  return d;
}
inline constexpr Diagonals kDiagonals = MakeDiagonals();

namespace detail {
// Whether the processor counts bits in one instruction. The game is built for every x86-64
// processor, for which the compiler counts them by a call into its support library; the solver
// counts discs at every position, so the instruction is used where it exists. Until that is known
// (while the program starts up) the portable count is used.
#if defined(__x86_64__) && !defined(__POPCNT__)
#define ZARUKI_POPCNT_AT_RUN_TIME 1
extern const bool kHasPopcnt;
#endif
}  // namespace detail

// The number of discs in `b`.
inline int Count(Bits b) {
#ifdef ZARUKI_POPCNT_AT_RUN_TIME
  if (detail::kHasPopcnt) {
    Bits n;
    asm("popcnt %1, %0" : "=r"(n) : "rm"(b) : "cc");
    return static_cast<int>(n);
  }
#endif
  return std::popcount(b);
}

struct Position {
  Bits player = 0;    // the side to move
  Bits opponent = 0;  // the other side

  Bits Empty() const { return ~(player | opponent); }
  int EmptyCount() const { return 64 - Count(player | opponent); }
  Position Passed() const { return {opponent, player}; }
  bool operator==(const Position&) const = default;
};

// The opening: d4 and e5 for the side that moves second, e4 and d5 for the side that moves first.
inline constexpr Position kOpening{Bit(28) | Bit(35), Bit(27) | Bit(36)};

namespace detail {

// The discs of `mask` reached from `from` by stepping `shift` squares towards the higher bits,
// through a run of `mask` discs, widened two steps at a time.
inline Bits RunUp(Bits from, Bits mask, int shift) {
  Bits run = mask & (from << shift);
  run |= mask & (run << shift);
  const Bits pairs = mask & (mask << shift);
  run |= pairs & (run << (2 * shift));
  run |= pairs & (run << (2 * shift));
  return run;
}
inline Bits RunDown(Bits from, Bits mask, int shift) {
  Bits run = mask & (from >> shift);
  run |= mask & (run >> shift);
  const Bits pairs = mask & (mask >> shift);
  run |= pairs & (run >> (2 * shift));
  run |= pairs & (run >> (2 * shift));
  return run;
}

// A line of the board (a row, a column or a diagonal) gathered into one byte, a bit for each of its
// eight places. For a disc put on `place` and the other side's discs `other` on the line, `stop`
// holds the first place on each side that is not the other side's (none where they run to the
// edge): where the mover's own disc stands there, the discs between are turned, which `between`
// gives for the stops that hold the mover's discs. `columnOf` spreads a column's byte back onto
// column a.
struct LineTables {
  std::uint8_t stop[8][256];
  std::uint8_t between[8][256];
  Bits columnOf[256];
};
constexpr LineTables MakeLineTables() {
  LineTables t{};
  for (int place = 0; place < 8; ++place) {
    for (int x = 0; x < 256; ++x) {
      int stop = 0;
      int between = 0;
      for (const int step : {-1, 1}) {
        int k = place + step;
        while (k >= 0 && k < 8 && (x >> k & 1)) k += step;
        if (k >= 0 && k < 8) stop |= 1 << k;
        // Where `x` is read as the stops that hold the mover's discs: the places up to the nearest.
        int run = 0;
        k = place + step;
        while (k >= 0 && k < 8 && !(x >> k & 1)) {
          run |= 1 << k;
          k += step;
        }
        if (k >= 0 && k < 8) between |= run;
      }
      t.stop[place][x] = static_cast<std::uint8_t>(stop);
      t.between[place][x] = static_cast<std::uint8_t>(between);
    }
  }
  for (int b = 0; b < 256; ++b)
    for (int k = 0; k < 8; ++k)
      if (b >> k & 1) t.columnOf[b] |= Bit(8 * k);
  return t;
}
inline constexpr LineTables kLines = MakeLineTables();

// The byte of a column (bit k for row k), brought from column a: its bits, one a row apart, meet
// in the top byte through a multiplication whose partial products never overlap there.
inline unsigned ColumnByte(Bits b, int column) { return (((b >> column) & kFileA) * 0x0102040810204080ull) >> 56; }
// The byte of a diagonal (bit k for column k): its squares lie in different columns, so adding its
// rows together keeps them apart.
inline unsigned DiagonalByte(Bits b, Bits diagonal) { return ((b & diagonal) * kFileA) >> 56; }

}  // namespace detail

// The empty squares where the side to move turns at least one disc.
// Inlined everywhere: the solver asks for the moves of every position it orders.
[[gnu::always_inline]] inline Bits Moves(Bits player, Bits opponent) {
  using detail::RunDown;
  using detail::RunUp;
  const Bits inner = opponent & kInner;
  Bits moves = 0;
  moves |= RunUp(player, inner, 1) << 1 | RunDown(player, inner, 1) >> 1;
  moves |= RunUp(player, opponent, 8) << 8 | RunDown(player, opponent, 8) >> 8;
  moves |= RunUp(player, inner, 7) << 7 | RunDown(player, inner, 7) >> 7;
  moves |= RunUp(player, inner, 9) << 9 | RunDown(player, inner, 9) >> 9;
  return moves & ~(player | opponent);
}
inline Bits Moves(const Position& p) { return Moves(p.player, p.opponent); }

// The discs that a disc of the side to move on the empty `square` turns; 0 when the square is
// not a move. Each of the four lines through the square is gathered into a byte and looked up.
inline Bits Flips(int square, Bits player, Bits opponent) {
  using detail::kLines;
  const int row = Row(square);
  const int column = Column(square);
  const Bits right = kDiagonals.downRight[column - row + 7];
  const Bits left = kDiagonals.downLeft[column + row];
  unsigned own = (player >> (8 * row)) & 0xFF;
  unsigned other = (opponent >> (8 * row)) & 0xFF;
  Bits flips = Bits{kLines.between[column][kLines.stop[column][other] & own]} << (8 * row);
  own = detail::ColumnByte(player, column);
  other = detail::ColumnByte(opponent, column);
  flips |= kLines.columnOf[kLines.between[row][kLines.stop[row][other] & own]] << column;
  // A diagonal's byte spreads back onto every row, of which the diagonal keeps its own square.
  own = detail::DiagonalByte(player, right);
  other = detail::DiagonalByte(opponent, right);
  flips |= (kLines.between[column][kLines.stop[column][other] & own] * kFileA) & right;
  own = detail::DiagonalByte(player, left);
  other = detail::DiagonalByte(opponent, left);
  flips |= (kLines.between[column][kLines.stop[column][other] & own] * kFileA) & left;
  return flips;
}

// The position after the side to move plays `square`, turning `flips`; the other side is then to
// move.
inline Position Play(const Position& p, int square, Bits flips) {
  return {p.opponent & ~flips, p.player | flips | Bit(square)};
}

// The final disc difference for the side to move when the game ends here; the empty squares go to
// the winner.
inline int FinalScore(const Position& p) {
  const int own = Count(p.player);
  const int other = Count(p.opponent);
  const int empty = 64 - own - other;
  if (own > other) return own - other + empty;
  if (own < other) return own - other - empty;
  return 0;
}

// The number of final positions `depth` plies on, a pass counting as a ply and a finished game
// as one position wherever it ends.
std::uint64_t Perft(const Position& p, int depth);

// "a1" .. "h8", or "pass".
std::string SquareName(int square);

// The game's own board and the engine's. `toMove` is BLACK or WHITE.
Position FromGameState(const GameState& g, std::int16_t toMove);
// The colour to move in the game: the opposite of the colour that moved last.
inline std::int16_t SideToMove(const GameState& g) { return Opposite(g.moveColor); }
// A game state with the position on its board, `toMove` to move, and its disc counts.
GameState ToGameState(const Position& p, std::int16_t toMove);

// A position in the common text form: 64 characters a1, b1, .., h8 with X for the side that moved
// first in the game (our white), O for the other side and - for an empty square, a blank, then
// X or O for the side to move. What follows a ';' is ignored. Returns nothing when the line is
// not such a position; `error` then tells why.
struct TextPosition {
  Position position;
  char toMove = 'X';
};
std::optional<TextPosition> ParsePosition(std::string_view line, std::string& error);

// Zobrist keys: a random number for each colour on each square, the key of a position the
// exclusive or of those of its discs. Taken a byte of the board at a time.
std::uint64_t Key(const Position& p);

}  // namespace engine
