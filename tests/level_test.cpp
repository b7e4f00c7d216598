// The computer's strengths against the recording fake: level 1 is the designed computer call for
// call, and from level 2 up the move is searched during the same pause, lands through the same
// announcement and is dropped the same way. Then the search thread itself, with the real engine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "computer/computer.h"
#include "computer/search_thread.h"
#include "engine/engine.h"
#include "rules/rules.h"
#include "tests/legal_moves.h"
#include "tests/test_support.h"

using ::testing::ElementsAre;

namespace {

// The designed computer's square for the side to move in g, or -1.
int DesignedSquare(const GameState& g) {
  GameState copy = g;
  std::int16_t col = 0;
  std::int16_t row = 0;
  if (ChooseComputerSquare(copy, col, row) == 0) return -1;
  return (row - 1) * 8 + (col - 1);
}

// The person plays the first of the tests' own legal squares at every turn, and presses once
// to pass; the computer's pauses are run out as they come. Stops when the game ends. Checks on
// the way that no search is left over for the person's turn.
void PlayWholeGame(Rig& rig) {
  rig.form.Click(Control::kaisi);
  for (int turn = 0; turn < 200 && rig.g().playing == 1; ++turn) {
    if (rig.w.RunPause()) continue;
    ASSERT_FALSE(rig.w.SearchPending()) << "a search on the person's turn";
    ASSERT_FALSE(rig.form.ComputerThinking());
    const auto squares = LegalSquares(rig.g(), Opposite(rig.g().moveColor));
    if (squares.empty()) {
      rig.Press(1, 1);
    } else {
      rig.Press(squares.front().first, squares.front().second);
    }
  }
  ASSERT_EQ(rig.g().playing, 0) << "the game ended";
}

// The log with the search's own entries taken out.
std::vector<std::string> WithoutSearch(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  std::copy_if(log.begin(), log.end(), std::back_inserter(out),
               [](const std::string& e) { return e.rfind("Search", 0) != 0; });
  return out;
}

// The calls a whole game makes, from 開始 to its end.
std::vector<std::string> GameLog(Rig& rig) {
  const std::size_t from = rig.w.log.size();
  PlayWholeGame(rig);
  return {rig.w.log.begin() + static_cast<std::ptrdiff_t>(from), rig.w.log.end()};
}

}  // namespace

TEST(Levels, LevelOneIsTheDesignedComputerCallForCall) {
  // A game as the window first opens, and one where the level went up and back down to 1 before
  // the game: the two make the same calls, and no search.
  Rig designed;
  const std::vector<std::string> designedGame = GameLog(designed);
  Rig back;
  back.form.SetLevel(5);
  back.form.SetLevel(1);
  EXPECT_EQ(back.w.windowCaption, "ザルキＧａｍｅ");
  EXPECT_EQ(GameLog(back), designedGame);
  EXPECT_EQ(designed.w.searchesStarted + back.w.searchesStarted, 0);
  EXPECT_GT(designed.w.pausesStarted, 20);
}

TEST(Levels, AboveOneTheMoveIsSearchedDuringTheSamePauseAndLandsTheSameWay) {
  // A search that answers what the designed computer would play makes the designed game: the
  // same pauses, announcements, turned discs, passes and end, with only the search's own calls
  // added, each at its place.
  Rig designed;
  const std::vector<std::string> designedGame = GameLog(designed);
  for (int level = 2; level <= kTopLevel; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    Rig rig;
    rig.form.SetLevel(level);
    int searches = 0;
    rig.w.searcher = [&](const GameState& g, int searchedAt) {
      ++searches;
      EXPECT_EQ(searchedAt, level);
      return DesignedSquare(g);
    };
    const std::vector<std::string> game = GameLog(rig);
    EXPECT_EQ(WithoutSearch(game), designedGame);
    EXPECT_EQ(searches, rig.w.searchesStarted);
    EXPECT_EQ(rig.w.searchesStarted, designed.w.pausesStarted);
    EXPECT_EQ(rig.w.searchesStopped, 0);
    // The search starts with the pause, within the pause's time less the margin, and its move is
    // asked for when the pause runs out.
    for (std::size_t i = 0; i < game.size(); ++i) {
      if (game[i].rfind("Search ", 0) == 0 && game[i].rfind("SearchAnswer", 0) != 0) {
        EXPECT_EQ(game[i], "Search " + std::to_string(level) + " 1900");
        ASSERT_GT(i, 0u);
        EXPECT_EQ(game[i - 1], "Pause 2000");
      }
      if (game[i].rfind("SearchAnswer", 0) == 0) {
        EXPECT_EQ(game[i - 1], "PauseEnd");
        EXPECT_NE(game[i], "SearchAnswer none");
      }
    }
  }
}

