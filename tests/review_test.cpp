// The review of a game: its exact values against a plain solver, its estimates against a search
// written out here, one value a position and the losses adding up to the result, the boundaries of
// the exact part, the same values whatever the threads and whatever came before, the moves of a
// game with passes, the marks and the summary, and the work on its threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "engine/board.h"
#include "engine/evaluation.h"
#include "engine/search.h"
#include "record/transcript.h"
#include "review/follower.h"
#include "review/review.h"
#include "review/values.h"
#include "review/work.h"
#include "rules/game_state.h"
#include "rules/rules.h"
#include "tests/threads_now.h"
#include "tests/watchdog.h"
#include "window/null_window.h"

namespace {

using engine::Bit;
using engine::Bits;
using engine::Position;
using review::Mark;
using review::Ply;
using review::Verdict;

// The engine against itself at two of the levels 2 to 5 after a few random moves: a whole game of
// 60 moves, white far ahead from the middle game on.
constexpr const char* kLevelGame =
    "c4c5d6c3e6d7c6e7c7b5d3c8f8d2b6f6d8f7b8e8b7a8f4a7a6a5a4a3b4b3f5g8c2c1d1e1b2g3b1f3f2a1a2e2h2g6h7e3g7h8h6g5g2"
    "g1h1h3g4f1h5h4";
// Random moves to a full board, with white passing once and black three times, all in the last
// 16 moves.
constexpr const char* kPassingGame =
    "f5f6d3g5e6d7f7d6g6f4h5h6c8h4g7c4h7f8e7g8g4c2b4b5b6c3b1g3c5b2b3d2e2c6b7a2a3a4c7e1d1e3f1a7b8a5h8a6e8f2c1a8d8a1"
    "h3h2g2g1f3h1";

// A review that costs little, for what holds whatever the depth: solved from 14 empty squares,
// every square from 10, searched 3 plies before.
constexpr review::Settings kQuick{.exactEmpties = 14, .everyExactEmpties = 10, .depth = 3};

std::vector<Move> Read(const char* transcript) {
  const TranscriptReading r = ReadTranscript(transcript);
  EXPECT_EQ(r.error, TranscriptError::None) << transcript;
  return r.moves;
}

int SquareOf(const Move& m) { return (m.row - 1) * 8 + (m.col - 1); }

Position After(const Position& p, int square) {
  return engine::Play(p, square, engine::Flips(square, p.player, p.opponent));
}

// ---- A plain solver: alpha-beta, the moves that leave the fewest replies first, nothing kept ----

int PlainFinal(const Position& p) {
  const int own = engine::Count(p.player);
  const int other = engine::Count(p.opponent);
  const int empty = 64 - own - other;
  return own > other ? own - other + empty : own < other ? own - other - empty : 0;
}

int Plain(const Position& p, int alpha, int beta) {
  const Bits moves = engine::Moves(p);
  if (moves == 0) {
    if (engine::Moves(p.opponent, p.player) == 0) return PlainFinal(p);
    return -Plain(p.Passed(), -beta, -alpha);
  }
  Position children[32];
  int replies[32];
  int n = 0;
  for (int square = 0; square < 64; ++square) {
    if (!(moves & Bit(square))) continue;
    const Position child = After(p, square);
    const int count = engine::Count(engine::Moves(child));
    int i = n++;
    for (; i > 0 && replies[i - 1] > count; --i) {
      children[i] = children[i - 1];
      replies[i] = replies[i - 1];
    }
    children[i] = child;
    replies[i] = count;
  }
  int best = -65;
  for (int i = 0; i < n; ++i) {
    const int v = -Plain(children[i], -beta, -alpha);
    best = std::max(best, v);
    alpha = std::max(alpha, v);
    if (alpha >= beta) break;
  }
  return best;
}

// Whether `value` is the final difference for the side to move with best play. Final differences
// are always even, so a search in the window around it alone says yes or no, and quickly.
bool PlainValueIs(const Position& p, int value) { return Plain(p, value - 1, value + 1) == value; }

// The review of every move, worked out once for all the tests.
const std::vector<Verdict>& Judged(const char* transcript, const review::Settings& settings = {}) {
  static std::vector<std::tuple<const char*, int, std::vector<Verdict>>> cache;
  for (const auto& [t, depth, v] : cache)
    if (t == transcript && depth == settings.depth) return v;
  cache.emplace_back(transcript, settings.depth, review::Review(review::Plies(Read(transcript)), settings));
  return std::get<2>(cache.back());
}

// Games of random moves from the start, some ending before the board is full.
std::vector<std::vector<Move>> RandomGames(int count, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::vector<Move>> games;
  for (int g = 0; g < count; ++g) {
    std::vector<Move> moves;
    Position p = engine::kOpening;
    std::int16_t toMove = WHITE;
    for (;;) {
      Bits legal = engine::Moves(p);
      if (legal == 0) {
        if (engine::Moves(p.opponent, p.player) == 0) break;
        p = p.Passed();
        toMove = Opposite(toMove);
        continue;
      }
      for (int pick = std::uniform_int_distribution<int>(0, engine::Count(legal) - 1)(rng); pick > 0; --pick)
        legal &= legal - 1;
      const int square = std::countr_zero(legal);
      moves.push_back({static_cast<std::int16_t>(square % 8 + 1), static_cast<std::int16_t>(square / 8 + 1), toMove});
      p = After(p, square);
      toMove = Opposite(toMove);
    }
    games.push_back(moves);
  }
  return games;
}

// ---- Exact values ----

// Every move from 18 empty squares on (every position's value, and so every move's, since a
// move's value is its successor's), every square's value near the end, and two positions at 20
// and 21 empty squares where the plain solver is quick enough.
TEST(Review, SolvedValuesEqualAPlainSolver) {
  const std::vector<Verdict>& verdicts = Judged(kLevelGame);
  ASSERT_EQ(verdicts.size(), 60u);
  int checked = 0;
  for (const Verdict& v : verdicts) {
    const int empty = v.before.EmptyCount();
    if (empty > 21 || empty == 19) continue;
    SCOPED_TRACE("move " + std::to_string(v.number));
    ++checked;
    ASSERT_TRUE(v.bestExact);
    EXPECT_TRUE(PlainValueIs(v.before, v.bestValue)) << v.bestValue;
    EXPECT_TRUE(PlainValueIs(After(v.before, v.bestSquare), -v.bestValue));
    if (empty <= 12) {
      for (int square = 0; square < 64; ++square) {
        if (v.values[square]) {
          ASSERT_TRUE(v.exactValues[square]);
          EXPECT_TRUE(PlainValueIs(After(v.before, square), -*v.values[square])) << square;
        }
      }
    }
  }
  EXPECT_EQ(checked, 20);
  // The last move's value is the game's result.
  const Verdict& last = verdicts.back();
  EXPECT_EQ(last.value, -PlainFinal(After(last.before, last.square)));
}

// The same with a solve from 14 empty squares, every square from 10: between the two, the best
// square the solve names and its value, and the move played's, with every square where all are
// solved.
TEST(Review, SolvedValuesEqualAPlainSolverWhereTheOtherSquaresAreEstimates) {
  const std::vector<Verdict>& verdicts = Judged(kPassingGame, kQuick);
  int checked = 0;
  for (const Verdict& v : verdicts) {
    const int empty = v.before.EmptyCount();
    if (empty > 14) continue;
    SCOPED_TRACE("move " + std::to_string(v.number));
    ++checked;
    EXPECT_TRUE(PlainValueIs(v.before, v.bestValue)) << v.bestValue;
    EXPECT_TRUE(PlainValueIs(After(v.before, v.bestSquare), -v.bestValue));
    EXPECT_TRUE(PlainValueIs(After(v.before, v.square), -v.value));
    for (int square = 0; square < 64; ++square) {
      if (!v.values[square]) continue;
      if (empty <= 10) {
        ASSERT_TRUE(v.exactValues[square]);
        EXPECT_TRUE(PlainValueIs(After(v.before, square), -*v.values[square])) << square;
      } else {
        EXPECT_LE(*v.values[square], v.bestValue) << "an estimate above the proved best, square " << square;
      }
    }
  }
  EXPECT_EQ(checked, 14);
}

// ---- Estimates ----

// Before 22 empty squares each other square's value written out here: the position after the
// square, searched 10 plies with the patterns, selectively, on a table of its own that searches of
// 2, 4, 6 and 8 plies filled first, for the side to move there, turned round for the side that moved
// and rounded to the nearest disc, halves away from zero.
// From 22 down the same, never above the exact best. The moves are from the opening, the middle
// game, the last before the solved ones, and the first three solved.
TEST(Review, EstimatesAreTheNegatedSearchOfEachSquaresPosition) {
  const std::vector<Verdict>& verdicts = Judged(kLevelGame);
  int nonZero = 0;
  for (const int number : {3, 25, 31, 38, 39, 40, 41}) {
    const Verdict& v = verdicts[static_cast<std::size_t>(number - 1)];
    SCOPED_TRACE("move " + std::to_string(number));
    ASSERT_EQ(v.number, number);
    const int empty = v.before.EmptyCount();
    EXPECT_EQ(empty, 61 - number);
    const Bits legal = engine::Moves(v.before);
    // Each square's search, for the side that moved; the best of them where it is not exact.
    std::array<int, 64> searched{};
    int bestSearched = v.value;
    for (int square = 0; square < 64; ++square) {
      if (!(legal & Bit(square)) || square == v.square) continue;
      engine::Search search(16, nullptr, &engine::GamePatterns());
      search.SetSelectivity(1.0);
      const Position child = After(v.before, square);
      for (const int depth : {2, 4, 6, 8}) search.Value(child, depth);
      searched[square] = -search.Value(child, 10);
      bestSearched = std::max(bestSearched, static_cast<int>(std::lround(searched[square] / 100.0)));
    }
    for (int square = 0; square < 64; ++square) {
      if (!(legal & Bit(square)) || square == v.square) continue;
      int expected = static_cast<int>(std::lround(searched[square] / 100.0));
      if (empty <= 22) {
        if (square == v.bestSquare) continue;
        expected = std::min(expected, v.bestValue);
      } else if (v.values[square] != expected && bestSearched - v.value >= review::kSearchedInaccuracy) {
        // A square a mark would rest on: searched a ply deeper (the test below).
        engine::Search search(16, nullptr, &engine::GamePatterns());
        search.SetSelectivity(1.0);
        const Position child = After(v.before, square);
        for (const int depth : {1, 3, 5, 7, 9}) search.Value(child, depth);
        expected = static_cast<int>(std::lround(-search.Value(child, 11) / 100.0));
      }
      EXPECT_EQ(v.values[square], expected) << "square " << square << ", searched " << searched[square];
      EXPECT_FALSE(v.exactValues[square]) << square;
      if (expected != 0) ++nonZero;
    }
  }
  EXPECT_GT(nonZero, 20) << "values with a sign, so that a sign turned round shows";
}

// A mark on an estimate rests on the best square's value: that square searched deeper stands for
// it, then the next square named best, until the best has been searched deeper or the loss earns
// no mark. Written out on the first move with values set by hand (hundredths, for the side to
// move in each square's position): f5 played, worth +2 to white, since black's squares after it
// all leave white +2.
TEST(Review, AMarkedEstimateRestsOnTheBestSquareSearchedDeeper) {
  const std::vector<Ply> plies = review::Plies(Read("f5"));
  const Position start = plies[0].before;
  const int d3 = 19, c4 = 26, e6 = 44, f5 = 37;
  const Position after = After(start, f5);
  struct Case {
    std::string name;
    int checkPlies;
    std::vector<std::pair<int, int>> estimates;  // square of the first move, value for black after it
    std::vector<std::pair<int, int>> deeper;
    std::vector<int> wanted;  // the squares still to be searched deeper
    int bestSquare;
    std::vector<std::pair<int, int>> shown;  // square, value for white
    Mark mark;
  };
  const std::vector<Case> cases = {
      {"a loss of 7 asks for nothing", 1, {{d3, -900}, {c4, -300}, {e6, -500}}, {}, {}, d3,
       {{d3, 9}, {c4, 3}, {e6, 5}}, Mark::None},
      {"a loss of 8 waits for the best searched deeper", 1, {{d3, -1000}, {c4, -300}, {e6, -500}}, {}, {d3}, -1,
       {}, Mark::None},
      {"searched deeper, it falls below the next square", 1, {{d3, -1100}, {c4, -300}, {e6, -500}}, {{d3, -400}},
       {}, e6, {{d3, 4}, {c4, 3}, {e6, 5}}, Mark::None},
      {"searched deeper, it still loses 8", 1, {{d3, -1100}, {c4, -300}, {e6, -500}}, {{d3, -1000}}, {}, d3,
       {{d3, 10}, {e6, 5}}, Mark::Inaccuracy},
      {"the next square named best waits in its turn", 1, {{d3, -1100}, {c4, -300}, {e6, -1000}}, {{d3, -400}},
       {e6}, -1, {}, Mark::None},
      {"and once searched deeper stands", 1, {{d3, -1100}, {c4, -300}, {e6, -1000}}, {{d3, -400}, {e6, -900}}, {},
       e6, {{d3, 4}, {e6, 9}}, Mark::None},
      {"the deeper search of a square not named best is not shown", 1, {{d3, -1100}, {c4, -300}, {e6, -500}},
       {{d3, -1000}, {c4, -2000}}, {}, d3, {{c4, 3}}, Mark::Inaccuracy},
      {"none where no deeper search is asked for", 0, {{d3, -1100}, {c4, -300}, {e6, -500}}, {}, {}, d3,
       {{d3, 11}}, Mark::Inaccuracy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    review::Settings settings;
    settings.checkPlies = c.checkPlies;
    review::Values values(settings);
    for (Bits left = engine::Moves(after); left != 0; left &= left - 1)
      values.SetEstimate(After(after, std::countr_zero(left)), 200);
    for (const auto& [square, hundredths] : c.estimates) values.SetEstimate(After(start, square), hundredths);
    for (const auto& [square, hundredths] : c.deeper) values.SetChecked(After(start, square), hundredths);
    std::vector<Position> wanted;
    const std::optional<Verdict> v = review::Derive(plies, values, &wanted).front();
    std::vector<Position> expected;
    for (const int square : c.wanted) expected.push_back(After(start, square));
    EXPECT_EQ(wanted, expected);
    EXPECT_EQ(review::Derive(plies, values).front(), v) << "the same without asking what is wanted";
    if (c.bestSquare < 0) {
      EXPECT_FALSE(v.has_value());
      continue;
    }
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->value, 2);
    EXPECT_EQ(v->bestSquare, c.bestSquare);
    EXPECT_EQ(v->loss, v->bestValue - 2);
    for (const auto& [square, value] : c.shown) EXPECT_EQ(v->values[square], value) << square;
    EXPECT_EQ(v->mark, c.mark);
  }
}

TEST(Review, HundredthsRoundToTheNearestDiscHalvesAwayFromZero) {
  struct Case {
    int hundredths;
    int discs;
  };
  const Case cases[] = {{0, 0},       {49, 0},    {50, 1},    {149, 1},   {150, 2},    {151, 2},
                        {-49, 0},     {-50, -1},  {-149, -1}, {-150, -2}, {-151, -2},  {1250, 13},
                        {-1250, -13}, {6449, 64}, {6450, 64}, {9000, 64}, {-9000, -64}};
  for (const Case& c : cases) EXPECT_EQ(review::Discs(c.hundredths), c.discs) << c.hundredths;
}

// ---- One value a position ----

// Everything the tests below look at: the two games, random games to their end and random games
// cut short, each reviewed quickly, and the level game as the game reviews it.
struct Reviewed {
  std::string name;
  std::vector<Ply> plies;
  std::vector<Verdict> verdicts;
};
const std::vector<Reviewed>& ManyReviewed() {
  static const std::vector<Reviewed> all = [] {
    std::vector<Reviewed> out;
    out.push_back({"the level game", review::Plies(Read(kLevelGame)), Judged(kLevelGame)});
    out.push_back({"the passing game", review::Plies(Read(kPassingGame)), Judged(kPassingGame, kQuick)});
    int number = 0;
    for (std::vector<Move> moves : RandomGames(24, 7)) {
      ++number;
      // One in three cut short, in the middle of the game or in its solved part.
      if (number % 3 == 0) moves.resize(std::min(moves.size(), number % 2 == 0 ? std::size_t{30} : std::size_t{52}));
      const std::vector<Ply> plies = review::Plies(moves);
      out.push_back({"random game " + std::to_string(number), plies, review::Review(plies, kQuick)});
    }
    return out;
  }();
  return all;
}

TEST(Review, EveryRowHoldsTogether) {
  for (const Reviewed& r : ManyReviewed()) {
    ASSERT_EQ(r.verdicts.size(), r.plies.size()) << r.name;
    for (const Verdict& v : r.verdicts) {
      SCOPED_TRACE("move " + std::to_string(v.number) + " of " + r.name);
      // A value on every square where the side could play, and only there.
      const Bits legal = engine::Moves(v.before);
      int best = -65;
      for (int square = 0; square < 64; ++square) {
        EXPECT_EQ(v.values[square].has_value(), (legal & Bit(square)) != 0) << square;
        if (v.values[square]) {
          best = std::max(best, *v.values[square]);
          EXPECT_LE(std::abs(*v.values[square]), 64);
        } else {
          EXPECT_FALSE(v.exactValues[square]);
        }
      }
      EXPECT_EQ(v.square, SquareOf(v.move));
      EXPECT_EQ(v.values[v.square], v.value);
      EXPECT_EQ(v.exactValues[v.square], v.exact);
      EXPECT_EQ(v.values[v.bestSquare], v.bestValue);
      EXPECT_EQ(v.bestValue, best);
      if (v.value == v.bestValue) {
        EXPECT_EQ(v.bestSquare, v.square);
      }
      EXPECT_EQ(v.loss, v.bestValue - v.value);
      EXPECT_GE(v.loss, 0);
      EXPECT_EQ(v.mark, review::MarkFor(v.loss, v.exact && v.bestExact));
    }
  }
}

// A move's value is the best value of the position it leaves, turned round for the side that
// moved (as it is after the other side's pass), and the last move's is the game's result. So the
// first player's losses less the second's are exactly the opening's value less the result, or
// less the value of where a game cut short stands.
TEST(Review, OneValueAPositionAndTheLossesAddUpToTheResult) {
  for (const Reviewed& r : ManyReviewed()) {
    SCOPED_TRACE(r.name);
    const std::vector<Verdict>& v = r.verdicts;
    ASSERT_FALSE(v.empty());
    for (std::size_t i = 0; i + 1 < v.size(); ++i) {
      const bool sameSide = v[i + 1].move.color == v[i].move.color;
      EXPECT_EQ(v[i].value, sameSide ? v[i + 1].bestValue : -v[i + 1].bestValue) << "move " << v[i].number;
      EXPECT_EQ(v[i].exact, v[i + 1].bestExact) << "move " << v[i].number;
    }
    const auto forWhite = [](const Verdict& x, int value) { return x.move.color == WHITE ? value : -value; };
    int lost = 0;
    for (const Verdict& x : v) lost += x.move.color == WHITE ? x.loss : -x.loss;
    const Position end = After(v.back().before, v.back().square);
    const bool over = engine::Moves(end) == 0 && engine::Moves(end.opponent, end.player) == 0;
    if (over) {
      EXPECT_EQ(v.back().value, -PlainFinal(end));
      EXPECT_TRUE(v.back().exact);
    }
    ASSERT_EQ(v.front().move.color, WHITE);
    EXPECT_EQ(lost, forWhite(v.front(), v.front().bestValue) - forWhite(v.back(), v.back().value));
  }
}

// The same through the work, in quick reviews: wherever an estimated loss earns a mark, the best
// square shows its position searched two plies deeper, written out here; and wherever a square
// shows a value other than its own search's, that is the deeper one, on a square named best.
TEST(Review, TheWorkSearchesDeeperTheBestSquareOfEveryMarkedEstimate) {
  const auto searched = [](const Position& child, int depth) {
    engine::Search search(16, nullptr, &engine::GamePatterns());
    search.SetSelectivity(1.0);
    for (int d = depth % 2 == 0 ? 2 : 1; d < depth; d += 2) search.Value(child, d);
    return static_cast<int>(std::lround(-search.Value(child, depth) / 100.0));
  };
  int marked = 0;
  int replaced = 0;
  for (const Reviewed& r : ManyReviewed()) {
    if (r.name.rfind("random", 0) != 0) continue;
    for (const Verdict& v : r.verdicts) {
      if (v.before.EmptyCount() <= kQuick.exactEmpties) continue;
      SCOPED_TRACE("move " + std::to_string(v.number) + " of " + r.name);
      if (v.loss >= review::kSearchedInaccuracy) {
        ++marked;
        EXPECT_EQ(v.bestValue, searched(After(v.before, v.bestSquare), kQuick.depth + review::kCheckPlies));
      }
      for (int square = 0; square < 64; ++square) {
        if (!v.values[square] || square == v.square || v.exactValues[square]) continue;
        const Position child = After(v.before, square);
        if (*v.values[square] == searched(child, kQuick.depth)) continue;
        ++replaced;
        EXPECT_EQ(*v.values[square], searched(child, kQuick.depth + review::kCheckPlies)) << square;
      }
    }
  }
  EXPECT_GT(marked, 10);
  EXPECT_GT(replaced, 5);
}

// Solved from 22 empty squares, by the number itself: from there the best value, and the value of
// every move that leaves 22 or fewer; every square's value from 18; between the two, the move
// played and the best square only.
TEST(Review, ExactFromTwentyTwoEmptySquaresEverySquareFromEighteen) {
  for (const Verdict& v : Judged(kLevelGame)) {
    SCOPED_TRACE("move " + std::to_string(v.number));
    const int empty = v.before.EmptyCount();
    EXPECT_EQ(v.bestExact, empty <= 22);
    EXPECT_EQ(v.exact, empty - 1 <= 22);
    for (int square = 0; square < 64; ++square) {
      if (!v.values[square]) continue;
      const bool expected = empty <= 18 || (empty <= 22 && (square == v.square || square == v.bestSquare)) ||
                            (square == v.square && v.exact);
      EXPECT_EQ(v.exactValues[square], expected) << square;
    }
  }
}

// ---- The same values whatever the threads and whatever was looked at before ----

TEST(Review, TheSameValuesOnOneThreadOrManyAndWhateverWasWorkedOutBefore) {
  const std::vector<std::vector<Move>> games = RandomGames(3, 99);
  for (const std::vector<Move>& moves : games) {
    const std::vector<Ply> plies = review::Plies(moves);
    const std::vector<Verdict> one = review::Review(plies, kQuick, 1);
    EXPECT_EQ(review::Review(plies, kQuick, 4), one);

    // Worked out as the game is played, a move at a time, after another game: the values of each
    // move as the game grows are those of the game so far reviewed afresh, and in the end those of
    // the whole game.
    review::Values values(kQuick);
    const std::unique_ptr<engine::Search> chain = review::ChainSearch();
    review::Work other(review::Plies(games[0] == moves ? games[1] : games[0]), values);
    review::Run(other, *chain, 2, nullptr, {});
    for (std::size_t n = 1; n <= plies.size(); n += 7) {
      const std::vector<Ply> sofar(plies.begin(), plies.begin() + static_cast<std::ptrdiff_t>(n));
      review::Work work(sofar, values);
      review::Run(work, *chain, 2, nullptr, {});
      std::vector<Verdict> derived;
      for (const auto& v : review::Derive(sofar, values)) derived.push_back(*v);
      EXPECT_EQ(derived, review::Review(sofar, kQuick, 1)) << n << " moves";
    }
    review::Work whole(plies, values);
    review::Run(whole, *chain, 2, nullptr, {});
    std::vector<Verdict> derived;
    for (const auto& v : review::Derive(plies, values)) derived.push_back(*v);
    EXPECT_EQ(derived, one);
  }
}

// What is not yet worked out gives no verdict; each verdict, once the values give it, stays as it
// is while the rest are worked out, the last move's first; and the values in hand give every
// verdict, with no work left.
TEST(Review, VerdictsFollowFromTheValuesInHandTheLastMovesFirst) {
  const std::vector<Ply> plies = review::Plies(RandomGames(1, 5).front());
  review::Values values(kQuick);
  std::vector<std::optional<Verdict>> given = review::Derive(plies, values);
  EXPECT_TRUE(std::none_of(given.begin(), given.end(), [](const auto& v) { return v.has_value(); }));
  review::Work work(plies, values);
  const std::unique_ptr<engine::Search> chain = review::ChainSearch();
  std::unique_ptr<engine::Search> solver;
  int steps = 0;
  while (work.Next(chain.get(), solver, nullptr) == review::Work::Step::Done) {
    const std::vector<std::optional<Verdict>> derived = review::Derive(plies, values);
    if (++steps == 1) {
      EXPECT_TRUE(derived.back().has_value()) << "the last move's verdict first";
      EXPECT_EQ(std::count_if(derived.begin(), derived.end(), [](const auto& v) { return v.has_value(); }), 1);
    }
    for (std::size_t i = 0; i < plies.size(); ++i) {
      if (given[i]) {
        EXPECT_EQ(derived[i], given[i]) << "move " << i + 1 << " after " << steps << " tasks";
      }
    }
    given = derived;
  }
  EXPECT_TRUE(std::all_of(given.begin(), given.end(), [](const auto& v) { return v.has_value(); }));
  EXPECT_TRUE(review::Work(plies, values).Empty());
}

// ---- The moves of a game with passes ----

TEST(Review, PliesFollowPassesOnBothSides) {
  const std::vector<Move> moves = Read(kPassingGame);
  const std::vector<Ply> plies = review::Plies(moves);
  ASSERT_EQ(plies.size(), moves.size());
  // The game's own rules replay the moves; each ply's position is the board before its move, with
  // the side that plays it to move.
  GameState g = engine::ToGameState(engine::kOpening, WHITE);
  NullWindow w;
  int passes[17] = {};
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const Move& m = moves[i];
    SCOPED_TRACE("move " + std::to_string(i + 1));
    EXPECT_EQ(plies[i].number, static_cast<int>(i) + 1);
    EXPECT_EQ(plies[i].move, m);
    EXPECT_EQ(plies[i].before, engine::FromGameState(g, m.color));
    if (i > 0 && moves[i - 1].color == m.color) ++passes[Opposite(m.color)];
    g.moveColor = m.color;
    g.col = m.col;
    g.row = m.row;
    g.board[m.col][m.row] = m.color;
    ForEachDirection(g, [&] { FlipRay(g, w, g.col, g.row, g.dirX, g.dirY); });
  }
  EXPECT_EQ(passes[WHITE], 1);
  EXPECT_EQ(passes[BLACK], 3);

