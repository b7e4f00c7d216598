// The pattern evaluation of the top level: the stage each number of empty squares is judged in,
// the shipped form read byte by byte, and the shipped values as the fitting tool fitted them.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "engine/evaluation.h"

namespace {

using engine::Bit;
using engine::Bits;
using engine::Position;

Bits Squares(std::initializer_list<const char*> names) {
  Bits b = 0;
  for (const char* n : names) b |= Bit((n[1] - '1') * 8 + (n[0] - 'a'));
  return b;
}

// ---- The stages ----

// Each stage is four numbers of empty squares, 1-4 to 57-60; a position with none empty (which
// is never judged) takes the first.
TEST(PatternStages, EachNumberOfEmptySquaresHasItsStage) {
  // clang-format off
  constexpr int kStageOf[61] = {
      0,                            // 0
      0, 0, 0, 0,   1, 1, 1, 1,     // 1-8
      2, 2, 2, 2,   3, 3, 3, 3,     // 9-16
      4, 4, 4, 4,   5, 5, 5, 5,     // 17-24
      6, 6, 6, 6,   7, 7, 7, 7,     // 25-32
      8, 8, 8, 8,   9, 9, 9, 9,     // 33-40
      10, 10, 10, 10,  11, 11, 11, 11,  // 41-48
      12, 12, 12, 12,  13, 13, 13, 13,  // 49-56
      14, 14, 14, 14};              // 57-60
  // clang-format on
  for (int empty = 0; empty <= 60; ++empty)
    EXPECT_EQ(engine::PatternStage(empty), kStageOf[empty]) << empty << " empty";
  EXPECT_EQ(engine::kPatternStages, 15);
}

// ---- The shipped form, written here byte by byte ----

void PutNumber(std::string& out, std::uint32_t v) {
  for (; v >= 0x80; v >>= 7) out.push_back(static_cast<char>((v & 0x7F) | 0x80));
  out.push_back(static_cast<char>(v));
}
// 0, -1, 1, -2, .. as 0, 1, 2, 3, ..
void PutSigned(std::string& out, int v) {
  PutNumber(out, v >= 0 ? 2u * static_cast<std::uint32_t>(v) : 2u * static_cast<std::uint32_t>(-v) - 1);
}

std::string Header() {
  std::string out = "ZRKPAT2\n";
  PutNumber(out, engine::kPatternStages);
  PutNumber(out, engine::pattern::kScalars);
  PutNumber(out, engine::pattern::kCount);
  for (int pat = 0; pat < engine::pattern::kCount; ++pat)
    PutNumber(out, static_cast<std::uint32_t>(engine::PatternCanonicalCount(pat)));
  PutNumber(out, engine::pattern::kTables);
  for (const int size : engine::pattern::kTableSizes) PutNumber(out, static_cast<std::uint32_t>(size));
  return out;
}

// A file whose first stage has the scalars 5, -3, 2, -2, the value 7 for the first class of the
// first pattern, every other class 0, and -4 for the last entry of the last table; the second
// stage adds 1 to the constant and -7 to that class, and the stages after it are the same as the
// second. `secondPattern` is how the first stage writes the second pattern, all zeros.
std::string HandBuilt(const std::string& secondPattern) {
  std::string out = Header();
  for (int stage = 0; stage < engine::kPatternStages; ++stage) {
    const int scalars[4] = {stage == 0   ? 5
                            : stage == 1 ? 1
                                         : 0,
                            stage == 0 ? -3 : 0, stage == 0 ? 2 : 0, stage == 0 ? -2 : 0};
    for (const int s : scalars) PutSigned(out, s);
    for (int pat = 0; pat < engine::pattern::kCount; ++pat) {
      const auto classes = static_cast<std::uint32_t>(engine::PatternCanonicalCount(pat));
      if (pat == 0 && stage < 2) {
        PutSigned(out, stage == 0 ? 7 : -7);
        PutSigned(out, 0);
        PutNumber(out, classes - 1);
      } else if (pat == 1 && stage == 0) {
        out += secondPattern;
      } else {
        PutSigned(out, 0);
        PutNumber(out, classes);
      }
    }
    for (int t = 0; t < engine::pattern::kTables; ++t) {
      const auto size = static_cast<std::uint32_t>(engine::pattern::kTableSizes[t]);
      PutSigned(out, 0);
      if (t == engine::pattern::kTables - 1 && stage == 0) {
        PutNumber(out, size - 1);
        PutSigned(out, -4);
      } else {
        PutNumber(out, size);
      }
    }
  }
  return out;
}

std::string ZeroRun(std::uint32_t length) {
  std::string out;
  PutSigned(out, 0);
  PutNumber(out, length);
  return out;
}

TEST(ShippedForm, ReadsAFileWrittenByHand) {
  const auto classes = static_cast<std::uint32_t>(engine::PatternCanonicalCount(1));
  engine::PatternFit fit;
  ASSERT_TRUE(engine::DecodePatterns(HandBuilt(ZeroRun(classes)), fit));
  for (int stage = 0; stage < engine::kPatternStages; ++stage) {
    SCOPED_TRACE(stage);
    const auto& s = fit[static_cast<std::size_t>(stage)];
    EXPECT_EQ(s.scalars[engine::pattern::kConstant], stage == 0 ? 5 : 6);
    EXPECT_EQ(s.scalars[engine::pattern::kOdd], -3);
    EXPECT_EQ(s.scalars[engine::pattern::kOwnMoves], 2);
    EXPECT_EQ(s.scalars[engine::pattern::kOtherMoves], -2);
    for (int pat = 0; pat < engine::pattern::kCount; ++pat) {
      const auto& values = s.values[static_cast<std::size_t>(pat)];
      ASSERT_EQ(values.size(), static_cast<std::size_t>(engine::PatternCanonicalCount(pat)));
      int nonZero = 0;
      for (const std::int16_t v : values) nonZero += v != 0;
      EXPECT_EQ(nonZero, pat == 0 && stage == 0 ? 1 : 0) << "pattern " << pat;
    }
    EXPECT_EQ(s.values[0][0], stage == 0 ? 7 : 0);
    for (int t = 0; t < engine::pattern::kTables; ++t) {
      const auto& entries = s.tables[static_cast<std::size_t>(t)];
      ASSERT_EQ(entries.size(), static_cast<std::size_t>(engine::pattern::kTableSizes[t]));
      for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i], t == engine::pattern::kTables - 1 && i + 1 == entries.size() ? -4 : 0) << "table " << t;
    }
  }
  // The same values written again are the same bytes.
  EXPECT_EQ(engine::EncodePatterns(fit), HandBuilt(ZeroRun(classes)));
}