TEST(Levels, ASearchedPassIsTheDesignedPass) {
  // White to move has no square: the designed computer's notice, three beeps and the turn mark.
  const Rows rows = {"BW......", "........", "........", "........", "........", "........", "........", "........"};
  FakeWindow designedWindow;
  GameState designed = StateFrom(rows, BLACK);
  ComputerMove(designed, designedWindow, [] {});
  ASSERT_TRUE(designedWindow.RunPause());

  FakeWindow w;
  GameState g = StateFrom(rows, BLACK);
  w.searcher = [](const GameState& position, int level) {
    return engine::ChooseMove(position, level, engine::Clock::now() + std::chrono::seconds(5), nullptr).square;
  };
  int continued = 0;
  ComputerMove(g, w, kTopLevel, [&] { ++continued; });
  ASSERT_TRUE(w.RunPause());
  EXPECT_EQ(continued, 1);
  EXPECT_EQ(WithoutSearch(w.log), designedWindow.log);
  EXPECT_EQ(w.Calls("SearchAnswer"), std::vector<std::string>{"SearchAnswer -1"});
  EXPECT_EQ(BoardText(g), BoardText(designed));
  EXPECT_EQ(g.moveColor, WHITE);
}

TEST(Levels, AnAnswerThatIsNoMoveGivesWayToTheDesignedSquare) {
  // The opening, white to move: a pass, an occupied square, a square that turns nothing and a
  // number off the board are no moves; the designed computer's square is played instead.
  for (int answer : {-1, 27, 0, 64}) {
    GameState g = StateFrom(kOpening, BLACK);
    const int designed = DesignedSquare(g);
    ASSERT_GE(designed, 0);
    FakeWindow w;
    ComputerPlaySquare(g, w, answer);
    EXPECT_EQ(g.board[designed % 8 + 1][designed / 8 + 1], WHITE) << "answer " << answer;
    EXPECT_EQ(g.discCount[WHITE], 4) << "answer " << answer;
    EXPECT_EQ(CheckInvariants(g), "");
  }
  // A legal answer other than the designed one is played as it is: e6, where the designed
  // computer, scanning column by column, would take the first of the four equal squares.
  GameState g = StateFrom(kOpening, BLACK);
  FakeWindow w;
  const int e6 = 5 * 8 + 4;
  ASSERT_NE(DesignedSquare(g), e6);
  ComputerPlaySquare(g, w, e6);
  EXPECT_EQ(g.board[5][6], WHITE);
}

TEST(Levels, TheEnginesMovesLandWhereItChose) {
  // The real engine at level 3 against the person's first legal squares: each move it chose is
  // the disc that appears, and a legal one.
  Rig rig;
  rig.form.SetLevel(3);
  std::vector<int> chosen;
  int differs = 0;
  rig.w.searcher = [&](const GameState& g, int level) {
    const int square = engine::ChooseMove(g, level, engine::Clock::now() + std::chrono::seconds(10), nullptr).square;
    chosen.push_back(square);
    if (square != DesignedSquare(g)) ++differs;
    if (square >= 0) {
      const auto legal = LegalSquares(g, Opposite(g.moveColor));
      const std::pair<int, int> at{square % 8 + 1, square / 8 + 1};
      EXPECT_NE(std::find(legal.begin(), legal.end(), at), legal.end()) << "square " << square;
    }
    return square;
  };
  rig.form.Click(Control::kaisi);
  int computerMoves = 0;
  for (int turn = 0; turn < 200 && rig.g().playing == 1; ++turn) {
    if (rig.w.PausePending()) {
      const GameState before = rig.g();
      ASSERT_TRUE(rig.w.RunPause());
      ASSERT_FALSE(chosen.empty());
      if (chosen.back() >= 0) {
        ++computerMoves;
        const int c = chosen.back() % 8 + 1;
        const int r = chosen.back() / 8 + 1;
        EXPECT_EQ(before.board[c][r], EMPTY);
        EXPECT_EQ(rig.g().board[c][r], Opposite(before.moveColor));
        ASSERT_TRUE(rig.form.LastMove());
        EXPECT_EQ(rig.form.LastMove()->col, c);
        EXPECT_EQ(rig.form.LastMove()->row, r);
      }
      continue;
    }
    const auto squares = LegalSquares(rig.g(), Opposite(rig.g().moveColor));
    if (squares.empty()) {
      rig.Press(1, 1);
    } else {
      rig.Press(squares.front().first, squares.front().second);
    }
  }
  EXPECT_EQ(rig.g().playing, 0);
  EXPECT_GT(computerMoves, 10);
  EXPECT_GT(differs, 0) << "level 3 plays as the designed computer throughout";
  EXPECT_EQ(CheckInvariants(rig.g()), "");
}

