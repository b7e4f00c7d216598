// The board as the engine sees it: two 64-bit masks, one for the discs of the side to move and
// one for the other side's. Bit 0 is a1 (column 1, row 1, the top left), bit 7 is h1, bit 8 is a2
// and bit 63 is h8, so the bits run row by row from the top left as a position is written out.
//
// Legal moves and turned discs come from shifts and masks, without a loop over the squares.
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

// For every square and each of the eight directions, the squares beyond it to the board's edge.
struct Rays {
  Bits up[64][4];    // towards higher bits: +1 (right), +7 (down-left), +8 (down), +9 (down-right)
  Bits down[64][4];  // towards lower bits: -1, -7, -8, -9
};
constexpr Rays MakeRays() {
  Rays r{};
  constexpr int dc[4] = {1, -1, 0, 1};
  constexpr int dr[4] = {0, 1, 1, 1};
  for (int s = 0; s < 64; ++s) {
    for (int d = 0; d < 4; ++d) {
      Bits up = 0;
      Bits down = 0;
      for (int c = Column(s) + dc[d], rr = Row(s) + dr[d]; c >= 0 && c < 8 && rr < 8; c += dc[d], rr += dr[d])
        up |= Bit(rr * 8 + c);
      for (int c = Column(s) - dc[d], rr = Row(s) - dr[d]; c >= 0 && c < 8 && rr >= 0; c -= dc[d], rr -= dr[d])
        down |= Bit(rr * 8 + c);
      r.up[s][d] = up;
      r.down[s][d] = down;
    }
  }
  return r;
}
inline constexpr Rays kRays = MakeRays();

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
// not a move.
inline Bits Flips(int square, Bits player, Bits opponent) {
  Bits flips = 0;
  // Without branches: which lines turn discs is as good as random, and a wrong guess of the
  // processor's costs more than the few operations done for nothing.
  for (int d = 0; d < 4; ++d) {
    // Towards the higher bits the first square that is not the opponent's is the lowest one.
    const Bits up = detail::kRays.up[square][d];
    const Bits upStop = up & ~opponent;
    const Bits upFirst = upStop & (0 - upStop);
    flips |= (upFirst & player) != 0 ? (upFirst - 1) & up : 0;
    // Towards the lower bits it is the highest one. a1 stands in for a line that is the
    // opponent's to the edge; it is then never the player's on that line.
    const Bits down = detail::kRays.down[square][d];
    const Bits downFirst = Bits{1} << (63 - std::countl_zero((down & ~opponent) | 1));
    flips |= (downFirst & player & down) != 0 ? down & ~((downFirst << 1) - 1) : 0;
  }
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