TEST(ShippedForm, RefusesWhatItDoesNotHold) {
  const auto classes = static_cast<std::uint32_t>(engine::PatternCanonicalCount(1));
  engine::PatternFit fit;
  const struct {
    const char* what;
    std::string bytes;
  } refused[] = {
      {"a run of no zeros", HandBuilt(ZeroRun(0) + ZeroRun(classes))},
      {"a run past the pattern's end", HandBuilt(ZeroRun(classes + 1))},
      {"a run short of it", HandBuilt(ZeroRun(classes - 1))},
      {"the last byte missing", HandBuilt(ZeroRun(classes)).substr(0, HandBuilt(ZeroRun(classes)).size() - 1)},
      {"a byte too many", HandBuilt(ZeroRun(classes)) + '\0'},
      {"another form's header", "ZRKPAT1\n" + HandBuilt(ZeroRun(classes)).substr(8)},
      {"nothing", ""},
  };
  for (const auto& c : refused) EXPECT_FALSE(engine::DecodePatterns(c.bytes, fit)) << c.what;

  // A value beyond 16 bits.
  std::string big = Header();
  PutSigned(big, 0), PutSigned(big, 0), PutSigned(big, 0), PutSigned(big, 0);
  PutSigned(big, 40000);
  EXPECT_FALSE(engine::DecodePatterns(big, fit));
}

// ---- What a value means ----

