// The window's buttons and the presses on the board: player choices, start and quit, the turn
// sequence with the computer and between two people, and what may happen while the computer
// thinks. Everything runs against the recording fake; a pending pause runs when a test says so.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "record/transcript.h"
#include "rules/game_state.h"
#include "tests/legal_moves.h"
#include "tests/test_support.h"
#include "window/geometry.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// Pixel centre of column or row i at the rig's cell size of 30.
float C(int i) { return static_cast<float>(i * 30) + 15.0f; }

// What a user's click on an option button does: the toolkit selects it (deselecting the other
// button of its frame) and raises its Click. Selections made by the game itself go through
// FakeWindow::Select and show in the log as "Select ...".
void Choose(Rig& rig, Control option) {
  // Option1 and Option2 make up the first frame, Option3 and Option4 the second. Both buttons of
  // the clicked frame are cleared before one is set, so one stays selected even when it already
  // was. The other frame is left alone here, because moving it is the job of the Click handler
  // under test.
  const bool first = option == Control::Option1 || option == Control::Option2;
  rig.w[first ? Control::Option1 : Control::Option3].selected = false;
  rig.w[first ? Control::Option2 : Control::Option4].selected = false;
  rig.w[option].selected = true;
  rig.form.Click(option);
}

// Raises the click without asking whether kaisi is enabled, so a test can restart a running game
// without having touched an option button first.
void Start(Rig& rig) { rig.form.Click(Control::kaisi); }

// Joins the names of the selected buttons in a fixed order, for example "Option1 Option4". A frame
// with no button or with two shows up as a different string, so one comparison covers both frames.
std::string Selected(FakeWindow& w) {
  std::string out;
  for (Control c : {Control::Option1, Control::Option2, Control::Option3, Control::Option4}) {
    if (!w[c].selected) continue;
    if (!out.empty()) out += ' ';
    out += ControlName(c);
  }
  return out;
}

// The status line texts written since log entry `from`, in order.
std::vector<std::string> Label2Since(const FakeWindow& w, std::size_t from) {
  // A caption entry is this prefix, the text and a closing quote. The opening quote belongs to the
  // prefix so that the text starts right after it.
  const std::string prefix = "Caption Label2 '";
  std::vector<std::string> out;
  for (std::size_t i = from; i < w.log.size(); ++i) {
    const std::string& e = w.log[i];
    // rfind with position 0 can match only at the start, so it tests for the prefix without
    // scanning the entry. The final minus 1 drops the closing quote: an empty caption is logged in
    // 17 characters, 16 of them prefix, which leaves 17 - 16 - 1 = 0 and yields "".
    if (e.rfind(prefix, 0) == 0) out.push_back(e.substr(prefix.size(), e.size() - prefix.size() - 1));
  }
  return out;
}

// The turn indicator is the circle right of the board, level with row 1.
const DrawnCircle* LastIndicator(const FakeWindow& w) {
  // The fake keeps the circles in drawing order, so the search runs from the back to find the one
  // now showing. The centre is 300, beyond the board's right edge at 270, and 45, which is C(1).
  // The result points into w.circles, so use it before anything more is drawn, and expect null
  // when no indicator was drawn.
  for (auto it = w.circles.rbegin(); it != w.circles.rend(); ++it) {
    if (it->x == 300.0f && it->y == 45.0f) return &*it;
  }
  return nullptr;
}

// Puts a game into a chosen position by writing its state directly. The window is not redrawn and
// playing is not touched, so call Start first. moveColor is the side that moved last: BLACK here
// means white is to move. moveMade says whether the last move turned discs, which the end check
// looks at.
void Prepare(Rig& rig, const Rows& rows, std::int16_t moveColor, std::int16_t mustPass, std::int16_t moveMade = 1) {
  GameState& g = rig.g();
  SetBoard(g, rows);
  g.moveColor = moveColor;
  g.mustPass = mustPass;
  g.moveMade = moveMade;
}

// The computer's opening move as white is always (3, 4).
// clang-format off
constexpr Rows kAfterComputerOpens = {"........", "........", "........", "..WWW...",
                                      "...WB...", "........", "........", "........"};
// clang-format on

