// The searching engine against the game's own rules: the bitboard move generator counts and turns
// exactly what the ray scans do, the solver's scores equal those of a plain solver written over
// the rules, every level answers a legal move (or the pass), level 1 is the game's computer, and
// a stop ends a search.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <random>
#include <string>
#include <thread>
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

// A position written as the tool reads it: eight rows of eight squares from a1 to h8, X for the
// side that moves first, O for the other side, - for empty, and the side to move.
Position Written(const std::array<const char*, 8>& rows, char toMove) {
  std::string text;
  for (const char* row : rows) text += row;
  text += ' ';
  text += toMove;
  std::string error;
  const auto read = engine::ParsePosition(text, error);
  EXPECT_TRUE(read.has_value()) << text << ": " << error;
  return read ? read->position : Position{};
}

// The final disc difference for the side to move when the game ends here, empty squares to the
// winner: counted here, not taken from the engine.
int PlainFinal(const Position& p) {
  const int own = engine::Count(p.player);
  const int other = engine::Count(p.opponent);
  if (own == other) return 0;
  return own > other ? 64 - 2 * other : 2 * own - 64;
}

// The final disc difference with best play by plain alpha-beta over the engine's moves and turned
// discs (which the tests above check against the rules): the moves in the squares' order, nothing
// remembered, nothing guessed. Gives up, answering nothing, after `limit` positions.
class PlainSolver {
 public:
  explicit PlainSolver(std::uint64_t limit = ~std::uint64_t{0}) : limit_(limit) {}
  // For the tests' own positions: with the empty squares left at the end given to nobody.
  bool emptyToWinner = true;
  std::optional<int> Solve(const Position& p) {
    nodes_ = 0;
    const int score = Inner(p, -65, 65);
    if (nodes_ > limit_) return std::nullopt;
    return score;
  }

 private:
  int Inner(const Position& p, int alpha, int beta) {
    if (++nodes_ > limit_) return 0;
    const Bits moves = engine::Moves(p);
    if (moves == 0) {
      if (engine::Moves(p.opponent, p.player) == 0)
        return emptyToWinner ? PlainFinal(p) : engine::Count(p.player) - engine::Count(p.opponent);
      return -Inner(p.Passed(), -beta, -alpha);
    }
    int best = -65;
    for (Bits left = moves; left != 0; left &= left - 1) {
      const int square = std::countr_zero(left);
      const int v = -Inner(engine::Play(p, square, engine::Flips(square, p.player, p.opponent)), -beta, -alpha);
      best = std::max(best, v);
      alpha = std::max(alpha, best);
      if (alpha >= beta) break;
    }
    return best;
  }
  std::uint64_t limit_;
  std::uint64_t nodes_ = 0;
};

int PlainSolve(const Position& p) { return *PlainSolver().Solve(p); }

Position After(const Position& p, int square) {
  return engine::Play(p, square, engine::Flips(square, p.player, p.opponent));
}

// The position as zaruki-solve reads it, for the messages of a failed check.
std::string Text(const Position& p) {
  std::string text(64, '-');
  for (int square = 0; square < 64; ++square) {
    if (p.player & Bit(square)) text[static_cast<std::size_t>(square)] = 'X';
    if (p.opponent & Bit(square)) text[static_cast<std::size_t>(square)] = 'O';
  }
  return text + " X";
}

bool GameOver(const Position& p) { return engine::Moves(p) == 0 && engine::Moves(p.opponent, p.player) == 0; }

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

// The last two empty squares, each square of the board among them, on boards filled at random:
// the solver counts what a move on the very last square turns from the lines through it, so each
// square's rows, columns and diagonals (of every length, to the corners) are checked here, with
// the last square taken by the side to move, by the other side, or by nobody.
TEST(EngineSolve, TheLastTwoSquaresScoreAsTheRulesOnEverySquare) {
  std::mt19937 rng(19);
  int neitherMoves = 0;
  for (int square = 0; square < 64; ++square) {
    for (int filling = 0; filling < 24; ++filling) {
      int other = std::uniform_int_distribution<int>(0, 62)(rng);
      if (other >= square) ++other;
      // Now and then one side holds nearly everything, so that nobody can move.
      const int share = std::array{5, 50, 95}[filling % 3];
      Position p;
      for (int s = 0; s < 64; ++s) {
        if (s == square || s == other) continue;
        (std::uniform_int_distribution<int>(0, 99)(rng) < share ? p.player : p.opponent) |= Bit(s);
      }
      if (GameOver(p)) ++neitherMoves;
      GameState g = engine::ToGameState(p, WHITE);
      engine::Search search(12);
      const engine::SearchResult r = search.Solve(p, Clock::time_point::max(), nullptr);
      ASSERT_EQ(r.score, RulesSolve(g, -65, 65)) << Text(p);
    }
  }
  EXPECT_GT(neitherMoves, 0);
}

// The solver again, with 11 to 16 empty squares, so that its table (kept from 10 empty squares up)
// is written and read below the first move. One solver answers all the positions, as zaruki-solve
// keeps one for all its lines: what one position leaves in the table must not mislead another.
TEST(EngineSolve, WithItsTableAtWorkScoresEqualAPlainSolver) {
  engine::Search solver(22);
  // The plain solver takes seconds over most positions with 15 empty squares and more: those it
  // cannot finish within two million positions are passed over. (With 16 empty squares it finishes
  // hardly any position of a random game in that, so the positions stop at 15.)
  PlainSolver plain(2'000'000);
  std::array<int, 16> wanted{};
  wanted[11] = 12, wanted[12] = 10, wanted[13] = 6, wanted[14] = 4, wanted[15] = 2;
  std::array<int, 16> found{};
  for (const Position& p : RandomPositions(300, 61)) {
    const int empty = p.EmptyCount();
    if (empty < 11 || empty > 15 || engine::Moves(p) == 0 || found[empty] >= wanted[empty]) continue;
    const std::optional<int> expected = plain.Solve(p);
    if (!expected) continue;
    ++found[empty];
    const engine::SearchResult r = solver.Solve(p, Clock::time_point::max(), nullptr);
    ASSERT_FALSE(r.stopped);
    ASSERT_EQ(r.score, *expected) << Text(p);
    ASSERT_TRUE(engine::Moves(p) & Bit(r.square)) << Text(p);
    ASSERT_EQ(-PlainSolve(After(p, r.square)), *expected) << Text(p) << ": " << engine::SquareName(r.square);
  }
  EXPECT_EQ(found, wanted);
}

