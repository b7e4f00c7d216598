// The searching engine against the game's own rules: the bitboard move generator counts and turns
// exactly what the ray scans do, the solver's scores equal those of a plain solver written over
// the rules, every level answers a legal move (or the pass), level 1 is the game's computer, and
// a stop ends a search.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <future>
#include <random>
#include <string>
#include <vector>

#include "computer/computer.h"
#include "computer/levels.h"
#include "engine/engine.h"
#include "engine/evaluation.h"
#include "rules/game_state.h"
#include "rules/rules.h"
#include "window/null_window.h"

namespace {

using engine::Bit;
using engine::Bits;
using engine::Clock;
using engine::Position;

// ---- The game's rules, used the way the game uses them ----

GameState RulesOpening() { return engine::ToGameState(engine::kOpening, WHITE); }

// The squares the side to move (opposite g.moveColor) can play, found with a trial disc and the
// eight ray scans.
std::vector<std::pair<int, int>> RulesMoves(GameState& g) {
  std::vector<std::pair<int, int>> out;
  for (std::int16_t c = 1; c <= 8; ++c) {
    for (std::int16_t r = 1; r <= 8; ++r) {
      if (g.board[c][r] != EMPTY) continue;
      g.col = c;
      g.row = r;
      g.flipCount = 0;
      g.moveColor = Opposite(g.moveColor);
      g.board[c][r] = g.moveColor;
      ForEachDirection(g, [&] { CountRay(g, g.col, g.row, g.dirX, g.dirY); });
      g.moveColor = Opposite(g.moveColor);
      g.board[c][r] = EMPTY;
      if (g.flipCount != 0) out.emplace_back(c, r);
    }
  }
  return out;
}

// The move made as a press makes it: the disc placed, then FlipRay in every direction.
GameState RulesPlay(GameState g, int c, int r) {
  NullWindow w;
  g.col = static_cast<std::int16_t>(c);
  g.row = static_cast<std::int16_t>(r);
  g.moveColor = Opposite(g.moveColor);
  g.board[c][r] = g.moveColor;
  g.moveMade = 0;
  ForEachDirection(g, [&] { FlipRay(g, w, g.col, g.row, g.dirX, g.dirY); });
  return g;
}

GameState RulesPass(GameState g) {
  g.moveColor = Opposite(g.moveColor);
  return g;
}

std::uint64_t RulesPerft(GameState& g, int depth) {
  const auto moves = RulesMoves(g);
  if (moves.empty()) {
    GameState passed = RulesPass(g);
    if (RulesMoves(passed).empty()) return 1;
    return depth == 1 ? 1 : RulesPerft(passed, depth - 1);
  }
  if (depth == 1) return moves.size();
  std::uint64_t total = 0;
  for (const auto& [c, r] : moves) {
    GameState next = RulesPlay(g, c, r);
    total += RulesPerft(next, depth - 1);
  }
  return total;
}

// A plain solver over the rules: the final disc difference for the side to move with best play,
// empty squares at the end to the winner. Alpha-beta in the board's order, nothing remembered.
int RulesSolve(GameState& g, int alpha, int beta) {
  const auto moves = RulesMoves(g);
  if (moves.empty()) {
    GameState passed = RulesPass(g);
    if (RulesMoves(passed).empty()) {
      const std::int16_t me = Opposite(g.moveColor);
      const int own = g.discCount[me];
      const int other = g.discCount[Opposite(me)];
      const int empty = 64 - own - other;
      return own > other ? own - other + empty : own < other ? own - other - empty : 0;
    }
    return -RulesSolve(passed, -beta, -alpha);
  }
  int best = -65;
  for (const auto& [c, r] : moves) {
    GameState next = RulesPlay(g, c, r);
    const int v = -RulesSolve(next, -beta, -alpha);
    if (v > best) best = v;
    if (best > alpha) alpha = best;
    if (alpha >= beta) break;
  }
  return best;
}

Bits RulesMoveMask(GameState& g) {
  Bits mask = 0;
  for (const auto& [c, r] : RulesMoves(g)) mask |= Bit((r - 1) * 8 + (c - 1));
  return mask;
}

// Positions of random games played with the engine's generator, `perGame` at random points of
// each game, passes and finished games among them.
std::vector<Position> RandomPositions(int games, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<Position> out;
  for (int game = 0; game < games; ++game) {
    Position p = engine::kOpening;
    for (;;) {
      out.push_back(p);
      Bits moves = engine::Moves(p);
      if (moves == 0) {
        if (engine::Moves(p.opponent, p.player) == 0) break;
        p = p.Passed();
        continue;
      }
      int pick = std::uniform_int_distribution<int>(0, engine::Count(moves) - 1)(rng);
      while (pick-- > 0) moves &= moves - 1;
      const int square = std::countr_zero(moves);
      p = engine::Play(p, square, engine::Flips(square, p.player, p.opponent));
    }
  }
  return out;
}

// ---- The move generator ----

TEST(EnginePerft, EqualsTheRulesFromTheOpeningToDepth9) {
  // Depth 9 through the rules' own ray scans takes a while with the sanitizers; the counts below
  // it come first so that a fault shows early.
  for (int depth = 1; depth <= 9; ++depth) {
    GameState g = RulesOpening();
    EXPECT_EQ(engine::Perft(engine::kOpening, depth), RulesPerft(g, depth)) << "depth " << depth;
  }
}

TEST(EnginePerft, DepthsTenAndEleven) {
  EXPECT_EQ(engine::Perft(engine::kOpening, 10), 24'571'284u);
  EXPECT_EQ(engine::Perft(engine::kOpening, 11), 212'258'800u);
}

TEST(EngineMoves, MovesAndFlipsEqualTheRayScansOnRandomGames) {
  int compared = 0;
  for (const Position& p : RandomPositions(60, 11)) {
    // The engine's side to move is white on the game's board; either colour reads the same.
    GameState g = engine::ToGameState(p, WHITE);
    const Bits moves = engine::Moves(p);
    ASSERT_EQ(moves, RulesMoveMask(g));
    for (Bits left = moves; left != 0; left &= left - 1) {
      const int square = std::countr_zero(left);
      const GameState after = RulesPlay(g, engine::Column(square) + 1, engine::Row(square) + 1);
      const Position played = engine::Play(p, square, engine::Flips(square, p.player, p.opponent));
      // After the move black is to move on the game's board: the engine's position, turned round.
      ASSERT_EQ(played, engine::FromGameState(after, BLACK)) << engine::SquareName(square);
      ++compared;
    }
    // A square that is not a move turns nothing.
    for (Bits left = p.Empty() & ~moves; left != 0; left &= left - 1)
      ASSERT_EQ(engine::Flips(std::countr_zero(left), p.player, p.opponent), 0u);
  }
  EXPECT_GT(compared, 1000);
}

// ---- The solver ----

TEST(EngineSolve, ScoresEqualAPlainSolverOverTheRules) {
  std::mt19937 rng(5);
  int checked = 0;
  for (const Position& p : RandomPositions(120, 23)) {
    const int empty = p.EmptyCount();
    // A few hundred positions with 1 to 10 empty squares; fewer of the slow ones.
    if (empty > 10 || empty < 1) continue;
    if (std::uniform_int_distribution<int>(0, 9)(rng) >= 13 - empty) continue;
    GameState g = engine::ToGameState(p, WHITE);
    const int expected = RulesSolve(g, -65, 65);
    engine::Search search(12);
    const engine::SearchResult r = search.Solve(p, Clock::time_point::max(), nullptr);
    ASSERT_EQ(r.score, expected) << "with " << empty << " empty";
    ASSERT_FALSE(r.stopped);
    // The move it names reaches that score.
    if (engine::Moves(p) != 0) {
      ASSERT_TRUE(engine::Moves(p) & Bit(r.square));
      GameState after = RulesPlay(g, engine::Column(r.square) + 1, engine::Row(r.square) + 1);
      ASSERT_EQ(-RulesSolve(after, -65, 65), expected) << engine::SquareName(r.square);
    } else {
      ASSERT_EQ(r.square, engine::kPass);
    }
    ++checked;
  }
  EXPECT_GT(checked, 200);
}

// ---- The levels ----

TEST(EngineLevels, LevelOneIsTheGamesComputerSquareForSquare) {
  int compared = 0;
  for (const Position& p : RandomPositions(40, 31)) {
    if (engine::Moves(p) == 0) continue;
    // Both colours: the game's computer plays either.
    for (std::int16_t color : {BLACK, WHITE}) {
      GameState g = engine::ToGameState(p, color);
      std::int16_t col = 0;
      std::int16_t row = 0;
      ASSERT_GT(ChooseComputerSquare(g, col, row), 0);
      const engine::Choice c = LevelMove(engine::ToGameState(p, color), kFirstLevel, Clock::now(), nullptr);
      ASSERT_EQ(c.square, (row - 1) * 8 + (col - 1));
      ++compared;
    }
  }
  EXPECT_GT(compared, 1000);
}

TEST(EngineLevels, EveryLevelAnswersALegalMoveOrThePass) {
  const std::vector<Position> positions = RandomPositions(40, 47);
  for (int level = kFirstLevel; level <= kTopLevel; ++level) {
    std::size_t passes = 0;
    // The deeper levels get a short deadline here, which they must keep to as well.
    const auto allowed = std::chrono::milliseconds(level >= 4 ? 5 : 10'000);
    for (std::size_t i = 0; i < positions.size(); i += level >= 4 ? 7 : 1) {
      const Position& p = positions[i];
      const engine::Choice c = LevelMove(p, level, Clock::now() + allowed, nullptr);
      const Bits moves = engine::Moves(p);
      if (moves == 0) {
        ASSERT_EQ(c.square, engine::kPass) << "level " << level;
        ++passes;
      } else {
        ASSERT_TRUE(c.square >= 0 && c.square < 64 && (moves & Bit(c.square)))
            << "level " << level << " answered " << engine::SquareName(c.square);
      }
    }
    EXPECT_GT(passes, 0u) << "level " << level << " met no position without a move";
  }
}

TEST(EngineLevels, TheTopLevelSolvesTheEndExactly) {
  std::mt19937 rng(3);
  int checked = 0;
  for (const Position& p : RandomPositions(30, 59)) {
    if (p.EmptyCount() != 12 || engine::Moves(p) == 0) continue;
    const engine::Choice c = engine::ChooseMove(p, engine::kTopLevel, Clock::time_point::max(), nullptr);
    engine::Search plain(12);
    ASSERT_TRUE(c.exact);
    EXPECT_EQ(c.score, plain.Solve(p, Clock::time_point::max(), nullptr).score);
    const Position after = engine::Play(p, c.square, engine::Flips(c.square, p.player, p.opponent));
    EXPECT_EQ(-plain.Solve(after, Clock::time_point::max(), nullptr).score, c.score);
    ++checked;
  }
  EXPECT_GT(checked, 10);
}

TEST(EngineLevels, AStopEndsTheSearchAtOnceWithALegalMove) {
  // The middle of a game, where the top level would think until its deadline.
  Position p;
  for (const Position& q : RandomPositions(5, 13)) {
    if (q.EmptyCount() == 36 && engine::Moves(q) != 0) p = q;
  }
  ASSERT_EQ(p.EmptyCount(), 36);

  // Stopped before it starts: it looks at no more positions than pass between two looks at the flag.
  std::atomic<bool> stop{true};
  engine::Choice c = engine::ChooseMove(p, engine::kTopLevel, Clock::now() + std::chrono::minutes(1), &stop);
  EXPECT_TRUE(engine::Moves(p) & Bit(c.square));
  EXPECT_LT(c.nodes, 20'000u);

  // Stopped from another thread while it thinks with a minute to go (a minute, so that a search
  // that does not hear the stop still ends, and the test with it).
  stop = false;
  auto running = std::async(std::launch::async, [&] {
    return engine::ChooseMove(p, engine::kTopLevel, Clock::now() + std::chrono::minutes(1), &stop);
  });
  ASSERT_EQ(running.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  stop = true;
  ASSERT_EQ(running.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the stop was not heard";
  c = running.get();
  EXPECT_TRUE(engine::Moves(p) & Bit(c.square));

  // The same for the solver, stopped while it solves 24 empty squares.
  Position late;
  for (const Position& q : RandomPositions(20, 71)) {
    if (q.EmptyCount() == 24 && engine::Moves(q) != 0) late = q;
  }
  ASSERT_EQ(late.EmptyCount(), 24);
  stop = true;
  engine::Search solver(16);
  const engine::SearchResult r = solver.Solve(late, Clock::now() + std::chrono::minutes(1), &stop);
  EXPECT_TRUE(r.stopped);
  EXPECT_TRUE(engine::Moves(late) & Bit(r.square));
}

namespace {

// The threads of this process, as the system counts them.
int ThreadsNow() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  }
  return -1;
}

}  // namespace

TEST(EngineLevels, AStopEndsASearchOnManyThreadsWithEveryThreadJoined) {
  Position p;
  for (const Position& q : RandomPositions(5, 13)) {
    if (q.EmptyCount() == 36 && engine::Moves(q) != 0) p = q;
  }
  ASSERT_EQ(p.EmptyCount(), 36);
  const int before = ThreadsNow();
  ASSERT_GT(before, 0);

  // Stopped from another thread with a minute to go; more threads than this machine may have.
  std::atomic<bool> stop{false};
  auto running = std::async(std::launch::async, [&] {
    engine::Search search(20);
    search.SetThreads(engine::Search::kMostThreads);
    return search.Think(p, 60, Clock::now() + std::chrono::minutes(1), &stop);
  });
  ASSERT_EQ(running.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  // The helpers are at work beside the search and the thread that runs it.
  EXPECT_GT(ThreadsNow(), before + 1);
  stop = true;
  ASSERT_EQ(running.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the stop was not heard";
  const engine::SearchResult r = running.get();
  EXPECT_TRUE(r.stopped);
  EXPECT_TRUE(engine::Moves(p) & Bit(r.square));
  // Every helper has been joined by the time the search answers.
  EXPECT_EQ(ThreadsNow(), before);

  // The same search with the stop given before it starts: the helpers see it as soon as they begin.
  stop = true;
  engine::Search search(20);
  search.SetThreads(engine::Search::kMostThreads);
  const engine::SearchResult early = search.Think(p, 60, Clock::now() + std::chrono::minutes(1), &stop);
  EXPECT_TRUE(engine::Moves(p) & Bit(early.square));
  EXPECT_LT(early.nodes, 20'000u * engine::Search::kMostThreads);
  EXPECT_EQ(ThreadsNow(), before);
}

// ---- Reading positions ----

TEST(EngineText, ReadsTheCommonFormAndRefusesOthers) {
  std::string error;
  const std::string opening = "---------------------------OX------XO--------------------------- X";
  auto read = engine::ParsePosition(opening + " ; the start", error);
  ASSERT_TRUE(read.has_value()) << error;
  // X moved first: our white, whose discs stand on e4 and d5.
  EXPECT_EQ(read->position, engine::kOpening);
  read = engine::ParsePosition(opening.substr(0, 65) + "O", error);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->position, engine::kOpening.Passed());

  const struct {
    std::string line;
    std::string says;
  } bad[] = {
      {opening.substr(1), "64 squares"},
      {opening.substr(0, 65) + "Z", "X or O"},
      {"x" + opening.substr(1), "square a1"},
      {opening.substr(0, 63) + "* X", "square h8"},
      {"", "64 squares"},
  };
  for (const auto& b : bad) {
    error.clear();
    EXPECT_FALSE(engine::ParsePosition(b.line, error).has_value()) << b.line;
    EXPECT_NE(error.find(b.says), std::string::npos) << error;
  }
}

TEST(EngineText, GameStateRoundTrip) {
  for (const Position& p : RandomPositions(5, 2)) {
    for (std::int16_t color : {BLACK, WHITE}) {
      const GameState g = engine::ToGameState(p, color);
      EXPECT_EQ(engine::FromGameState(g, color), p);
      EXPECT_EQ(engine::SideToMove(g), color);
      EXPECT_EQ(CheckInvariants(g), "");
    }
  }
}

// ---- The evaluation's parts ----

TEST(EngineEvaluation, StableDiscs) {
  // White holds a1 to d1 along the top edge and a2 below it; h8 is black's corner with g8 beside
  // it; e5 is white in the middle, turnable.
  const Bits white = Bit(0) | Bit(1) | Bit(2) | Bit(3) | Bit(8) | Bit(36);
  const Bits black = Bit(63) | Bit(62) | Bit(4);
  const Bits filled = white | black;
  EXPECT_EQ(engine::StableDiscs(white, filled), Bit(0) | Bit(1) | Bit(2) | Bit(3) | Bit(8));
  EXPECT_EQ(engine::StableDiscs(black, filled), Bit(63) | Bit(62));
  // A full board: every disc is stable.
  EXPECT_EQ(engine::StableDiscs(0x00FF00FF00FF00FFull, ~Bits{0}), 0x00FF00FF00FF00FFull);
}

}  // namespace
