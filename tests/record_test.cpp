// The game record against the recording fake: 待った over every kind of turn, the transcript
// written and read, and random games copied and replayed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "computer/computer.h"
#include "record/history.h"
#include "record/moves.h"
#include "record/transcript.h"
#include "rules/game_state.h"
#include "tests/legal_moves.h"
#include "tests/test_support.h"

namespace {

// ---------------------------------------------------------------------------------------------
// What the fake window shows

// What a player sees, read from the fake's drawing and controls alone: each square's disc is the
// last circle drawn on its centre since the surface was cleared.
struct Screen {
  std::string board;
  std::string indicator;
  std::string score;
  std::string te;
  std::string status;
  Rgb statusBack;
  float statusFont = 0;
};

std::string ColourName(Rgb c) {
  if (c == Palette(0)) return "black";
  if (c == Palette(15)) return "white";
  return "(" + Format(c) + ")";
}

Screen Seen(FakeWindow& w) {
  auto lastAt = [&w](float x, float y) -> std::optional<Rgb> {
    std::optional<Rgb> found;
    for (const DrawnCircle& c : w.circles) {
      if (c.x == x && c.y == y) found = c.fill;
    }
    return found;
  };
  Screen s;
  for (int r = 1; r <= 8; ++r) {
    for (int c = 1; c <= 8; ++c) {
      const auto disc = lastAt(static_cast<float>(30 * c + 15), static_cast<float>(30 * r + 15));
      s.board += !disc ? '.' : *disc == Palette(0) ? 'B' : *disc == Palette(15) ? 'W' : '?';
    }
    s.board += '\n';
  }
  const auto indicator = lastAt(300, 45);
  s.indicator = indicator ? ColourName(*indicator) : "none";
  s.score = w[Control::Label1].caption;
  s.te = w[Control::te].caption;
  s.status = w[Control::Label2].caption;
  s.statusBack = w[Control::Label2].back;
  s.statusFont = w[Control::Label2].fontSize;
  return s;
}

std::string Describe(const Screen& s) {
  return s.board + "indicator " + s.indicator + ", score '" + s.score + "', te '" + s.te + "', status '" + s.status +
         "' on " + Format(s.statusBack) + " at " + Format(s.statusFont) + "\n";
}

// The board, the score, the turn indicator and the turn label; the status line is checked apart.
std::string TurnShown(const Screen& s) { return s.board + s.indicator + " " + s.score + " " + s.te; }

// The fields that make the position and whose turn it is.
std::string Position(const GameState& g) {
  return BoardText(g) + "moveColor " + std::to_string(g.moveColor) + ", mustPass " + std::to_string(g.mustPass) +
         ", moveMade " + std::to_string(g.moveMade) + ", totals " + std::to_string(g.discCount[WHITE]) + "/" +
         std::to_string(g.discCount[BLACK]) + ", playing " + std::to_string(g.playing);
}

// What a user's click on an option button does: the toolkit selects it and raises its Click.
void Choose(Rig& rig, Control option) {
  const bool first = option == Control::Option1 || option == Control::Option2;
  rig.w[first ? Control::Option1 : Control::Option3].selected = false;
  rig.w[first ? Control::Option2 : Control::Option4].selected = false;
  rig.w[option].selected = true;
  rig.form.Click(option);
}

// A whole game between two people, always on the first legal square, played to its end with
// the passes it takes; the squares are written down as they are pressed, "c4W" with the side.
struct PlayedGame {
  std::string transcript;
  std::vector<std::string> moves;
};

PlayedGame WholeGame() {
  Rig rig;
  Choose(rig, Control::Option3);
  rig.form.Click(Control::kaisi);
  PlayedGame game;
  while (rig.g().playing == 1) {
    const std::int16_t side = Opposite(rig.g().moveColor);
    const auto legal = LegalSquares(rig.g(), side);
    if (legal.empty()) {
      rig.form.MouseDown(1, 0, 5, 5);
      continue;
    }
    const auto [c, r] = legal.front();
    rig.Press(c, r);
    const std::string square{static_cast<char>('a' + c - 1), static_cast<char>('0' + r)};
    game.transcript += square;
    game.moves.push_back(square + (side == WHITE ? "W" : "B"));
  }
  return game;
}

std::string Capitals(std::string text) {
  for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return text;
}

Move Square(const char* square) {
  return {static_cast<std::int16_t>(square[0] - 'a' + 1), static_cast<std::int16_t>(square[1] - '0'), EMPTY};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Squares and their names

TEST(Moves, SquaresAreNamedByColumnLetterAndRowDigit) {
  struct Case {
    int col, row;
    const char* name;
  };
  // The first player's opening discs stand on d5 and e4; the computer opens on c4.
  const Case cases[] = {{1, 1, "a1"}, {8, 8, "h8"}, {8, 1, "h1"}, {1, 8, "a8"},
                        {4, 5, "d5"}, {5, 4, "e4"}, {3, 4, "c4"}};
  for (const Case& c : cases) {
    EXPECT_EQ(SquareName({static_cast<std::int16_t>(c.col), static_cast<std::int16_t>(c.row), WHITE}), c.name);
  }
  const GameState opening = StateFrom(kOpening);
  EXPECT_EQ(opening.board[4][5], WHITE);
  EXPECT_EQ(opening.board[5][4], WHITE);
}

TEST(Moves, LegalMovesAgreeWithAnIndependentScanOnRandomPositions) {
  std::mt19937 rng(7);
  int positions = 0;
  for (int game = 0; game < 100; ++game) {
    // Two people at random: every position of a game, for both colours.
    Rig rig;
    Choose(rig, Control::Option3);
    rig.form.Click(Control::kaisi);
    GameState& g = rig.g();
    while (g.playing == 1) {
      const GameState before = g;
      for (const std::int16_t color : {BLACK, WHITE}) {
        std::vector<std::pair<int, int>> got;
        for (const Move& m : LegalMoves(g, color)) {
          EXPECT_EQ(m.color, color);
          got.emplace_back(m.col, m.row);
        }
        ASSERT_EQ(got, LegalSquares(g, color)) << BoardText(g);
        ASSERT_TRUE(SameState(g, before)) << "LegalMoves changed the state";
        ++positions;
      }
      const auto squares = LegalSquares(g, Opposite(g.moveColor));
      if (squares.empty()) {
        rig.form.MouseDown(1, 0, 5, 5);
      } else {
        const auto [c, r] = squares[std::uniform_int_distribution<std::size_t>(0, squares.size() - 1)(rng)];
        rig.Press(c, r);
      }
    }
  }
  EXPECT_GT(positions, 10000);
}

// ---------------------------------------------------------------------------------------------
// 待った over the kinds of turn

namespace {

struct Act {
  enum Kind { Move, Pass, Answer, Mark } kind;
  const char* square = nullptr;  // for a move; nullptr: the first square that plays
};

struct TakeBackCase {
  const char* name;
  Control choice;          // Option1: the person first against the computer, Option2: the computer
                           // first, Option3: two people
  bool start;              // false: no game has been started
  const char* transcript;  // replayed to set the game up; nullptr: 開始
  std::vector<Act> acts;   // what the players do; Mark is the turn 待った must come back to
  bool over;               // the game has ended when 待った is pressed
};

// Games found by playing at random against the computer and between two people.
// The person (white) moves h8 next, and the computer then has no square.
constexpr const char* kComputerWillPass = "f5d6c3d3c4f3f4f6d2d1c6c5g6h7e2c2e6b6g4h3f7e8f8g8h6h5h4f2";
// The person (white) plays a2, the computer answers a3, and the person must pass.
constexpr const char* kPersonWillPass = "e6d6c3d3c2f4c6b1d2c4g3e1b4a5d1c1b3a4b2c5b5a1";
// White plays c3, and black's d2 leaves white without a disc.
constexpr const char* kShortGame = "e6d6c4d3c5f4e3b4c7b8f5f6b5a5";
// Two people: white has no square to play.
constexpr const char* kWhiteMustPass = "f5f6c4c5f7b3b4b5a4a3c6c3b2a5";

void Do(Rig& rig, const Act& a) {
  GameState& g = rig.g();
  switch (a.kind) {
    case Act::Move: {
      ASSERT_EQ(g.mustPass, 0);
      ASSERT_FALSE(rig.w.PausePending());
      std::pair<int, int> square;
      if (a.square) {
        square = {Square(a.square).col, Square(a.square).row};
      } else {
        const auto legal = LegalSquares(g, Opposite(g.moveColor));
        ASSERT_FALSE(legal.empty());
        square = legal.front();
      }
      const std::int16_t mover = Opposite(g.moveColor);
      rig.Press(square.first, square.second);
      ASSERT_EQ(g.board[square.first][square.second], mover) << "the move at " << At(square.first, square.second);
      break;
    }
    case Act::Pass:
      ASSERT_EQ(g.mustPass, 1);
      rig.form.MouseDown(1, 0, 5, 5);
      break;
    case Act::Answer: ASSERT_TRUE(rig.w.RunPause()); break;
    case Act::Mark: break;
  }
}

}  // namespace

TEST(TakeBack, ComesBackToTheTurnAsItWasOnScreen) {
  using enum Control;
  using K = Act::Kind;
  const Act move{K::Move}, pass{K::Pass}, answer{K::Answer}, mark{K::Mark};
  // clang-format off
  const TakeBackCase cases[] = {
      {"two people: a move", Option3, true, nullptr, {mark, move}, false},
      {"two people: the second of two moves", Option3, true, nullptr, {move, mark, move}, false},
      {"two people: a pass", Option3, true, kWhiteMustPass, {mark, pass}, false},
      {"two people: a move after a pass", Option3, true, kWhiteMustPass, {pass, mark, move}, false},
      {"two people: the move that ends the game", Option3, true, "e6d6c4d3c5f4e3b4c7b8f5f6b5a5c3",
       {mark, {K::Move, "d2"}}, true},
      {"the person's move and the computer's answer", Option1, true, nullptr, {mark, move, answer}, false},
      {"the person's second move and its answer", Option1, true, nullptr, {move, answer, mark, move, answer}, false},
      {"during the computer's pause", Option1, true, nullptr, {move, answer, mark, move}, false},
      {"the computer passes after the person's move", Option1, true, kComputerWillPass,
       {mark, {K::Move, "h8"}, answer}, false},
      {"the person's pass goes back with the move before it", Option1, true, kPersonWillPass,
       {mark, {K::Move, "a2"}, answer, pass, answer}, false},
      {"during the pause after the person's pass", Option1, true, kPersonWillPass,
       {mark, {K::Move, "a2"}, answer, pass}, false},
      {"the end: the game is reopened at the person's last turn", Option1, true, kShortGame,
       {mark, {K::Move, "c3"}, answer}, true},
      {"the computer first: the person's move and its answer", Option2, true, nullptr,
       {answer, mark, move, answer}, false},
      // Nothing to take back: one beep, and nothing changes.
      {"before any game", Option1, false, nullptr, {}, false},
      {"a new game", Option1, true, nullptr, {}, false},
      {"a new game between two people", Option3, true, nullptr, {}, false},
      {"the computer first: during its opening pause", Option2, true, nullptr, {}, false},
      {"the computer first: only its opening move", Option2, true, nullptr, {answer}, false},
  };
  // clang-format on
  for (const TakeBackCase& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    GameState& g = rig.g();
    if (c.choice != Option1) Choose(rig, c.choice);
    if (c.start && c.transcript) {
      ASSERT_TRUE(rig.form.Replay(c.transcript));
    } else if (c.start) {
      rig.form.Click(kaisi);
    }
    std::optional<Screen> marked;
    std::optional<GameState> markedState;
    std::size_t redoFrom = 0;
    for (std::size_t i = 0; i < c.acts.size(); ++i) {
      Do(rig, c.acts[i]);
      if (HasFatalFailure()) return;
      if (c.acts[i].kind == K::Mark) {
        marked = Seen(rig.w);
        markedState = g;
        redoFrom = i + 1;
      }
    }
    ASSERT_EQ(g.playing == 0, c.over || !c.start);
    const bool thinking = rig.w.PausePending();
    const GameState before = g;
    const Screen beforeScreen = Seen(rig.w);
    const int beeps = rig.w.beeps;
    const int cancelled = rig.w.pausesCancelled;
    const std::size_t logSize = rig.w.log.size();

    const bool took = rig.form.TakeBack();

    if (!marked) {
      EXPECT_FALSE(took);
      EXPECT_EQ(rig.w.beeps, beeps + 1);
      EXPECT_EQ(rig.w.log.size(), logSize + 1) << "only the beep";
      EXPECT_TRUE(SameState(g, before));
      EXPECT_EQ(rig.w.PausePending(), thinking);
      continue;
    }
    EXPECT_TRUE(took);
    EXPECT_EQ(rig.w.beeps, beeps);
    EXPECT_EQ(Position(g), Position(*markedState));
    const Screen now = Seen(rig.w);
    EXPECT_EQ(TurnShown(now), TurnShown(*marked)) << "now:\n"
                                                  << Describe(now) << "at that turn:\n"
                                                  << Describe(*marked);
    EXPECT_EQ(now.board, BoardText(g)) << "the picture is the board";
    EXPECT_EQ(now.status, "");
    EXPECT_EQ(now.statusBack, kYellow);
    EXPECT_NE(now.statusFont, 12) << "the thinking notice's small size";
    EXPECT_FALSE(rig.w.PausePending());
    EXPECT_EQ(rig.w.pausesCancelled, cancelled + (thinking ? 1 : 0));
    EXPECT_FALSE(rig.w[kaisi].enabled) << "a game is in progress";
    EXPECT_EQ(CheckInvariants(g), "");

    // The game goes on from that turn: the same presses again come to the same end.
    for (std::size_t i = redoFrom; i < c.acts.size(); ++i) {
      Do(rig, c.acts[i]);
      if (HasFatalFailure()) return;
    }
    EXPECT_EQ(Position(g), Position(before));
    EXPECT_EQ(rig.w.PausePending(), thinking);
    const Screen again = Seen(rig.w);
    EXPECT_EQ(TurnShown(again), TurnShown(beforeScreen));
    EXPECT_EQ(again.status, beforeScreen.status);
    EXPECT_EQ(rig.w[kaisi].enabled, c.over);
  }
}

// Random games, with fixed seeds, in which 待った is pressed now and then, several times in a row
// and after the end: each take-back comes back to a turn the test kept when the game passed it.
TEST(TakeBack, RandomGamesComeBackToEveryTurnTheyPassed) {
  struct Kept {
    GameState state;
    Screen screen;
    bool pass;
  };
  int takeBacks = 0;
  int beeps = 0;
  int reopened = 0;
  for (const Control choice : {Control::Option1, Control::Option2, Control::Option3}) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
      SCOPED_TRACE(std::string(ControlName(choice)) + ", seed " + std::to_string(seed));
      std::mt19937 rng(seed);
      auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
      Rig rig;
      GameState& g = rig.g();
      if (choice != Control::Option1) Choose(rig, choice);
      rig.form.Click(Control::kaisi);
      const bool twoPeople = choice == Control::Option3;
      std::vector<Kept> kept;
      for (int step = 0; step < 400; ++step) {
        if (rig.w.PausePending() && pick(4) != 0) {
          rig.w.RunPause();
        } else if (pick(6) == 0 || g.playing == 0) {
          // 待った: against the computer back past any passes to a move; between two people one
          // move or one pass.
          const bool ended = g.playing == 0;
          std::size_t keep = kept.size();
          while (!twoPeople && keep > 0 && kept[keep - 1].pass) --keep;
          const int beepsBefore = rig.w.beeps;
          const bool took = rig.form.TakeBack();
          ASSERT_EQ(took, keep > 0);
          if (!took) {
            ++beeps;
            ASSERT_EQ(rig.w.beeps, beepsBefore + 1);
            if (ended) break;
            continue;
          }
          ++takeBacks;
          reopened += ended ? 1 : 0;
          const Kept& turn = kept[keep - 1];
          ASSERT_EQ(Position(g), Position(turn.state));
          const Screen now = Seen(rig.w);
          ASSERT_EQ(TurnShown(now), TurnShown(turn.screen)) << Describe(now) << Describe(turn.screen);
          ASSERT_EQ(now.status, "");
          ASSERT_FALSE(rig.w.PausePending());
          kept.resize(keep - 1);
        } else if (!rig.w.PausePending()) {
          // The player to move: keep the turn as it is on screen, then press.
          kept.push_back({g, Seen(rig.w), g.mustPass == 1});
          if (g.mustPass == 1) {
            rig.form.MouseDown(1, 0, 5, 5);
          } else {
            const auto legal = LegalSquares(g, Opposite(g.moveColor));
            ASSERT_FALSE(legal.empty());
            const auto [c, r] = legal[static_cast<std::size_t>(pick(static_cast<int>(legal.size())))];
            rig.Press(c, r);
          }
        }
        ASSERT_EQ(CheckInvariants(g), "");
        ASSERT_EQ(rig.form.ComputerThinking(), rig.w.PausePending());
      }
    }
  }
  std::cout << takeBacks << " take-backs, " << reopened << " of them after the end, " << beeps
            << " with nothing to take back\n";
  EXPECT_GT(takeBacks, 500);
  EXPECT_GT(reopened, 20);
  EXPECT_GT(beeps, 20);
}