  // The values are the mover's whoever passed before: the last move's is the final difference for
  // the side that played it.
  const Verdict& last = Judged(kPassingGame, kQuick).back();
  int own = 0;
  for (int c = 1; c <= 8; ++c)
    for (int r = 1; r <= 8; ++r) own += g.board[c][r] == last.move.color ? 1 : 0;
  EXPECT_EQ(last.value, 2 * own - 64);
}

TEST(Review, PliesStopAtAMoveThatCannotBePlayed) {
  std::vector<Move> moves = Read("f5d6c3");
  moves.push_back({1, 1, moves.back().color});  // a1, by nobody's rules
  EXPECT_EQ(review::Plies(moves).size(), 3u);
  EXPECT_TRUE(review::Plies({}).empty());
  EXPECT_TRUE(review::Review({}).empty());
}

// ---- Marks and the summary ----

TEST(Review, MarksByLoss) {
  struct Case {
    int loss;
    bool exact;
    Mark mark;
  };
  const Case cases[] = {
      {0, true, Mark::None},         {3, true, Mark::None},      {4, true, Mark::Inaccuracy},
      {9, true, Mark::Inaccuracy},   {10, true, Mark::Mistake},  {40, true, Mark::Mistake},
      {4, false, Mark::None},        {7, false, Mark::None},     {8, false, Mark::Inaccuracy},
      {13, false, Mark::Inaccuracy}, {14, false, Mark::Mistake}, {40, false, Mark::Mistake},
  };
  for (const Case& c : cases) EXPECT_EQ(review::MarkFor(c.loss, c.exact), c.mark) << c.loss << " " << c.exact;
}

