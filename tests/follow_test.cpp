// The review as it follows the game, driven by the game itself (Form1 on the recording fake of the
// window): the rows of the record's moves with the review's own verdicts, rows still right kept
// through moves, 待った and pastes and the others replaced, earlier rows told again as the moves
// after them change their values, what was worked out before used at once, word of stopped work
// dropped, the work paused through the computer's pause, the selection, and the summary once.
// The work is done when the test says so.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "record/transcript.h"
#include "review/follower.h"
#include "review/review.h"
#include "review/work.h"
#include "tests/legal_moves.h"
#include "tests/test_support.h"

namespace {

using review::Ply;
using review::Verdict;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The review as the follower works it out here, quickly: solved from 14 empty squares, every
// square from 10, searched 2 plies before.
constexpr review::Settings kSettings{.exactEmpties = 14, .everyExactEmpties = 10, .depth = 2};

// The work as the window's threads would do it, a task at a time when the test says: Step does the
// next task and sends word of it on its way; RunLater hands over what is on its way and runs what
// the follower asked to run later, as the window's event loop does once a handler returns.
class StepRunner final : public review::Runner {
 public:
  void Start(std::vector<Ply> plies, review::Values& values, Found found, Finished finished) override {
    Stop();
    std::vector<int> numbers;
    for (const Ply& ply : plies) numbers.push_back(ply.number);
    started.push_back(numbers);
    work_ = std::make_unique<review::Work>(plies, values);
    found_ = std::move(found);
    finished_ = std::move(finished);
    busy_ = true;
  }
  void Stop() override {
    if (busy_) ++stops;
    busy_ = false;
  }
  bool Busy() const override { return busy_; }
  void Later(std::function<void()> then) override { later_.push_back(std::move(then)); }

  // Does the next task of the work; false when there is no work.
  bool Step() {
    if (!busy_) return false;
    switch (work_->Next(chain_.get(), solver_, nullptr)) {
      case review::Work::Step::Done: later_.push_back(found_); break;
      case review::Work::Step::NoneLeft:
        busy_ = false;
        later_.push_back(finished_);
        break;
      case review::Work::Step::Stopped: ADD_FAILURE() << "stopped with no stop"; break;
      case review::Work::Step::Helped:
      case review::Work::Step::Idle: ADD_FAILURE() << "the chain's thread helped or waited"; break;
    }
    return true;
  }
  void RunLater() {
    while (!later_.empty()) {
      std::function<void()> task = std::move(later_.front());
      later_.pop_front();
      task();
    }
  }
  // Everything, to the end of the work; a follower that would start it again and again fails.
  void RunAll() {
    RunLater();
    for (int steps = 0; Step(); ++steps) {
      if (steps == kMostSteps) {
        ADD_FAILURE() << "the work never ends";
        Stop();
        return;
      }
      RunLater();
    }
  }

  // The moves of each start of the work, by number.
  std::vector<std::vector<int>> started;
  int stops = 0;

