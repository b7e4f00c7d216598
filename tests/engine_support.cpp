/*
 * Gives the engine's tests two separate ways to play and score a game. One half works on GameState
 * with the rules' ray scans: RulesMoves lists the moves, RulesPlay or RulesPass makes the next
 * state, and the perft and solver recurse over these. The other half works on the engine's
 * bitboard Position, for random games, parsing and PlainSolver. RulesMoveMask turns the first
 * half's moves into the second's bits so that the two can be compared.
 */
#include "tests/engine_support.h"

#include <algorithm>
#include <fstream>
#include <random>

#include "rules/rules.h"
#include "window/null_window.h"

GameState RulesOpening() { return engine::ToGameState(engine::kOpening, WHITE); }

std::vector<std::pair<int, int>> RulesMoves(GameState& g) {
  std::vector<std::pair<int, int>> out;
  for (std::int16_t c = 1; c <= 8; ++c) {
    for (std::int16_t r = 1; r <= 8; ++r) {
      if (g.board[c][r] != EMPTY) continue;
      g.col = c;
      g.row = r;
      g.flipCount = 0;
      // moveColor names the side that moved last, so it is flipped for the trial and flipped back
      // with the disc removed. Otherwise later squares would be scanned on a wrong board. col, row
      // and flipCount keep the last trial's values.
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

// Works on a copy, so a caller can try several moves from one state. The result's moveColor is the
// side that just played, which makes the other side next to move.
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

// A pass uses up one ply, and a game that ends early counts as one leaf. Depth must be at least 1,
// as the recursion stops there.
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

int RulesSolve(GameState& g, int alpha, int beta) {
  const auto moves = RulesMoves(g);
  if (moves.empty()) {
    GameState passed = RulesPass(g);
    if (RulesMoves(passed).empty()) {
      const std::int16_t me = Opposite(g.moveColor);
      const int own = g.discCount[me];
      const int other = g.discCount[Opposite(me)];
      const int empty = 64 - own - other;
      // With 40 discs to 20, the 4 empty squares go to the winner: 40 - 20 + 4 = 24, or -24 seen
      // from the loser.
      return own > other ? own - other + empty : own < other ? own - other - empty : 0;
    }
    return -RulesSolve(passed, -beta, -alpha);
  }
  // One below the lowest possible score of -64, so the first move tried replaces it.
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
  // Columns and rows count from 1 here, bits from 0: column 5, row 4 gives 3 * 8 + 4 = 28, which
  // is e4.
  for (const auto& [c, r] : RulesMoves(g)) mask |= Bit((r - 1) * 8 + (c - 1));
  return mask;
}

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
      // Picks by index among the set bits: with moves on 19, 26 and 37 and a pick of 1, bit 19 is
      // cleared and 26 is then the lowest left.
      int pick = std::uniform_int_distribution<int>(0, engine::Count(moves) - 1)(rng);
      while (pick-- > 0) moves &= moves - 1;
      const int square = std::countr_zero(moves);
      p = engine::Play(p, square, engine::Flips(square, p.player, p.opponent));
    }
  }
  return out;
}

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

int PlainFinal(const Position& p) {
  const int own = engine::Count(p.player);
  const int other = engine::Count(p.opponent);
  if (own == other) return 0;
  // Equals the difference plus the empty squares: 40 to 20 gives 64 - 40 = 24, and 20 to 40 gives
  // 40 - 64 = -24.
  return own > other ? 64 - 2 * other : 2 * own - 64;
}

std::optional<int> PlainSolver::Solve(const Position& p) {
  nodes_ = 0;
  const int score = Inner(p, -65, 65);
  if (nodes_ > limit_) return std::nullopt;
  return score;
}

int PlainSolver::Inner(const Position& p, int alpha, int beta) {
  // This 0 is no score: once the limit is passed every further call returns here at once, and
  // Solve discards the result.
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

int PlainSolve(const Position& p) { return *PlainSolver().Solve(p); }

Position After(const Position& p, int square) {
  return engine::Play(p, square, engine::Flips(square, p.player, p.opponent));
}

std::string Text(const Position& p) {
  std::string text(64, '-');
  for (int square = 0; square < 64; ++square) {
    if (p.player & Bit(square)) text[static_cast<std::size_t>(square)] = 'X';
    if (p.opponent & Bit(square)) text[static_cast<std::size_t>(square)] = 'O';
  }
  return text + " X";
}

bool GameOver(const Position& p) { return engine::Moves(p) == 0 && engine::Moves(p.opponent, p.player) == 0; }

Position Read(const char* text) {
  std::string error;
  const auto read = engine::ParsePosition(text, error);
  EXPECT_TRUE(read.has_value()) << error;
  return read ? read->position : Position{};
}

Position WithEmpties(int empty, std::uint32_t seed) {
  for (const Position& p : RandomPositions(40, seed)) {
    if (p.EmptyCount() == empty && engine::Count(engine::Moves(p)) >= 2) return p;
  }
  ADD_FAILURE() << "no position with " << empty << " empty squares";
  return engine::kOpening;
}

// Keeps the last match, where WithEmpties returns the first.
Position WithMoveAndEmpties(int empty, std::uint32_t seed) {
  Position p;
  for (const Position& q : RandomPositions(5, seed)) {
    if (q.EmptyCount() == empty && engine::Moves(q) != 0) p = q;
  }
  EXPECT_EQ(p.EmptyCount(), empty);
  return p;
}

