// The review of a game: its values near the end against a plain solver, the moves of a game with
// passes on both sides, the rows it gives, the marks and the summary, and the worker thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/board.h"
#include "engine/search.h"
#include "record/transcript.h"
#include "review/follower.h"
#include "review/review.h"
#include "rules/game_state.h"
#include "rules/rules.h"
#include "tests/watchdog.h"
#include "window/null_window.h"

namespace {

using engine::Bit;
using engine::Bits;
using engine::Position;
using review::Mark;
using review::Ply;
using review::Verdict;

// Level 3 against itself after six random moves: a whole game of 60 moves and no pass.
constexpr const char* kLevelGame =
    "c4c5e6f5g4c3c6d6b3b4d3e3d7d8a5c7b5f4e7b6f6f8g3h2e8a4a6a2e2a7a3h4a8f2h3g5h1f7h5b7b8c8a1g6h6f3d2e1g1g2g7h7"
    "f1c2d1h8g8b1b2c1";
// Random moves to a full board, with white passing once and black three times, all in the last
// 16 moves.
constexpr const char* kPassingGame =
    "f5f6d3g5e6d7f7d6g6f4h5h6c8h4g7c4h7f8e7g8g4c2b4b5b6c3b1g3c5b2b3d2e2c6b7a2a3a4c7e1d1e3f1a7b8a5h8a6e8f2c1a8d8a1"
    "h3h2g2g1f3h1";

std::vector<Move> Read(const char* transcript) {
  const TranscriptReading r = ReadTranscript(transcript);
  EXPECT_EQ(r.error, TranscriptError::None) << transcript;
  return r.moves;
}

int SquareOf(const Move& m) { return (m.row - 1) * 8 + (m.col - 1); }

// ---- A plain solver: alpha-beta over the squares in order, nothing remembered ----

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
  int best = -65;
  for (int square = 0; square < 64; ++square) {
    if (!(moves & Bit(square))) continue;
    const int v = -Plain(engine::Play(p, square, engine::Flips(square, p.player, p.opponent)), -beta, -alpha);
    best = std::max(best, v);
    alpha = std::max(alpha, v);
    if (alpha >= beta) break;
  }
  return best;
}

// Whether `value` is the final difference for the side to move with best play. Final differences
// are always even, so a search in the window around it alone says yes or no, and quickly.
bool PlainValueIs(const Position& p, int value) { return Plain(p, value - 1, value + 1) == value; }

Position After(const Position& p, int square) {
  return engine::Play(p, square, engine::Flips(square, p.player, p.opponent));
}

// The verdicts of every move, worked out once for all the tests.
const std::vector<Verdict>& Judged(const char* transcript) {
  static std::vector<std::pair<const char*, std::vector<Verdict>>> cache;
  for (const auto& [t, v] : cache)
    if (t == transcript) return v;
  std::vector<Verdict> verdicts;
  for (const Ply& ply : review::Plies(Read(transcript))) verdicts.push_back(*review::Judge(ply));
  cache.emplace_back(transcript, std::move(verdicts));
  return cache.back().second;
}

// ---- The values ----

TEST(Review, SolvedValuesEqualAPlainSolver) {
  for (const char* game : {kLevelGame, kPassingGame}) {
    int checked = 0;
    for (const Verdict& v : Judged(game)) {
      const int empty = v.before.EmptyCount();
      if (empty > 16) continue;
      SCOPED_TRACE("move " + std::to_string(v.number) + " of " + game);
      ++checked;
      EXPECT_TRUE(v.exact);
      // The move played, the best value there, and the best square reaching it.
      EXPECT_TRUE(PlainValueIs(After(v.before, v.square), -v.value)) << v.value;
      EXPECT_TRUE(PlainValueIs(v.before, v.bestValue)) << v.bestValue;
      EXPECT_TRUE(PlainValueIs(After(v.before, v.bestSquare), -v.bestValue));
      // Close to the end, every square's value.
      if (empty <= 12) {
        for (int square = 0; square < 64; ++square) {
          if (v.values[square]) {
            EXPECT_TRUE(PlainValueIs(After(v.before, square), -*v.values[square])) << square;
          }
        }
      }
    }
    EXPECT_EQ(checked, 16);
  }
}