Verdict Row(int number, std::int16_t color, int loss, bool exact = true) {
  Verdict v;
  v.number = number;
  v.move = {1, 1, color};
  v.loss = loss;
  v.exact = exact;
  v.bestExact = exact;
  v.mark = review::MarkFor(loss, exact);
  return v;
}

TEST(Review, SummaryForEachSide) {
  const std::vector<Verdict> rows = {Row(1, WHITE, 0),  Row(2, BLACK, 14, false), Row(3, WHITE, 6),  Row(4, BLACK, 2),
                                     Row(5, WHITE, 12), Row(6, BLACK, 20, false), Row(7, WHITE, 12), Row(8, WHITE, 0)};
  const review::Summary white = review::Summarize(rows, WHITE);
  EXPECT_EQ(white.moves, 5);
  EXPECT_EQ(white.lost, 30);
  EXPECT_EQ(white.marked, 3);
  ASSERT_TRUE(white.worst);
  EXPECT_EQ(white.worst->number, 5);  // the earlier of two equal losses
  EXPECT_TRUE(white.lostExact);

  const review::Summary black = review::Summarize(rows, BLACK);
  EXPECT_EQ(black.moves, 3);
  EXPECT_EQ(black.lost, 36);
  EXPECT_EQ(black.marked, 2);
  ASSERT_TRUE(black.worst);
  EXPECT_EQ(black.worst->number, 6);
  EXPECT_FALSE(black.lostExact);  // two of its losses are estimates
  // A move whose own value is exact but whose best is an estimate lost an estimated amount; an
  // estimated move that lost nothing leaves the total exact.
  Verdict halfKnown = Row(9, WHITE, 4);
  halfKnown.bestExact = false;
  EXPECT_FALSE(review::Summarize({Row(1, WHITE, 6), halfKnown}, WHITE).lostExact);
  EXPECT_TRUE(review::Summarize({Row(1, WHITE, 6), Row(3, WHITE, 0, false)}, WHITE).lostExact);

  const review::Summary flawless = review::Summarize({Row(1, WHITE, 0), Row(3, WHITE, 0)}, WHITE);
  EXPECT_EQ(flawless.moves, 2);
  EXPECT_EQ(flawless.lost, 0);
  EXPECT_FALSE(flawless.worst);
  EXPECT_EQ(review::Summarize({}, BLACK).moves, 0);
}