// The first square in column-then-row order on which the side to move turns a disc, or (0, 0).
std::pair<int, int> FirstLegal(const GameState& g) {
  // moveColor names the side that has just moved, so the squares wanted are those of its opposite.
  const auto squares = LegalSquares(g, Opposite(g.moveColor));
  // Columns and rows count from 1, so (0, 0) cannot be a real square and can stand for "none".
  // Callers test the column against 0 before pressing.
  return squares.empty() ? std::pair{0, 0} : squares.front();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Option buttons

TEST(OptionButtons, SetTheFlagsAndKeepTheTwoComputerChoicesApart) {
  // Clicks are applied in order to a fresh rig, and the rest is the expected outcome. Take
  // {Option2, Option1}: Option2 gives the computer the first side, so the game moves the second
  // frame from Option4 to Option3; Option1 then takes the first side back and leaves Option3
  // alone, which ends as 0, 0 with two people playing.
  struct Case {
    const char* name;
    std::vector<Control> clicks;
    // Expected firstIsComputer and secondIsComputer. No case expects 1 for both, since the
    // computer may hold one side at most.
    int first, second;
    const char* selected;
    std::vector<std::string> byTheGame;  // selections the game makes itself
  };
  using enum Control;
  // clang-format off
  const Case cases[] = {
      {"as the window opens", {}, 0, 1, "Option1 Option4", {}},
      {"Player1 again", {Option1}, 0, 1, "Option1 Option4", {}},
      {"Computer again in the second frame", {Option4}, 0, 1, "Option1 Option4", {}},
      {"Computer first while Computer second", {Option2}, 1, 0, "Option2 Option3", {"Select Option3"}},
      {"then Computer second again", {Option2, Option4}, 0, 1, "Option1 Option4", {"Select Option3", "Select Option1"}},
      {"two people", {Option3}, 0, 0, "Option1 Option3", {}},
      {"Computer first after Player2", {Option3, Option2}, 1, 0, "Option2 Option3", {}},
      {"Player1 after Computer first", {Option2, Option1}, 0, 0, "Option1 Option3", {"Select Option3"}},
      {"Player2 after Computer first", {Option2, Option3}, 1, 0, "Option2 Option3", {"Select Option3"}},
      {"Computer second after two people", {Option3, Option4}, 0, 1, "Option1 Option4", {}},
      {"Computer first twice", {Option2, Option2}, 1, 0, "Option2 Option3", {"Select Option3"}},
  };
  // clang-format on
  for (const bool inGame : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (inGame ? ", during a game" : ", before any game"));
      Rig rig;
      if (inGame) {
        Start(rig);
        // A started game disables kaisi. Without that the later check that a click enables it
        // would prove nothing.
        ASSERT_FALSE(rig.w[Control::kaisi].enabled);
      }
      // Taken after Start, so that only what the clicks cause is searched for selections.
      const std::size_t mark = rig.w.log.size();
      for (Control click : c.clicks) {
        // The previous click has enabled kaisi, so it is disabled again to make the next click
        // prove itself, including a click on a button that was already selected.
        if (inGame) rig.w[Control::kaisi].enabled = false;
        Choose(rig, click);
        EXPECT_TRUE(rig.w[Control::kaisi].enabled) << "after " << ControlName(click);
        EXPECT_EQ(CheckInvariants(rig.g()), "");
      }
      EXPECT_EQ(rig.g().firstIsComputer, c.first);
      EXPECT_EQ(rig.g().secondIsComputer, c.second);
      EXPECT_EQ(Selected(rig.w), c.selected);
      std::vector<std::string> selects;
      for (std::size_t i = mark; i < rig.w.log.size(); ++i) {
        if (rig.w.log[i].rfind("Select ", 0) == 0) selects.push_back(rig.w.log[i]);
      }
      EXPECT_THAT(selects, ElementsAreArray(c.byTheGame));
      // Before a game kaisi is enabled with or without clicks. During a game it stays disabled
      // until the first click, so the case without clicks expects false there.
      EXPECT_EQ(rig.w[Control::kaisi].enabled, !inGame || !c.clicks.empty());
      // The choices change nothing on the board, and the game goes on.
      EXPECT_EQ(BoardText(rig.g()), BoardText(StateFrom(kOpening)));
      // Clicking an option neither starts nor stops a game.
      EXPECT_EQ(rig.g().playing, inGame ? 1 : 0);
      EXPECT_EQ(rig.g().moveColor, BLACK);
      EXPECT_FALSE(rig.w.PausePending());
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Starting a game

TEST(Start, ComputerFirstThinksThenOpensAtThreeFourAsWhite) {
  Rig rig;
  Choose(rig, Control::Option2);
  // Taken after the choice, so the status texts compared below begin with what Start writes.
  const std::size_t mark = rig.w.log.size();
  Start(rig);
  GameState& g = rig.g();
  EXPECT_EQ(g.playing, 1);
  EXPECT_FALSE(rig.w[Control::kaisi].enabled);
  // During the pause: the thinking notice, and still the opening position.
  ASSERT_TRUE(rig.w.PausePending());
  // The fake only records the length of the pause; no test waits for it. The pending step runs
  // when RunPause is called.
  EXPECT_EQ(rig.w.pauseMs, 2000);
  EXPECT_EQ(rig.w[Control::Label2].caption, "Computer思考中");
  EXPECT_EQ(rig.w[Control::Label2].fontSize, 12);
  EXPECT_EQ(BoardText(g), BoardText(StateFrom(kOpening)));
  // The move is made when the pause ends and not when it begins, so black still counts as the last
  // mover, just as in the opening position.
  EXPECT_EQ(g.moveColor, BLACK);

  ASSERT_TRUE(rig.w.RunPause());
  EXPECT_EQ(BoardText(g), BoardText(StateFrom(kAfterComputerOpens)));
  EXPECT_EQ(g.moveColor, WHITE);
  EXPECT_EQ(g.mustPass, 0);
  EXPECT_EQ(g.playing, 1);
  // Start first clears the status line, then the thinking notice replaces the empty text, and the
  // announcement comes last. The order matters, because a late clear would wipe the notice.
  EXPECT_THAT(Label2Since(rig.w, mark), ElementsAre("", "Computer思考中", "白は ( 3, 4)に"));
  // The thinking notice was written at size 12, so the announcement has to bring the size back to
  // 16.
  EXPECT_EQ(rig.w[Control::Label2].fontSize, 16);
  EXPECT_EQ(rig.w[Control::Label2].back, Palette(14));
  // The score line is written after the move, with the new totals.
  const std::vector<std::string>& log = rig.w.log;
  // Finds the announcement first, so that the search for the score line can begin there. A score
  // line written before the move would not satisfy it.
  const auto announced = std::find(log.begin(), log.end(), "Caption Label2 '白は ( 3, 4)に'");
  ASSERT_NE(announced, log.end());
  EXPECT_NE(std::find(announced, log.end(), "Caption Label1 '白： 4 黒： 1'"), log.end());
  EXPECT_EQ(rig.w[Control::Label1].caption, "白： 4 黒： 1");
  EXPECT_EQ(rig.w[Control::te].caption, "後手");
  ASSERT_NE(LastIndicator(rig.w), nullptr);
  // White has moved, so the indicator shows black's colour, the side now to move.
  EXPECT_EQ(LastIndicator(rig.w)->fill, Palette(0));
  EXPECT_EQ(rig.w.beeps, 0);
  EXPECT_FALSE(rig.w.PausePending());
  EXPECT_EQ(CheckInvariants(g), "");

  // The person plays black and the computer answers.
  rig.Press(3, 3);
  // Black may play (3, 3) because the white disc on (4, 4) lies between it and the black disc on
  // (5, 5).
  EXPECT_EQ(g.board[3][3], BLACK);
  EXPECT_TRUE(rig.w.PausePending());
}

// The rig opens with Option1 and Option4 selected, the person first and the computer second, so
// this test needs no choice before Start.
TEST(Start, PersonFirstWaitsForThePersonsMove) {
  Rig rig;
  Start(rig);
  GameState& g = rig.g();
  EXPECT_EQ(g.playing, 1);
  EXPECT_FALSE(rig.w[Control::kaisi].enabled);
  EXPECT_FALSE(rig.w.PausePending());
  // Checks the count as well as PausePending, so a pause that was begun and then dropped would be
  // noticed too.
  EXPECT_EQ(rig.w.pausesStarted, 0);
  EXPECT_EQ(BoardText(g), BoardText(StateFrom(kOpening)));
  EXPECT_EQ(g.moveColor, BLACK);
  EXPECT_EQ(g.mustPass, 0);
  EXPECT_EQ(rig.w[Control::te].caption, "先手");
  EXPECT_EQ(rig.w[Control::Label2].caption, "");
  ASSERT_NE(LastIndicator(rig.w), nullptr);
  // White moves first, so the indicator starts as the white disc and the label beside it reads 先手.
  EXPECT_EQ(LastIndicator(rig.w)->fill, Palette(15));

  // The person's move as white, shown at once; then the computer thinks.
  rig.Press(3, 4);
  // White on (3, 4) encloses the black disc on (4, 4) against the white one on (5, 4). Two white
  // discs become four and two black ones become one.
  EXPECT_EQ(g.board[3][4], WHITE);
  EXPECT_EQ(g.board[4][4], WHITE);
  EXPECT_EQ(rig.w[Control::Label1].caption, "白： 4 黒： 1");
  // The forced repaint puts the new score on screen before the pause begins. One repaint is
  // expected for one accepted move.
  EXPECT_EQ(rig.w[Control::Label1].repaints, 1);
  EXPECT_EQ(rig.w[Control::te].caption, "後手");
  ASSERT_TRUE(rig.w.PausePending());
  EXPECT_EQ(rig.w[Control::Label2].caption, "Computer思考中");
  // A copy and not a reference, because g itself changes when the pause runs.
  const GameState beforeAnswer = g;
  ASSERT_TRUE(rig.w.RunPause());
  // The computer answered as black, at the square it announced.
  EXPECT_EQ(g.moveColor, BLACK);
  int placed = 0;
  for (int c = 1; c <= 8; ++c) {
    for (int r = 1; r <= 8; ++r) {
      // Looks for a square that was empty before and is filled now. Turned discs were not empty
      // before, so they are passed over and just the newly placed disc is examined.
      if (beforeAnswer.board[c][r] != EMPTY || g.board[c][r] == EMPTY) continue;
      ++placed;
      EXPECT_EQ(g.board[c][r], BLACK);
      // The square is announced as column, then row. NumberText brings its own leading space,
      // which gives "黒は ( 3, 3)に" for (3, 3).
      EXPECT_EQ(rig.w[Control::Label2].caption, "黒は (" + NumberText(c) + "," + NumberText(r) + ")に");
    }
  }
  // Without this count the loop would also pass if the computer had placed nothing.
  EXPECT_EQ(placed, 1);
  // Turning changes a disc's colour but not the total: four opening discs and one from each side
  // make 6.
  EXPECT_EQ(g.discCount[BLACK] + g.discCount[WHITE], 6);
  // The score line follows the computer's answer at once.
  EXPECT_EQ(rig.w[Control::Label1].caption,
            "白：" + NumberText(g.discCount[WHITE]) + " 黒：" + NumberText(g.discCount[BLACK]));
  EXPECT_EQ(g.mustPass, 0);
  EXPECT_EQ(g.playing, 1);
  EXPECT_EQ(CheckInvariants(g), "");
}

// Plays a few moves under one set of choices, changes them, presses kaisi again and checks two
// things: that the position is back at the opening, and that the sides are the newly chosen ones.
TEST(Start, KaisiDuringAGameStartsAgainWithTheChoicesNowSelected) {
  struct Case {
    const char* name;
    // Clicks before the first start, and clicks during that game. Which frame moves depends on
    // what went before: after Option2 the second frame stands on Option3, so a later Option1 alone
    // gives two people.
    std::vector<Control> before, during;
    // Whether a pause is pending right after the second start, and whether one is pending after
    // the next press on the board.
    bool computerOpens, computerAnswers;
  };
  using enum Control;
  // clang-format off
  const Case cases[] = {
      {"person first, then Computer first", {}, {Option2}, true, true},
      {"Computer first, then Computer second", {Option2}, {Option4}, false, true},
      {"Computer first, then two people", {Option2}, {Option1}, false, false},
      {"against the computer, then two people", {}, {Option3}, false, false},
      {"two people, then Computer second", {Option3}, {Option4}, false, true},
      {"two people, then Computer first", {Option3}, {Option2}, true, true},
      {"nothing changed", {}, {}, false, true},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    GameState& g = rig.g();
    for (Control click : c.before) Choose(rig, click);
    Start(rig);
    // Play into the game a little.
    for (int i = 0; i < 3; ++i) {
      // The result is ignored on purpose. Against the computer this lets it move; between two
      // people there is no pause to run, and the next press belongs to the other colour.
      rig.w.RunPause();
      const auto [col, row] = FirstLegal(g);
      // Guards the press: for (0, 0) it would land on the corner of the number strips and play
      // nothing.
      ASSERT_NE(col, 0);
      rig.Press(col, row);
    }
    // Completes the computer's answer to the third press, so that the restart is made outside a
    // pause. Restarting within one is covered by the Pause tests.
    rig.w.RunPause();
    // The position must differ from the opening here, or finding the opening after the restart
    // would say nothing.
    ASSERT_NE(BoardText(g), BoardText(StateFrom(kOpening)));

    for (Control click : c.during) Choose(rig, click);
    Start(rig);
    EXPECT_EQ(BoardText(g), BoardText(StateFrom(kOpening)));
    EXPECT_EQ(g.discCount[BLACK], 2);
    EXPECT_EQ(g.discCount[WHITE], 2);
    EXPECT_EQ(g.moveColor, BLACK);
    EXPECT_EQ(g.mustPass, 0);
    EXPECT_EQ(g.playing, 1);
    EXPECT_FALSE(rig.w[Control::kaisi].enabled);
    EXPECT_EQ(rig.w[Control::te].caption, "先手");
    EXPECT_EQ(rig.w.PausePending(), c.computerOpens);
    EXPECT_EQ(rig.w[Control::Label2].caption, c.computerOpens ? "Computer思考中" : "");
    if (c.computerOpens) {
      ASSERT_TRUE(rig.w.RunPause());
      // The computer holds the first side and therefore plays white, which leaves the person below
      // to move as black.
      EXPECT_EQ(g.board[3][4], WHITE);
      EXPECT_EQ(g.moveColor, WHITE);
    }
    // Finds a square for whichever side is to move now: black if the computer has opened,
    // otherwise white.
    const auto [col, row] = FirstLegal(g);
    rig.Press(col, row);
    EXPECT_NE(g.board[col][row], EMPTY);
    EXPECT_EQ(rig.w.PausePending(), c.computerAnswers);
    EXPECT_EQ(CheckInvariants(g), "");
  }
}

// A choice changes firstIsComputer and secondIsComputer at once, but a running game keeps the
// sides it was started with. If a press consulted the new flags, the first block would lose the
// computer's answer and the second would gain one.
TEST(Start, ChoicesChangedDuringAGameWaitForTheNextStart) {
  {
    SCOPED_TRACE("against the computer, Player2 chosen mid-game: the computer still answers");
    Rig rig;
    Start(rig);
    rig.Press(3, 4);
    ASSERT_TRUE(rig.w.RunPause());
    Choose(rig, Control::Option3);
    const auto [col, row] = FirstLegal(rig.g());
    rig.Press(col, row);
    // Both flags are 0 after choosing Option3, yet the pause still comes, because this game began
    // against the computer.
    EXPECT_TRUE(rig.w.PausePending());
    EXPECT_EQ(rig.w[Control::Label2].caption, "Computer思考中");
  }
  {
    SCOPED_TRACE("two people, Computer chosen mid-game: still no computer");
    Rig rig;
    Choose(rig, Control::Option3);
    Start(rig);
    rig.Press(3, 4);
    // Both frames are clicked in turn, so the computer is chosen once for each side while two
    // people are playing.
    Choose(rig, Control::Option4);
    Choose(rig, Control::Option2);
    rig.Press(3, 3);
    EXPECT_EQ(rig.g().board[3][3], BLACK);
    EXPECT_FALSE(rig.w.PausePending());
    // Not even a pause that was started and cancelled again is allowed.
    EXPECT_EQ(rig.w.pausesStarted, 0);
  }
}

// ---------------------------------------------------------------------------------------------
// Quitting

TEST(Owari, EndsTheProgramAtAnyMoment) {
  struct Case {
    const char* name;
    // Brings a fresh rig to the moment at which owari is clicked. The assertion inside one of
    // these functions leaves that function only, not the test.
    std::function<void(Rig&)> setUp;
  };
  // clang-format off
  const Case cases[] = {
      {"before any game", [](Rig&) {}},
      {"during a game", [](Rig& rig) { Start(rig); rig.Press(3, 4); rig.w.RunPause(); }},
      {"after a game", [](Rig& rig) {
         Start(rig);
         Prepare(rig, {"BW......", "........", "........", "........", "........", "........", "........",
                       "........"},
                 BLACK, 1, 1);
         // White has no square and the pass flag is set, so this press is the pass. In the pause
         // that follows, black plays (3, 1), turns the disc on (2, 1), and the game is over
         // because white has none left.
         rig.Press(1, 8);
         rig.w.RunPause();
         ASSERT_EQ(rig.g().playing, 0);
       }},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    c.setUp(rig);
    rig.form.Click(Control::owari);
    EXPECT_EQ(rig.w.quits, 1);
    // None of these moments lies inside a pause. Cancelling a pending one is checked in the Pause
    // tests.
    EXPECT_FALSE(rig.w.PausePending());
  }
}

// ---------------------------------------------------------------------------------------------
// Presses on the board

TEST(Press, IgnoredWhileNoGameIsInProgress) {
  Rig rig;
  // The log records what reaches the window, so an unchanged length means that nothing was written
  // or drawn for the ignored presses.
  const std::size_t before = rig.w.log.size();
  rig.Press(3, 4);
  rig.Press(3, 4, 2);
  rig.form.MouseDown(1, 0, 5, 5);
  EXPECT_EQ(rig.w.log.size(), before);
  EXPECT_EQ(BoardText(rig.g()), BoardText(StateFrom(kOpening)));
  EXPECT_EQ(rig.g().moveColor, BLACK);
  EXPECT_EQ(rig.g().playing, 0);
}

// Divides dropped presses into two kinds. Those off the board or on a disc leave no trace at all,
// while those on an empty square that turns nothing are tried and taken back, which shows as a
// rewritten score line.
TEST(Press, ThatCannotBeAMoveChangesNothing) {
  struct Case {
    const char* name;
    // Window pixels. With cells of 30, the strips take 0 up to 30 and the board 30 up to 270, so
    // 270 is already outside. Dividing and cutting off the fraction gives the square: 89.99 falls
    // in column 2, where white turns nothing, though column 3 beginning at 90 would play.
    float x, y;
    int button;
    bool onAnEmptySquare;  // then the score line is rewritten and repainted before the take-back
  };
  // clang-format off
  const Case cases[] = {
      {"number strip left of row 4", 15, C(4), 1, false},
      {"number strip above column 3", C(3), 15, 1, false},
      {"the corner of the two strips", 0, 0, 2, false},
      {"first pixel right of the board", 270, C(4), 1, false},
      {"far right of the board", 390, C(5), 4, false},
      {"first pixel below the board", C(4), 270, 1, false},
      {"far below the board", C(3), 321, 2, false},
      {"black disc", C(4), C(4), 1, false},
      {"white disc", C(5), C(4), 2, false},
      {"empty corner far from the discs", C(1), C(1), 1, true},
      {"empty square next to the discs that turns nothing", C(3), C(3), 2, true},
      {"last pixel left of a square that would play", 89.99f, C(4), 1, true},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    Start(rig);
    GameState& g = rig.g();
    // Taken after Start, so that the log entries compared below belong to this one press.
    const std::size_t mark = rig.w.log.size();
    rig.form.MouseDown(c.button, 0, c.x, c.y);
    EXPECT_EQ(BoardText(g), BoardText(StateFrom(kOpening)));
    EXPECT_EQ(g.moveColor, BLACK);
    EXPECT_EQ(g.discCount[BLACK], 2);
    EXPECT_EQ(g.discCount[WHITE], 2);
    EXPECT_EQ(g.mustPass, 0);
    EXPECT_EQ(g.playing, 1);
    EXPECT_FALSE(rig.w.PausePending());
    const std::vector<std::string> delta(rig.w.log.begin() + static_cast<std::ptrdiff_t>(mark), rig.w.log.end());
    if (c.onAnEmptySquare) {
      // The press was tried as a move and turned no disc, so the flag goes to 0 although the board
      // and the turn are as before.
      EXPECT_EQ(g.moveMade, 0);
      // The score is written with unchanged totals, and nothing else follows: no status text, no
      // indicator, no turn label.
      EXPECT_THAT(delta, ElementsAre("Caption Label1 '白： 2 黒： 2'", "Repaint Label1"));
    } else {
      EXPECT_THAT(delta, IsEmpty());
    }
    EXPECT_EQ(CheckInvariants(g), "");
    // The person can still play.
    rig.Press(3, 4);
    EXPECT_EQ(g.board[3][4], WHITE);
  }
}

// Each of white's four opening squares is tried: (3, 4), (4, 3), (6, 5) and (5, 6). Each turns
// exactly one disc, so one set of expected totals, 4 and 1, serves every case.
TEST(Press, AnyButtonPlaysAndTheSquareFollowsThePixel) {
  struct Case {
    const char* name;
    // Passed through to MouseDown as they are. The cases vary them to show that neither the button
    // nor a shift state alters the move.
    int button, shift;
    // The edges matter here. Column 3 runs from 90 up to but not including 120, so both 90 and
    // 119.99 must give 3, and row 4 likewise takes 120 and 149.99.
    float x, y;
    int col, row;
  };
  // clang-format off
  const Case cases[] = {
      {"left button", 1, 0, C(3), C(4), 3, 4},
      {"right button", 2, 0, C(4), C(3), 4, 3},
      {"middle button with shift", 4, 1, C(6), C(5), 6, 5},
      {"first pixel of the square", 1, 0, 90, 120, 3, 4},
      {"last pixel of the square", 2, 0, 119.99f, 149.99f, 3, 4},
      {"first pixel of the square below", 1, 2, 150, 180, 5, 6},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    Start(rig);
    GameState& g = rig.g();
    rig.form.MouseDown(c.button, c.shift, c.x, c.y);
    EXPECT_EQ(g.board[c.col][c.row], WHITE);
    EXPECT_EQ(g.discCount[WHITE], 4);
    EXPECT_EQ(g.discCount[BLACK], 1);
    EXPECT_EQ(g.moveColor, WHITE);
    EXPECT_EQ(rig.w[Control::Label1].caption, "白： 4 黒： 1");
    EXPECT_EQ(rig.w[Control::Label1].repaints, 1);
    EXPECT_EQ(rig.w[Control::te].caption, "後手");
    ASSERT_NE(LastIndicator(rig.w), nullptr);
    EXPECT_EQ(LastIndicator(rig.w)->fill, Palette(0));
    EXPECT_TRUE(rig.w.PausePending());
    EXPECT_EQ(CheckInvariants(g), "");
  }
}

TEST(Press, DroppedPressStillRunsThePassAndEndChecks) {
  // White to move has no square that turns a disc, but the flag says otherwise (nothing has
  // checked yet): a press off the board finds out, and the next press is the pass.
  const Rows rows = {"BW......", "........", "........", "........", "........", "........", "........", "........"};
  {
    SCOPED_TRACE("the last move turned discs: the game goes on");
    Rig rig;
    Start(rig);
    // mustPass is 0 although white has no square, and moveMade is 1. This is the state in which
    // the check has something to find out.
    Prepare(rig, rows, BLACK, 0, 1);
    rig.form.MouseDown(1, 0, 300, 300);
    EXPECT_EQ(rig.g().mustPass, 1);
    EXPECT_EQ(rig.g().playing, 1);
    // With the flag now set, the press counts as white's pass although (6, 6) is an empty square
    // that turns nothing.
    rig.Press(6, 6);
    EXPECT_EQ(rig.w[Control::Label2].caption, "Computer思考中");
    // The pass uses up white's turn, so white becomes the last mover without having placed a disc.
    EXPECT_EQ(rig.g().moveColor, WHITE);
  }
  {
    SCOPED_TRACE("nothing turned last: neither side can go on, the game ends");
    Rig rig;
    Start(rig);
    // The two discs are far apart, so neither side can turn anything. The difference from the
    // block above is moveMade at 0: being stuck after a last move that turned nothing ends the
    // game at once instead of waiting for a pass.
    Prepare(rig, {"B......W", "........", "........", "........", "........", "........", "........", "........"},
            BLACK, 0, 0);
    rig.form.MouseDown(1, 0, 15, 15);
    EXPECT_EQ(rig.g().mustPass, 1);
    EXPECT_EQ(rig.g().playing, 0);
    EXPECT_EQ(rig.w[Control::Label2].caption, "引き分け");
  }
}

TEST(Press, WhenThePersonMustPassAnyPressIsThePass) {
  // clang-format off
  const Rows whiteStuck = {"BW......", "........", "........", "........", "........", "........", "........", "........"};
  // clang-format on
  // clang-format off
  const Rows blackStuck = {"WB......", "........", "........", "........", "........", "........", "........", "........"};
  // clang-format on
  struct Case {
    const char* name;
    // Decides the person's colour: black when the computer is first, otherwise white.
    bool computerFirst;
    const Rows* rows;
    float x, y;
    const char* notice;
    int indicator;   // palette index of the side now to move, the computer
    const char* te;  // the label beside it, naming the same side
    // Null where the game goes on after the computer's answer. That is the case with the opening
    // position, where white could in fact move: the flag alone makes the press a pass.
    const char* result;
  };
  // clang-format off
  const Case cases[] = {
      {"white on an empty square", false, &whiteStuck, C(5), C(5), "白はパス", 0, "後手", "黒の勝ち"},
      {"white on the number strip", false, &whiteStuck, 10, C(2), "白はパス", 0, "後手", "黒の勝ち"},
      {"white on an occupied square", false, &whiteStuck, C(2), C(1), "白はパス", 0, "後手", "黒の勝ち"},
      {"white below the board", false, &whiteStuck, C(4), 300, "白はパス", 0, "後手", "黒の勝ち"},
      {"black against the computer's white", true, &blackStuck, C(6), C(6), "黒はパス", 15, "先手", "白の勝ち"},
      {"the square under the pointer is not looked at", false, &kOpening, C(3), C(4), "白はパス", 0, "後手", nullptr},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    GameState& g = rig.g();
    if (c.computerFirst) Choose(rig, Control::Option2);
    Start(rig);
    // Lets the computer make its opening move if it is first. Otherwise no pause is pending and
    // the call does nothing.
    rig.w.RunPause();
    // The computer's colour. With the computer as the last mover, the turn being passed is the
    // person's.
    const std::int16_t lastMover = c.computerFirst ? WHITE : BLACK;
    Prepare(rig, *c.rows, lastMover, 1);
    const std::string before = BoardText(g);
    const std::size_t mark = rig.w.log.size();
    // Compared again after the press, since the person's own pass makes no sound. A pass by the
    // computer does beep, as the endings further down expect.
    const int beeps = rig.w.beeps;
    rig.form.MouseDown(1, 0, c.x, c.y);

    EXPECT_EQ(BoardText(g), before);
    // The turn changes hands although the board is the same as before.
    EXPECT_EQ(g.moveColor, Opposite(lastMover));
    EXPECT_THAT(Label2Since(rig.w, mark), ElementsAre(c.notice, "Computer思考中"));
    EXPECT_EQ(rig.w[Control::Label2].back, Palette(13));
    ASSERT_NE(LastIndicator(rig.w), nullptr);
    EXPECT_EQ(LastIndicator(rig.w)->fill, Palette(c.indicator));
    EXPECT_EQ(rig.w[Control::te].caption, c.te);
    EXPECT_EQ(rig.w.beeps, beeps);
    ASSERT_TRUE(rig.w.PausePending());

    ASSERT_TRUE(rig.w.RunPause());
    // The computer has answered, so it is the last mover once more, and moveMade at 1 shows that
    // its move turned discs.
    EXPECT_EQ(g.moveColor, lastMover);
    EXPECT_EQ(g.moveMade, 1);
    if (c.result != nullptr) {
      EXPECT_EQ(g.playing, 0);
      EXPECT_EQ(rig.w[Control::Label2].caption, c.result);
      EXPECT_TRUE(rig.w[Control::kaisi].enabled);
    }
    EXPECT_EQ(CheckInvariants(g), "");
  }
}

// ---------------------------------------------------------------------------------------------
// The end of a game, against the computer and between two people

namespace {

// One press of an ending, and what the window and the game must show once that press and any pause
// it causes are done.
struct Step {
  // Pixels rather than a square, because some steps press outside the board to pass.
  float x, y;
  std::vector<std::string> status;  // status line texts written during the press and its pause
  int playing;
  const char* te;
};

// A position shortly before the end, the presses that finish it, and the final totals. moveMade
// keeps Prepare's default of 1, so the last move before the first press counts as having turned
// discs.
struct Ending {
  const char* name;
  bool twoPeople;
  Rows rows;
  std::int16_t moveColor;  // the side that moved last
  std::int16_t mustPass;
  std::vector<Step> steps;
  int white, black;
  // Total over the whole ending. It is 3 in the endings where the computer passes and 0 in the
  // others, so passes by people are silent.
  int beeps;
};

// Runs one ending on its own rig. A failed assertion returns from this function only, so the
// caller's loop still goes on to the next ending.
void PlayEnding(const Ending& e) {
  Rig rig;
  GameState& g = rig.g();
  if (e.twoPeople) Choose(rig, Control::Option3);
  Start(rig);
  Prepare(rig, e.rows, e.moveColor, e.mustPass);
  for (std::size_t i = 0; i < e.steps.size(); ++i) {
    const Step& s = e.steps[i];
    SCOPED_TRACE("press " + std::to_string(i + 1));
    // Each listed press must find the game still running, so an ending that comes a step too early
    // is reported at that step.
    ASSERT_EQ(g.playing, 1);
    const std::size_t mark = rig.w.log.size();
    // The loop after the press runs pauses until none is pending, so the texts collected for the
    // step include the computer's announcement or its pass.
    rig.form.MouseDown(1, 0, s.x, s.y);
    while (rig.w.PausePending()) rig.w.RunPause();
    EXPECT_THAT(Label2Since(rig.w, mark), ElementsAreArray(s.status));
    EXPECT_EQ(g.playing, s.playing);
    EXPECT_EQ(rig.w[Control::te].caption, s.te);
    ASSERT_NE(LastIndicator(rig.w), nullptr);
    // The indicator follows from the last mover even when the game is over: after a move by black
    // it is the white disc, after one by white the black disc.
    EXPECT_EQ(LastIndicator(rig.w)->fill, Palette(16 - g.moveColor));
    EXPECT_EQ(CheckInvariants(g), "");
  }
  EXPECT_EQ(g.playing, 0);
  EXPECT_EQ(g.discCount[WHITE], e.white);
  EXPECT_EQ(g.discCount[BLACK], e.black);
  EXPECT_EQ(rig.w[Control::Label2].back, Palette(11));
  EXPECT_TRUE(rig.w[Control::kaisi].enabled);
  EXPECT_EQ(rig.w.beeps, e.beeps);
  if (e.twoPeople) {
    // Stricter than finding no pause pending, because the loop above would have run one without a
    // trace.
    EXPECT_EQ(rig.w.pausesStarted, 0);
  }

  // After the end, presses change nothing until a new game starts.
  const std::string board = BoardText(g);
  const std::size_t logSize = rig.w.log.size();
  const auto [col, row] = FirstLegal(g);
  // A finished position may have no square that plays. FirstLegal then gives (0, 0) and this press
  // is left out; the fixed presses below are made in any case.
  if (col != 0) rig.Press(col, row);
  rig.Press(1, 1, 2);
  rig.form.MouseDown(1, 0, 15, 15);
  rig.form.MouseDown(1, 0, 300, 300);
  EXPECT_EQ(rig.w.log.size(), logSize);
  EXPECT_EQ(BoardText(g), board);
  EXPECT_FALSE(rig.w.PausePending());
}

// Two empty squares: white's move leaves the last one to the computer.
// clang-format off
const Rows kTwoEmpty = {"..BWWWWW", "WBBBBBBB", "BBBBBBBB", "BBBBBBBB",
                        "BBBBBBBB", "BBBBBBBB", "BBBBBBBB", "BBBBBBBB"};
// One empty square, (1, 1): only black turns a disc there.
const Rows kOneEmptyBlacks = {".WBBBBBB", "BBWWWWWW", "BWBWWWWW", "BWWBWWWW",
                              "BWWWBWWW", "BWWWWBWW", "BWWWWWBW", "BWWWWWWB"};
// One empty square, (1, 1), where white encloses the black disc on (2, 1) against (3, 1). The
// column and the diagonal from there are black to the edge, so nothing else turns, and the end is
// 8 white and 56 black.
const Rows kOneEmptyWhites = {".BWWWWWW", "BBBBBBBB", "BBBBBBBB", "BBBBBBBB",
                              "BBBBBBBB", "BBBBBBBB", "BBBBBBBB", "BBBBBBBB"};

}  // namespace

TEST(GameEnd, TheFiveWaysAgainstTheComputer) {
  // Being stuck shows at the passes and not at the move before. In the fourth ending white on (1,
  // 1) turns (2, 1), the computer finds no square and passes, and as white has none either the
  // game ends 3 to 1. In the fifth the game is still running after the computer's (5, 1): white's
  // pass comes first, then the computer's, and then the result.
  const Ending endings[] = {
      {"the person's move fills the board", false, kOneEmptyWhites, BLACK, 0,
       {{C(1), C(1), {"黒の勝ち"}, 0, "後手"}}, 8, 56, 0},
      {"the computer's move fills the board", false, kTwoEmpty, BLACK, 0,
       {{C(2), C(1), {"Computer思考中", "黒は ( 1, 1)に", "黒の勝ち"}, 0, "先手"}}, 7, 57, 0},
      {"the computer's move wipes out white", false,
       {"........", "........", "........", "B.BW....", "........", "........", "........", "........"}, BLACK, 0,
       {{C(2), C(4), {"Computer思考中", "黒は ( 5, 4)に", "黒の勝ち"}, 0, "先手"}}, 0, 5, 0},
      {"after the person's move neither side can move", false,
       {".BW.....", "........", "........", "........", "........", "........", "........", ".......B"}, BLACK, 0,
       {{C(1), C(1), {"Computer思考中", "黒はパス", "白の勝ち"}, 0, "先手"}}, 3, 1, 3},
      {"after the computer's move neither side can move", false,
       {"BWB.....", "........", "........", "........", "........", "........", "........", ".......W"}, BLACK, 0,
       {{C(4), C(1), {"Computer思考中", "黒は ( 5, 1)に"}, 1, "先手"},
        {C(7), C(7), {"白はパス", "Computer思考中", "黒はパス", "黒の勝ち"}, 0, "先手"}},
       1, 5, 3},
      {"the person passes and the computer's answer fills the board", false, kOneEmptyBlacks, BLACK, 1,
       {{300, 15, {"白はパス", "Computer思考中", "黒は ( 1, 1)に", "白の勝ち"}, 0, "先手"}}, 42, 22, 0},
  };
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.name);
    PlayEnding(e);
  }
}

