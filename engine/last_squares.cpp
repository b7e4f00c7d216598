// The solver's last few empty squares. So near the end a position costs less to solve than to
// look up, to list its moves or to order them: the empty squares are tried one by one, those of
// odd regions first (parity ordering), the last two by hand, and the very last one counted from
// its four lines alone.
#include <cstdint>

#include "engine/ordering.h"
#include "engine/score.h"
#include "engine/search.h"

namespace engine {

namespace {

// The squares around each square. A square with none of the other side's discs around it turns
// nothing, which is cheaper to see than to look along its eight lines.
struct NeighbourTable {
  Bits of[64];
};
constexpr NeighbourTable MakeNeighbours() {
  NeighbourTable t{};
  for (int s = 0; s < 64; ++s) {
    for (int dr = -1; dr <= 1; ++dr) {
      for (int dc = -1; dc <= 1; ++dc) {
        const int r = Row(s) + dr;
        const int c = Column(s) + dc;
        if ((dr != 0 || dc != 0) && r >= 0 && r < 8 && c >= 0 && c < 8) t.of[s] |= Bit(r * 8 + c);
      }
    }
  }
  return t;
}
constexpr NeighbourTable kAround = MakeNeighbours();

// The discs the side to move turns on `square`, with the quick look first.
inline Bits QuickFlips(int square, Bits player, Bits opponent) {
  return (kAround.of[square] & opponent) ? Flips(square, player, opponent) : 0;
}

// With one empty square left every other square is filled, so along each line through it the
// discs that are not the mover's are the other side's, and what a move there turns depends only on
// where the mover's own discs lie on the four lines. For a square's place on a line of eight and
// the mover's discs on that line, the number of discs turned along it. A line shorter than eight
// (a diagonal) reads as holding no disc of the mover's where it has no square, so nothing is turned
// past its end.
struct LineFlips {
  std::uint8_t count[8][256];
};
// The discs between the square and the mover's nearest disc on each side are what the line's
// table of turned discs gives when every other place is taken as the other side's.
constexpr LineFlips MakeLineFlips() {
  LineFlips t{};
  for (int place = 0; place < 8; ++place)
    for (int own = 0; own < 256; ++own)
      t.count[place][own] = static_cast<std::uint8_t>(std::popcount(unsigned{detail::kLines.between[place][own]}));
  return t;
}
constexpr LineFlips kLineFlips = MakeLineFlips();

// The discs turned on the last empty square by the side whose discs are `own`, each line's discs
// gathered into one byte as for the turned discs themselves.
inline int LastFlipCount(int square, Bits own) {
  const int row = Row(square);
  const int column = Column(square);
  int n = kLineFlips.count[column][(own >> (8 * row)) & 0xFF];
  n += kLineFlips.count[row][detail::ColumnByte(own, column)];
  n += kLineFlips.count[column][detail::DiagonalByte(own, kDiagonals.downRight[column - row + 7])];
  n += kLineFlips.count[column][detail::DiagonalByte(own, kDiagonals.downLeft[column + row])];
  return n;
}

// The final score when one empty square is left and the side to move, whose discs are `player`,
// is to play it if it can.
inline int LastOne(Bits player, int square) {
  const int own = Count(player);
  if (const int n = LastFlipCount(square, player)) return 2 * (own + n + 1) - 64;
  if (const int n = LastFlipCount(square, ~player & ~Bit(square))) return 2 * (own - n) - 64;
  // Nobody can play there: the empty square goes to the winner, and 63 discs never tie.
  const int diff = 2 * own - 63;
  return diff > 0 ? diff + 1 : diff - 1;
}

}  // namespace

int Search::EndgameShallow(const Position& p, int alpha, int beta, bool passed) {
  // The empty squares, those of odd regions first.
  int squares[kAllSmallEmpty];
  int n = 0;
  const Bits free = p.Empty();
  const Bits odd = OddRegions(free);
  for (Bits left = free & odd; left != 0; left &= left - 1) squares[n++] = std::countr_zero(left);
  for (Bits left = free & ~odd; left != 0; left &= left - 1) squares[n++] = std::countr_zero(left);
  return EndgameSmall(p.player, p.opponent, squares, n, alpha, beta, passed);
}

int Search::EndgameSmall(Bits player, Bits opponent, int* squares, int count, int alpha, int beta, bool passed) {
  budget_.Count();
  if (count == 2) return LastTwo(player, opponent, squares[0], squares[1], alpha, beta, passed);
  int best = -kInfinity;
  const int last = count - 1;
  for (int i = 0; i < count; ++i) {
    const int square = squares[i];
    const Bits flips = QuickFlips(square, player, opponent);
    if (flips == 0) continue;
    // The rest of the squares, in the same places but for the one played, which trades places
    // with the last.
    squares[i] = squares[last];
    const int v = -EndgameSmall(opponent & ~flips, player | flips | Bit(square), squares, last, -beta, -alpha, false);
    squares[last] = squares[i];
    squares[i] = square;
    if (v > best) {
      best = v;
      if (v > alpha) alpha = v;
      if (alpha >= beta) return best;
    }
  }
  if (best != -kInfinity) return best;
  if (passed) return FinalScore({player, opponent});
  return -EndgameSmall(opponent, player, squares, count, -beta, -alpha, true);
}

int Search::LastTwo(Bits player, Bits opponent, int a, int b, int alpha, int beta, bool passed) {
  budget_.Count();
  int best = -kInfinity;
  if (const Bits flips = QuickFlips(a, player, opponent)) {
    best = -LastOne(opponent & ~flips, b);
    if (best >= beta) return best;
  }
  if (const Bits flips = QuickFlips(b, player, opponent)) {
    const int v = -LastOne(opponent & ~flips, a);
    if (v > best) best = v;
  }
  if (best != -kInfinity) return best;
  if (passed) return FinalScore({player, opponent});
  return -LastTwo(opponent, player, a, b, -beta, -alpha, true);
}

}  // namespace engine