// Values that are all 0 but for a lone disc in a corner of the 3x3 corner region: +100 where it is
// the side to move's, -100 where it is the other side's.
engine::PatternFit LoneCornerValues() {
  engine::PatternFit fit;
  for (auto& stage : fit) {
    for (int pat = 0; pat < engine::pattern::kCount; ++pat)
      stage.values[static_cast<std::size_t>(pat)].assign(static_cast<std::size_t>(engine::PatternCanonicalCount(pat)),
                                                         0);
    auto& corner = stage.values[engine::pattern::kCorner3x3];
    // The corner is the filling's lowest digit: 1 for the side to move's disc, 2 for the other's.
    corner[static_cast<std::size_t>(engine::PatternCanonical(engine::pattern::kCorner3x3, 1))] = 100;
    corner[static_cast<std::size_t>(engine::PatternCanonical(engine::pattern::kCorner3x3, 2))] = -100;
  }
  return fit;
}

// The side to move (X) holds a1 b1 c1 d4 e5, the other side (O) b2 d5 e4 g7 h2; 54 empty squares.
// X plays a3 b3 c3 e3 f4 c5 d6, O plays d3 c4 f5 e6; 28 empty squares lie next to O's discs, 14
// next to X's; the quarters a1-d4 (11 empty) and a5-d8 (15) have an odd number of empty squares,
// e1-h4 and e5-h8 (14 each) an even one.
const Position kCounted{Squares({"a1", "b1", "c1", "d4", "e5"}), Squares({"b2", "d5", "e4", "g7", "h2"})};

TEST(PatternTables, EachReadsItsCount) {
  std::int32_t entries[engine::pattern::kTables];
  engine::ReadPatternTables(kCounted, entries);
  EXPECT_EQ(entries[engine::pattern::kMoveCount], 7);
  EXPECT_EQ(entries[engine::pattern::kOtherMoveCount], 4);
  EXPECT_EQ(entries[engine::pattern::kFrontier], 28);
  EXPECT_EQ(entries[engine::pattern::kOtherFrontier], 14);
  EXPECT_EQ(entries[engine::pattern::kOddQuarters], 2);

  // Each entry e of table t worth (t + 1) e + 100 t: the value is the entries read, each from its
  // own table.
  engine::PatternFit fit;
  for (auto& stage : fit) {
    for (int t = 0; t < engine::pattern::kTables; ++t) {
      auto& table = stage.tables[static_cast<std::size_t>(t)];
      table.resize(static_cast<std::size_t>(engine::pattern::kTableSizes[t]));
      for (std::size_t e = 0; e < table.size(); ++e)
        table[e] = static_cast<std::int16_t>((t + 1) * static_cast<int>(e) + 100 * t);
    }
  }
  const engine::PatternWeights values(fit);
  EXPECT_EQ(values.Evaluate(kCounted), 7 + (2 * 4 + 100) + (3 * 28 + 200) + (4 * 14 + 300) + (5 * 2 + 400));
  // With O to move: 4 moves against 7, 14 empty squares next to X's discs against 28.
  EXPECT_EQ(values.Evaluate(kCounted.Passed()), 4 + (2 * 7 + 100) + (3 * 14 + 200) + (4 * 28 + 300) + (5 * 2 + 400));
}

TEST(PatternValues, AreTheSideToMoves) {
  const engine::PatternWeights values(LoneCornerValues());
  for (const char* corner : {"a1", "h1", "a8", "h8"}) {
    SCOPED_TRACE(corner);
    const Position p{Squares({corner, "d4", "e5", "e4"}), Squares({"d5", "c4"})};
    EXPECT_EQ(values.Evaluate(p), 100);
    EXPECT_EQ(values.Evaluate(p.Passed()), -100);
  }
  // Two corners of the side to move and one of the other side's add up.
  const Position three{Squares({"a1", "h1", "d4", "e5", "e4"}), Squares({"a8", "d5", "c4"})};
  EXPECT_EQ(values.Evaluate(three), 100);
  EXPECT_EQ(values.Evaluate(three.Passed()), -100);
}

}  // namespace