TEST(GameEnd, TwoPeople) {
  // Here each move begins its status texts with an empty one, since no computer announces
  // anything, while a pass writes its notice directly. A move that leaves both sides stuck does
  // not end the game: the stuck player still has to press, and that pass brings the result.
  const Ending endings[] = {
      {"black's move fills the board", true, kOneEmptyBlacks, WHITE, 0, {{C(1), C(1), {"", "白の勝ち"}, 0, "先手"}}, 42, 22,
       0},
      {"white's move fills the board", true, kOneEmptyWhites, BLACK, 0, {{C(1), C(1), {"", "黒の勝ち"}, 0, "後手"}}, 8, 56,
       0},
      {"black wipes out white", true,
       {"........", "........", "........", "BWWW....", "........", "........", "........", "........"}, WHITE, 0,
       {{C(5), C(4), {"", "黒の勝ち"}, 0, "先手"}}, 0, 5, 0},
      {"neither can move after white's move: black's pass ends the game", true,
       {".BW.....", "........", "........", "........", "........", "........", "........", ".......B"}, BLACK, 0,
       {{C(1), C(1), {""}, 1, "後手"}, {C(6), C(6), {"黒はパス", "白の勝ち"}, 0, "先手"}}, 3, 1, 0},
      {"neither can move and white must pass: the game ends at that press", true,
       {"B......W", "........", "........", "........", "........", "........", "........", "........"}, BLACK, 1,
       {{15, 15, {"白はパス", "引き分け"}, 0, "後手"}}, 1, 1, 0},
      {"white passes, then black plays on and wipes out white", true,
       {"BW......", "........", "........", "........", "........", "........", "........", "........"}, BLACK, 1,
       {{C(5), C(5), {"白はパス"}, 1, "後手"}, {C(3), C(1), {"", "黒の勝ち"}, 0, "先手"}}, 0, 3, 0},
  };
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.name);
    PlayEnding(e);
  }
}