 private:
  // Far more than the tasks of every game the tests play.
  static constexpr int kMostSteps = 20000;
  std::unique_ptr<review::Work> work_;
  std::unique_ptr<engine::Search> chain_ = review::ChainSearch();
  std::unique_ptr<engine::Search> solver_;
  Found found_;
  Finished finished_;
  bool busy_ = false;
  std::deque<std::function<void()>> later_;
};

// The numbers 1 to n.
std::vector<int> Numbers(int n) {
  std::vector<int> out;
  for (int i = 1; i <= n; ++i) out.push_back(i);
  return out;
}

// What the window is told, a line an event.
struct ToldView final : review::Follower::View {
  void RowsChanged(std::size_t kept) override { events.push_back("rows from " + std::to_string(kept)); }
  void VerdictArrived(std::size_t index) override { events.push_back("verdict " + std::to_string(index)); }
  void SelectionChanged() override {}
  void ProgressChanged() override {}
  void SummaryDue() override { ++summaries; }
  std::vector<std::string> Take() { return std::exchange(events, {}); }
  std::vector<std::string> events;
  int summaries = 0;
};

// The game, the follower told of it by the game, and its work.
struct Followed {
  explicit Followed(bool twoPeople = true) {
    if (twoPeople) {
      rig.w.Select(Control::Option3);
    }
    rig.form.AddObserver(follower);
  }
  ~Followed() { rig.form.RemoveObserver(follower); }
  void Paste(const std::string& transcript) { ASSERT_TRUE(rig.form.Replay(transcript)); }
  // A press on the first square where the side to move may play.
  void PlayFirstSquare() {
    const GameState& g = rig.g();
    const auto squares = LegalSquares(g, Opposite(g.moveColor));
    ASSERT_FALSE(squares.empty());
    rig.Press(squares.front().first, squares.front().second);
  }
  // Every row against the review of the record as it stands, worked out afresh, field by field.
  void ExpectEveryRowJudged() {
    const std::vector<Ply> plies = review::Plies(rig.form.Moves());
    ASSERT_EQ(follower.Rows().size(), plies.size());
    ASSERT_EQ(follower.Verdicts().size(), plies.size());
    EXPECT_TRUE(follower.Complete());
    const std::vector<Verdict> judged = review::Review(plies, kSettings, 1);
    ASSERT_EQ(judged.size(), plies.size());
    for (std::size_t i = 0; i < plies.size(); ++i) {
      SCOPED_TRACE("row " + std::to_string(i));
      EXPECT_EQ(follower.Rows()[i].move, plies[i].move);
      EXPECT_EQ(follower.Rows()[i].before, plies[i].before);
      ASSERT_TRUE(follower.Verdicts()[i].has_value());
      const Verdict& v = *follower.Verdicts()[i];
      EXPECT_EQ(v.number, plies[i].number);
      EXPECT_EQ(v.move, plies[i].move);
      EXPECT_EQ(v.square, review::SquareOf(plies[i].move));
      EXPECT_EQ(v, judged[i]);
    }
  }

  Rig rig;
  StepRunner runner;
  ToldView view;
  review::Follower follower{runner, view, kSettings};
};

// Six moves of an opening, the first player (white) first; another that shares its first three.
constexpr const char* kSixMoves = "d3c5d6e3b4c6";

// The opening's first `shared` moves, then each side's first square, to `length` moves.
std::string Branch(std::size_t shared, std::size_t length) {
  Followed other;
  if (shared == 0) {
    other.rig.form.Click(Control::kaisi);
  } else {
    other.Paste(std::string(kSixMoves).substr(0, 2 * shared));
  }
  for (std::size_t i = shared; i < length; ++i) other.PlayFirstSquare();
  return other.rig.form.Transcript();
}

}  // namespace

TEST(Follower, NothingIsWorkedOutWhileClosed) {
  Followed f;
  f.Paste(kSixMoves);
  f.runner.RunAll();
  EXPECT_TRUE(f.runner.started.empty());
  EXPECT_TRUE(f.follower.Rows().empty());
  EXPECT_THAT(f.view.Take(), IsEmpty());

  // Opened: the rows at once, and the work on all of them.
  f.follower.Open();
  EXPECT_EQ(f.follower.Rows().size(), 6u);
  EXPECT_TRUE(f.follower.Working());
  EXPECT_THAT(f.runner.started, ElementsAre(ElementsAre(1, 2, 3, 4, 5, 6)));
  EXPECT_EQ(f.follower.Selected(), 5) << "the last move at first";
  f.runner.RunAll();
  f.ExpectEveryRowJudged();
  EXPECT_TRUE(f.follower.Complete());
  EXPECT_FALSE(f.follower.Working());
  // The last move's first: every value before depends on the values after.
  EXPECT_THAT(f.view.Take(),
              ElementsAre("rows from 0", "verdict 5", "verdict 4", "verdict 3", "verdict 2", "verdict 1", "verdict 0"));

  // Closed in the middle of the work: it stops, and moves made meanwhile wait for the next opening.
  f.PlayFirstSquare();
  f.runner.RunLater();
  ASSERT_TRUE(f.follower.Working());
  f.follower.Close();
  EXPECT_FALSE(f.follower.Working());
  f.PlayFirstSquare();
  f.runner.RunAll();
  EXPECT_EQ(f.follower.Rows().size(), 7u);
  EXPECT_EQ(f.follower.Known(), 6) << "the six shown until their values change";
  EXPECT_FALSE(f.follower.Complete());
  f.follower.Open();
  EXPECT_THAT(f.runner.started.back(), ElementsAreArray(Numbers(8)));
  f.runner.RunAll();
  f.ExpectEveryRowJudged();
}