// ---------------------------------------------------------------------------------------------
// The transcript

TEST(Transcript, ReadsSquaresWithBlanksAndCapitalsAndTheSideThatPlaysEach) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> moves;  // square and colour, "c4W"
  };
  // Every column from a to h and every row from 1 to 8.
  const PlayedGame game = WholeGame();
  for (const char ch : std::string("abcdefgh12345678")) {
    ASSERT_NE(game.transcript.find(ch), std::string::npos) << ch << " in " << game.transcript;
  }
  const Case cases[] = {
      {"the computer's opening", "c4", {"c4W"}},
      {"three moves", "c4c3d3", {"c4W", "c3B", "d3W"}},
      {"blanks, tabs and line breaks", " c4 c3\td3\r\n", {"c4W", "c3B", "d3W"}},
      {"capitals", "C4C3D3", {"c4W", "c3B", "d3W"}},
      {"a blank inside a square", "c 4", {"c4W"}},
      {"a whole game", game.transcript, game.moves},
      {"a whole game in capitals", Capitals(game.transcript), game.moves},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TranscriptReading r = ReadTranscript(c.text);
    ASSERT_EQ(r.error, TranscriptError::None);
    EXPECT_EQ(r.at, 0);
    std::vector<std::string> got;
    for (const Move& m : r.moves) got.push_back(SquareName(m) + (m.color == WHITE ? "W" : "B"));
    EXPECT_EQ(got, c.moves);
  }
  // Where a side must pass, the same side plays twice in a row.
  const TranscriptReading passing = ReadTranscript(std::string(kWhiteMustPass));
  ASSERT_EQ(passing.error, TranscriptError::None);
  ASSERT_EQ(passing.moves.back().color, BLACK) << "a5 is black's move";
  Rig rig;
  Choose(rig, Control::Option3);
  ASSERT_TRUE(rig.form.Replay(kWhiteMustPass));
  const auto black = LegalSquares(rig.g(), BLACK);
  ASSERT_TRUE(LegalSquares(rig.g(), WHITE).empty());
  ASSERT_FALSE(black.empty());
  const Move next{static_cast<std::int16_t>(black.front().first), static_cast<std::int16_t>(black.front().second),
                  BLACK};
  const TranscriptReading twice = ReadTranscript(std::string(kWhiteMustPass) + SquareName(next));
  ASSERT_EQ(twice.error, TranscriptError::None);
  EXPECT_EQ(twice.moves.back(), next);
  EXPECT_EQ(WriteTranscript(twice.moves), std::string(kWhiteMustPass) + SquareName(next));
}