TEST(TwoPeople, TakeTurnsFromTheOpeningWithoutTheComputer) {
  Rig rig;
  GameState& g = rig.g();
  Choose(rig, Control::Option3);
  Start(rig);
  EXPECT_FALSE(rig.w.PausePending());
  rig.Press(3, 4);
  // The second frame on Option3 is enough for two people, as the first already stands on Option1.
  EXPECT_EQ(g.board[3][4], WHITE);
  EXPECT_EQ(g.moveColor, WHITE);
  EXPECT_EQ(rig.w[Control::te].caption, "後手");
  EXPECT_EQ(LastIndicator(rig.w)->fill, Palette(0));
  EXPECT_FALSE(rig.w.PausePending());
  // A press that turns nothing leaves black to move.
  rig.Press(1, 1);
  // White is still the last mover, so the turn did not change and black may try another square.
  EXPECT_EQ(g.moveColor, WHITE);
  rig.Press(3, 3, 2);
  EXPECT_EQ(g.board[3][3], BLACK);
  // Black on (3, 3) encloses this disc against (5, 5). From 4 and 1, black gains the placed disc
  // and the turned one and white loses one, which makes the 3 and 3 checked below.
  EXPECT_EQ(g.board[4][4], BLACK);
  EXPECT_EQ(g.moveColor, BLACK);
  EXPECT_EQ(rig.w[Control::te].caption, "先手");
  EXPECT_EQ(LastIndicator(rig.w)->fill, Palette(15));
  EXPECT_EQ(rig.w[Control::Label1].caption, "白： 3 黒： 3");
  EXPECT_EQ(rig.w[Control::Label2].caption, "");
  EXPECT_EQ(rig.w.pausesStarted, 0);
  EXPECT_EQ(CheckInvariants(g), "");
}

