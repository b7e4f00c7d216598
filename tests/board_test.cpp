// The engine's board against the game's own rules: the bitboard move generator counts and turns
// exactly what the ray scans do, and positions read and written in the common form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/board.h"
#include "rules/game_state.h"
#include "rules/rules.h"
#include "tests/engine_support.h"

namespace {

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

}  // namespace
