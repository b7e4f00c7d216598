// The engine's levels: a legal answer from every level in every position of random games, passes
// and finished games among them, the deeper levels by their deadline; level 1 square for square
// the game's computer; each level's depth and the empty squares it solves as promised; the top
// level near the end, solved or cut off in its solve; moves that win or lose at once, and corners;
// and a stop that ends the top level's thinking at once.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "computer/computer.h"
#include "computer/levels.h"
#include "engine/engine.h"
#include "rules/game_state.h"
#include "tests/engine_support.h"

namespace {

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
    c = AwaitOrEnd(running, std::chrono::seconds(5), "the stopped top level");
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
  EXPECT_EQ(running.wait_for(std::chrono::milliseconds(500)), std::future_status::ready) << "the stop was not heard";
  c = AwaitOrEnd(running, kHeardWithin, "the stopped top level");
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

}  // namespace