// Between two people the pass notice describes the pass alone: the next move makes the status
// line plain again, and a second pass shows its own notice.
TEST(TwoPeople, APassNoticeLastsUntilTheNextMove) {
  Rig rig;
  GameState& g = rig.g();
  Choose(rig, Control::Option3);
  Start(rig);
  // White has no move; black can play (3, 1) and, after it, white still cannot move.
  Prepare(rig, {"BW......", "........", "........", "........", "........", "........", "........", "......WB"}, BLACK,
          1);
  // The flag is set, so this is white's pass, whatever square is pressed.
  rig.Press(6, 6);
  EXPECT_EQ(rig.w[Control::Label2].caption, "白はパス");
  EXPECT_EQ(rig.w[Control::Label2].back, Palette(13));
  rig.Press(3, 1);
  // Black encloses the white disc on (2, 1) against the corner. White's last disc, on (7, 8), has
  // only the black corner beside it, so white is stuck again.
  ASSERT_EQ(g.board[3][1], BLACK);
  EXPECT_EQ(rig.w[Control::Label2].caption, "");
  // The background has to go back to the plain colour along with the text, or the empty line would
  // keep the colour of the pass notice.
  EXPECT_EQ(rig.w[Control::Label2].back, kYellow);
  // The game goes on because black can still take the disc on (7, 8) by playing (6, 8).
  ASSERT_EQ(g.playing, 1);
  ASSERT_EQ(g.mustPass, 1);
  rig.Press(6, 6);
  EXPECT_EQ(rig.w[Control::Label2].caption, "白はパス");
  EXPECT_EQ(rig.w[Control::Label2].back, Palette(13));
  // A press that turns nothing is no move: the notice stays.
  rig.Press(8, 1);
  // Black has a square, so the press was tried as a move and not taken as a pass. It turned
  // nothing and was taken back.
  EXPECT_EQ(g.board[8][1], EMPTY);
  EXPECT_EQ(rig.w[Control::Label2].caption, "白はパス");
  EXPECT_EQ(CheckInvariants(g), "");
}