// Before the last 16 moves, each square's value written out here: the position after the square,
// searched to the review's depth on a table of its own for the side to move there, turned round
// for the side that moved, and rounded to the nearest disc, halves away from zero. The moves are
// from the opening, the middle game, and the last before the solved ones, at 17 empty squares.
TEST(Review, SearchedValuesAreTheNegatedSearchOfEachSquaresPosition) {
  const std::vector<Verdict>& verdicts = Judged(kLevelGame);
  int nonZero = 0;
  for (const int number : {3, 25, 31, 44}) {
    const Verdict& v = verdicts[static_cast<std::size_t>(number - 1)];
    SCOPED_TRACE("move " + std::to_string(number));
    ASSERT_EQ(v.number, number);
    EXPECT_EQ(v.before.EmptyCount(), 61 - number);
    EXPECT_FALSE(v.exact);
    const Bits legal = engine::Moves(v.before);
    for (int square = 0; square < 64; ++square) {
      if (!(legal & Bit(square))) continue;
      engine::Search search(16);
      const int forTheOtherSide = search.Value(After(v.before, square), 8);
      const int expected = static_cast<int>(std::lround(-forTheOtherSide / 100.0));
      EXPECT_EQ(v.values[square], expected) << "square " << square << ", searched " << forTheOtherSide;
      if (expected != 0) ++nonZero;
    }
  }
  EXPECT_GT(nonZero, 20) << "values with a sign, so that a sign turned round shows";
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

TEST(Review, EveryRowHoldsTogether) {
  for (const char* game : {kLevelGame, kPassingGame}) {
    const std::vector<Verdict>& verdicts = Judged(game);
    ASSERT_EQ(verdicts.size(), 60u);
    for (const Verdict& v : verdicts) {
      SCOPED_TRACE("move " + std::to_string(v.number) + " of " + game);
      // A value on every square where the side could play, and only there.
      const Bits legal = engine::Moves(v.before);
      int best = -65;
      for (int square = 0; square < 64; ++square) {
        EXPECT_EQ(v.values[square].has_value(), (legal & Bit(square)) != 0) << square;
        if (v.values[square]) {
          best = std::max(best, *v.values[square]);
          EXPECT_LE(std::abs(*v.values[square]), 64);
        }
      }
      EXPECT_EQ(v.square, SquareOf(v.move));
      EXPECT_EQ(v.values[v.square], v.value);
      EXPECT_EQ(v.values[v.bestSquare], v.bestValue);
      EXPECT_EQ(v.bestValue, best);
      if (v.value == v.bestValue) {
        EXPECT_EQ(v.bestSquare, v.square);
      }
      EXPECT_EQ(v.loss, v.bestValue - v.value);
      EXPECT_GE(v.loss, 0);
      EXPECT_EQ(v.exact, v.before.EmptyCount() <= 16) << "solved from 16 empty squares on";
      EXPECT_EQ(v.mark, review::MarkFor(v.loss, v.exact));
    }
  }
}

TEST(Review, TheSameMovesGiveTheSameRowsInAnyOrder) {
  // Judged again from the last move back, each in a fresh search: the rows are the same.
  const std::vector<Verdict>& first = Judged(kLevelGame);
  const std::vector<Ply> plies = review::Plies(Read(kLevelGame));
  for (auto ply = plies.rbegin(); ply != plies.rend(); ply += 3) {
    const Verdict again = *review::Judge(*ply);
    const Verdict& was = first[static_cast<std::size_t>(ply->number - 1)];
    SCOPED_TRACE("move " + std::to_string(ply->number));
    EXPECT_EQ(again.number, was.number);
    EXPECT_EQ(again.move, was.move);
    EXPECT_EQ(again.before, was.before);
    EXPECT_EQ(again.value, was.value);
    EXPECT_EQ(again.bestSquare, was.bestSquare);
    EXPECT_EQ(again.bestValue, was.bestValue);
    EXPECT_EQ(again.loss, was.loss);
    EXPECT_EQ(again.mark, was.mark);
    EXPECT_EQ(again.values, was.values);
  }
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
  const Verdict& last = Judged(kPassingGame).back();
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
      {8, false, Mark::None},        {11, false, Mark::None},    {12, false, Mark::Inaccuracy},
      {19, false, Mark::Inaccuracy}, {20, false, Mark::Mistake},
  };
  for (const Case& c : cases) EXPECT_EQ(review::MarkFor(c.loss, c.exact), c.mark) << c.loss << " " << c.exact;
}

Verdict Row(int number, std::int16_t color, int loss, bool exact = true) {
  Verdict v;
  v.number = number;
  v.move = {1, 1, color};
  v.loss = loss;
  v.exact = exact;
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

  const review::Summary black = review::Summarize(rows, BLACK);
  EXPECT_EQ(black.moves, 3);
  EXPECT_EQ(black.lost, 36);
  EXPECT_EQ(black.marked, 2);
  ASSERT_TRUE(black.worst);
  EXPECT_EQ(black.worst->number, 6);

  const review::Summary flawless = review::Summarize({Row(1, WHITE, 0), Row(3, WHITE, 0)}, WHITE);
  EXPECT_EQ(flawless.moves, 2);
  EXPECT_EQ(flawless.lost, 0);
  EXPECT_FALSE(flawless.worst);
  EXPECT_EQ(review::Summarize({}, BLACK).moves, 0);
}

