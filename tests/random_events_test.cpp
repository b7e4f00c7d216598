// Random sequences of window events, with fixed seeds, against the form and the recording fake:
// presses anywhere with any button (often on a square that plays, so that games reach their
// end), presses while the computer thinks, the start and quit buttons, the four option buttons,
// and the computer's pause running out. After every event the game state must hold together and
// the player whose turn it is must be able to go on.
#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "rules/game_state.h"
#include "tests/legal_moves.h"
#include "tests/test_support.h"

namespace {

// How often each kind of event comes, out of 1000.
struct Profile {
  const char* name;
  int seeds;
  int eventsPerSeed;
  int legalPress;  // a press on a square that plays, when there is one
  int anyPress;    // a press anywhere in the window, any button
  int runPause;    // the pending pause runs out (nothing when none is pending)
  int kaisi;
  int option;
  int owari;          // the rest of the 1000
  int kaisiWhenIdle;  // out of 100, before anything else, while no game is in progress
  bool gamesEnd;      // games last long enough to reach their end
};

void PrintTo(const Profile& p, std::ostream* out) { *out << p.name; }

struct Tally {
  long events = 0;
  long finishedAgainstComputer = 0;
  long finishedTwoPeople = 0;
  long passes = 0;
  long pressesDuringPause = 0;
  long kaisiDuringPause = 0;
  long optionsDuringPause = 0;
  long quits = 0;
};

std::string Where(unsigned seed, int event, const char* what) {
  return "seed " + std::to_string(seed) + ", event " + std::to_string(event) + " (" + what + ")";
}

void RunSequence(const Profile& p, unsigned seed, Tally& t) {
  std::mt19937 rng(seed);
  auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  auto rig = std::make_unique<Rig>();
  const std::string opening = BoardText(StateFrom(kOpening));
  bool computerGame = false;
  std::int16_t personColor = WHITE;

  for (int i = 0; i < p.eventsPerSeed; ++i) {
    Rig& r = *rig;
    GameState& g = r.g();
    if (r.w.log.size() > 20000) r.w.log.clear();
    const GameState before = g;
    const bool wasPlaying = g.playing == 1;
    const bool pending = r.w.PausePending();
    const std::size_t logSize = r.w.log.size();
    ++t.events;

    int roll = pick(1000);
    if (!wasPlaying && !pending && pick(100) < p.kaisiWhenIdle) roll = p.legalPress + p.anyPress + p.runPause;
    const char* what = "";
    bool press = false;
    if (roll < p.legalPress + p.anyPress) {
      // A press of any button. Often on a square that plays for the side to move.
      press = true;
      const auto legal = LegalSquares(g, Opposite(g.moveColor));
      const int button = 1 << pick(3);
      const int shift = pick(8);
      float x = static_cast<float>(pick(398 * 4)) / 4.0f;
      float y = static_cast<float>(pick(322 * 4)) / 4.0f;
      what = "press anywhere";
      if (roll < p.legalPress && !legal.empty()) {
        const auto [c, row] = legal[static_cast<std::size_t>(pick(static_cast<int>(legal.size())))];
        x = static_cast<float>(c * 30) + static_cast<float>(pick(120)) / 4.0f;
        y = static_cast<float>(row * 30) + static_cast<float>(pick(120)) / 4.0f;
        what = "press on a square that plays";
      }
      if (wasPlaying && !pending && g.mustPass == 1) ++t.passes;
      if (pending) ++t.pressesDuringPause;
      r.form.MouseDown(button, shift, x, y);
    } else if (roll < p.legalPress + p.anyPress + p.runPause) {
      what = "pause runs out";
      r.w.RunPause();
    } else if (roll < p.legalPress + p.anyPress + p.runPause + p.kaisi) {
      what = "kaisi";
      if (pending) ++t.kaisiDuringPause;
      computerGame = g.firstIsComputer == 1 || g.secondIsComputer == 1;
      personColor = g.firstIsComputer == 1 ? BLACK : WHITE;
      const bool computerOpens = g.firstIsComputer == 1;
      r.form.Click(Control::kaisi);
      ASSERT_EQ(BoardText(g), opening) << Where(seed, i, what);
      ASSERT_EQ(g.playing, 1) << Where(seed, i, what);
      ASSERT_EQ(r.w.PausePending(), computerOpens) << Where(seed, i, what);
      ASSERT_FALSE(r.w[Control::kaisi].enabled) << Where(seed, i, what);
    } else if (roll < p.legalPress + p.anyPress + p.runPause + p.kaisi + p.option) {
      // A user's click on an option button: the toolkit selects it and raises its Click.
      const Control options[] = {Control::Option1, Control::Option2, Control::Option3, Control::Option4};
      const Control option = options[pick(4)];
      what = ControlName(option);
      if (pending) ++t.optionsDuringPause;
      const bool first = option == Control::Option1 || option == Control::Option2;
      r.w[first ? Control::Option1 : Control::Option3].selected = false;
      r.w[first ? Control::Option2 : Control::Option4].selected = false;
      r.w[option].selected = true;
      r.form.Click(option);
      ASSERT_TRUE(r.w[Control::kaisi].enabled) << Where(seed, i, what);
      // The frames show the flags.
      ASSERT_EQ(r.w[Control::Option2].selected, g.firstIsComputer == 1) << Where(seed, i, what);
      ASSERT_EQ(r.w[Control::Option1].selected, g.firstIsComputer == 0) << Where(seed, i, what);
      ASSERT_EQ(r.w[Control::Option4].selected, g.secondIsComputer == 1) << Where(seed, i, what);
      ASSERT_EQ(r.w[Control::Option3].selected, g.secondIsComputer == 0) << Where(seed, i, what);
      // Nothing of the game changes but the two choices.
      GameState expected = before;
      expected.firstIsComputer = g.firstIsComputer;
      expected.secondIsComputer = g.secondIsComputer;
      ASSERT_TRUE(SameState(g, expected)) << Where(seed, i, what);
      ASSERT_EQ(r.w.PausePending(), pending) << Where(seed, i, what);
    } else {
      what = "owari";
      r.form.Click(Control::owari);
      ASSERT_EQ(r.w.quits, 1) << Where(seed, i, what);
      ASSERT_FALSE(r.w.PausePending()) << Where(seed, i, what);
      ++t.quits;
      // The program has ended; the player starts it again.
      rig = std::make_unique<Rig>();
      computerGame = false;
      continue;
    }

    ASSERT_EQ(CheckInvariants(g), "") << Where(seed, i, what);
    ASSERT_EQ(r.form.ComputerThinking(), r.w.PausePending()) << Where(seed, i, what);
    if (press && (pending || !wasPlaying)) {
      // Ignored altogether: not drawn, not checked, nothing changed.
      ASSERT_EQ(r.w.log.size(), logSize) << Where(seed, i, what);
      ASSERT_TRUE(SameState(g, before)) << Where(seed, i, what);
    }
    if (g.playing == 1 && !computerGame) {
      ASSERT_FALSE(r.w.PausePending()) << Where(seed, i, what) << ": the computer plays in a game of two people";
    }
    if (g.playing == 1 && !r.w.PausePending()) {
      // The side to move can go on: it has a square that plays, or its next press passes.
      const std::int16_t toMove = Opposite(g.moveColor);
      const bool canMove = !LegalSquares(g, toMove).empty();
      ASSERT_EQ(g.mustPass, canMove ? 0 : 1) << Where(seed, i, what);
      if (computerGame) {
        ASSERT_EQ(toMove, personColor) << Where(seed, i, what) << ": not the person's turn";
      }
    }
    if (wasPlaying && g.playing == 0) {
      const std::string result = r.w[Control::Label2].caption;
      ASSERT_TRUE(result == "黒の勝ち" || result == "白の勝ち" || result == "引き分け") << Where(seed, i, what);
      ASSERT_EQ(r.w[Control::Label2].back, Palette(11)) << Where(seed, i, what);
      ASSERT_TRUE(r.w[Control::kaisi].enabled) << Where(seed, i, what);
      const int black = g.discCount[BLACK];
      const int white = g.discCount[WHITE];
      const bool over = black + white == 64 || black == 0 || white == 0 ||
                        (LegalSquares(g, BLACK).empty() && LegalSquares(g, WHITE).empty());
      ASSERT_TRUE(over) << Where(seed, i, what) << ": the game ended while it could go on";
      ++(computerGame ? t.finishedAgainstComputer : t.finishedTwoPeople);
    }
  }
}

class RandomEvents : public ::testing::TestWithParam<Profile> {};

TEST_P(RandomEvents, KeepTheGameWholeAndPlayable) {
  const Profile& p = GetParam();
  Tally t;
  for (int s = 0; s < p.seeds; ++s) {
    RunSequence(p, 1000u + static_cast<unsigned>(s), t);
    if (HasFatalFailure()) return;
  }
  std::cout << p.name << ": " << t.events << " events, " << t.finishedAgainstComputer
            << " games finished against the computer, " << t.finishedTwoPeople << " between two people, " << t.passes
            << " passes, " << t.pressesDuringPause << " presses, " << t.kaisiDuringPause << " starts and "
            << t.optionsDuringPause << " option clicks during a pause, " << t.quits << " quits\n";
  // The sequences reach the situations they are meant to try.
  if (p.gamesEnd) {
    EXPECT_GT(t.finishedAgainstComputer, 0);
    EXPECT_GT(t.finishedTwoPeople, 0);
    EXPECT_GT(t.passes, 0);
  }
  EXPECT_GT(t.pressesDuringPause, 0);
  EXPECT_GT(t.kaisiDuringPause, 0);
  EXPECT_GT(t.optionsDuringPause, 0);
}

// Mostly playing on, so that many games end; and a restless player who keeps starting again,
// changing the choices and quitting, often while the computer thinks.
INSTANTIATE_TEST_SUITE_P(Profiles, RandomEvents,
                         ::testing::Values(Profile{"playing on", 40, 2500, 480, 60, 410, 5, 44, 1, 30, true},
                                           Profile{"restless", 40, 1000, 300, 150, 250, 100, 180, 20, 50, false}),
                         [](const ::testing::TestParamInfo<Profile>& param) {
                           return std::string(param.param.gamesEnd ? "PlayingOn" : "Restless");
                         });

}  // namespace