// ---------------------------------------------------------------------------------------------
// The turn label beside the indicator: it names the side to move, after a pass as after a move

namespace {

// Games found by playing at random. The person (white) moves h8 next, and the computer then has
// no square.
constexpr const char* kComputerWillPass = "f5d6c3d3c4f3f4f6d2d1c6c5g6h7e2c2e6b6g4h3f7e8f8g8h6h5h4f2";
// The person (white) plays a2, the computer answers a3, and the person must pass.
constexpr const char* kPersonWillPass = "e6d6c3d3c2f4c6b1d2c4g3e1b4a5d1c1b3a4b2c5b5a1";
// Two people: white has no square to play.
constexpr const char* kWhiteMustPass = "f5f6c4c5f7b3b4b5a4a3c6c3b2a5";

// Writes a square as transcripts do: (3, 4) becomes "c4". Both numbers must be 1 to 8, so a (0, 0)
// from FirstLegal has to be ruled out first. The casts are needed because adding an int to a char
// gives an int, which the braces would not narrow.
std::string SquareName(std::pair<int, int> square) {
  return {static_cast<char>('a' + square.first - 1), static_cast<char>('0' + square.second)};
}

// The label the indicator's colour calls for: the white disc is the first player's.
std::string LabelOfIndicator(const FakeWindow& w) {
  const DrawnCircle* indicator = LastIndicator(w);
  // A text that matches no label, so a missing indicator fails the comparison instead of being
  // dereferenced.
  if (indicator == nullptr) return "no indicator";
  return indicator->fill == Palette(15) ? "先手" : "後手";
}

struct LabelStep {
  // Move presses a square that plays, Pass presses while the pass flag is set, Answer runs the
  // computer's pause, which may turn out to be a pass, and TakeBack undoes.
  enum Kind { Move, Pass, Answer, TakeBack } kind;
  const char* te;                // the label after the step
  const char* square = nullptr;  // for a move; nullptr: the first square that plays
};

}  // namespace