// A move adds a row while the work goes on, 待った takes it away, and rows still right keep their
// verdicts until their new ones are in; the same move again is filled at once from what was worked
// out before, a different square from the same position is worked out as its own move.
TEST(Follower, FollowsMovesAndTakeBack) {
  Followed f;
  f.rig.form.Click(Control::kaisi);
  f.follower.Open();
  EXPECT_TRUE(f.follower.Rows().empty());
  EXPECT_FALSE(f.follower.Working());

  f.PlayFirstSquare();
  EXPECT_TRUE(f.follower.Rows().empty()) << "brought in line once the handler has returned";
  f.runner.RunLater();
  ASSERT_EQ(f.follower.Rows().size(), 1u);
  ASSERT_TRUE(f.follower.Working());
  // A move while the first one is judged: the work goes on, and the new move waits for it.
  f.PlayFirstSquare();
  f.runner.RunLater();
  EXPECT_EQ(f.runner.stops, 0);
  EXPECT_EQ(f.follower.Rows().size(), 2u);
  f.runner.RunAll();
  EXPECT_THAT(f.runner.started, ElementsAre(ElementsAre(1), ElementsAre(1, 2)));
  f.ExpectEveryRowJudged();
  EXPECT_EQ(f.follower.Selected(), 1) << "the selection follows the newest move";

  const Move second = f.rig.form.Moves().back();
  ASSERT_TRUE(f.rig.form.TakeBack());
  f.runner.RunAll();
  EXPECT_EQ(f.follower.Rows().size(), 1u);
  f.ExpectEveryRowJudged();

  // The same move again: everything it needs is known, and no work starts.
  const std::size_t starts = f.runner.started.size();
  f.rig.Press(second.col, second.row);
  f.runner.RunLater();
  EXPECT_TRUE(f.follower.Complete());
  f.runner.RunAll();
  EXPECT_EQ(f.runner.started.size(), starts);
  f.ExpectEveryRowJudged();

  // Another square from the same position: its own verdict, not the one met before.
  ASSERT_TRUE(f.rig.form.TakeBack());
  const GameState& g = f.rig.g();
  const auto squares = LegalSquares(g, Opposite(g.moveColor));
  ASSERT_GE(squares.size(), 2u);
  const auto other = squares.front() == std::pair<int, int>{second.col, second.row} ? squares[1] : squares[0];
  f.rig.Press(other.first, other.second);
  f.runner.RunLater();
  EXPECT_FALSE(f.follower.Verdicts()[1].has_value());
  EXPECT_THAT(f.runner.started.back(), ElementsAre(1, 2));
  f.runner.RunAll();
  f.ExpectEveryRowJudged();
}