// ---- The work on its threads ----

struct Collected {
  int found = 0;
  int finished = 0;
};

// Starts the worker and waits until it says it has finished (a minute at most).
Collected RunToTheEnd(review::Worker& worker, const std::vector<Ply>& plies, review::Values& values) {
  std::mutex mutex;
  std::condition_variable changed;
  Collected got;
  worker.Start(
      plies, values,
      [&] {
        std::lock_guard lock(mutex);
        ++got.found;
      },
      [&] {
        std::lock_guard lock(mutex);
        ++got.finished;
        changed.notify_all();
      });
  {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, std::chrono::minutes(1), [&] { return got.finished > 0; });
  }
  worker.Stop();
  return got;
}

TEST(Review, WorkerFillsInEveryValueOnItsThreadsAndSaysSo) {
  const std::vector<Ply> plies = review::Plies(Read(kPassingGame));
  const int before = ThreadsNow();
  review::Worker worker(3);
  review::Values values(kQuick);
  const Collected got = RunToTheEnd(worker, plies, values);
  EXPECT_FALSE(worker.Busy());
  EXPECT_EQ(got.finished, 1);
  EXPECT_GT(got.found, 60);
  std::vector<Verdict> derived;
  for (const auto& v : review::Derive(plies, values)) {
    ASSERT_TRUE(v);
    derived.push_back(*v);
  }
  EXPECT_EQ(derived, Judged(kPassingGame, kQuick));
  EXPECT_EQ(ThreadsOnceJoined(before), before) << "every thread joined";

  // Started again on what it has: nothing to do, and done at once.
  const Collected again = RunToTheEnd(worker, plies, values);
  EXPECT_EQ(again.finished, 1);
  EXPECT_EQ(again.found, 0);
}

