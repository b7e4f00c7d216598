// The transposition table: what the searches have learnt of positions, found again by their
// Zobrist key (engine::Key) when the same position is reached by another order of moves, at a
// later depth, or by another thread.
//
// An entry is two 64-bit words:
//
//   data   bits  0-15  the lower bound of the position's value, hundredths of a disc (signed)
//          bits 16-31  the upper bound, likewise; an open bound is -kInfinity or kInfinity
//          bits 32-39  the depth the bounds hold for: plies searched, or kSolvedDepth for a
//                      position solved to the end of the game
//          bits 40-47  the best move found, a square (0 to 63), or -1 for none (signed)
//          bits 48-63  what the entry cost to learn, for the choice of what to keep: plies searched
//                      or empty squares solved
//   check  the position's key exclusive-or data
//
// Several threads read and write the table without locks. An entry that another thread is
// half-way through writing has its data from one store and its check from another, so that check
// exclusive-or data is no key it was stored for, and it reads as no entry at all (the lockless
// scheme of keys exclusive-or their data).
//
// The entries come in pairs, and a key has one pair: the first keeps the position that cost the
// most to learn, the second the latest of the others. Near the end of the game the many small
// positions would otherwise drive out the few great ones.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/score.h"

namespace engine {

// The depth recorded for a position solved to the end of the game: beyond any depth searched.
inline constexpr int kSolvedDepth = 200;

class TranspositionTable {
 public:
  struct Entry {
    std::atomic<std::uint64_t> check;
    std::atomic<std::uint64_t> data;
  };

  // What the table holds on a position, when it holds anything.
  struct Stored {
    bool found = false;
    int lower = 0;
    int upper = 0;
    int depth = 0;
    int move = -1;
    explicit operator bool() const { return found; }
  };

  // 2^bits entries of 16 bytes (bits at least 1), taken from the system as they are first written.
  explicit TranspositionTable(int bits);
  ~TranspositionTable();
  TranspositionTable(const TranspositionTable&) = delete;
  TranspositionTable& operator=(const TranspositionTable&) = delete;

  Stored Probe(std::uint64_t key) const {
    const Entry* pair = PairOf(key);
    const Stored first = Read(pair[0], key);
    return first.found ? first : Read(pair[1], key);
  }

  // What a search of `depth` with the window (alpha, beta) found: its value `score` (a bound
  // where it falls outside the window) and best move, worth `worth` to keep. Scores are in
  // hundredths of a disc.
  void Store(std::uint64_t key, int depth, int score, int alpha, int beta, int move, int worth) {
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

  // Asks the processor to fetch the key's pair from memory while other work goes on: a look-up is
  // otherwise mostly a wait.
  void Prefetch(std::uint64_t key) const { __builtin_prefetch(PairOf(key)); }

  // The pair of entries where a key belongs.
  Entry* PairOf(std::uint64_t key) const { return entries_ + (key & mask_ & ~std::uint64_t{1}); }

 private:
  static std::uint64_t Pack(int lower, int upper, int depth, int move, int worth) {
    return std::uint64_t{static_cast<std::uint16_t>(lower)} | std::uint64_t{static_cast<std::uint16_t>(upper)} << 16 |
           std::uint64_t{static_cast<std::uint8_t>(depth)} << 32 |
           std::uint64_t{static_cast<std::uint8_t>(move)} << 40 |
           std::uint64_t{static_cast<std::uint16_t>(worth)} << 48;
  }
  static int WorthOf(std::uint64_t data) { return static_cast<int>(data >> 48); }
  static Stored Read(const Entry& e, std::uint64_t key) {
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

  Entry* entries_;
  std::size_t bytes_;
  std::uint64_t mask_;
};

}  // namespace engine
