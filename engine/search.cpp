#include "engine/search.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/evaluation.h"

namespace engine {

struct Candidate {
  int square;
  Bits flips;
  int order;      // smaller is tried sooner
  Bits replies;   // the other side's moves after it, where the ordering worked them out
};

namespace {

constexpr int kInfinity = 30000;
// The depth recorded for a position solved to the end of the game.
constexpr int kSolvedDepth = 200;
// Below this many empty squares the solver stops consulting the table: the positions are cheap to
// solve again and would only crowd out the valuable ones. A solve from many empty squares gains
// by keeping smaller positions than a short one, whose time goes rather to the system handing
// over the table's pages as they are first written.
constexpr int kTableEmpty = 10;
constexpr int kLongSolveTableEmpty = 8;
constexpr int kLongSolveEmpty = 18;
// At this many empty squares and fewer the solver tries the empty squares one by one instead of
// generating moves.
constexpr int kSmallEmpty = 5;
// A position where every move is expected to fail is searched whole whatever the order, so there
// the solver orders no moves from this many empty squares down.
constexpr int kAllSmallEmpty = 6;
// From this many empty squares up the solver looks for stable discs to close the window early,
// when alpha is at least kStabilityAlpha (below that the other side would need more stable discs
// than it ever has this early).
constexpr int kStabilityEmpty = 12;
constexpr int kStabilityAlpha = 0;
// From these many empty squares up the solver orders its moves by the value of each, then by a
// search two plies deep of each, then three, besides the count of replies.
constexpr int kSortValueEmpty = 12;
constexpr int kSortDeepEmpty = 19;
constexpr int kSortDeeperEmpty = 21;
// The ordering's weights: a reply is worth this much (a corner among them twice), an empty square
// next to the other side's discs this much, a move into an odd region this much less, and the
// short search's value (hundredths of a disc) this fraction.
constexpr int kReplyWeight = 16;
constexpr int kPotentialWeight = 10;
constexpr int kParityBonus = 4;
constexpr int kValueDivisor = 16;
// The solver's first guess at the score comes from a search this many plies deep.
constexpr int kGuessDepth = 2;
// On many threads the helpers try to refute the other moves of the root by this much (hundredths
// of a disc) under the last two depths' values, while the first move is searched.
constexpr int kGuessMargin = 50;
// From this many empty squares up a solve on many threads puts them to work; below, starting
// them costs more than they save.
constexpr int kSolveTogetherEmpty = 12;

// The four quadrants of the board. The last move in a region with an odd number of empty squares
// tends to be the side to move's, so those squares are tried first near the end.
constexpr Bits kQuadrant[4] = {0x000000000F0F0F0Full, 0x00000000F0F0F0F0ull, 0x0F0F0F0F00000000ull,
                               0xF0F0F0F000000000ull};
inline int QuadrantOf(int square) { return (Row(square) >= 4 ? 2 : 0) + (Column(square) >= 4 ? 1 : 0); }

// The squares in quadrants that hold an odd number of empty squares.
inline Bits OddRegions(Bits empty) {
  Bits odd = 0;
  for (Bits q : kQuadrant)
    if (Count(empty & q) & 1) odd |= q;
  return odd;
}

constexpr Bits kXSquares = 0x0042000000004200ull;

// Fills `out` with the moves, the table's move first and the rest by how few moves they leave the
// other side (a move that leaves it few choices is usually good, and its subtree is small), with
// corners sooner and the squares that give a corner away later.
int OrderMoves(const Position& p, Bits moves, int tableMove, Candidate* out) {
  int n = 0;
  const Bits empty = p.Empty();
  for (Bits left = moves; left != 0; left &= left - 1) {
    const int square = std::countr_zero(left);
    const Bits flips = Flips(square, p.player, p.opponent);
    const Position child = Play(p, square, flips);
    const Bits replies = Moves(child);
    int order = (Count(replies) + Count(replies & kCorners)) * 16;
    if (Bit(square) & kCorners) order -= 40;
    if ((Bit(square) & kXSquares) && (Neighbours(Bit(square)) & kCorners & empty)) order += 24;
    // Potential mobility left to the other side.
    order += Count(Neighbours(child.opponent) & child.Empty()) * 2;
    if (square == tableMove) order = -kInfinity;
    Candidate c{square, flips, order, replies};
    int i = n++;
    while (i > 0 && out[i - 1].order > c.order) {
      out[i] = out[i - 1];
      --i;
    }
    out[i] = c;
  }
  return n;
}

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

namespace {

// The first move in the search's own order: what is answered when not even the first ply is done.
int FirstMove(const Position& p) {
  Candidate list[32];
  OrderMoves(p, Moves(p), -1, list);
  return list[0].square;
}

}  // namespace

// An entry is two words: what is known of a position, and its key exclusive-or that. Several
// threads read and write the table without locks; an entry that one of them is half-way through
// writing reads as some other position's, and so as no entry at all.
struct Search::Entry {
  std::atomic<std::uint64_t> check;
  std::atomic<std::uint64_t> data;
};

namespace {

std::uint64_t Pack(int lower, int upper, int depth, int move, int worth) {
  return std::uint64_t{static_cast<std::uint16_t>(lower)} | std::uint64_t{static_cast<std::uint16_t>(upper)} << 16 |
         std::uint64_t{static_cast<std::uint8_t>(depth)} << 32 | std::uint64_t{static_cast<std::uint8_t>(move)} << 40 |
         std::uint64_t{static_cast<std::uint16_t>(worth)} << 48;
}

int WorthOf(std::uint64_t data) { return static_cast<int>(data >> 48); }

}  // namespace

void Search::Unmap::operator()(Entry* e) const { munmap(e, bytes); }

Search::Search(int tableBits, const WeightTable* weights, const PatternWeights* patterns)
    : weights_(weights ? weights : &GameWeights()), patterns_(patterns) {
  static_assert(sizeof(Entry) == 16);
  const std::size_t size = std::size_t{1} << tableBits;
  // Pages of their own, which the system hands over zeroed as they are first written: a short
  // search costs only the pages it touches. (From the heap, a table this size would be cleared
  // whole each time, tens of milliseconds on a busy machine.)
  const std::size_t bytes = size * sizeof(Entry);
  void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
  // In pages of two megabytes where the system has them: the look-ups land anywhere in the table,
  // and with small pages nearly each one also misses the processor's cache of page addresses.
  // A search long enough to need a large table writes to all of it within a second anyway.
  madvise(pages, bytes, MADV_HUGEPAGE);
  table_ = std::shared_ptr<Entry>(static_cast<Entry*>(pages), Unmap{bytes});
  mask_ = size - 1;
}

Search::Search(std::shared_ptr<Entry> table, std::uint64_t mask, const WeightTable* weights,
               const PatternWeights* patterns)
    : table_(std::move(table)), weights_(weights), patterns_(patterns), mask_(mask) {}

Search::~Search() = default;

std::unique_ptr<Search> Search::Helper() const {
  std::unique_ptr<Search> helper(new Search(table_, mask_, weights_, patterns_));
  helper->deadline_ = deadline_;
  helper->stop_ = stop_;
  helper->tableEmpty_ = tableEmpty_;
  return helper;
}

void Search::SetThreads(int threads) { threads_ = std::clamp(threads, 1, kMostThreads); }

bool Search::TimeUp() {
  if (stop_ != nullptr && stop_->load(std::memory_order_relaxed)) return true;
  if (halt_ != nullptr && halt_->load(std::memory_order_relaxed)) return true;
  return Clock::now() >= deadline_;
}

Search::Entry* Search::PairOf(std::uint64_t key) const { return table_.get() + (key & mask_ & ~std::uint64_t{1}); }

Search::Stored Search::Read(const Entry& e, std::uint64_t key) {
  const std::uint64_t data = e.data.load(std::memory_order_relaxed);
  const std::uint64_t check = e.check.load(std::memory_order_relaxed);
  Stored s;
  if ((check ^ data) != key) return s;
  s.found = true;
  s.lower = static_cast<std::int16_t>(data & 0xFFFF);
  s.upper = static_cast<std::int16_t>((data >> 16) & 0xFFFF);
  s.depth = static_cast<int>((data >> 32) & 0xFF);
  s.move = static_cast<std::int8_t>((data >> 40) & 0xFF);
  return s;
}

// The table is made of pairs of entries. The first of a pair keeps the position that cost the most
// to learn (the most plies searched or empty squares solved), the second the latest of the others:
// near the end of the game the many small positions would otherwise drive out the few great ones.
Search::Stored Search::Probe(std::uint64_t key) {
  const Entry* pair = PairOf(key);
  const Stored first = Read(pair[0], key);
  return first.found ? first : Read(pair[1], key);
}

void Search::Store(std::uint64_t key, int depth, int score, int alpha, int beta, int move, int worth) {
  Entry* pair = PairOf(key);
  Entry* e = nullptr;
  Stored old = Read(pair[0], key);
  if (old.found) {
    e = &pair[0];
  } else if ((old = Read(pair[1], key)).found) {
    e = &pair[1];
  }
  int lower = score > alpha ? score : -kInfinity;
  int upper = score < beta ? score : kInfinity;
  if (e != nullptr) {
    // A deeper look at the same position is worth more than this one.
    if (old.depth > depth) return;
    if (old.depth == depth) {
      // Two searches of the same depth with different windows: keep what both tell.
      lower = std::max(lower, old.lower);
      upper = std::min(upper, old.upper);
      if (move < 0) move = old.move;
    }
  } else if (worth >= WorthOf(pair[0].data.load(std::memory_order_relaxed))) {
    pair[1].data.store(pair[0].data.load(std::memory_order_relaxed), std::memory_order_relaxed);
    pair[1].check.store(pair[0].check.load(std::memory_order_relaxed), std::memory_order_relaxed);
    e = &pair[0];
  } else {
    e = &pair[1];
  }
  const std::uint64_t data = Pack(lower, upper, depth, move, worth);
  e->data.store(data, std::memory_order_relaxed);
  e->check.store(key ^ data, std::memory_order_relaxed);
}

int Search::Midgame(const Position& p, int depth, int alpha, int beta) {
  if (++nodes_ >= nextCheck_) {
    nextCheck_ = nodes_ + kCheckEvery;
    if (TimeUp()) aborted_ = true;
  }
  if (aborted_) return 0;
  if (depth == 0) return Judge(p);
  const Bits moves = Moves(p);
  if (moves == 0) {
    if (Moves(p.opponent, p.player) == 0) return FinalScore(p) * 100;
    return -Midgame(p.Passed(), depth, -beta, -alpha);
  }
  if (depth == 1) {
    int best = -kInfinity;
    for (Bits left = moves; left != 0; left &= left - 1) {
      const int square = std::countr_zero(left);
      ++nodes_;
      const Position child = Play(p, square, Flips(square, p.player, p.opponent));
      int v;
      if (Moves(child) == 0 && Moves(child.opponent, child.player) == 0) {
        v = -FinalScore(child) * 100;
      } else {
        v = -Judge(child);
      }
      if (v > best) {
        best = v;
        if (v >= beta) break;
      }
    }
    return best;
  }

  const std::uint64_t key = Key(p);
  int tableMove = -1;
  if (const Stored e = Probe(key)) {
    if (e.depth >= depth) {
      if (e.lower >= beta) return e.lower;
      if (e.upper <= alpha) return e.upper;
      if (e.lower == e.upper) return e.lower;
    }
    tableMove = e.move;
  }

  Candidate list[32];
  const int n = OrderMoves(p, moves, tableMove, list);
  const int alpha0 = alpha;
  int best = -kInfinity;
  int bestSquare = -1;
  for (int i = 0; i < n; ++i) {
    const Position child = Play(p, list[i].square, list[i].flips);
    int v;
    if (i == 0) {
      v = -Midgame(child, depth - 1, -beta, -alpha);
    } else {
      v = -Midgame(child, depth - 1, -alpha - 1, -alpha);
      if (v > alpha && v < beta && !aborted_) v = -Midgame(child, depth - 1, -beta, -alpha);
    }
    if (aborted_) return 0;
    if (v > best) {
      best = v;
      bestSquare = list[i].square;
      if (v > alpha) alpha = v;
      if (alpha >= beta) break;
    }
  }
  Store(key, depth, best, alpha0, beta, bestSquare, depth);
  return best;
}

extern int Search::EndgameSmall(Bits player, Bits opponent, int* squares, int count, int alpha, int beta, bool passed) {
  ++nodes_;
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
  ++nodes_;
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

int Search::Shallow(const Position& p, int depth, int alpha, int beta) {
  ++nodes_;
  if (depth == 0) return Judge(p);
  const Bits moves = Moves(p);
  if (moves == 0) {
    if (Moves(p.opponent, p.player) == 0) return FinalScore(p) * 100;
    return -Shallow(p.Passed(), depth, -beta, -alpha);
  }
  int best = -kInfinity;
  for (Bits left = moves; left != 0; left &= left - 1) {
    const int square = std::countr_zero(left);
    const int v = -Shallow(Play(p, square, Flips(square, p.player, p.opponent)), depth - 1, -beta, -alpha);
    if (v > best) {
      best = v;
      if (v > alpha) alpha = v;
      if (alpha >= beta) break;
    }
  }
  return best;
}

int Search::OrderEndgameMoves(const Position& p, Bits moves, int tableMove, Candidate* out) {
  const int empty = p.EmptyCount();
  const Bits odd = OddRegions(p.Empty());
  // Far from the end the value of each move, or a short search of it, tells the good ones from the
  // bad better than the count of replies does; nearer the end it costs more than it saves.
  const int depth = empty >= kSortDeeperEmpty ? 3
                    : empty >= kSortDeepEmpty ? 2
                    : empty >= kSortValueEmpty ? 0
                                                : -1;
  int n = 0;
  for (Bits left = moves; left != 0; left &= left - 1) {
    const int square = std::countr_zero(left);
    const Bits flips = Flips(square, p.player, p.opponent);
    const Position child = Play(p, square, flips);
    const Bits replies = Moves(child);
    // Fastest first: the fewer the replies, the smaller the subtree, and the likelier the cut-off.
    int order = (Count(replies) + Count(replies & kCorners)) * kReplyWeight;
    // The other side's room to move later tells only where the short search is made too.
    if (depth >= 0) order += Count(Neighbours(child.opponent) & child.Empty()) * kPotentialWeight;
    if (Bit(square) & odd) order -= kParityBonus;
    if (depth > 0) {
      order += Shallow(child, depth, -kInfinity, kInfinity) / kValueDivisor;
    } else if (depth == 0) {
      ++nodes_;  // counted as the short search of no depth it stands for
      order += Judge(child, replies) / kValueDivisor;
    }
    if (square == tableMove) order = -kInfinity;
    Candidate c{square, flips, order, replies};
    int i = n++;
    while (i > 0 && out[i - 1].order > c.order) {
      out[i] = out[i - 1];
      --i;
    }
    out[i] = c;
  }
  return n;
}

int Search::Endgame(const Position& p, int alpha, int beta, bool passed, bool cut, Bits known) {
  if (++nodes_ >= nextCheck_) {
    nextCheck_ = nodes_ + kCheckEvery;
    if (TimeUp()) aborted_ = true;
  }
  if (aborted_) return 0;
  const int empty = p.EmptyCount();
  if (empty <= kSmallEmpty || (!cut && empty <= kAllSmallEmpty)) return EndgameShallow(p, alpha, beta, passed);

  // The table's entry is fetched from memory while the moves are worked out: its look-up is
  // otherwise mostly a wait.
  std::uint64_t key = 0;
  const bool useTable = empty >= tableEmpty_;
  if (useTable) {
    key = Key(p);
    __builtin_prefetch(PairOf(key));
  }

  const Bits moves = known != kUnknownMoves ? known : Moves(p);
  if (moves == 0) {
    if (passed) return FinalScore(p);
    return -Endgame(p.Passed(), -beta, -alpha, true, !cut);
  }

  // The other side's stable discs are lost to the side to move whatever it plays: when even the
  // best score left over cannot beat alpha, the window closes here.
  if (empty >= kStabilityEmpty && alpha >= kStabilityAlpha) {
    const int ceiling = 64 - 2 * Count(StableDiscs(p.opponent, ~p.Empty()));
    if (ceiling <= alpha) return ceiling;
  }

  int tableMove = -1;
  if (useTable) {
    if (const Stored e = Probe(key)) {
      if (e.depth == kSolvedDepth) {
        const int lower = e.lower / 100;
        const int upper = e.upper / 100;
        if (lower >= beta) return lower;
        if (upper <= alpha) return upper;
        if (lower == upper) return lower;
      }
      tableMove = e.move;
    }
  }

  const int alpha0 = alpha;
  int best = -kInfinity;
  int bestSquare = -1;
  const auto done = [&] {
    if (useTable) Store(key, kSolvedDepth, best * 100, alpha0 * 100, beta * 100, bestSquare, empty);
    return best;
  };
  // The table's move is tried before the others are put in order: it is usually the best, and
  // where it ends the search the ordering, with its short searches, would be wasted.
  Bits rest = moves;
  if (tableMove >= 0 && (moves & Bit(tableMove))) {
    rest &= ~Bit(tableMove);
    best = -Endgame(Play(p, tableMove, Flips(tableMove, p.player, p.opponent)), -beta, -alpha, false, !cut);
    if (aborted_) return 0;
    bestSquare = tableMove;
    if (best > alpha) alpha = best;
    if (alpha >= beta || rest == 0) return done();
  }

  Candidate list[32];
  const int n = OrderEndgameMoves(p, rest, -1, list);

  // Enhanced transposition cut-off: a move whose position the table already knows to be good
  // enough ends the search here before any subtree is searched. Wherever the moves' positions
  // may be in the table the look-ups, fetched together, cost less than the searches they save.
  if (empty > tableEmpty_) {
    std::uint64_t keys[32];
    for (int i = 0; i < n; ++i) {
      keys[i] = Key(Play(p, list[i].square, list[i].flips));
      __builtin_prefetch(PairOf(keys[i]));
    }
    for (int i = 0; i < n; ++i) {
      if (const Stored e = Probe(keys[i])) {
        if (e.depth == kSolvedDepth && -(e.upper / 100) >= beta) {
          best = -(e.upper / 100);
          bestSquare = list[i].square;
          return done();
        }
      }
    }
  }

  for (int i = 0; i < n; ++i) {
    const Position child = Play(p, list[i].square, list[i].flips);
    // Where one move is expected to be good enough it is the first, and every reply to it fails;
    // where none is, each has a reply good enough, as have the moves after the first.
    const bool first = i == 0 && bestSquare < 0;
    const bool childCut = !first || !cut;
    int v;
    const Bits replies = list[i].replies;
    if (first) {
      v = -Endgame(child, -beta, -alpha, false, childCut, replies);
    } else {
      v = -Endgame(child, -alpha - 1, -alpha, false, childCut, replies);
      if (v > alpha && v < beta && !aborted_) v = -Endgame(child, -beta, -alpha, false, childCut, replies);
    }
    if (aborted_) return 0;
    if (v > best) {
      best = v;
      bestSquare = list[i].square;
      if (v > alpha) alpha = v;
      if (alpha >= beta) break;
    }
  }
  return done();
}

int Search::Root(const Position& p, int depth, int& bestSquare) {
  const Bits moves = Moves(p);
  int tableMove = -1;
  if (const Stored e = Probe(Key(p))) tableMove = e.move;
  Candidate list[32];
  const int n = OrderMoves(p, moves, tableMove, list);
  int alpha = -kInfinity;
  const int beta = kInfinity;
  int best = -kInfinity;
  bestSquare = kPass;
  for (int i = 0; i < n; ++i) {
    const Position child = Play(p, list[i].square, list[i].flips);
    int v;
    if (i == 0) {
      v = -Midgame(child, depth - 1, -beta, -alpha);
      if (aborted_) return 0;
    } else {
      v = -Midgame(child, depth - 1, -alpha - 1, -alpha);
      if (aborted_) break;
      if (v > alpha) {
        // Better than every move before it: so it counts even when the search of its exact value
        // is cut off.
        best = v;
        bestSquare = list[i].square;
        v = -Midgame(child, depth - 1, -beta, -alpha);
        if (aborted_) break;
        best = v;
        if (v > alpha) alpha = v;
        continue;
      }
    }
    if (v > best) {
      best = v;
      bestSquare = list[i].square;
      if (v > alpha) alpha = v;
    }
  }
  if (!aborted_) Store(Key(p), depth, best, -kInfinity, kInfinity, bestSquare, depth);
  return best;
}

// The moves of the root on many threads. The calling thread searches the first move, the likely
// best, with the whole window, while the helpers try to refute the others by a guess at its value
// with null windows. Once the first move's value is known the rest are shared out among all the
// threads, each refuted by the best value so far or searched again with the whole window where it
// is better; a refutation by the guess stands where the guess is no more than that value.
struct Search::Team {
  enum State : std::uint8_t { kFree, kTaken, kDone };
  std::mutex mutex;
  std::condition_variable changed;
  bool over = false;  // the search has ended: the helpers leave
  // The depth in hand.
  Position position;
  int depth = 0;
  int n = 0;
  Candidate list[32];
  State state[32] = {};
  int refutedAt[32] = {};     // the value by which a done move was refuted
  bool failedGuess[32] = {};  // not refuted by the guess: not tried again before the first is done
  bool firstDone = false;
  bool guessing = false;
  int guess = 0;
  int alpha = -kInfinity;  // the best value so far, once the first move is done
  int best = -kInfinity;
  int bestSquare = kPass;
  int working = 0;  // threads searching a move of the root
  bool aborted = false;
};

SearchResult Search::Think(const Position& p, int maxDepth, Clock::time_point deadline, const std::atomic<bool>* stop,
                           bool timeSaving) {
  nodes_ = 0;
  nextCheck_ = 0;
  deadline_ = deadline;
  stop_ = stop;
  aborted_ = false;
  SearchResult result;
  const Bits moves = Moves(p);
  if (moves == 0) return result;
  result.square = FirstMove(p);
  if (Count(moves) == 1) return result;
  const Clock::time_point start = Clock::now();
  const int empty = p.EmptyCount();

  // On many threads the moves of the root are shared out: see Team. Helpers wait for the moves
  // of each depth on threads of their own, and the search ends only when every one has been
  // joined.
  Team team;
  std::vector<std::unique_ptr<Search>> helpers;
  std::vector<std::thread> threads;
  for (int i = 1; i < threads_; ++i) {
    helpers.push_back(Helper());
    Search& helper = *helpers.back();
    try {
      threads.emplace_back([&helper, &team] { helper.Serve(team); });
    } catch (const std::system_error&) {
      helpers.pop_back();
      break;  // no more threads to be had: the search goes on with those it has
    }
  }
  const auto joinHelpers = [&] {
    {
      const std::lock_guard<std::mutex> lock(team.mutex);
      team.over = true;
    }
    team.changed.notify_all();
    for (std::thread& t : threads) t.join();
    for (const auto& helper : helpers) nodes_ += helper->nodes_;
  };

  int previous[2] = {0, 0};  // the values of the last two depths finished
  for (int depth = 1; depth <= maxDepth; ++depth) {
    int square = kPass;
    // A value by which the other moves may be refuted before the first one's is known: a little
    // below the last two depths' values, which the first move's value seldom falls under.
    const int guess = std::min(previous[0], previous[1]) - kGuessMargin;
    const int score = threads.empty() ? Root(p, depth, square) : RootTogether(team, p, depth, guess, depth > 2, square);
    if (aborted_) {
      // The previous depth's best move is tried first: a move the cut-off search completed is
      // either that one or one it found better.
      if (square != kPass) {
        result.square = square;
        result.score = score;
      }
      result.stopped = true;
      break;
    }
    previous[1] = previous[0];
    previous[0] = score;
    result.square = square;
    result.score = score;
    result.depth = depth;
    if (depth >= empty) {
      // Every line reached the end of the game.
      result.exact = true;
      result.score = score / 100;
      break;
    }
    if (timeSaving) {
      // The next ply costs several times all the plies before it.
      const Clock::time_point now = Clock::now();
      if ((now - start) * 4 > deadline - now) break;
    }
  }
  joinHelpers();
  result.nodes = nodes_;
  return result;
}

void Search::Serve(Team& team) {
  std::unique_lock<std::mutex> lock(team.mutex);
  while (!team.over) {
    TakeRootMoves(team, lock);
    if (team.over) break;
    team.changed.wait(lock);
  }
}

void Search::TakeRootMoves(Team& t, std::unique_lock<std::mutex>& lock) {
  while (!t.aborted && !t.over && !aborted_) {
    int i = 1;
    while (i < t.n && !(t.state[i] == Team::kFree && (t.firstDone || (t.guessing && !t.failedGuess[i])))) ++i;
    if (i >= t.n) return;
    t.state[i] = Team::kTaken;
    ++t.working;
    const bool ahead = !t.firstDone;
    const int a = ahead ? t.guess : t.alpha;
    const Position child = Play(t.position, t.list[i].square, t.list[i].flips);
    const int depth = t.depth;
    lock.unlock();
    int v = -Midgame(child, depth - 1, -a - 1, -a);
    lock.lock();
    if (!aborted_) {
      if (v <= a) {
        // Refuted by `a`; a guess above the first move's value refutes nothing.
        if (t.firstDone && a > t.alpha) {
          t.state[i] = Team::kFree;
        } else {
          t.state[i] = Team::kDone;
          t.refutedAt[i] = a;
        }
      } else if (!t.firstDone) {
        t.state[i] = Team::kFree;
        t.failedGuess[i] = true;
      } else if (v <= t.alpha) {
        // Better than the value it was tried by, but that has risen since: tried again.
        t.state[i] = Team::kFree;
      } else {
        // Better than every move so far: so it counts even when the search of its exact value is
        // cut off.
        t.best = v;
        t.bestSquare = t.list[i].square;
        const int alpha = t.alpha;
        lock.unlock();
        v = -Midgame(child, depth - 1, -kInfinity, -alpha);
        lock.lock();
        if (!aborted_) {
          if (v > t.alpha) {
            t.alpha = v;
            t.best = v;
            t.bestSquare = t.list[i].square;
          }
          t.state[i] = Team::kDone;
          t.refutedAt[i] = t.alpha;
        }
      }
    }
    if (aborted_) t.aborted = true;
    --t.working;
    t.changed.notify_all();
  }
}

int Search::RootTogether(Team& t, const Position& p, int depth, int guess, bool guessing, int& bestSquare) {
  std::unique_lock<std::mutex> lock(t.mutex);
  int tableMove = -1;
  if (const Stored e = Probe(Key(p))) tableMove = e.move;
  t.position = p;
  t.depth = depth;
  t.n = OrderMoves(p, Moves(p), tableMove, t.list);
  for (int i = 0; i < t.n; ++i) {
    t.state[i] = Team::kFree;
    t.failedGuess[i] = false;
  }
  t.state[0] = Team::kTaken;
  t.firstDone = false;
  t.guessing = guessing;
  t.guess = guess;
  t.alpha = -kInfinity;
  t.best = -kInfinity;
  t.bestSquare = kPass;
  t.aborted = false;
  lock.unlock();
  t.changed.notify_all();

  const int first = -Midgame(Play(p, t.list[0].square, t.list[0].flips), depth - 1, -kInfinity, kInfinity);
  lock.lock();
  if (aborted_) {
    t.aborted = true;
  } else {
    t.firstDone = true;
    t.state[0] = Team::kDone;
    t.alpha = first;
    t.best = first;
    t.bestSquare = t.list[0].square;
    // What the guess refuted stands only where the guess is no more than the first move's value.
    for (int i = 1; i < t.n; ++i) {
      if (t.state[i] == Team::kDone && t.refutedAt[i] > first) t.state[i] = Team::kFree;
    }
    t.changed.notify_all();
  }
  // The calling thread takes moves too, until every one is done.
  while (!t.aborted) {
    TakeRootMoves(t, lock);
    if (t.aborted || (t.working == 0 && std::none_of(t.state + 1, t.state + t.n, [](Team::State s) {
                        return s != Team::kDone;
                      }))) {
      break;
    }
    t.changed.wait(lock);
  }
  // A helper cut off by the deadline or the stop ends the search as the calling thread's would.
  if (t.aborted) aborted_ = true;
  t.changed.wait(lock, [&] { return t.working == 0; });
  bestSquare = t.bestSquare;
  if (!aborted_) Store(Key(p), depth, t.best, -kInfinity, kInfinity, t.bestSquare, depth);
  return t.best;
}

int Search::Value(const Position& p, int depth) { return Value(p, depth, nullptr); }

int Search::Value(const Position& p, int depth, const std::atomic<bool>* stop) {
  nodes_ = 0;
  nextCheck_ = 0;
  deadline_ = Clock::time_point::max();
  stop_ = stop;
  aborted_ = false;
  return Midgame(p, depth, -kInfinity, kInfinity);
}

int Search::SolveRoot(const Position& p, int alpha, int beta, int& bestSquare) {
  int tableMove = -1;
  if (const Stored e = Probe(Key(p))) tableMove = e.move;
  Candidate list[32];
  const int n = OrderEndgameMoves(p, Moves(p), tableMove, list);
  const int alpha0 = alpha;
  int best = -kInfinity;
  bestSquare = list[0].square;
  for (int i = 0; i < n; ++i) {
    const Position child = Play(p, list[i].square, list[i].flips);
    // The root is taken for a node where the first move is expected to be good enough.
    const bool childCut = i > 0;
    int v;
    if (i == 0) {
      v = -Endgame(child, -beta, -alpha, false, childCut);
    } else {
      v = -Endgame(child, -alpha - 1, -alpha, false, childCut);
      if (v > alpha && v < beta && !aborted_) v = -Endgame(child, -beta, -alpha, false, childCut);
    }
    if (aborted_) return 0;
    if (v > best) {
      best = v;
      bestSquare = list[i].square;
      if (v > alpha) alpha = v;
      if (alpha >= beta) break;
    }
  }
  Store(Key(p), kSolvedDepth, best * 100, alpha0 * 100, beta * 100, bestSquare, p.EmptyCount());
  return best;
}

SearchResult Search::Solve(const Position& p, Clock::time_point deadline, const std::atomic<bool>* stop) {
  nodes_ = 0;
  nextCheck_ = 0;
  deadline_ = deadline;
  stop_ = stop;
  aborted_ = false;
  tableEmpty_ = p.EmptyCount() >= kLongSolveEmpty ? kLongSolveTableEmpty : kTableEmpty;
  SearchResult result;
  result.exact = true;
  result.depth = p.EmptyCount();
  if (Moves(p) == 0) {
    // A pass, or the end of the game.
    result.score = Moves(p.opponent, p.player) == 0 ? FinalScore(p) : -Endgame(p.Passed(), -65, 65, true, true);
    result.stopped = aborted_;
    result.nodes = nodes_;
    return result;
  }
  // Final scores are always even (the empty squares go to the winner), so a window from one odd
  // number to the next asks only whether the score is above or below the even number between.
  // Such narrow searches, starting from the short search's guess and closing in on the score,
  // cost less together than one search with the whole window.
  const int depth = std::min(p.EmptyCount() - 1, kGuessDepth);
  int guess = depth > 0 ? Midgame(p, depth, -kInfinity, kInfinity) : 0;
  guess = std::clamp(2 * static_cast<int>(std::lround(guess / 200.0)), -64, 64);
  int lower = -64;
  int upper = 64;
  int square = FirstMove(p);
  int lowerSquare = square;
  if (threads_ > 1 && p.EmptyCount() >= kSolveTogetherEmpty) upper = lower = SolveTogether(p, guess, lowerSquare);
  while (lower < upper && !aborted_) {
    const int test = guess > lower ? guess - 1 : guess + 1;
    const int v = SolveRoot(p, test - 1, test + 1, square);
    if (aborted_) break;
    if (v > test) {
      lower = v;
      lowerSquare = square;
    } else {
      upper = v;
    }
    guess = std::clamp(v, lower, upper);
  }
  result.score = lower;
  result.square = aborted_ ? FirstMove(p) : lowerSquare;
  result.stopped = aborted_;
  result.nodes = nodes_;
  return result;
}

SearchResult Search::Solve(const Position& p, int alpha, int beta, Clock::time_point deadline,
                           const std::atomic<bool>* stop) {
  nodes_ = 0;
  nextCheck_ = 0;
  deadline_ = deadline;
  stop_ = stop;
  aborted_ = false;
  tableEmpty_ = p.EmptyCount() >= kLongSolveEmpty ? kLongSolveTableEmpty : kTableEmpty;
  SearchResult result;
  result.exact = true;
  result.depth = p.EmptyCount();
  if (Moves(p) == 0) {
    result.score = Moves(p.opponent, p.player) == 0 ? FinalScore(p) : -Endgame(p.Passed(), -beta, -alpha, true, true);
  } else {
    result.score = SolveRoot(p, alpha, beta, result.square);
  }
  result.stopped = aborted_;
  result.nodes = nodes_;
  return result;
}

// On many threads each asks about a score of its own, the nearest to the guess not yet asked,
// and a thread whose question the others' answers have made needless is halted and asks another.
// The two questions on either side of the final score, which cost the most and which one thread
// must ask one after the other, are then asked side by side. The threads share the table, and the
// calling thread is one of them.
int Search::SolveTogether(const Position& p, int guess, int& bestSquare) {
  struct Worker {
    Search* search = nullptr;
    std::atomic<bool> halt{false};
    int test = 0;  // the odd score it asks about, 0 while it asks nothing
  };
  std::vector<std::unique_ptr<Search>> helpers;
  std::vector<Worker> workers(static_cast<std::size_t>(threads_));
  workers[0].search = this;
  for (std::size_t i = 1; i < workers.size(); ++i) {
    helpers.push_back(Helper());
    workers[i].search = helpers.back().get();
  }

  std::mutex mutex;
  std::condition_variable changed;
  int lower = -64;
  int upper = 64;
  int lowerSquare = FirstMove(p);
  bool stopped = false;

  // The nearest odd score to the guess that lies between the bounds and nobody asks about; 0 when
  // there is none. The side a thread alone would ask first comes first.
  const auto nextTest = [&] {
    const int side = guess > lower ? -1 : 1;
    for (int distance = 1; distance <= 130; distance += 2) {
      for (const int test : {guess + side * distance, guess - side * distance}) {
        if (test <= lower || test >= upper) continue;
        if (std::none_of(workers.begin(), workers.end(), [&](const Worker& w) { return w.test == test; })) return test;
      }
    }
    return 0;
  };

  const auto work = [&](Worker& worker) {
    Search& search = *worker.search;
    search.halt_ = &worker.halt;
    std::unique_lock lock(mutex);
    while (!stopped && lower < upper) {
      const int test = nextTest();
      if (test == 0) {
        // Every question left is being asked: wait for an answer that may leave another.
        changed.wait(lock);
        continue;
      }
      worker.test = test;
      worker.halt = false;
      lock.unlock();
      search.aborted_ = false;
      search.nextCheck_ = search.nodes_;
      int square = kPass;
      const int v = search.SolveRoot(p, test - 1, test + 1, square);
      lock.lock();
      worker.test = 0;
      if (search.aborted_) {
        // Halted because its question had become needless, or stopped for good.
        if (!worker.halt) stopped = true;
      } else if (v > test) {
        if (v > lower) {
          lower = v;
          lowerSquare = square;
        }
      } else {
        upper = std::min(upper, v);
      }
      if (!search.aborted_) guess = std::clamp(v, lower, upper);
      for (Worker& other : workers) {
        if (other.test != 0 && (stopped || other.test <= lower || other.test >= upper)) other.halt = true;
      }
      changed.notify_all();
    }
    changed.notify_all();
  };

  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < workers.size(); ++i) {
    try {
      threads.emplace_back(work, std::ref(workers[i]));
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the solve goes on with those it has
    }
  }
  work(workers[0]);
  for (std::thread& t : threads) t.join();
  halt_ = nullptr;
  for (const auto& helper : helpers) nodes_ += helper->nodes_;
  aborted_ = stopped;
  bestSquare = lowerSquare;
  return lower;
}

}  // namespace engine