TEST(Transcript, WhatCannotBeReplayedIsRefusedWithWhereAndWhy) {
  struct Case {
    const char* name;
    std::string text;
    TranscriptError error;
    int at;
    std::string status;  // what the status line says when the text is pasted
  };
  using enum TranscriptError;
  const std::string wipeOut = std::string(kShortGame) + "c3d2";  // white has no disc left
  const std::string fullGame = WholeGame().transcript;
  ASSERT_EQ(ReadTranscript(wipeOut).error, None);
  ASSERT_EQ(ReadTranscript(fullGame).error, None);
  ASSERT_EQ(fullGame.size(), 120u) << "sixty moves fill the board";
  // clang-format off
  const Case cases[] = {
      {"empty", "", Empty, 0, "棋譜が不正：空"},
      {"only blanks", " \t\r\n ", Empty, 0, "棋譜が不正：空"},
      {"a column past h", "i4", NotASquare, 1, "棋譜が不正：1"},
      {"a column past H", "I4", NotASquare, 1, "棋譜が不正：1"},
      {"row 0", "c0", NotASquare, 1, "棋譜が不正：1"},
      {"row 9", "c9", NotASquare, 1, "棋譜が不正：1"},
      {"row 9 of a capital", "C9", NotASquare, 1, "棋譜が不正：1"},
      {"a letter without its row", "c4c", NotASquare, 2, "棋譜が不正：2"},
      {"two letters", "c4cd3", NotASquare, 2, "棋譜が不正：2"},
      {"a separator", "c4,c3", NotASquare, 2, "棋譜が不正：2"},
      {"digits first", "4c", NotASquare, 1, "棋譜が不正：1"},
      {"full-width letters", "ｃ４", NotASquare, 1, "棋譜が不正：1"},
      {"binary", std::string("c4\0\x01\xff\xfe", 6), NotASquare, 2, "棋譜が不正：2"},
      {"a word", "hello", NotASquare, 1, "棋譜が不正：1"},
      {"a square that turns nothing", "a1", NotLegal, 1, "棋譜が不正：1"},
      {"an occupied square", "d4", NotLegal, 1, "棋譜が不正：1"},
      {"the same square twice", "c4c4", NotLegal, 2, "棋譜が不正：2"},
      {"white's square at black's turn", "c4c4", NotLegal, 2, "棋譜が不正：2"},
      {"a later move that turns nothing", "c4c3d3h8", NotLegal, 4, "棋譜が不正：4"},
      {"a move after a wipe-out", wipeOut + "a1", AfterTheEnd, 17, "棋譜が不正：17"},
      {"a move after the board is full", fullGame + "a1", AfterTheEnd, static_cast<int>(fullGame.size() / 2 + 1), "棋譜が不正：61"},
      {"a huge paste", std::string(100000, ' ') + "c4", TooLong, 0, "棋譜が不正：長い"},
      {"a huge binary paste", std::string(1 << 20, '\xff'), TooLong, 0, "棋譜が不正：長い"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TranscriptReading r = ReadTranscript(c.text);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.at, c.at);
    EXPECT_TRUE(r.moves.empty());
    EXPECT_EQ(RefusalText(r), c.status);
    // Pasted, it is refused with that reason on the status line, on the plain background.
    Rig rig;
    rig.form.Click(Control::kaisi);
    EXPECT_FALSE(rig.form.Replay(c.text));
    EXPECT_EQ(rig.w[Control::Label2].caption, c.status);
    EXPECT_EQ(rig.w[Control::Label2].back, kYellow);
  }
  EXPECT_EQ(RefusalText(ReadTranscript("c4c3")), "") << "nothing to refuse";
}