TEST(Levels, WhatEndsThePauseStopsTheSearchAndNoMoveOfItLands) {
  struct Case {
    const char* name;
    std::function<void(Rig&)> act;
    bool computerOpensAgain;
  };
  const Case cases[] = {
      {"開始", [](Rig& rig) { rig.form.Click(Control::kaisi); }, false},
      {"開始 with Computer first",
       [](Rig& rig) {
         rig.w.Select(Control::Option2);
         rig.form.Click(Control::kaisi);
       },
       true},
      {"待った", [](Rig& rig) { EXPECT_TRUE(rig.form.TakeBack()); }, false},
      {"終了", [](Rig& rig) { rig.form.Click(Control::owari); }, false},
      {"a replayed transcript", [](Rig& rig) { EXPECT_TRUE(rig.form.Replay("f5")); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.form.SetLevel(4);
    int answered = 0;
    rig.w.searcher = [&](const GameState& g, int) {
      ++answered;
      return DesignedSquare(g);
    };
    rig.form.Click(Control::kaisi);
    rig.Press(3, 4);
    ASSERT_TRUE(rig.w.SearchPending());
    c.act(rig);
    EXPECT_EQ(rig.w.searchesStopped, 1);
    EXPECT_EQ(rig.w.pausesCancelled, 1);
    const std::string board = BoardText(rig.g());
    // Only a new game's own first move may be pending now, with a search of its own.
    EXPECT_EQ(rig.w.PausePending(), c.computerOpensAgain);
    EXPECT_EQ(rig.w.SearchPending(), c.computerOpensAgain);
    if (c.computerOpensAgain) {
      ASSERT_TRUE(rig.w.RunPause());
      EXPECT_EQ(answered, 1);
      EXPECT_EQ(rig.w.Calls("SearchAnswer").size(), 1u);
    } else {
      EXPECT_FALSE(rig.w.RunPause());
      EXPECT_EQ(BoardText(rig.g()), board);
      EXPECT_EQ(answered, 0);
    }
    EXPECT_EQ(CheckInvariants(rig.g()), "");
  }
}

TEST(Levels, ANewLevelHoldsFromTheComputersNextMove) {
  Rig rig;
  rig.form.SetLevel(2);
  rig.form.Click(Control::kaisi);
  rig.Press(3, 4);
  ASSERT_EQ(rig.w.searchLevel, 2);
  // Chosen while the computer thinks: this move keeps level 2, the next is at 5.
  rig.form.SetLevel(5);
  EXPECT_EQ(rig.form.Level(), 5);
  EXPECT_EQ(rig.w.searchesStopped, 0);
  EXPECT_TRUE(rig.w.SearchPending());
  EXPECT_EQ(rig.w.searchLevel, 2);
  ASSERT_TRUE(rig.w.RunPause());
  const auto squares = LegalSquares(rig.g(), Opposite(rig.g().moveColor));
  ASSERT_FALSE(squares.empty());
  rig.Press(squares.front().first, squares.front().second);
  EXPECT_EQ(rig.w.searchLevel, 5);
  // Back to 1 in the pause: that move is still searched; the next is the designed computer's.
  rig.form.SetLevel(1);
  ASSERT_TRUE(rig.w.RunPause());
  const int searches = rig.w.searchesStarted;
  const auto next = LegalSquares(rig.g(), Opposite(rig.g().moveColor));
  ASSERT_FALSE(next.empty());
  rig.Press(next.front().first, next.front().second);
  EXPECT_TRUE(rig.w.PausePending());
  EXPECT_EQ(rig.w.searchesStarted, searches);
  EXPECT_FALSE(rig.w.SearchPending());
}

TEST(Levels, TheCaptionNamesEveryLevelButTheFirst) {
  struct Case {
    int level;
    const char* caption;
  };
  const Case cases[] = {
      {1, "ザルキＧａｍｅ"},           {2, "ザルキＧａｍｅ（強さ２）"}, {3, "ザルキＧａｍｅ（強さ３）"},
      {4, "ザルキＧａｍｅ（強さ４）"}, {5, "ザルキＧａｍｅ（強さ５）"}, {6, "ザルキＧａｍｅ（強さ６）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(WindowCaptionFor(c.level), c.caption);
    // Set before the window loads: Load writes the caption once, as designed.
    FakeWindow w;
    Form1 form(w);
    form.SetLevel(c.level);
    form.Load();
    EXPECT_EQ(w.windowCaption, c.caption);
    EXPECT_EQ(w.Calls("WindowCaption").size(), c.level == 1 ? 1u : 2u);
    // And after: to 1 and back.
    form.SetLevel(1);
    EXPECT_EQ(w.windowCaption, "ザルキＧａｍｅ");
    form.SetLevel(c.level);
    EXPECT_EQ(w.windowCaption, c.caption);
  }
  // What is not a level changes nothing and calls nothing.
  Rig rig;
  rig.form.SetLevel(3);
  const std::size_t calls = rig.w.log.size();
  for (const int notALevel : {0, -1, 7, 100}) {
    rig.form.SetLevel(notALevel);
    EXPECT_EQ(rig.form.Level(), 3);
  }
  // Nor does the level it is at.
  rig.form.SetLevel(3);
  EXPECT_EQ(rig.w.log.size(), calls);
}

// ---------------------------------------------------------------------------------------------
// The search thread with the real engine

namespace {

// White to move early in a game, with several squares to choose from.
GameState Early() {
  return StateFrom({"........", "........", "........", "...BW...", "...BBB..", "........", "........", "........"},
                   BLACK);
}

// White to move with one square only: g1 (square 6) turns the black discs from b1 to f1.
GameState OneSquare() {
  return StateFrom({"WBBBBB..", "........", "........", "........", "........", "........", "........", "........"},
                   BLACK);
}

}  // namespace

TEST(SearchThread, AnswersALegalMoveAtEveryLevel) {
  for (int level = kFirstLevel; level <= kTopLevel; ++level) {
    SCOPED_TRACE(level);
    SearchThread search;
    const GameState g = Early();
    search.Start(g, level, SearchThread::Clock::now() + std::chrono::milliseconds(300));
    const int square = search.Answer();
    ASSERT_GE(square, 0);
    const auto legal = LegalSquares(g, WHITE);
    EXPECT_NE(std::find(legal.begin(), legal.end(), std::pair{square % 8 + 1, square / 8 + 1}), legal.end());
    EXPECT_FALSE(search.Busy());
    // Answered once: asked again, there is no search.
    EXPECT_EQ(search.Answer(), -1);
  }
}

// The searches below get deadlines of a few seconds: far beyond what each test waits for, and
// short enough that a stop the search does not hear fails the test in seconds, not minutes.
constexpr std::chrono::seconds kFarDeadline{5};

TEST(SearchThread, AStoppedSearchIsNeverAnswered) {
  SearchThread search;
  // The top level with a far deadline is still thinking when it is stopped.
  search.Start(Early(), kTopLevel, SearchThread::Clock::now() + kFarDeadline);
  EXPECT_TRUE(search.Busy());
  const auto stopAsked = SearchThread::Clock::now();
  search.Stop();
  const auto stopped = SearchThread::Clock::now() - stopAsked;
  EXPECT_FALSE(search.Busy());
  // Well within the half second the program has to end in.
  EXPECT_LT(stopped, std::chrono::milliseconds(500));
  EXPECT_EQ(search.Answer(), -1);

  // A new search stops the one before it: only the new position's move is answered.
  search.Start(Early(), kTopLevel, SearchThread::Clock::now() + kFarDeadline);
  search.Start(OneSquare(), kTopLevel, SearchThread::Clock::now() + kFarDeadline);
  EXPECT_EQ(search.Answer(), 6);
}

TEST(SearchThread, AnAnswerDueBeforeTheSearchEndsIsItsBestSoFar) {
  // The pause ran out with the search still at work: it is stopped, and its best move so far is
  // a legal one, at once.
  SearchThread search;
  const GameState g = Early();
  search.Start(g, kTopLevel, SearchThread::Clock::now() + kFarDeadline);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto asked = SearchThread::Clock::now();
  const int square = search.Answer();
  EXPECT_LT(SearchThread::Clock::now() - asked, std::chrono::milliseconds(500));
  const auto legal = LegalSquares(g, WHITE);
  EXPECT_NE(std::find(legal.begin(), legal.end(), std::pair{square % 8 + 1, square / 8 + 1}), legal.end());
  EXPECT_FALSE(search.Busy());
}
