#include "review/follower.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>

namespace review {

namespace {

// Positions' values kept for moves met again: far more than a game's (about 600), and still small.
constexpr std::size_t kValuesLimit = std::size_t{1} << 16;

}  // namespace

void ThreadRunner::Start(std::vector<Ply> plies, Values& values, Found found, Finished finished) {
  // The worker's threads hand each word over to the follower's thread; only there is it used.
  // However quickly values come, at most one word of them waits there, and it reads every value in
  // by the time it is taken: a busy thread is not buried under words already answered.
  auto waiting = std::make_shared<std::atomic<bool>>(false);
  worker_.Start(
      std::move(plies), values,
      [this, waiting, found = std::move(found)] {
        if (waiting->exchange(true)) return;
        post_([waiting, found] {
          waiting->store(false);
          found();
        });
      },
      [this, finished = std::move(finished)] { post_(finished); });
}

void Follower::RecordChanged(const std::vector<Move>& moves, bool inPlay) {
  const bool extends = Extends(moves);
  const bool started = std::exchange(gameStarted_, false);
  if (open_) {
    const bool firstPart = moves.size() < moves_.size() && std::equal(moves.begin(), moves.end(), moves_.begin());
    if (started) {
      summaryWanted_ = !moves.empty() && !firstPart;
    } else if (inPlay_ && !inPlay && !moves.empty()) {
      summaryWanted_ = true;
    } else if (inPlay && moves.size() > moves_.size()) {
      summaryWanted_ = false;
    }
  }
  moves_ = moves;
  inPlay_ = inPlay;
  if (!open_) return;
  // 開始, a paste or 待った has taken away moves the work may be on.
  if (!extends && runner_.Busy()) StopWork();
  SyncLater();
}

void Follower::ThinkingChanged(bool thinking) {
  thinking_ = thinking;
  if (!open_) return;
  // The engine is the computer's until its move is made.
  if (thinking && runner_.Busy()) StopWork();
  SyncLater();
}

void Follower::Open() {
  if (!open_) summaryWanted_ = true;
  open_ = true;
  Sync();
}

void Follower::Close() {
  StopWork();
  open_ = false;
}

int Follower::Known() const {
  return static_cast<int>(
      std::count_if(verdicts_.begin(), verdicts_.end(), [](const auto& v) { return v.has_value(); }));
}

bool Follower::Complete() const {
  return !verdicts_.empty() && Known() == static_cast<int>(verdicts_.size()) &&
         std::none_of(stale_.begin(), stale_.end(), [](bool stale) { return stale; });
}

void Follower::Select(int index) {
  index = std::clamp(index, -1, static_cast<int>(plies_.size()) - 1);
  if (index == selected_) return;
  selected_ = index;
  view_.SelectionChanged();
}

bool Follower::Extends(const std::vector<Move>& moves) const {
  return moves.size() >= plies_.size() && std::equal(plies_.begin(), plies_.end(), moves.begin(),
                                                     [](const Ply& ply, const Move& m) { return ply.move == m; });
}

void Follower::SyncLater() {
  if (std::exchange(syncPending_, true)) return;
  runner_.Later([this] { Sync(); });
}

// Brings the rows in line with the record: rows of moves still in it stay, the rest go, and new
// moves get rows; then every row's verdict is derived from the values in hand.
void Follower::Sync() {
  syncPending_ = false;
  if (!open_) return;
  std::size_t common = 0;
  while (common < plies_.size() && common < moves_.size() && plies_[common].move == moves_[common]) ++common;
  const bool changed = common != plies_.size() || common != moves_.size();
  if (changed) {
    // The work may be on a move that is no longer in the game.
    if (common != plies_.size()) StopWork();
    const int oldCount = static_cast<int>(plies_.size());
    const bool followLast = selected_ < 0 || selected_ == oldCount - 1;
    // Only the rows before `common` are the same moves as before.
    const bool keepSelected = !followLast && selected_ < static_cast<int>(common);
    plies_ = Plies(moves_);
    common = std::min(common, plies_.size());
    verdicts_.resize(common);
    verdicts_.resize(plies_.size());
    stale_.resize(common);
    stale_.resize(plies_.size(), false);
    const int count = static_cast<int>(plies_.size());
    if (!keepSelected) selected_ = count - 1;
  }
  const std::vector<std::size_t> renewed = Refresh();
  view_.RowsChanged(common);
  for (const std::size_t index : renewed) {
    if (index < common) view_.VerdictArrived(index);
  }
  if (changed) view_.SelectionChanged();
  if (thinking_) {
    if (runner_.Busy()) StopWork();
  } else if (!runner_.Busy() && !Complete()) {
    Resume();
  }
  view_.ProgressChanged();
  SummaryIfDue();
}

std::vector<std::size_t> Follower::Refresh() {
  std::vector<std::size_t> renewed;
  const std::vector<std::optional<Verdict>> derived = Derive(plies_, values_);
  // From the last move back, as the values are worked out: a verdict arrives only with those after it.
  for (std::size_t i = plies_.size(); i-- > 0;) {
    if (!derived[i]) {
      // The moves after it changed: what it showed stays until its new verdict is in.
      if (verdicts_[i]) stale_[i] = true;
      continue;
    }
    stale_[i] = false;
    if (verdicts_[i] == derived[i]) continue;
    verdicts_[i] = derived[i];
    renewed.push_back(i);
  }
  return renewed;
}

void Follower::Resume() {
  if (!open_ || thinking_ || plies_.empty() || Complete()) return;
  if (values_.Size() > kValuesLimit) values_.Clear();
  const std::uint64_t generation = ++generation_;
  runner_.Start(
      plies_, values_, [this, generation] { Found(generation); }, [this, generation] { Finished(generation); });
  view_.ProgressChanged();
}

void Follower::StopWork() {
  runner_.Stop();
  ++generation_;
  view_.ProgressChanged();
}

void Follower::Found(std::uint64_t generation) {
  if (generation != generation_) return;
  for (const std::size_t index : Refresh()) view_.VerdictArrived(index);
}

void Follower::Finished(std::uint64_t generation) {
  if (generation != generation_) return;
  for (const std::size_t index : Refresh()) view_.VerdictArrived(index);
  // Moves made while the work was busy are worked out now.
  if (!Complete()) Resume();
  view_.ProgressChanged();
  SummaryIfDue();
}

void Follower::SummaryIfDue() {
  if (!open_ || !Complete() || !summaryWanted_) return;
  summaryWanted_ = false;
  view_.SummaryDue();
}

}  // namespace review
