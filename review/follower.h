// The review as it follows the game: a row for each move of the record, with its verdict once it
// is worked out; rows still right kept as the game goes on, and their verdicts brought up to date
// as the moves after them change their values; whatever was worked out before used at once,
// word of work no longer wanted dropped, the work paused while the computer thinks and taken up
// after, and the selected move. Plain C++: the 検討 window shows what it holds, and the tests
// drive it with the game itself against the recording fake of the window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "record/game_observer.h"
#include "review/review.h"
#include "review/values.h"
#include "review/work.h"

namespace review {

// Where the follower's values are worked out, and how word of them comes back to it. The window
// works them out on threads of their own and hands each word to its event thread; the tests work
// them out when they say so.
class Runner {
 public:
  using Found = std::function<void()>;
  using Finished = std::function<void()>;

  virtual ~Runner() = default;
  // Stops earlier work, then works out what the game `plies` needs into `values`, which outlives
  // the work. `found` is called each time values were added, and `finished` once all are in: on
  // the caller's thread, and never before Start has returned.
  virtual void Start(std::vector<Ply> plies, Values& values, Found found, Finished finished) = 0;
  // Stops the work at once: nothing more is worked out. Word already on its way to the caller's
  // thread may still be handed over after.
  virtual void Stop() = 0;
  // Work started is neither done nor stopped.
  virtual bool Busy() const = 0;
  // Runs `then` on the caller's thread once the handler at work there has returned.
  virtual void Later(std::function<void()> then) = 0;
};

// The work on a Worker's threads. `post` hands a task to the thread the follower lives on, to run
// there once the handler at work has returned: the window posts it to its event loop. It may be
// called from several threads at once.
class ThreadRunner final : public Runner {
 public:
  using Post = std::function<void(std::function<void()>)>;
  explicit ThreadRunner(Post post, int threads = 0) : post_(std::move(post)), worker_(threads) {}

  void Start(std::vector<Ply> plies, Values& values, Found found, Finished finished) override;
  void Stop() override { worker_.Stop(); }
  bool Busy() const override { return worker_.Busy(); }
  void Later(std::function<void()> then) override { post_(std::move(then)); }

 private:
  Post post_;
  Worker worker_;
};

class Follower final : public GameObserver {
 public:
  // What the follower tells whoever shows it, on its own thread.
  class View {
   public:
    virtual ~View() = default;
    // The rows were brought in line with the record: those from `kept` on are new (the ones
    // before are the same moves, and each of their verdicts that changed is told after). Also
    // told with none new, as a new game may be seen from another side.
    virtual void RowsChanged(std::size_t kept) = 0;
    // Row `index` has its verdict, or a new one: the moves after it changed its values.
    virtual void VerdictArrived(std::size_t index) = 0;
    virtual void SelectionChanged() = 0;
    // The work has started, stopped or paused.
    virtual void ProgressChanged() = 0;
    // Every verdict is in, and both sides' accounts are to be spoken: once after the window
    // opens, after a new game with moves (a paste, even of the same game) and at the end of a
    // game; not once the game goes on by a move, where the move itself is spoken, nor when the
    // new game is the first part of the last one (ここから打つ, which plays on from there).
    virtual void SummaryDue() = 0;
  };

  // Neither is owned; both outlive the follower. The values are worked out as `settings` say.
  Follower(Runner& runner, View& view, Settings settings = {}) : runner_(runner), view_(view), values_(settings) {}
  ~Follower() override { runner_.Stop(); }
  Follower(const Follower&) = delete;
  Follower& operator=(const Follower&) = delete;

  // The game: it is told of every change, open or not, and follows it only while open. Cheap: the
  // rows are brought in line once the game's handler has returned, and work the change made
  // needless (moves taken away, or the computer's pause begun) is stopped at once.
  void GameStarted() override { gameStarted_ = true; }
  void RecordChanged(const std::vector<Move>& moves, bool inPlay) override;
  void ThinkingChanged(bool thinking) override;

  // The window has opened, or is asked for again: the rows are brought in line at once, and the
  // work taken up.
  void Open();
  // The window has closed: the work stops, and nothing more happens until it opens again.
  void Close();
  bool IsOpen() const { return open_; }

  // A row a move of the record, each with its verdict once it is worked out. A verdict whose
  // values the moves after it are changing stays until its new one is in.
  const std::vector<Ply>& Rows() const { return plies_; }
  const std::vector<std::optional<Verdict>>& Verdicts() const { return verdicts_; }
  int Known() const;
  // Every row has its verdict, and none is still to change.
  bool Complete() const;
  // Verdicts are being worked out.
  bool Working() const { return runner_.Busy(); }
  // The computer thinks its move: the work waits.
  bool Paused() const { return thinking_; }
  // The selected move, as its index in the rows; -1 with no rows. The newest move while the
  // selection is on the last row, else the same move while the game still has it (after 待った,
  // a paste or a new game too), and the newest once it has gone.
  int Selected() const { return selected_; }
  void Select(int index);

 private:
  void SyncLater();
  void Sync();
  void Resume();
  void StopWork();
  // Every row's verdict derived again from the values in hand; the rows whose verdict changed.
  std::vector<std::size_t> Refresh();
  void Found(std::uint64_t generation);
  void Finished(std::uint64_t generation);
  void SummaryIfDue();
  bool Extends(const std::vector<Move>& moves) const;

  Runner& runner_;
  View& view_;
  bool open_ = false;
  // The game as it was last told.
  std::vector<Move> moves_;
  bool inPlay_ = false;
  bool thinking_ = false;
  bool gameStarted_ = false;

  std::vector<Ply> plies_;
  std::vector<std::optional<Verdict>> verdicts_;
  // Rows showing a verdict that the values in hand no longer give.
  std::vector<bool> stale_;
  // Every position's value worked out while this follower lived: after 待った and the same move
  // again, or the same game pasted anew, its rows are filled at once.
  Values values_;
  // Each start of the work has its number; what an earlier start still hands over is dropped.
  std::uint64_t generation_ = 0;
  bool syncPending_ = false;
  int selected_ = -1;
  // The summary is to be spoken once every verdict is in.
  bool summaryWanted_ = false;
};

}  // namespace review