// After a paste, the rows of the moves it shares with the game before keep their verdicts until
// the new game's are in, and every other row is the new game's own: none keeps an old verdict,
// whatever its place. Work on moves that went stops within the paste, and what it still hands
// over is dropped.
TEST(Follower, APasteLeavesNoVerdictOfTheGameBefore) {
  struct Case {
    const char* name;
    std::string transcript;
  };
  const Case cases[] = {
      {"the same first three moves, then others", Branch(3, 6)},
      {"a different game from the first move on, as long", Branch(0, 6)},
      {"a longer game from the same first five", Branch(5, 8)},
      {"a shorter one", std::string(kSixMoves).substr(0, 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Followed f;
    f.Paste(kSixMoves);
    f.follower.Open();
    f.runner.RunAll();
    ASSERT_TRUE(f.follower.Complete());
    ASSERT_NE(c.transcript, kSixMoves);

    f.Paste(c.transcript);
    f.runner.RunAll();
    f.ExpectEveryRowJudged();
    EXPECT_THAT(f.runner.started.back(), ElementsAreArray(Numbers(static_cast<int>(c.transcript.size() / 2))));

    // The paste while the first game's values are on their way: stopped at once, and what the
    // work still hands over leaves no verdict of the first game in the second.
    Followed early;
    early.Paste(kSixMoves);
    early.follower.Open();
    EXPECT_TRUE(early.runner.Step());
    EXPECT_TRUE(early.runner.Step());
    early.Paste(c.transcript);
    EXPECT_EQ(early.runner.stops, 1) << "stopped within the paste";
    EXPECT_FALSE(early.follower.Working());
    early.runner.RunAll();
    early.ExpectEveryRowJudged();
  }
}

// Rows whose moves stay keep their verdicts while the values after them are worked out anew, and
// are told again where these change them; a row's verdict is the review of the record as it
// stands at every step.
TEST(Follower, EarlierRowsAreToldAgainWhereTheMovesAfterThemChangeTheirValues) {
  Followed f;
  f.Paste(kSixMoves);
  f.follower.Open();
  f.runner.RunAll();
  f.view.Take();
  int toldAgain = 0;
  for (int move = 7; move <= 20; ++move) {
    f.PlayFirstSquare();
    f.runner.RunLater();
    EXPECT_EQ(f.follower.Known(), move - 1) << "the rows before keep what they showed";
    EXPECT_FALSE(f.follower.Complete());
    f.runner.RunAll();
    f.ExpectEveryRowJudged();
    for (const std::string& event : f.view.Take()) {
      if (event.rfind("verdict ", 0) == 0 && std::stoi(event.substr(8)) < move - 1) ++toldAgain;
    }
  }
  EXPECT_GT(toldAgain, 0) << "some earlier row changed as the game went on";
}

// The engine is the computer's while it thinks: the work stops as the pause begins, waits through
// it and goes on after the computer's move, or its pass.
TEST(Follower, WaitsWhileTheComputerThinks) {
  // The person (white) plays h8 next, and the computer then has no square.
  constexpr const char* kComputerWillPass = "f5d6c3d3c4f3f4f6d2d1c6c5g6h7e2c2e6b6g4h3f7e8f8g8h6h5h4f2";
  Followed f(false);
  f.Paste(kComputerWillPass);
  f.follower.Open();
  ASSERT_TRUE(f.follower.Working());
  EXPECT_TRUE(f.runner.Step());

  f.rig.Press(8, 8);
  ASSERT_TRUE(f.rig.form.ComputerThinking());
  EXPECT_EQ(f.runner.stops, 1) << "stopped as the pause begins";
  EXPECT_FALSE(f.follower.Working());
  EXPECT_TRUE(f.follower.Paused());
  f.runner.RunAll();
  EXPECT_FALSE(f.follower.Working());
  EXPECT_EQ(f.follower.Rows().size(), 29u);
  EXPECT_EQ(f.runner.started.size(), 1u) << "nothing starts during the pause";

  // The computer passes: the record is the same, and the work goes on.
  ASSERT_TRUE(f.rig.w.RunPause());
  ASSERT_EQ(f.rig.w[Control::Label2].caption, "黒はパス");
  EXPECT_FALSE(f.follower.Paused());
  f.runner.RunLater();
  EXPECT_TRUE(f.follower.Working());
  f.runner.RunAll();
  f.ExpectEveryRowJudged();

  // A move and the computer's answer: its row is judged after the pause.
  f.PlayFirstSquare();
  f.runner.RunAll();
  EXPECT_TRUE(f.follower.Paused());
  EXPECT_FALSE(f.follower.Complete());
  ASSERT_TRUE(f.rig.w.RunPause());
  f.runner.RunAll();
  EXPECT_EQ(f.follower.Rows().size(), 31u);
  f.ExpectEveryRowJudged();
}

TEST(Follower, TheSelectionFollowsTheNewestMoveUnlessAnotherIsChosen) {
  Followed f;
  f.Paste(kSixMoves);
  f.follower.Open();
  EXPECT_EQ(f.follower.Selected(), 5);
  struct Step {
    const char* name;
    std::function<void(Followed&)> act;
    int selected;
  };
  const Step steps[] = {
      {"a move with the last row selected", [](Followed& g) { g.PlayFirstSquare(); }, 6},
      {"an earlier row chosen", [](Followed& g) { g.follower.Select(2); }, 2},
      {"a move with an earlier row selected", [](Followed& g) { g.PlayFirstSquare(); }, 2},
      {"past the last row", [](Followed& g) { g.follower.Select(40); }, 7},
      {"back to an earlier row", [](Followed& g) { g.follower.Select(6); }, 6},
      {"待った twice, to fewer rows than the selected one",
       [](Followed& g) {
         ASSERT_TRUE(g.rig.form.TakeBack());
         ASSERT_TRUE(g.rig.form.TakeBack());
       },
       5},
      {"and a move: the last row again", [](Followed& g) { g.PlayFirstSquare(); }, 6},
      {"開始: no rows", [](Followed& g) { g.rig.form.Click(Control::kaisi); }, -1},
      {"a paste", [](Followed& g) { g.Paste(kSixMoves); }, 5},
      {"an earlier row chosen again", [](Followed& g) { g.follower.Select(1); }, 1},
      {"a paste that shares the first three moves: the same move", [](Followed& g) { g.Paste(Branch(3, 8)); }, 1},
      {"a row past the shared moves", [](Followed& g) { g.follower.Select(4); }, 4},
      {"a paste that shares three: that move has gone, the newest instead", [](Followed& g) { g.Paste(kSixMoves); }, 5},
      {"an old row, then another game while closed",
       [](Followed& g) {
         g.follower.Select(2);
         g.follower.Close();
         g.Paste(Branch(0, 8));
         g.follower.Open();
       },
       7},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act(f);
    f.runner.RunAll();
    EXPECT_EQ(f.follower.Selected(), step.selected);
  }
}

// Once every verdict is in, the summary is due once: after the window opens, a paste (of the same
// game too) and the end of a game; not after each move of a game that goes on, nor when the game
// plays on from an earlier move.
TEST(Follower, TheSummaryIsDueOnceWhenEveryVerdictIsIn) {
  Followed f;
  f.Paste(kSixMoves);
  f.follower.Open();
  EXPECT_EQ(f.view.summaries, 0);
  f.runner.RunAll();
  EXPECT_EQ(f.view.summaries, 1);
  f.follower.Open();
  EXPECT_EQ(f.view.summaries, 1) << "not again for the same game";

  f.PlayFirstSquare();
  f.runner.RunAll();
  ASSERT_TRUE(f.follower.Complete());
  EXPECT_EQ(f.view.summaries, 1) << "not after a move of a game that goes on";

  f.follower.Close();
  f.follower.Open();
  f.runner.RunAll();
  EXPECT_EQ(f.view.summaries, 2) << "opened again on a game that has gone on";

  f.Paste(Branch(0, 6));
  f.runner.RunAll();
  EXPECT_EQ(f.view.summaries, 3) << "a paste of another game";
  f.Paste(Branch(0, 6));
  f.runner.RunAll();
  EXPECT_EQ(f.view.summaries, 4) << "the same game pasted anew, every verdict known at once";
  // Played on from an earlier move: the first part of the game, and the game goes on from there.
  const std::vector<Move> firstPart(f.rig.form.Moves().begin(), f.rig.form.Moves().begin() + 3);
  f.rig.form.Replay(firstPart);
  f.runner.RunAll();
  ASSERT_TRUE(f.follower.Complete());
  EXPECT_EQ(f.view.summaries, 4) << "not for the first part of the game shown";

  // Played on from an earlier move before the summary was said: not for the first part either.
  Followed early;
  early.Paste(kSixMoves);
  early.follower.Open();
  early.runner.RunLater();
  const std::vector<Move> firstMoves(early.rig.form.Moves().begin(), early.rig.form.Moves().begin() + 2);
  early.rig.form.Replay(firstMoves);
  early.runner.RunAll();
  ASSERT_TRUE(early.follower.Complete());
  EXPECT_EQ(early.view.summaries, 0);

  // Opened before the first move: not after the moves of the game that follows.
  Followed fresh;
  fresh.rig.form.Click(Control::kaisi);
  fresh.follower.Open();
  fresh.runner.RunAll();
  for (int i = 0; i < 3; ++i) fresh.PlayFirstSquare();
  fresh.runner.RunAll();
  ASSERT_TRUE(fresh.follower.Complete());
  EXPECT_EQ(fresh.view.summaries, 0);

  // At the end of a game, here one that the first player's ninth move wins by taking every disc.
  Followed ending;
  ending.Paste(std::string("d3c3b3d2e1d6d7e3f4", 16));
  ending.follower.Open();
  ending.runner.RunAll();
  EXPECT_EQ(ending.view.summaries, 1);
  ending.rig.Press(6, 4);
  ASSERT_EQ(ending.rig.g().playing, 0);
  ASSERT_EQ(ending.rig.g().discCount[BLACK], 0);
  ending.runner.RunAll();
  EXPECT_EQ(ending.view.summaries, 2) << "the end of the game";
}