// A transcript that cannot be replayed leaves the game exactly as it was, whatever it was doing,
// and says so on the status line.
TEST(Transcript, ReplayOfABadTranscriptChangesNothingButTheStatusLine) {
  struct Case {
    const char* name;
    std::function<void(Rig&)> setUp;
  };
  const Case cases[] = {
      {"before any game", [](Rig&) {}},
      {"during a game",
       [](Rig& rig) {
         rig.form.Click(Control::kaisi);
         rig.Press(3, 4);
         rig.w.RunPause();
       }},
      {"during the computer's pause",
       [](Rig& rig) {
         rig.form.Click(Control::kaisi);
         rig.Press(3, 4);
       }},
      {"after the end",
       [](Rig& rig) {
         ASSERT_TRUE(rig.form.Replay(std::string(kShortGame) + "c3d2"));
         ASSERT_EQ(rig.g().playing, 0);
       }},
  };
  const std::pair<std::string, std::string> bad[] = {{"", "棋譜が不正：空"},
                                                     {"c4c4", "棋譜が不正：2"},
                                                     {"zz", "棋譜が不正：1"},
                                                     {std::string(kShortGame) + "c3d2a1", "棋譜が不正：17"},
                                                     {std::string(5000, 'c'), "棋譜が不正：長い"}};
  for (const Case& c : cases) {
    for (const auto& [text, refusal] : bad) {
      SCOPED_TRACE(std::string(c.name) + ", '" + text.substr(0, 40) + "'");
      Rig rig;
      Rig quiet;
      c.setUp(rig);
      c.setUp(quiet);
      const GameState before = rig.g();
      const std::size_t logSize = rig.w.log.size();
      const bool pending = rig.w.PausePending();
      const std::string transcript = rig.form.Transcript();
      EXPECT_FALSE(rig.form.Replay(text));
      EXPECT_TRUE(SameState(rig.g(), before));
      EXPECT_EQ(rig.form.Transcript(), transcript);
      EXPECT_EQ(rig.w.PausePending(), pending);
      EXPECT_EQ(rig.w[Control::Label2].caption, refusal);
      EXPECT_EQ(rig.w[Control::Label2].back, kYellow);
      const std::vector<std::string> written(rig.w.log.begin() + static_cast<std::ptrdiff_t>(logSize), rig.w.log.end());
      EXPECT_THAT(written, ::testing::ElementsAre("Back Label2 255,255,0", "Caption Label2 '" + refusal + "'"));
      // A pending computer move then lands as it would have.
      if (pending) {
        rig.w.RunPause();
        quiet.w.RunPause();
        EXPECT_EQ(BoardText(rig.g()), BoardText(quiet.g()));
        EXPECT_EQ(rig.w[Control::Label2].caption, quiet.w[Control::Label2].caption);
      }
    }
  }
}