// Within a window, with the table at work from one solve to the next: the score where it lies
// inside, else a bound on the side of it the window is, no further from the score than the
// window's edge. A side with no move solves across its pass.
TEST(EngineSolve, WithinAWindowTheScoreOrABoundOnItsSide) {
  engine::Search solver(20);
  PlainSolver plain(2'000'000);
  int checked = 0;
  for (const Position& p : RandomPositions(6, 83)) {
    const int empty = p.EmptyCount();
    if (empty < 6 || empty > 12 || GameOver(p)) continue;
    const std::optional<int> truth = plain.Solve(p);
    if (!truth) continue;
    ++checked;
    const std::pair<int, int> windows[] = {{*truth - 1, *truth + 1},  {*truth - 3, *truth - 1},
                                           {*truth + 1, *truth + 3},  {-65, 65},
                                           {*truth - 20, *truth - 6}, {*truth + 6, *truth + 20}};
    for (const auto& [alpha, beta] : windows) {
      SCOPED_TRACE(Text(p) + " in " + std::to_string(alpha) + ".." + std::to_string(beta));
      const engine::SearchResult r = solver.Solve(p, alpha, beta, Clock::time_point::max(), nullptr);
      ASSERT_FALSE(r.stopped);
      if (*truth <= alpha) {
        EXPECT_LE(r.score, alpha);
        EXPECT_GE(r.score, *truth);
      } else if (*truth >= beta) {
        EXPECT_GE(r.score, beta);
        EXPECT_LE(r.score, *truth);
      } else {
        EXPECT_EQ(r.score, *truth);
      }
    }
  }
  EXPECT_GE(checked, 20);
}

// On many threads each thread asks about another score, and they share the table: the score and
// the move must be those of one thread, whichever thread finds them and in whatever order.
TEST(EngineSolve, OnManyThreadsScoresEqualTheSolveOnOne) {
  int checked = 0;
  for (const Position& p : RandomPositions(200, 67)) {
    const int empty = p.EmptyCount();
    if (empty < 12 || empty > 17 || engine::Moves(p) == 0) continue;
    engine::Search one(20);
    const engine::SearchResult expected = one.Solve(p, Clock::time_point::max(), nullptr);
    for (const int threads : {2, engine::Search::kMostThreads}) {
      engine::Search many(20);
      many.SetThreads(threads);
      const engine::SearchResult r = many.Solve(p, Clock::time_point::max(), nullptr);
      ASSERT_FALSE(r.stopped);
      ASSERT_EQ(r.score, expected.score) << threads << " threads: " << Text(p);
      ASSERT_EQ(-one.Solve(After(p, r.square), Clock::time_point::max(), nullptr).score, expected.score)
          << threads << " threads: " << Text(p) << ": " << engine::SquareName(r.square);
    }
    if (++checked == 12) break;
  }
  EXPECT_EQ(checked, 12);
}

// A search on many threads shares out the moves of the root, refutes some by a guess before the
// first move's value is known and searches again those that turn out better. Deep enough to reach
// the end of the game in every line, its value is exact whatever the order the threads finish in,
// and must be the plain solver's, with a move that keeps it, judged by the features and by the
// patterns.
TEST(EngineSolve, ASearchOnManyThreadsToTheEndScoresEqualAPlainSolver) {
  PlainSolver plain(2'000'000);
  int checked = 0;
  for (const Position& p : RandomPositions(200, 71)) {
    const int empty = p.EmptyCount();
    if (empty < 9 || empty > 12 || engine::Count(engine::Moves(p)) < 3) continue;
    const std::optional<int> expected = plain.Solve(p);
    if (!expected) continue;
    for (const int threads : {2, engine::Search::kMostThreads}) {
      engine::Search search(16, nullptr, checked % 2 == 0 ? &engine::GamePatterns() : nullptr);
      search.SetThreads(threads);
      const engine::SearchResult r = search.Think(p, 60, Clock::time_point::max(), nullptr);
      ASSERT_TRUE(r.exact) << Text(p);
      ASSERT_EQ(r.score, *expected) << threads << " threads: " << Text(p);
      ASSERT_EQ(-PlainSolve(After(p, r.square)), *expected)
          << threads << " threads: " << Text(p) << ": " << engine::SquareName(r.square);
    }
    if (++checked == 16) break;
  }
  EXPECT_EQ(checked, 16);
}

// Where the side to move must pass, and where each move but some leaves the other side to pass:
// the score is the same side's on both sides of the pass.
TEST(EngineSolve, AcrossAPassScoresEqualAPlainSolver) {
  engine::Search solver(22);
  PlainSolver plain(2'000'000);
  int mustPass = 0;
  int leavesAPass = 0;
  for (const Position& p : RandomPositions(2000, 83)) {
    const int empty = p.EmptyCount();
    if (empty < 8 || empty > 16 || GameOver(p)) continue;
    bool leaves = false;
    for (Bits left = engine::Moves(p); left != 0; left &= left - 1) {
      const Position after = After(p, std::countr_zero(left));
      leaves = leaves || (engine::Moves(after) == 0 && !GameOver(after));
    }
    const bool passes = engine::Moves(p) == 0;
    if (passes ? mustPass >= 12 : !leaves || empty < 10 || leavesAPass >= 20) continue;
    const std::optional<int> expected = plain.Solve(p);
    if (!expected) continue;
    ++(passes ? mustPass : leavesAPass);
    const engine::SearchResult r = solver.Solve(p, Clock::time_point::max(), nullptr);
    ASSERT_EQ(r.score, *expected) << Text(p);
    if (passes) {
      EXPECT_EQ(r.square, engine::kPass) << Text(p);
    }
  }
  EXPECT_EQ(mustPass, 12);
  EXPECT_EQ(leavesAPass, 20);
}