TEST(TurnLabel, NamesTheSideToMoveAfterEveryPassAndAfterTakeBack) {
  struct Case {
    const char* name;
    Control choice;
    const char* transcript;
    // The steps follow one another in a single game. Between two people TakeBack undoes one turn,
    // a pass included: after a pass by white and a move by black, the first gives 後手 and the
    // second 先手. Against the computer it goes back to a turn of the person's.
    std::vector<LabelStep> steps;
  };
  using enum Control;
  using K = LabelStep::Kind;
  // clang-format off
  const Case cases[] = {
      {"the computer passes after the person's move", Option1, kComputerWillPass,
       {{K::Move, "後手", "h8"}, {K::Answer, "先手"}, {K::Move, "後手"}, {K::Answer, "先手"},
        // Back to the person's turn that followed the computer's pass.
        {K::TakeBack, "先手"}}},
      {"the person passes", Option1, kPersonWillPass,
       {{K::Move, "後手", "a2"}, {K::Answer, "先手"}, {K::Pass, "後手"},
        // During the pause after the pass: back past the pass to the move before it.
        {K::TakeBack, "先手"},
        {K::Move, "後手", "a2"}, {K::Answer, "先手"}, {K::Pass, "後手"}, {K::Answer, "先手"}, {K::TakeBack, "先手"}}},
      {"two people: white passes", Option3, kWhiteMustPass,
       {{K::Pass, "後手"}, {K::TakeBack, "先手"}, {K::Pass, "後手"}, {K::Move, "先手"}, {K::TakeBack, "後手"},
        {K::TakeBack, "先手"}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    GameState& g = rig.g();
    // A fresh rig already has Option1 selected with the computer second, so those cases need no
    // click.
    if (c.choice != Option1) Choose(rig, c.choice);
    // Replay sets up a running game by itself, so Start is not called here.
    ASSERT_TRUE(rig.form.Replay(c.transcript));
    // The transcripts used here stop where a person is to act, so no answer by the computer may be
    // waiting.
    ASSERT_FALSE(rig.w.PausePending());
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const LabelStep& s = c.steps[i];
      SCOPED_TRACE("step " + std::to_string(i + 1));
      switch (s.kind) {
        case K::Move: {
          // With the flag set the press would be taken as a pass and the square ignored.
          ASSERT_EQ(g.mustPass, 0);
          // The reverse of SquareName: "h8" gives 'h' - 'a' + 1 = 8 and '8' - '0' = 8. Both
          // branches must have the type pair of int and int for the conditional to compile.
          const auto square = s.square ? std::pair{s.square[0] - 'a' + 1, s.square[1] - '0'} : FirstLegal(g);
          // Read before the press, because a successful move changes moveColor.
          const std::int16_t mover = Opposite(g.moveColor);
          rig.Press(square.first, square.second);
          ASSERT_EQ(g.board[square.first][square.second], mover);
          break;
        }
        case K::Pass:
          ASSERT_EQ(g.mustPass, 1);
          // A point on the number strips, where no move could be meant, so what follows can come
          // only from the pass.
          rig.form.MouseDown(1, 0, 5, 5);
          break;
        case K::Answer: ASSERT_TRUE(rig.w.RunPause()); break;
        case K::TakeBack: ASSERT_TRUE(rig.form.TakeBack()); break;
      }
      // Label and indicator are checked separately after each step, so that one left behind by a
      // pass or a take-back is noticed even if the other is right.
      EXPECT_EQ(rig.w[Control::te].caption, s.te);
      EXPECT_EQ(LabelOfIndicator(rig.w), s.te) << "the indicator beside the label";
      EXPECT_EQ(CheckInvariants(g), "");
    }
  }
}

// A pasted transcript in which the computer passed: the replayed game shows the labels the played
// one did, and 待った comes back to the turn after the pass with the person's label.
TEST(TurnLabel, AReplayedPassShowsAsThePlayedOne) {
  Rig played;
  // The added h8 is the person's move after which the computer has no square, so the replay ends
  // with the computer's pause pending.
  ASSERT_TRUE(played.form.Replay(std::string(kComputerWillPass) + "h8"));
  ASSERT_TRUE(played.w.RunPause());
  ASSERT_EQ(played.w[Control::Label2].caption, "黒はパス");
  EXPECT_EQ(played.w[Control::te].caption, "先手");
  const auto next = FirstLegal(played.g());
  // Must be a real square before it goes to Press and, further down, to SquareName.
  ASSERT_NE(next.first, 0);
  played.Press(next.first, next.second);
  ASSERT_TRUE(played.w.PausePending());

  Rig replayed;
  // A transcript holds moves only, so the computer's pass is not written in it. After white's h8
  // the next square is white's again, and the replay has to work out the pass from the position.
  ASSERT_TRUE(replayed.form.Replay(std::string(kComputerWillPass) + "h8" + SquareName(next)));
  ASSERT_TRUE(replayed.w.PausePending());
  EXPECT_EQ(BoardText(replayed.g()), BoardText(played.g()));
  EXPECT_EQ(replayed.w[Control::te].caption, played.w[Control::te].caption);
  EXPECT_EQ(replayed.w[Control::te].caption, "後手");

  // Both games are now in the pause after the person's latest move. Taking back from there has to
  // stop at the turn the pass gave to the person, whether that pass was played or worked out.
  for (Rig* rig : {&played, &replayed}) {
    SCOPED_TRACE(rig == &played ? "played" : "replayed");
    ASSERT_TRUE(rig->form.TakeBack());
    EXPECT_EQ(rig->g().moveColor, BLACK) << "white, the person, to move after black's pass";
    EXPECT_EQ(rig->w[Control::te].caption, "先手");
    EXPECT_EQ(LabelOfIndicator(rig->w), "先手");
  }
}

// ---------------------------------------------------------------------------------------------
// Events while the computer thinks

TEST(Pause, PressesDuringThePauseChangeNothing) {
  struct Case {
    const char* name;
    // Brings a rig into a pause. It is applied to two rigs, so it must do the same thing each
    // time.
    std::function<void(Rig&)> intoThePause;
  };
  const Case cases[] = {
      {"after the person's move",
       [](Rig& rig) {
         Start(rig);
         rig.Press(3, 4);
       }},
      {"after the person's pass, the pass flag still set",
       [](Rig& rig) {
         Start(rig);
         // The flag stays set during this pause. A press that got through would therefore count as
         // a further pass, whichever square it hit.
         Prepare(rig, {"BW......", "........", "........", "........", "........", "........", "........", "........"},
                 BLACK, 1);
         rig.Press(8, 8);
       }},
      {"the computer's opening move",
       [](Rig& rig) {
         Choose(rig, Control::Option2);
         Start(rig);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two games are taken through the same steps; presses are then made in one and not in the
    // other, which serves as the measure.
    Rig pressed;
    Rig quiet;
    c.intoThePause(pressed);
    c.intoThePause(quiet);
    ASSERT_TRUE(pressed.w.PausePending());
    const GameState before = pressed.g();
    const std::size_t logSize = pressed.w.log.size();
    // Squares good for either colour, an occupied one, the strips and outside the board.
    for (int c2 = 1; c2 <= 8; ++c2) {
      // Covers the whole board while the button changes from square to square: (1, 1) gives 1 + 2
      // % 3 = 3 and (1, 2) gives 1 + 3 % 3 = 1.
      for (int r = 1; r <= 8; ++r) pressed.Press(c2, r, 1 + (c2 + r) % 3);
    }
    pressed.form.MouseDown(1, 0, 15, 15);
    pressed.form.MouseDown(2, 0, 300, 100);
    // Checked before the pause runs, so a press that wrote something and had it overwritten later
    // would still be found.
    EXPECT_EQ(pressed.w.log.size(), logSize);
    EXPECT_EQ(BoardText(pressed.g()), BoardText(before));
    EXPECT_EQ(pressed.g().moveColor, before.moveColor);
    EXPECT_EQ(pressed.g().mustPass, before.mustPass);
    EXPECT_EQ(pressed.g().discCount[BLACK], before.discCount[BLACK]);
    EXPECT_EQ(pressed.g().discCount[WHITE], before.discCount[WHITE]);
    ASSERT_TRUE(pressed.w.PausePending());

    // The computer's move then lands just as it would have without the presses.
    pressed.w.RunPause();
    quiet.w.RunPause();
    // The complete logs must agree entry by entry, so the computer has to choose the same square
    // in both games and announce it in the same way.
    EXPECT_EQ(pressed.w.log, quiet.w.log);
    EXPECT_EQ(BoardText(pressed.g()), BoardText(quiet.g()));
    EXPECT_EQ(pressed.g().moveColor, quiet.g().moveColor);
    EXPECT_EQ(pressed.g().mustPass, quiet.g().mustPass);
    EXPECT_EQ(pressed.g().playing, quiet.g().playing);
    EXPECT_EQ(CheckInvariants(pressed.g()), "");
  }
}

TEST(Pause, OptionButtonsWorkAndLeaveTheMoveAlone) {
  Rig rig;
  Rig quiet;
  for (Rig* r : {&rig, &quiet}) {
    Start(*r);
    r->Press(3, 4);
  }
  // Makes sure that it is the click below which enables kaisi.
  rig.w[Control::kaisi].enabled = false;
  Choose(rig, Control::Option2);
  // The flags change during the pause, while the move already pending still belongs to the
  // computer as black, as the comparison with the quiet game shows.
  EXPECT_EQ(rig.g().firstIsComputer, 1);
  EXPECT_EQ(rig.g().secondIsComputer, 0);
  EXPECT_EQ(Selected(rig.w), "Option2 Option3");
  EXPECT_TRUE(rig.w[Control::kaisi].enabled);
  EXPECT_TRUE(rig.w.PausePending());
  rig.w.RunPause();
  quiet.w.RunPause();
  EXPECT_EQ(BoardText(rig.g()), BoardText(quiet.g()));
  EXPECT_EQ(rig.w[Control::Label2].caption, quiet.w[Control::Label2].caption);
  EXPECT_EQ(rig.g().moveColor, BLACK);
  EXPECT_EQ(rig.g().playing, 1);
}

TEST(Pause, KaisiCancelsThePendingMoveAndStartsACleanGame) {
  struct Case {
    const char* name;
    // Clicks before the first start, and clicks made while that game's pause is pending.
    std::vector<Control> before, during;
    bool newGameOpensWithTheComputer;
  };
  using enum Control;
  const Case cases[] = {
      {"pause after the person's move, person first again", {}, {}, false},
      {"pause after the person's move, now Computer first", {}, {Option2}, true},
      {"pause after the person's move, now two people", {}, {Option3}, false},
      {"the computer's opening pause, Computer first again", {Option2}, {}, true},
      {"the computer's opening pause, now Computer second", {Option2}, {Option4}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    GameState& g = rig.g();
    for (Control click : c.before) Choose(rig, click);
    Start(rig);
    // If the computer opens, Start has already begun a pause. Otherwise a move by the person is
    // needed to bring one about.
    if (!rig.w.PausePending()) rig.Press(3, 4);
    ASSERT_TRUE(rig.w.PausePending());
    for (Control click : c.during) Choose(rig, click);

    Start(rig);
    // Counts the first game's pause alone. The restart must cancel it, or its move would land on
    // the new game's board.
    EXPECT_EQ(rig.w.pausesCancelled, 1);
    EXPECT_EQ(BoardText(g), BoardText(StateFrom(kOpening)));
    EXPECT_EQ(g.moveColor, BLACK);
    EXPECT_EQ(g.mustPass, 0);
    EXPECT_EQ(g.playing, 1);
    EXPECT_FALSE(rig.w[Control::kaisi].enabled);
    EXPECT_EQ(rig.w.PausePending(), c.newGameOpensWithTheComputer);
    if (c.newGameOpensWithTheComputer) {
      EXPECT_EQ(rig.w[Control::Label2].caption, "Computer思考中");
      // Only the new game's own opening move lands, once.
      ASSERT_TRUE(rig.w.RunPause());
      // One white move from the opening and nothing more. A move left over from the first game
      // would show here as a further disc.
      EXPECT_EQ(BoardText(g), BoardText(StateFrom(kAfterComputerOpens)));
      EXPECT_EQ(rig.w[Control::Label2].caption, "白は ( 3, 4)に");
      EXPECT_EQ(rig.w[Control::Label1].caption, "白： 4 黒： 1");
      EXPECT_EQ(g.moveColor, WHITE);
    } else {
      EXPECT_EQ(rig.w[Control::Label2].caption, "");
      // Not left at the thinking notice's small size.
      EXPECT_EQ(rig.w[Control::Label2].fontSize, 16);
    }
    // Nothing may be left over from either game: the old pause was cancelled, and a new one, if
    // there was any, has just been run.
    EXPECT_FALSE(rig.w.RunPause());
    EXPECT_EQ(g.playing, 1);
    EXPECT_EQ(CheckInvariants(g), "");
    // The new game takes presses.
    const auto [col, row] = FirstLegal(g);
    rig.Press(col, row);
    EXPECT_NE(g.board[col][row], EMPTY);
  }
}

TEST(Pause, OwariQuitsAndCancelsThePendingMove) {
  Rig rig;
  Start(rig);
  rig.Press(3, 4);
  ASSERT_TRUE(rig.w.PausePending());
  const std::string board = BoardText(rig.g());
  rig.form.Click(Control::owari);
  EXPECT_EQ(rig.w.quits, 1);
  EXPECT_EQ(rig.w.pausesCancelled, 1);
  EXPECT_FALSE(rig.w.PausePending());
  // The cancelled pause cannot be run any more, so the board stays as the person's move left it.
  EXPECT_FALSE(rig.w.RunPause());
  EXPECT_EQ(BoardText(rig.g()), board);
  // White, the person, is still the last mover, since the computer's answer was not made.
  EXPECT_EQ(rig.g().moveColor, WHITE);
}

// clang-format on

// ---------------------------------------------------------------------------------------------
// Those who follow the game (the 検討 window) are told of a new game, of its record and of the
// computer's pause

namespace {

// Each event as a line, "new game", "record c4c3 in play" or "thinking 1", with how long the window's log
// was when it came.
struct Told final : GameObserver {
  // Keeps a reference to the window, so the window has to outlive this object. The test declares
  // the rig first for that reason.
  explicit Told(const FakeWindow& window) : w(window) {}
  void RecordChanged(const std::vector<Move>& moves, bool inPlay) override {
    // An empty record leaves two spaces, as in "record  in play", because the transcript between
    // them is the empty string.
    events.push_back("record " + WriteTranscript(moves) + (inPlay ? " in play" : " ended"));
    at.push_back(w.log.size());
  }
  void GameStarted() override {
    events.push_back("new game");
    at.push_back(w.log.size());
  }
  void ThinkingChanged(bool thinking) override {
    events.push_back(thinking ? "thinking 1" : "thinking 0");
    at.push_back(w.log.size());
  }
  // Hands over the events gathered so far and starts afresh, so that a step sees its own alone.
  // The log positions are cleared as well, so copy them before calling this if they are needed.
  std::vector<std::string> Take() {
    at.clear();
    return std::exchange(events, {});
  }
  const FakeWindow& w;
  std::vector<std::string> events;
  // Runs parallel to events: entry i is the length of the window's log when event i came.
  std::vector<std::size_t> at;
};

}  // namespace

TEST(Observers, AreToldOfTheRecordAndTheComputersPauseOnceEachHandlerIsDone) {
  struct Step {
    const char* name;
    std::function<void(Rig&)> act;
    // The complete list expected for this step, in order. An empty list means that the step must
    // tell nothing.
    std::vector<std::string> told;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // Captures by value, because the returned function runs long after the parameters here are gone.
  auto press = [](int c, int r) { return [c, r](Rig& rig) { rig.Press(c, r); }; };
  auto replay = [](const char* transcript) {
    // Keeps the pointer and not a copy of the text, so the transcript must live as long as the
    // case does. Constants and literals meet that.
    return [transcript](Rig& rig) { ASSERT_TRUE(rig.form.Replay(transcript)); };
  };
  auto runPause = [](Rig& rig) { ASSERT_TRUE(rig.w.RunPause()); };
  auto takeBack = [](Rig& rig) { ASSERT_TRUE(rig.form.TakeBack()); };
  // clang-format off
  const Case cases[] = {
      {"against the computer", {
          {"開始", Start, {"new game", "record  in play"}},
          {"a press that turns nothing", press(1, 1), {}},
          {"the person's move, then the pause", press(3, 4), {"record c4 in play", "thinking 1"}},
          {"a press during the pause", press(5, 6), {}},
          {"the computer's move", runPause, {"record c4c3 in play", "thinking 0"}},
          {"the person's move", press(3, 2), {"record c4c3c2 in play", "thinking 1"}},
          {"待った during the pause", takeBack, {"record c4c3 in play", "thinking 0"}},
          {"開始 again, with the same empty record", Start, {"new game", "record  in play"}}}},
      {"the computer first", {
          {"the computer in the first frame", [](Rig& rig) { Choose(rig, Control::Option2); }, {}},
          {"開始, then the pause", Start, {"new game", "record  in play", "thinking 1"}},
          {"開始 during the pause", Start, {"new game", "record  in play"}},
          {"its opening move", runPause, {"record c4 in play", "thinking 0"}}}},
      {"a paste, and the computer's pass", {
          {"the whole transcript told once", replay(kComputerWillPass),
           {"new game", std::string("record ") + kComputerWillPass + " in play"}},
          {"the person's move", press(8, 8), {std::string("record ") + kComputerWillPass + "h8 in play", "thinking 1"}},
          {"the computer passes: the record stays", runPause, {"thinking 0"}},
          {"the same transcript again: a new game with the same record", replay(kComputerWillPass),
           {"new game", std::string("record ") + kComputerWillPass + " in play"}}}},
      {"two people, to a game ended by a pass", {
          {"two people", [](Rig& rig) { Choose(rig, Control::Option3); }, {}},
          {"開始", Start, {"new game", "record  in play"}},
          {"a position where white's move leaves neither side a square",
           [](Rig& rig) {
             // Writes the position behind the game's back, so nobody is told and the record stays
             // empty. That is why the next move is reported as "a1" alone.
             Prepare(rig, {".BW.....", "........", "........", "........", "........", "........", "........",
                           ".......B"}, BLACK, 0);
           }, {}},
          {"white's move", press(1, 1), {"record a1 in play"}},
          {"black's pass ends the game", press(6, 6), {"record a1 ended"}},
          {"待った reopens it", takeBack, {"record a1 in play"}},
          {"a transcript that cannot be replayed changes nothing", [](Rig& rig) { EXPECT_FALSE(rig.form.Replay("zz")); },
           {}}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    Told told(rig.w);
    // Adding an observer tells it the current state at once. Those two lines are taken out here so
    // that they do not count towards the first step.
    rig.form.AddObserver(told);
    EXPECT_THAT(told.Take(), ElementsAre("record  ended", "thinking 0")) << "told the game as it stands";
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.name);
      const std::size_t from = rig.w.log.size();
      step.act(rig);
      // Copied before Take, which empties the original.
      const std::vector<std::size_t> at = told.at;
      EXPECT_THAT(told.Take(), ElementsAreArray(step.told));
      // The pause begins, and the computer's search with it, only once the observers know.
      for (std::size_t i = from; i < rig.w.log.size(); ++i) {
        if (rig.w.log[i].rfind("Pause ", 0) != 0) continue;
        // The value is the log's length at the time of telling. If the pause is entry 20, an
        // observer told just before it saw length 20, which passes, and one told just after saw
        // 21, which fails.
        for (const std::size_t when : at) EXPECT_LE(when, i) << "told after " << rig.w.log[i];
      }
    }
    // Removed before it goes out of scope, since the form would otherwise go on calling it. The
    // Start below would bring at least "new game" if the removal had no effect.
    rig.form.RemoveObserver(told);
    Start(rig);
    EXPECT_THAT(told.Take(), IsEmpty()) << "nothing once removed";
  }
}