// Replaying starts a new game with the choices now selected; then the game goes on as if the
// moves had been played at the window.
TEST(Transcript, ReplayGoesOnAsTheTurnSequenceWould) {
  struct Case {
    const char* name;
    Control choice;
    std::string text;
    bool computerThinks;  // the computer's turn follows, and it answers
    int playing;
    std::int16_t mustPass;
    const char* status;
  };
  using enum Control;
  // clang-format off
  const Case cases[] = {
      {"the person first: after the person's move the computer answers", Option1, "c4", true, 1, 0, "Computer思考中"},
      {"the person first: the person's turn", Option1, "c4c3", false, 1, 0, ""},
      {"the computer first: its own opening is the transcript's", Option2, "c4", false, 1, 0, ""},
      {"the computer first: its turn", Option2, "c4c3", true, 1, 0, "Computer思考中"},
      {"two people", Option3, "c4c3d3", false, 1, 0, ""},
      {"the person must pass next", Option1, std::string(kPersonWillPass) + "a2a3", false, 1, 1, ""},
      {"two people, white must pass next", Option3, kWhiteMustPass, false, 1, 1, ""},
      {"the game ends with the transcript", Option1, std::string(kShortGame) + "c3d2", false, 0, 1, "黒の勝ち"},
      // The computer still thinks, then passes; the end comes at the end of that pause.
      {"the person wipes out the computer", Option2, std::string(kShortGame) + "c3d2", true, 1, 0, "Computer思考中"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    GameState& g = rig.g();
    if (c.choice != Option1) Choose(rig, c.choice);
    // In the middle of another game, to see that the replay starts a clean one.
    rig.form.Click(kaisi);
    rig.w.RunPause();
    rig.Press(LegalSquares(g, Opposite(g.moveColor)).front().first,
              LegalSquares(g, Opposite(g.moveColor)).front().second);
    rig.w.RunPause();
    const int started = rig.w.pausesStarted;
    rig.w.circles.clear();
    rig.w.log.clear();

    ASSERT_TRUE(rig.form.Replay(c.text));

    const TranscriptReading reading = ReadTranscript(c.text);
    EXPECT_EQ(rig.form.Transcript(), WriteTranscript(reading.moves));
    EXPECT_EQ(g.playing, c.playing);
    EXPECT_EQ(g.mustPass, c.mustPass);
    EXPECT_EQ(rig.w.PausePending(), c.computerThinks);
    EXPECT_EQ(rig.w.pausesStarted, started + (c.computerThinks ? 1 : 0)) << "no opening move of the computer";
    EXPECT_EQ(rig.w[Control::Label2].caption, c.status);
    EXPECT_EQ(rig.w[kaisi].enabled, c.playing == 0);
    EXPECT_EQ(rig.w.Calls("Clear").size(), 1u) << "one new game";
    EXPECT_EQ(Seen(rig.w).board, BoardText(g)) << "the picture is the board";
    EXPECT_EQ(CheckInvariants(g), "");
    if (c.computerThinks) {
      // The computer plays its own choice, as always.
      GameState probe = g;
      std::int16_t col = 0;
      std::int16_t row = 0;
      const bool canMove = ChooseComputerSquare(probe, col, row) > 0;
      ASSERT_TRUE(rig.w.RunPause());
      if (canMove) {
        EXPECT_EQ(rig.form.LastMove()->col, col);
        EXPECT_EQ(rig.form.LastMove()->row, row);
      }
      EXPECT_EQ(rig.form.Transcript().size(), c.text.size() + (canMove ? 2 : 0));
    }
  }
}

// Random games with fixed seeds, copied at random turns and replayed in a fresh window with the
// same choices: the same position, the same turn, the same window, the same record; and 待った
// then goes back the same way in both.
TEST(Transcript, RandomGamesCopiedAndReplayedComeOutTheSame) {
  int copies = 0;
  int duringPause = 0;
  int ended = 0;
  int afterPass = 0;
  int afterComputerPass = 0;
  int takenBack = 0;
  for (const Control choice : {Control::Option1, Control::Option2, Control::Option3}) {
    for (unsigned seed = 100; seed < 200; ++seed) {
      SCOPED_TRACE(std::string(ControlName(choice)) + ", seed " + std::to_string(seed));
      std::mt19937 rng(seed);
      auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
      Rig played;
      GameState& g = played.g();
      if (choice != Control::Option1) Choose(played, choice);
      played.form.Click(Control::kaisi);
      // Passes are not written. A copy made after a person's pass, before the next disc, replays
      // to the turn of that pass; after the computer's pass, the replayed computer passes again.
      bool personPassed = false;
      bool computerPassed = false;
      std::size_t movesSoFar = 0;
      auto placed = [&] {
        if (played.form.Transcript().size() == movesSoFar) return;
        movesSoFar = played.form.Transcript().size();
        personPassed = false;
        computerPassed = false;
      };
      for (int step = 0; step < 200; ++step) {
        placed();
        const bool over = g.playing == 0;
        if (pick(8) == 0 || over || personPassed || computerPassed) {
          const std::string text = played.form.Transcript();
          Rig replayed;
          if (choice != Control::Option1) Choose(replayed, choice);
          ASSERT_EQ(replayed.form.Replay(text), !text.empty()) << text;
          ++copies;
          auto same = [&](const char* when) {
            SCOPED_TRACE(when);
            ASSERT_EQ(Position(replayed.g()), Position(g)) << text;
            ASSERT_EQ(replayed.w.PausePending(), played.w.PausePending());
            ASSERT_EQ(replayed.form.Transcript(), played.form.Transcript());
            const Screen a = Seen(played.w);
            const Screen b = Seen(replayed.w);
            ASSERT_EQ(TurnShown(b), TurnShown(a)) << Describe(b) << Describe(a);
            ASSERT_EQ(replayed.w[Control::kaisi].enabled, played.w[Control::kaisi].enabled);
          };
          if (text.empty()) {
            // Nothing played yet: the replay is refused, and there is nothing to compare.
            ASSERT_FALSE(over);
          } else if (personPassed) {
            ++afterPass;
            ASSERT_EQ(BoardText(replayed.g()), BoardText(g));
            ASSERT_EQ(replayed.g().playing, 1);
            ASSERT_EQ(replayed.g().mustPass, 1) << "the pass is still to be made";
            ASSERT_FALSE(replayed.w.PausePending());
          } else {
            duringPause += played.w.PausePending() ? 1 : 0;
            ended += over ? 1 : 0;
            if (computerPassed) {
              ++afterComputerPass;
              ASSERT_TRUE(replayed.w.RunPause()) << "the computer's turn again";
            }
            same("after the replay");
            if (played.w.PausePending()) {
              played.w.RunPause();
              replayed.w.RunPause();
              same("after the computer's answer");
            }
            if (!over && pick(12) == 0) {
              // Both records hold the same turns: 待った goes back alike. This game ends here.
              ASSERT_EQ(replayed.form.TakeBack(), played.form.TakeBack());
              same("after 待った");
              ++takenBack;
              break;
            }
          }
          if (over) break;
          placed();
        }
        if (played.w.PausePending()) {
          if (pick(3) != 0) {
            const int beeps = played.w.beeps;
            played.w.RunPause();
            computerPassed = computerPassed || played.w.beeps > beeps;
          }
        } else if (g.playing == 1) {
          if (g.mustPass == 1) {
            played.form.MouseDown(1, 0, 5, 5);
            personPassed = true;
          } else {
            const auto legal = LegalSquares(g, Opposite(g.moveColor));
            const auto [c, r] = legal[static_cast<std::size_t>(pick(static_cast<int>(legal.size())))];
            played.Press(c, r);
          }
        }
      }
    }
  }
  std::cout << copies << " copies replayed, " << duringPause << " of them during the computer's pause, " << ended
            << " after the end, " << afterPass << " after the person's pass, " << afterComputerPass
            << " after the computer's; " << takenBack << " then taken back\n";
  EXPECT_GT(copies, 1000);
  EXPECT_GT(duringPause, 50);
  EXPECT_GT(ended, 60);
  EXPECT_GT(afterPass, 10);
  EXPECT_GT(afterComputerPass, 10);
  EXPECT_GT(takenBack, 50);
}