TEST(Review, WorkerStopsEveryThreadAtOnce) {
  // The whole game from the start, where every thread is busy solving or searching.
  const std::vector<Ply> plies = review::Plies(Read(kLevelGame));
  const int before = ThreadsNow();
  std::atomic<int> found{0};
  std::atomic<int> finished{0};
  review::Values values;
  review::Worker worker(4);
  worker.Start(
      plies, values, [&] { ++found; }, [&] { ++finished; });
  EXPECT_TRUE(worker.Busy());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_GT(ThreadsNow(), before + 1) << "helpers at work beside the worker's thread";
  EndUnlessWithin(std::chrono::seconds(5), "Worker::Stop", [&] { worker.Stop(); });
  // Stopped with most of the work left, every thread joined, and nothing said once Stop() has
  // returned.
  EXPECT_FALSE(worker.Busy());
  EXPECT_EQ(ThreadsOnceJoined(before), before);
  const int afterStop = found.load();
  EXPECT_EQ(finished.load(), 0);
  EXPECT_FALSE(review::Derive(plies, values).front().has_value());
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(found.load(), afterStop);

  // The flag is heard inside every kind of task: with it already set, each ends at once, stopped.
  const std::atomic<bool> stop{true};
  const std::unique_ptr<engine::Search> chain = review::ChainSearch();
  std::unique_ptr<engine::Search> solver;
  review::Values fresh;
  review::Work work(plies, fresh);
  EXPECT_EQ(work.Next(chain.get(), solver, &stop), review::Work::Step::Stopped) << "a position of the chain";
  EXPECT_EQ(work.Next(nullptr, solver, &stop), review::Work::Step::Stopped) << "a square solved";
  review::Work middle(std::vector<Ply>(plies.begin(), plies.begin() + 20), fresh);
  EXPECT_EQ(middle.Next(nullptr, solver, &stop), review::Work::Step::Stopped) << "a square searched";
  EXPECT_EQ(fresh.Size(), 0u);

  // The same worker starts afresh after a stop and works through to the end.
  review::Values quick(kQuick);
  const Collected again = RunToTheEnd(worker, {plies.begin(), plies.begin() + 10}, quick);
  EXPECT_EQ(again.finished, 1);

  // A worker still busy when it goes is stopped by its destructor.
  EndUnlessWithin(std::chrono::seconds(5), "~Worker", [&] {
    review::Worker leftRunning;
    leftRunning.Start(
        plies, values, [] {}, [] {});
  });
  EXPECT_EQ(ThreadsOnceJoined(before), before);
}