// ---- The worker ----

struct Collected {
  std::vector<Verdict> verdicts;
  int finished = 0;
};

// Starts the worker and waits until it says it has finished (a minute at most).
Collected RunToTheEnd(review::Worker& worker, const std::vector<Ply>& plies) {
  std::mutex mutex;
  std::condition_variable changed;
  Collected got;
  worker.Start(
      plies,
      [&](const Verdict& v) {
        std::lock_guard lock(mutex);
        got.verdicts.push_back(v);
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

TEST(Review, WorkerHandsOverEveryVerdictInTheOrderGiven) {
  const std::vector<Ply> plies = review::Plies(Read(kLevelGame));
  const std::vector<Ply> late(plies.rbegin(), plies.rbegin() + 12);  // the last moves first
  review::Worker worker;
  const Collected got = RunToTheEnd(worker, late);
  EXPECT_FALSE(worker.Busy());
  EXPECT_EQ(got.finished, 1);
  ASSERT_EQ(got.verdicts.size(), late.size());
  const std::vector<Verdict>& expected = Judged(kLevelGame);
  for (std::size_t i = 0; i < late.size(); ++i) {
    EXPECT_EQ(got.verdicts[i].number, late[i].number);
    EXPECT_EQ(got.verdicts[i].values, expected[static_cast<std::size_t>(late[i].number - 1)].values);
  }
}

TEST(Review, WorkerStopsAtOnce) {
  // The middle of the game, where each move takes a search of several plies for every square.
  const std::vector<Ply> plies = review::Plies(Read(kLevelGame));
  const std::vector<Ply> middle(plies.begin() + 10, plies.begin() + 40);
  std::atomic<int> handed{0};
  std::atomic<int> finished{0};
  review::Worker worker;
  worker.Start(
      middle, [&](const Verdict&) { ++handed; }, [&] { ++finished; });
  EXPECT_TRUE(worker.Busy());
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EndUnlessWithin(std::chrono::seconds(5), "Worker::Stop", [&] { worker.Stop(); });
  // Stopped with most of the work left, and nothing handed over once Stop() has returned.
  EXPECT_FALSE(worker.Busy());
  const int afterStop = handed.load();
  EXPECT_LT(afterStop, static_cast<int>(middle.size()));
  EXPECT_EQ(finished.load(), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(handed.load(), afterStop);

  // The flag is heard inside the searches: with it already set, Judge answers nothing, in the
  // middle of the game and near the end.
  const std::atomic<bool> stop{true};
  EXPECT_FALSE(review::Judge(plies[20], &stop));
  EXPECT_FALSE(review::Judge(plies[50], &stop));

  // The same worker starts afresh after a stop and works through to the end.
  const Collected again = RunToTheEnd(worker, {plies[58], plies[59]});
  EXPECT_EQ(again.finished, 1);
  EXPECT_EQ(again.verdicts.size(), 2u);

  // A worker still busy when it goes is stopped by its destructor.
  EndUnlessWithin(std::chrono::seconds(5), "~Worker", [&] {
    review::Worker leftRunning;
    leftRunning.Start(
        middle, [](const Verdict&) {}, [] {});
  });
}

// The follower's work on a thread of its own: every answer reaches the follower only through the
// task posted to its thread, never on the worker's.
TEST(Review, ThreadRunnerHandsEveryAnswerOverThroughItsPost) {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::function<void()>> posted;
  review::ThreadRunner runner([&](std::function<void()> task) {
    std::lock_guard lock(mutex);
    posted.push_back(std::move(task));
    changed.notify_all();
  });
  const std::vector<Ply> plies = review::Plies(Read(kLevelGame));
  std::vector<int> handed;
  int finished = 0;
  runner.Start(
      {plies[57], plies[58], plies[59]}, [&](const Verdict& v) { handed.push_back(v.number); }, [&] { ++finished; });
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::minutes(1), [&] { return posted.size() == 4; }));
  }
  EndUnlessWithin(std::chrono::seconds(5), "ThreadRunner::Stop", [&] { runner.Stop(); });
  EXPECT_FALSE(runner.Busy());
  EXPECT_TRUE(handed.empty()) << "nothing handed over on the worker's thread";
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
  EXPECT_EQ(handed, (std::vector<int>{58, 59, 60}));
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(later, 1);
}

}  // namespace
