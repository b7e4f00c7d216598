// The transposition table on its own: what it keeps when a pair of entries is full, and that an
// entry whose key does not match its data is never read; and the keys it is asked by, which
// differ with the side to move.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/board.h"
#include "engine/search.h"
#include "engine/table.h"
#include "tests/engine_support.h"

namespace {

using engine::TranspositionTable;

// Keys that share one pair of entries: they differ only above the table's bits.
constexpr int kBits = 10;
std::uint64_t SamePair(int i) { return 0x0123456789ABCDE0ull ^ (std::uint64_t(i) << 40); }

// What a search of `depth` stored as an exact value, found again.
void ExpectHeld(const TranspositionTable& table, std::uint64_t key, int depth, int score, int move) {
  const TranspositionTable::Stored e = table.Probe(key);
  ASSERT_TRUE(e) << "key " << std::hex << key;
  EXPECT_EQ(e.depth, depth);
  EXPECT_EQ(e.lower, score);
  EXPECT_EQ(e.upper, score);
  EXPECT_EQ(e.move, move);
}

TEST(Table, ReadsBackWhatWasStoredAsBoundsOfItsWindow) {
  TranspositionTable table(kBits);
  const std::uint64_t key = SamePair(0);
  EXPECT_FALSE(table.Probe(key));
  // Above the window the value is a lower bound, below it an upper bound, within it exact.
  table.Store(key, 5, 120, -50, 100, 19, 5);
  TranspositionTable::Stored e = table.Probe(key);
  ASSERT_TRUE(e);
  EXPECT_EQ(e.lower, 120);
  EXPECT_EQ(e.upper, engine::kInfinity);
  // The same depth with another window: what both tell, and the move kept when none is named.
  table.Store(key, 5, 130, 140, 141, -1, 5);
  e = table.Probe(key);
  EXPECT_EQ(e.lower, 120);
  EXPECT_EQ(e.upper, 130);
  EXPECT_EQ(e.move, 19);
  // A shallower search of it changes nothing; a deeper one replaces it.
  table.Store(key, 4, -300, -1000, 1000, 3, 4);
  EXPECT_EQ(table.Probe(key).depth, 5);
  table.Store(key, 6, -300, -1000, 1000, 3, 6);
  ExpectHeld(table, key, 6, -300, 3);
  // A solved position: the deepest there is, with negative moves and scores as written.
  table.Store(SamePair(1), engine::kSolvedDepth, -6400, -6500, 6500, 63, 22);
  ExpectHeld(table, SamePair(1), engine::kSolvedDepth, -6400, 63);
}

// Of two positions in one pair the costlier stays: a cheaper newcomer takes the second entry, the
// latest cheap one replacing the one before it; a costlier newcomer takes the first, and what was
// there moves to the second.
TEST(Table, ReplacementKeepsTheCostlierEntry) {
  TranspositionTable table(kBits);
  ASSERT_EQ(table.PairOf(SamePair(0)), table.PairOf(SamePair(3))) << "the case itself";
  table.Store(SamePair(0), 20, 100, -engine::kInfinity, engine::kInfinity, 1, 20);
  table.Store(SamePair(1), 5, 200, -engine::kInfinity, engine::kInfinity, 2, 5);
  ExpectHeld(table, SamePair(0), 20, 100, 1);
  ExpectHeld(table, SamePair(1), 5, 200, 2);

  table.Store(SamePair(2), 3, 300, -engine::kInfinity, engine::kInfinity, 3, 3);
  EXPECT_FALSE(table.Probe(SamePair(1))) << "the cheaper of the two was the one to go";
  ExpectHeld(table, SamePair(0), 20, 100, 1);
  ExpectHeld(table, SamePair(2), 3, 300, 3);

  table.Store(SamePair(3), 22, 400, -engine::kInfinity, engine::kInfinity, 4, 22);
  ExpectHeld(table, SamePair(3), 22, 400, 4);
  ExpectHeld(table, SamePair(0), 20, 100, 1);
  EXPECT_FALSE(table.Probe(SamePair(2)));
  EXPECT_EQ(table.PairOf(SamePair(3))[0].check.load() ^ table.PairOf(SamePair(3))[0].data.load(), SamePair(3))
      << "the costliest is in the first entry";
}

// An entry that another thread was half-way through writing holds the data of one store and the
// check word of another. Whichever word is the newer, it must read as no entry: a hit would hand
// the search bounds of another position, or wrong bounds of this one.
TEST(Table, AnEntryWhoseKeyDoesNotMatchItsDataIsNeverAHit) {
  for (const int slot : {0, 1}) {
    SCOPED_TRACE(slot == 0 ? "the first entry of the pair" : "the second");
    TranspositionTable table(kBits);
    const std::uint64_t key = SamePair(0);
    if (slot == 1) table.Store(SamePair(1), 30, 0, -1, 1, 0, 30);  // the costlier, kept first
    table.Store(key, 8, 150, -1000, 1000, 27, 8);
    ASSERT_TRUE(table.Probe(key)) << "the case itself";
    TranspositionTable::Entry& e = table.PairOf(key)[slot];
    const std::uint64_t data = e.data.load();
    const std::uint64_t check = e.check.load();

    // New data under the old check: another store's bounds, its move, its depth.
    for (const std::uint64_t other : {data ^ 1, data ^ (std::uint64_t{0xFF} << 40), data ^ (std::uint64_t{1} << 33)}) {
      e.data.store(other);
      EXPECT_FALSE(table.Probe(key)) << std::hex << other;
    }
    // The check of another position's store over this one's data.
    e.data.store(data);
    e.check.store(SamePair(5) ^ (data ^ 1));
    EXPECT_FALSE(table.Probe(key));
    EXPECT_FALSE(table.Probe(SamePair(5)));
    // Both words of one store read again.
    e.check.store(check);
    ExpectHeld(table, key, 8, 150, 27);
  }
}

// The same discs with the other side to move are another position, with the other side's score:
// the table must never answer for one with the other.
TEST(EngineKey, DiffersWithTheSideToMove) {
  for (const Position& p : RandomPositions(10, 5)) EXPECT_NE(engine::Key(p), engine::Key(p.Passed())) << Text(p);

  // A table that has solved a position is asked for the same discs with the other side to move;
  // their lines cross, two moves on, at the same discs with the sides to move swapped.
  engine::Search solver(22);
  int checked = 0;
  for (const Position& p : RandomPositions(60, 37)) {
    const int empty = p.EmptyCount();
    if (empty < 12 || empty > 14 || engine::Moves(p) == 0 || engine::Moves(p.Passed()) == 0 || checked >= 12) continue;
    ++checked;
    ASSERT_EQ(solver.Solve(p, Clock::time_point::max(), nullptr).score, PlainSolve(p)) << Text(p);
    ASSERT_EQ(solver.Solve(p.Passed(), Clock::time_point::max(), nullptr).score, PlainSolve(p.Passed()))
        << Text(p.Passed());
  }
  EXPECT_EQ(checked, 12);
}

}  // namespace