// A game that ends with squares left, by a wipe-out or with neither side able to move: the empty
// squares go to the winner, from the solver's first move down to its last squares. (Each
// hand-built case ends within a few moves whatever is played: the solver sees every line.)
TEST(EngineSolve, AGameThatEndsWithSquaresLeftGivesThemToTheWinner) {
  const struct {
    const char* name;
    std::array<const char*, 8> rows;
    char toMove;
    const char* move;  // "pass" when the side to move has none, "end" when the game is over
    int score;
  } cases[] = {
      // e4 turns O's only disc: 3 discs to none, and 61 empty squares to X.
      {"a wipe-out at once",
       {"--------", "--------", "--------", "--XO----", "--------", "--------", "--------", "--------"},
       'X',
       "e4",
       64},
      // f4, the only move, turns both O discs in the middle; O's corner is left, and nobody can
      // move again.
      {"neither side can move after the move",
       {"--------", "--------", "--------", "--XOO---", "--------", "--------", "--------", "-------O"},
       'X',
       "f4",
       62},
      // X cannot turn O's corner and passes; O turns b1 with c1.
      {"a pass, then a wipe-out",
       {"OX------", "--------", "--------", "--------", "--------", "--------", "--------", "--------"},
       'X',
       "pass",
       -64},
      {"over, the side to move ahead",
       {"XX------", "--------", "--------", "--------", "--------", "--------", "--------", "-------O"},
       'X',
       "end",
       62},
      {"over, the side to move behind",
       {"XX------", "--------", "--------", "--------", "--------", "--------", "--------", "-------O"},
       'O',
       "end",
       -62},
      {"over, a draw",
       {"X-------", "--------", "--------", "--------", "--------", "--------", "--------", "-------O"},
       'X',
       "end",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Position p = Written(c.rows, c.toMove);
    engine::Search solver(22);
    const engine::SearchResult r = solver.Solve(p, Clock::time_point::max(), nullptr);
    EXPECT_EQ(r.score, c.score);
    EXPECT_EQ(GameOver(p) ? "end" : engine::SquareName(r.square), c.move);
    EXPECT_EQ(PlainSolve(p), c.score) << "the case itself";
  }

  // Positions where one side holds almost every disc: below them, games often end in a wipe-out
  // or with squares nobody can take.
  std::mt19937 rng(29);
  engine::Search solver(22);
  PlainSolver bare;
  bare.emptyToWinner = false;
  int decided = 0;
  int checked = 0;
  for (const Position& q : RandomPositions(200, 41)) {
    const int empty = q.EmptyCount();
    if (empty < 11 || empty > 14 || checked >= 40) continue;
    const double share = checked % 2 == 0 ? 0.1 : 0.9;
    Position p;
    for (Bits left = q.player | q.opponent; left != 0; left &= left - 1) {
      const Bits bit = left & (0 - left);
      (std::bernoulli_distribution(share)(rng) ? p.player : p.opponent) |= bit;
    }
    if (p.player == 0 || p.opponent == 0 || engine::Moves(p) == 0) continue;
    ++checked;
    const int expected = PlainSolve(p);
    if (*bare.Solve(p) != expected) ++decided;
    const engine::SearchResult r = solver.Solve(p, Clock::time_point::max(), nullptr);
    ASSERT_EQ(r.score, expected) << Text(p);
    ASSERT_EQ(-PlainSolve(After(p, r.square)), expected) << Text(p) << ": " << engine::SquareName(r.square);
  }
  EXPECT_EQ(checked, 40);
  EXPECT_GE(decided, 4) << "too few positions where the squares left at the end count";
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

// ---- The levels ----

// What each level promises, as the strength window and the README tell it: plies searched in the
// middle of the game, and from how many empty squares the end is played perfectly.
struct Promise {
  int level;
  int depth;
  int exactEmpties;
};
constexpr Promise kPromises[] = {{2, 2, 8}, {3, 3, 10}, {4, 5, 14}, {5, 7, 16}};
constexpr int kTopLevelExactEmpties = 22;
// Up to this many empty squares the top level's solve is expected to finish within its pause.
constexpr int kTopLevelSureEmpties = 20;

// Level 1 looks one move ahead.
int PromisedDepth(int level) {
  for (const Promise& promise : kPromises) {
    if (promise.level == level) return promise.depth;
  }
  return 1;
}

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
    // The deeper levels get a short deadline here, which they must keep to as well (within a
    // generous margin: the check is that they stop, not how fast). The others have ample time,
    // and finish what they promise long before it.
    const bool hurried = level >= 4;
    const auto allowed = std::chrono::milliseconds(hurried ? 5 : 10'000);
    for (std::size_t i = 0; i < positions.size(); i += hurried ? 7 : 1) {
      const Position& p = positions[i];
      const Clock::time_point asked = Clock::now();
      const engine::Choice c = LevelMove(p, level, asked + allowed, nullptr);
      if (hurried) {
        ASSERT_LT(Clock::now() - asked, allowed + std::chrono::milliseconds(500))
            << "level " << level << " " << Text(p);
      }
      const Bits moves = engine::Moves(p);
      if (moves == 0) {
        ASSERT_EQ(c.square, engine::kPass) << "level " << level;
        ++passes;
      } else {
        ASSERT_TRUE(c.square >= 0 && c.square < 64 && (moves & Bit(c.square)))
            << "level " << level << " answered " << engine::SquareName(c.square);
        if (!hurried && engine::Count(moves) >= 2) {
          ASSERT_TRUE(c.exact || c.depth == PromisedDepth(level)) << "level " << level << " " << Text(p);
        }
      }
    }
    EXPECT_GT(passes, 0u) << "level " << level << " met no position without a move";
  }
}

TEST(EngineLevels, TheTopLevelSolvesTheEndExactly) {
  int checked = 0;
  for (const Position& p : RandomPositions(30, 59)) {
    if (p.EmptyCount() != 12 || engine::Moves(p) == 0) continue;
    const engine::Choice c = engine::ChooseMove(p, engine::kTopLevel, Clock::now() + std::chrono::seconds(20), nullptr);
    ASSERT_TRUE(c.exact);
    EXPECT_EQ(c.score, PlainSolve(p)) << Text(p);
    EXPECT_EQ(-PlainSolve(After(p, c.square)), c.score) << Text(p) << ": " << engine::SquareName(c.square);
    ++checked;
  }
  EXPECT_GT(checked, 10);
}

// A position of a random game with `empty` empty squares and at least two moves.
Position WithEmpties(int empty, std::uint32_t seed) {
  for (const Position& p : RandomPositions(40, seed)) {
    if (p.EmptyCount() == empty && engine::Count(engine::Moves(p)) >= 2) return p;
  }
  ADD_FAILURE() << "no position with " << empty << " empty squares";
  return engine::kOpening;
}

TEST(EngineLevels, EachLevelGivenTimeSearchesAsDeepAsItPromises) {
  // Ample time: any level finishes what it promises long before.
  const auto ample = std::chrono::seconds(20);
  const Position middle = WithEmpties(36, 3);
  for (const Promise& promise : kPromises) {
    SCOPED_TRACE("level " + std::to_string(promise.level));
    EXPECT_EQ(engine::LevelSettings(promise.level).depth, promise.depth);
    EXPECT_EQ(engine::LevelSettings(promise.level).exactEmpties, promise.exactEmpties);

    engine::Choice c = engine::ChooseMove(middle, promise.level, Clock::now() + ample, nullptr);
    EXPECT_EQ(c.depth, promise.depth);
    EXPECT_FALSE(c.exact);
    // One square more than it solves: still the search of its depth.
    const Position before = WithEmpties(promise.exactEmpties + 1, 7);
    c = engine::ChooseMove(before, promise.level, Clock::now() + ample, nullptr);
    EXPECT_EQ(c.depth, promise.depth);
    EXPECT_FALSE(c.exact);
    // From there on, the end played perfectly.
    const Position solved = WithEmpties(promise.exactEmpties, 7);
    c = engine::ChooseMove(solved, promise.level, Clock::now() + ample, nullptr);
    EXPECT_TRUE(c.exact);
    EXPECT_EQ(c.depth, promise.exactEmpties);
    engine::Search solver(16);
    EXPECT_EQ(c.score, solver.Solve(solved, Clock::time_point::max(), nullptr).score);
  }
}

// A position with 22 empty squares that the solver finishes in well under a second; one with 20
// that it takes many seconds over, where the short search and the solver's own first choice
// differ; and one with 22 that it takes many seconds over.
const char* const kQuickTwentyTwo = "-XXXXX----OOXO-X-XOOOOX-XXOXOOXX--OOXOXX---OOXXO---OOXX-----XXX- X";
const char* const kSlowTwenty = "XOOOOX---X-XO--X-XXOO-X--XOXXOO--OXXXX--O-OXXOOOXXXXX-X--XXXX--X X";
const char* const kSlowTwentyTwo = "X-OOO-XXOXOOXXXXXOOXOXXXXOXXOO--XXOOOO--XOOOOO----O-O----------- X";

Position Read(const char* text) {
  std::string error;
  const auto read = engine::ParsePosition(text, error);
  EXPECT_TRUE(read.has_value()) << error;
  return read ? read->position : Position{};
}

TEST(EngineLevels, TheTopLevelGivenTimePlaysTwentyTwoEmptySquaresPerfectly) {
  const Position p = Read(kQuickTwentyTwo);
  ASSERT_EQ(p.EmptyCount(), kTopLevelExactEmpties);
  // Several times what the search before the solve and the solve take, even in a sanitizer build.
  const engine::Choice c = engine::ChooseMove(p, engine::kTopLevel, Clock::now() + std::chrono::seconds(10), nullptr);
  EXPECT_TRUE(c.exact);
  EXPECT_EQ(c.depth, kTopLevelExactEmpties);
  engine::Search solver(20);
  const engine::SearchResult solved = solver.Solve(p, Clock::time_point::max(), nullptr);
  EXPECT_EQ(c.score, solved.score);
  EXPECT_EQ(-solver.Solve(After(p, c.square), Clock::time_point::max(), nullptr).score, solved.score)
      << engine::SquareName(c.square);
}

TEST(EngineLevels, CutOffInItsSolveTheTopLevelAnswersItsShortSearchsMove) {
  // Before it solves, the top level looks 6 plies ahead; a solve that does not finish has only
  // its first guess, which here is another square.
  const Position p = Read(kSlowTwenty);
  ASSERT_EQ(p.EmptyCount(), kTopLevelSureEmpties);
  engine::Search shortSearch(engine::LevelSettings(engine::kTopLevel).tableBits, nullptr, &engine::GamePatterns());
  const int expected = shortSearch.Think(p, 6, Clock::time_point::max(), nullptr).square;
  std::atomic<bool> stop{true};
  engine::Search unfinished(16);
  ASSERT_NE(unfinished.Solve(p, Clock::time_point::max(), &stop).square, expected) << "the case itself";

  // Stopped from outside once the short search is done: a tenth of a second is ample for it, and
  // should it not have finished on a busy machine, the stop comes later next time.
  engine::Choice c;
  for (auto wait = std::chrono::milliseconds(100); wait <= std::chrono::milliseconds(3200); wait *= 2) {
    stop = false;
    auto running = std::async(std::launch::async, [&] {
      return engine::ChooseMove(p, engine::kTopLevel, Clock::now() + std::chrono::seconds(10), &stop);
    });
    std::this_thread::sleep_for(wait);
    stop = true;
    ASSERT_EQ(running.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the stop was not heard";
    c = running.get();
    if (c.depth >= 6 || c.exact) break;
  }
  ASSERT_FALSE(c.exact) << "the solve finished: the position no longer shows a cut-off solve";
  EXPECT_EQ(c.depth, 6);
  EXPECT_EQ(engine::SquareName(c.square), engine::SquareName(expected));
}

TEST(EngineLevels, CutOffInALongerSolveTheTopLevelAnswersItsMiddleGameSearchsMove) {
  // With more empty squares than it is sure to solve in time, the top level searches the middle
  // game's way for a tenth of its time first, and plays that search's move when the solve is cut
  // off: a search deeper than the short look ahead.
  const Position p = Read(kSlowTwentyTwo);
  ASSERT_EQ(p.EmptyCount(), kTopLevelExactEmpties);
  const Clock::time_point asked = Clock::now();
  const engine::Choice c = engine::ChooseMove(p, engine::kTopLevel, asked + std::chrono::seconds(2), nullptr);
  EXPECT_LT(Clock::now() - asked, std::chrono::seconds(3));
  ASSERT_FALSE(c.exact) << "the solve finished: the position no longer shows a cut-off solve";
  EXPECT_GT(c.depth, 6);
  EXPECT_TRUE(engine::Moves(p) & Bit(c.square));
}

TEST(EngineLevels, AnswerByTheirDeadlineWithoutAStopFlag) {
  // A contract of the call, not a measure of speed: a fifth of a second asked, answered within a
  // second, in the middle of a game and in a solve far longer than that.
  const struct {
    const char* name;
    Position p;
    int level;
  } cases[] = {
      {"the top level, middle game", WithEmpties(40, 9), engine::kTopLevel},
      {"the top level, a long solve", Read(kSlowTwenty), engine::kTopLevel},
      {"the top level, a long solve after a search", Read(kSlowTwentyTwo), engine::kTopLevel},
      {"level 5, middle game", WithEmpties(30, 9), 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Clock::time_point asked = Clock::now();
    const engine::Choice choice = engine::ChooseMove(c.p, c.level, asked + std::chrono::milliseconds(200), nullptr);
    EXPECT_LT(Clock::now() - asked, std::chrono::seconds(1));
    EXPECT_TRUE(engine::Moves(c.p) & Bit(choice.square));
  }
}

// Positions where one move wins at once, by a wipe-out or by leaving neither side a move, and the
// others let the game go on.
TEST(EngineLevels, EverySearchingLevelTakesAMoveThatWinsAtOnce) {
  const struct {
    std::array<const char*, 8> rows;
    const char* wins;
  } cases[] = {
      // f4 turns both O discs; c5 and e5 turn one each.
      {{"--------", "--------", "----X---", "--XOO---", "--------", "--------", "--------", "--------"}, "f4"},
      // The same with O's corner left over, which nobody can take or play from.
      {{"--------", "--------", "----X---", "--XOO---", "--------", "--------", "--------", "-------O"}, "f4"},
  };
  for (const auto& c : cases) {
    const Position p = Written(c.rows, 'X');
    std::vector<std::string> winning;
    for (Bits left = engine::Moves(p); left != 0; left &= left - 1) {
      const Position after = After(p, std::countr_zero(left));
      if (GameOver(after) && PlainFinal(after) < 0) winning.push_back(engine::SquareName(std::countr_zero(left)));
    }
    ASSERT_EQ(winning, std::vector<std::string>{c.wins}) << "the case itself";
    for (int level = 2; level <= engine::kTopLevel; ++level) {
      const engine::Choice choice = engine::ChooseMove(p, level, Clock::now() + std::chrono::seconds(2), nullptr);
      EXPECT_EQ(engine::SquareName(choice.square), c.wins) << "level " << level;
    }
  }
}

// Sparse positions, X to move, where one move lets O end the game won at once, and no move ends
// it: the search must see the end of the game at its last ply too.
TEST(EngineLevels, EverySearchingLevelAvoidsAMoveThatLosesAtOnce) {
  const struct {
    const char* text;
    const char* loses;
  } cases[] = {
      {"-------------------------------O-X--O-OX-O---------------------- X", "b7"},
      {"------------------------------OX-O-----O-X---O------------------ X", "b4"},
      {"-----------------------O--XO-----O---XO------------------------- X", "h5"},
      {"-------------------O-------X-O--------XO-----O------------------ X", "d2"},
      {"-------------------X---X---O--OO-------------------------------- X", "d5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Position p = Read(c.text);
    std::vector<std::string> losing;
    for (Bits left = engine::Moves(p); left != 0; left &= left - 1) {
      const Position after = After(p, std::countr_zero(left));
      ASSERT_FALSE(GameOver(after)) << "the case itself";
      for (Bits replies = engine::Moves(after); replies != 0; replies &= replies - 1) {
        const Position end = After(after, std::countr_zero(replies));
        if (GameOver(end) && PlainFinal(end) < 0) {
          losing.push_back(engine::SquareName(std::countr_zero(left)));
          break;
        }
      }
    }
    ASSERT_EQ(losing, std::vector<std::string>{c.loses}) << "the case itself";
    for (int level = 2; level <= engine::kTopLevel; ++level) {
      const engine::Choice choice =
          engine::ChooseMove(p, level, Clock::now() + std::chrono::milliseconds(500), nullptr);
      EXPECT_NE(engine::SquareName(choice.square), c.loses) << "level " << level;
    }
  }
}

// Positions from random games, X to move, where one move lets O into a corner at once and the
// others do not: what that move turns is worth far less than the corner.
TEST(EngineLevels, EverySearchingLevelKeepsTheOtherSideOutOfTheCorners) {
  const struct {
    const char* text;
    const char* handsOver;
  } cases[] = {
      // c8 turns d7; O then takes a8, turning b8 and c8.
      {"------------------XO-----XXOXXX---OOX----XOOX---X-XO-----X-O---- X", "c8"},
      // g1 turns f2, e3 and d4; O then takes h1, turning g1.
      {"---O-O-----OOO----OOOOX---OOOOO-X-XOOO--XXOOOO--X--O------O----- X", "g1"},
      // c1 turns d2, e3 and f4; O then takes a1, turning b1 and c1.
      {"-X-O-----XOOOO---X-XO-O--XXOOO---X-OOXX----OX-------X-------X--- X", "c1"},
      // f8 turns f7, f6 and f5; O then takes h8, turning g8 and f8.
      {"------------O-----X-O-X--XXXOXX----OOO----O-OOO---XXXO------O-X- X", "f8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Position p = Read(c.text);
    std::vector<std::string> givesACorner;
    for (Bits left = engine::Moves(p); left != 0; left &= left - 1) {
      if (engine::Moves(After(p, std::countr_zero(left))) & engine::kCorners)
        givesACorner.push_back(engine::SquareName(std::countr_zero(left)));
    }
    ASSERT_EQ(givesACorner, std::vector<std::string>{c.handsOver}) << "the case itself";
    ASSERT_EQ(engine::Moves(p.Passed()) & engine::kCorners, 0u) << "the case itself";
    for (int level = 2; level <= engine::kTopLevel; ++level) {
      const engine::Choice choice =
          engine::ChooseMove(p, level, Clock::now() + std::chrono::milliseconds(500), nullptr);
      EXPECT_NE(engine::SquareName(choice.square), c.handsOver) << "level " << level;
    }
  }
}

TEST(EngineLevels, AStopEndsTheSearchAtOnceWithALegalMove) {
  // The middle of a game, where the top level would think until its deadline.
  Position p;
  for (const Position& q : RandomPositions(5, 13)) {
    if (q.EmptyCount() == 36 && engine::Moves(q) != 0) p = q;
  }
  ASSERT_EQ(p.EmptyCount(), 36);

  // Deadlines of a few seconds, so that a search that does not hear the stop fails the test in
  // seconds, not minutes: the top level goes on deepening for the first fifth of its time at least.
  const auto deadline = [] { return Clock::now() + std::chrono::seconds(5); };

  // Stopped before it starts: it looks at no more positions than pass between two looks at the flag.
  std::atomic<bool> stop{true};
  engine::Choice c = engine::ChooseMove(p, engine::kTopLevel, deadline(), &stop);
  EXPECT_TRUE(engine::Moves(p) & Bit(c.square));
  EXPECT_LT(c.nodes, 20'000u);

  // Stopped from another thread while it thinks.
  stop = false;
  auto running =
      std::async(std::launch::async, [&] { return engine::ChooseMove(p, engine::kTopLevel, deadline(), &stop); });
  ASSERT_EQ(running.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  stop = true;
  ASSERT_EQ(running.wait_for(std::chrono::milliseconds(500)), std::future_status::ready) << "the stop was not heard";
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
  const engine::SearchResult r = solver.Solve(late, deadline(), &stop);
  EXPECT_TRUE(r.stopped);
  EXPECT_LT(r.nodes, 20'000u);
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

// A position of a random game with `empty` empty squares and a move to make.
Position WithMoveAndEmpties(int empty, std::uint32_t seed) {
  Position p;
  for (const Position& q : RandomPositions(5, seed)) {
    if (q.EmptyCount() == empty && engine::Moves(q) != 0) p = q;
  }
  EXPECT_EQ(p.EmptyCount(), empty);
  return p;
}

// Runs `think` (a search or a solve on many threads, more than this machine may have, with a
// minute to go) on a thread of its own and stops it from here: it ends with a legal move, and
// every helper that was at work beside it has been joined by the time it answers.
void ExpectAStopEndsItWithEveryThreadJoined(
    const Position& p, const std::function<engine::SearchResult(engine::Search&, const std::atomic<bool>*)>& think) {
  const int before = ThreadsNow();
  ASSERT_GT(before, 0);
  std::atomic<bool> stop{false};
  auto running = std::async(std::launch::async, [&] {
    engine::Search search(20);
    search.SetThreads(engine::Search::kMostThreads);
    return think(search, &stop);
  });
  ASSERT_EQ(running.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  // The helpers are at work beside the search and the thread that runs it.
  EXPECT_GT(ThreadsNow(), before + 1);
  stop = true;
  ASSERT_EQ(running.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the stop was not heard";
  const engine::SearchResult r = running.get();
  EXPECT_TRUE(r.stopped);
  EXPECT_TRUE(engine::Moves(p) & Bit(r.square));
  EXPECT_EQ(ThreadsNow(), before);
}

}  // namespace

TEST(EngineLevels, AStopEndsASearchOnManyThreadsWithEveryThreadJoined) {
  const Position p = WithMoveAndEmpties(36, 13);
  ExpectAStopEndsItWithEveryThreadJoined(p, [&](engine::Search& search, const std::atomic<bool>* stop) {
    return search.Think(p, 60, Clock::now() + std::chrono::minutes(1), stop);
  });

  // The same search with the stop given before it starts: the helpers see it as soon as they begin.
  const int before = ThreadsNow();
  const std::atomic<bool> stop{true};
  engine::Search search(20);
  search.SetThreads(engine::Search::kMostThreads);
  const engine::SearchResult early = search.Think(p, 60, Clock::now() + std::chrono::minutes(1), &stop);
  EXPECT_TRUE(engine::Moves(p) & Bit(early.square));
  EXPECT_LT(early.nodes, 20'000u * engine::Search::kMostThreads);
  EXPECT_EQ(ThreadsNow(), before);
}

TEST(EngineLevels, AStopEndsASolveOnManyThreadsWithEveryThreadJoined) {
  const Position p = WithMoveAndEmpties(30, 17);
  ExpectAStopEndsItWithEveryThreadJoined(p, [&](engine::Search& search, const std::atomic<bool>* stop) {
    return search.Solve(p, Clock::now() + std::chrono::minutes(1), stop);
  });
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

// Every square, both ways: a disc written at a place of the line is on the square of that name,
// and a wrong character there is reported with that name. The line runs a1, b1, .., h1, a2, .., h8.
TEST(EngineText, EverySquareIsWhereItsNameSays) {
  std::vector<std::string> names;
  for (char row = '1'; row <= '8'; ++row) {
    for (char column = 'a'; column <= 'h'; ++column) names.push_back({column, row});
  }
  for (std::size_t at = 0; at < names.size(); ++at) {
    std::string line(64, '-');
    line[at] = 'O';
    std::string error;
    const auto read = engine::ParsePosition(line + " X", error);
    ASSERT_TRUE(read.has_value()) << error;
    ASSERT_EQ(engine::Count(read->position.opponent), 1);
    EXPECT_EQ(engine::SquareName(std::countr_zero(read->position.opponent)), names[at]);
    line[at] = '?';
    EXPECT_FALSE(engine::ParsePosition(line + " X", error).has_value());
    EXPECT_NE(error.find("square " + names[at] + " "), std::string::npos) << error;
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

// A corner of one's own against the same corner the other side's, all else as it was: a lone disc
// on an empty corner of positions from random games, at every stage where corners still count.
TEST(EngineEvaluation, OwningACornerIsWorthMoreThanTheOtherSideOwningIt) {
  const engine::WeightTable& weights = engine::GameWeights();
  int compared = 0;
  for (const Position& p : RandomPositions(60, 19)) {
    const int empty = p.EmptyCount();
    if (empty < 6 || empty > 52) continue;
    for (const int corner : {0, 7, 56, 63}) {
      // The corner and its three neighbours empty: the lone disc turns nothing and gives no move.
      if ((engine::Neighbours(Bit(corner)) | Bit(corner)) & ~p.Empty()) continue;
      const Position own{p.player | Bit(corner), p.opponent};
      const Position other{p.player, p.opponent | Bit(corner)};
      EXPECT_GT(engine::Evaluate(own, weights), engine::Evaluate(other, weights))
          << Text(p) << " with " << engine::SquareName(corner) << ", " << empty << " empty";
      ++compared;
    }
  }
  EXPECT_GT(compared, 300);
}

// The board mirrored left to right (how & 1), top to bottom (how & 2) and in its a1-h8 diagonal
// (how & 4), square by square.
Bits Turned(Bits b, int how) {
  Bits out = 0;
  for (int square = 0; square < 64; ++square) {
    if (!(b & Bit(square))) continue;
    int column = engine::Column(square);
    int row = engine::Row(square);
    if (how & 1) column = 7 - column;
    if (how & 2) row = 7 - row;
    if (how & 4) std::swap(column, row);
    out |= Bit(row * 8 + column);
  }
  return out;
}

// The board turned or mirrored is the same position to play.
TEST(EngineEvaluation, TheSameValueForTheEightTurnsAndMirrorsOfAPosition) {
  const auto transform = Turned;
  const engine::WeightTable& weights = engine::GameWeights();
  for (const Position& p : RandomPositions(10, 53)) {
    for (int how = 1; how < 8; ++how) {
      const Position turned{transform(p.player, how), transform(p.opponent, how)};
      ASSERT_EQ(engine::Evaluate(turned, weights), engine::Evaluate(p, weights)) << Text(p) << " turned " << how;
    }
  }
}

// ---- The patterns ----

// Values drawn at random for every class of filling, small enough that no sum is cut off.
engine::PatternFit RandomPatternValues(std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> value(-60, 60);
  engine::PatternFit fit;
  for (auto& stage : fit) {
    for (int& scalar : stage.scalars) scalar = value(rng);
    for (int pat = 0; pat < engine::pattern::kCount; ++pat) {
      auto& values = stage.values[static_cast<std::size_t>(pat)];
      values.resize(static_cast<std::size_t>(engine::PatternCanonicalCount(pat)));
      // Runs of zeros among them, as unseen fillings leave in a fit.
      for (auto& v : values) v = static_cast<std::int16_t>(rng() % 3 == 0 ? 0 : value(rng));
    }
  }
  return fit;
}

// The value of a position added up square by square from the squares each pattern is said to
// cover, in each of its places: what the evaluation's quick reading must agree with.
int PatternValueByHand(const Position& p, const engine::PatternFit& fit) {
  // Each pattern's squares in its first place, as evaluation.h lists them.
  const std::vector<std::vector<int>> shapes = {
      {0, 1, 2, 3, 4, 5, 6, 7, 9, 14}, {0, 1, 2, 8, 9, 10, 16, 17, 18}, {0, 1, 2, 3, 4, 8, 9, 10, 11, 12},
      {8, 9, 10, 11, 12, 13, 14, 15},  {16, 17, 18, 19, 20, 21, 22, 23}, {24, 25, 26, 27, 28, 29, 30, 31},
      {0, 9, 18, 27, 36, 45, 54, 63},  {1, 10, 19, 28, 37, 46, 55},      {2, 11, 20, 29, 38, 47},
      {3, 12, 21, 30, 39},             {4, 13, 22, 31}};
  const int empty = p.EmptyCount();
  const auto& stage = fit[static_cast<std::size_t>(engine::PatternStage(empty))];
  int value = stage.scalars[engine::pattern::kConstant] + (empty % 2 == 1 ? stage.scalars[engine::pattern::kOdd] : 0) +
              stage.scalars[engine::pattern::kOwnMoves] * engine::Count(engine::Moves(p.player, p.opponent)) +
              stage.scalars[engine::pattern::kOtherMoves] * engine::Count(engine::Moves(p.opponent, p.player));
  for (int pat = 0; pat < engine::pattern::kCount; ++pat) {
    std::vector<std::vector<int>> places;
    for (int how = 0; how < 8; ++how) {
      std::vector<int> place;
      for (int square : shapes[static_cast<std::size_t>(pat)]) place.push_back(std::countr_zero(Turned(Bit(square), how)));
      std::vector<int> sorted = place;
      std::sort(sorted.begin(), sorted.end());
      bool seen = false;
      for (const auto& other : places) {
        std::vector<int> otherSorted = other;
        std::sort(otherSorted.begin(), otherSorted.end());
        seen = seen || otherSorted == sorted;
      }
      if (!seen) places.push_back(place);
    }
    for (const auto& place : places) {
      int filling = 0;
      for (auto it = place.rbegin(); it != place.rend(); ++it)
        filling = 3 * filling + ((p.player & Bit(*it)) ? 1 : (p.opponent & Bit(*it)) ? 2 : 0);
      value += stage.values[static_cast<std::size_t>(pat)][static_cast<std::size_t>(engine::PatternCanonical(pat, filling))];
    }
  }
  return value;
}

TEST(EnginePatterns, EachPatternIsReadOnTheSquaresItCovers) {
  const engine::PatternFit fit = RandomPatternValues(5);
  const engine::PatternWeights weights(fit);
  for (const Position& p : RandomPositions(20, 61)) {
    ASSERT_EQ(weights.Evaluate(p), PatternValueByHand(p, fit)) << Text(p);
  }
}

TEST(EnginePatterns, TheSameValueForTheEightTurnsAndMirrorsOfAPosition) {
  const engine::PatternWeights randomValues(RandomPatternValues(9));
  for (const engine::PatternWeights* weights : {&randomValues, &engine::GamePatterns()}) {
    for (const Position& p : RandomPositions(10, 67)) {
      for (int how = 1; how < 8; ++how) {
        const Position turned{Turned(p.player, how), Turned(p.opponent, how)};
        ASSERT_EQ(weights->Evaluate(turned), weights->Evaluate(p)) << Text(p) << " turned " << how;
      }
    }
  }
}

// Mirror images of a filling within a pattern share one class, and no other fillings do.
TEST(EnginePatterns, AFillingAndItsMirrorImageShareOneValue) {
  using namespace engine::pattern;
  // An edge read from a1 to h1 and read from h1 to a1; a row likewise; a 3x3 corner by its rows
  // and by its columns; the 2x5 corner has no mirror image in itself.
  const auto filling = [](std::vector<int> digits) {
    int f = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) f = 3 * f + *it;
    return f;
  };
  const struct {
    int pattern;
    std::vector<int> digits, mirrored;
  } same[] = {
      {kEdgeX, {1, 2, 0, 0, 0, 0, 0, 0, 2, 0}, {0, 0, 0, 0, 0, 0, 2, 1, 0, 2}},
      {kLine2, {1, 1, 2, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 2, 1, 1}},
      {kCorner3x3, {1, 2, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 2, 0, 0, 0, 0, 0}},
      {kDiagonal7, {2, 1, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 1, 2}},
  };
  for (const auto& c : same) {
    EXPECT_EQ(engine::PatternCanonical(c.pattern, filling(c.digits)), engine::PatternCanonical(c.pattern, filling(c.mirrored)))
        << "pattern " << c.pattern;
    // Own and other's discs swapped is another filling altogether.
    std::vector<int> swapped = c.digits;
    for (int& d : swapped) d = d == 0 ? 0 : 3 - d;
    EXPECT_NE(engine::PatternCanonical(c.pattern, filling(c.digits)), engine::PatternCanonical(c.pattern, filling(swapped)))
        << "pattern " << c.pattern;
  }
  EXPECT_NE(engine::PatternCanonical(kCorner2x5, filling({1, 0, 0, 0, 0, 0, 0, 0, 0, 2})),
            engine::PatternCanonical(kCorner2x5, filling({2, 0, 0, 0, 0, 0, 0, 0, 0, 1})));
  EXPECT_EQ(engine::PatternCanonicalCount(kCorner2x5), engine::PatternFillings(kCorner2x5));
  EXPECT_EQ(engine::PatternCanonicalCount(kLine2), (6561 + 81) / 2);
}

TEST(EnginePatterns, TheShippedFormReadsBackAsWritten) {
  const engine::PatternFit fit = RandomPatternValues(13);
  const std::string bytes = engine::EncodePatterns(fit);
  engine::PatternFit read;
  ASSERT_TRUE(engine::DecodePatterns(bytes, read));
  EXPECT_EQ(engine::EncodePatterns(read), bytes);
  for (std::size_t stage = 0; stage < fit.size(); ++stage) {
    EXPECT_EQ(read[stage].scalars, fit[stage].scalars);
    EXPECT_EQ(read[stage].values, fit[stage].values);
  }
  // Cut short, one byte too many, or another file's header: refused.
  EXPECT_FALSE(engine::DecodePatterns(std::string_view(bytes).substr(0, bytes.size() - 2), read));
  EXPECT_FALSE(engine::DecodePatterns(bytes + "x", read));
  std::string other = bytes;
  other[0] = 'X';
  EXPECT_FALSE(engine::DecodePatterns(other, read));
  EXPECT_FALSE(engine::DecodePatterns("", read));
}

// The values the game plays with are the ones in the source tree, and they were fitted: on
// positions 14 squares from the end of games the engine played against itself, they tell the side
// that wins from the side that loses at least as often as the ten features do, and in most
// positions.
TEST(EnginePatterns, TheGamePlaysWithTheShippedValues) {
  std::ifstream file(ZARUKI_PATTERNS_FILE, std::ios::binary);
  ASSERT_TRUE(file) << ZARUKI_PATTERNS_FILE;
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  engine::PatternFit fit;
  ASSERT_TRUE(engine::DecodePatterns(bytes, fit));
  const engine::PatternWeights fromFile(fit);
  const engine::PatternWeights& game = engine::GamePatterns();
  for (const Position& p : RandomPositions(10, 71)) ASSERT_EQ(game.Evaluate(p), fromFile.Evaluate(p));

  std::mt19937 rng(83);
  engine::Search solver(18);
  int decided = 0, byPatterns = 0, byFeatures = 0;
  while (decided < 60) {
    // Four random moves, then level 3 for both sides to 14 empty squares.
    Position p = engine::kOpening;
    for (int ply = 0; p.EmptyCount() > 14; ++ply) {
      Bits moves = engine::Moves(p);
      if (moves == 0) {
        p = p.Passed();
        if (engine::Moves(p) == 0) break;
        continue;
      }
      int square = engine::ChooseMove(p, 3, Clock::time_point::max(), nullptr).square;
      if (ply < 4) {
        int pick = std::uniform_int_distribution<int>(0, engine::Count(moves) - 1)(rng);
        while (pick-- > 0) moves &= moves - 1;
        square = std::countr_zero(moves);
      }
      p = engine::Play(p, square, engine::Flips(square, p.player, p.opponent));
    }
    if (p.EmptyCount() != 14 || engine::Moves(p) == 0) continue;
    const int exact = solver.Solve(p, Clock::time_point::max(), nullptr).score;
    if (exact == 0) continue;
    ++decided;
    byPatterns += (game.Evaluate(p) > 0) == (exact > 0);
    byFeatures += (engine::Evaluate(p, engine::GameWeights()) > 0) == (exact > 0);
  }
  EXPECT_GE(byPatterns, byFeatures);
  EXPECT_GE(byPatterns, decided * 3 / 4) << byPatterns << " of " << decided;
}

}  // namespace