// The follower's work on threads of its own: every word reaches the follower only through the
// task posted to its thread, never on the worker's.
TEST(Review, ThreadRunnerHandsEveryWordOverThroughItsPost) {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::function<void()>> posted;
  bool finishedPosted = false;
  review::ThreadRunner runner(
      [&](std::function<void()> task) {
        std::lock_guard lock(mutex);
        posted.push_back(std::move(task));
        changed.notify_all();
      },
      2);
  const std::vector<Ply> plies = review::Plies(Read(kLevelGame));
  review::Values values(kQuick);
  int found = 0;
  int finished = 0;
  runner.Start(
      {plies.begin() + 50, plies.end()}, values, [&] { ++found; },
      [&] {
        ++finished;
        finishedPosted = true;
      });
  {
    // The worker says it is no longer busy just after its last post, with nothing posted to wake
    // this thread: the flag is looked at again every few milliseconds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    std::unique_lock lock(mutex);
    while (runner.Busy() || posted.empty()) {
      ASSERT_LT(std::chrono::steady_clock::now(), until) << "the work never ended";
      changed.wait_for(lock, std::chrono::milliseconds(5));
    }
  }
  EndUnlessWithin(std::chrono::seconds(5), "ThreadRunner::Stop", [&] { runner.Stop(); });
  EXPECT_FALSE(runner.Busy());
  EXPECT_EQ(found, 0) << "nothing handed over on the worker's threads";
  EXPECT_EQ(finished, 0);
  int later = 0;
  runner.Later([&] { ++later; });
  EXPECT_EQ(later, 0) << "later, not at once";
  std::deque<std::function<void()>> tasks;
  {
    std::lock_guard lock(mutex);
    tasks.swap(posted);
  }
  for (const auto& task : tasks) task();
  EXPECT_GT(found, 0);
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(finishedPosted);
  EXPECT_EQ(later, 1);
}

}  // namespace
