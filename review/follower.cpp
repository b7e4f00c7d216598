#include "review/follower.h"

#include <algorithm>
#include <utility>

namespace review {

namespace {

// Verdicts kept for moves met again; far more than a game's, and still small.
constexpr std::size_t kKnownLimit = 4096;

std::tuple<std::uint64_t, std::uint64_t, int> KeyOf(const Ply& ply) {
  return {ply.before.player, ply.before.opponent, SquareOf(ply.move)};
}

}  // namespace

void ThreadRunner::Start(std::vector<Ply> plies, Done done, Finished finished) {
  // The worker's thread hands each answer over to the follower's thread; only there is it used.
  worker_.Start(
      std::move(plies), [this, done = std::move(done)](const Verdict& v) { post_([done, v] { done(v); }); },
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

// Brings the rows in line with the record: rows of moves still in it keep their verdicts, the rest
// go, and new moves get rows, filled at once where the same position and square were judged before.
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
    for (std::size_t i = common; i < plies_.size(); ++i) {
      const auto known = known_.find(KeyOf(plies_[i]));
      if (known == known_.end()) {
        verdicts_.emplace_back();
        continue;
      }
      // The same discs may have been reached by the other colour, or at another number after passes.
      Verdict v = known->second;
      v.number = plies_[i].number;
      v.move = plies_[i].move;
      verdicts_.push_back(v);
    }
    const int count = static_cast<int>(plies_.size());
    if (!keepSelected) selected_ = count - 1;
  }
  view_.RowsChanged(common);
  if (changed) view_.SelectionChanged();
  if (thinking_) {
    if (runner_.Busy()) StopWork();
  } else if (!runner_.Busy() && !Complete()) {
    Resume();
  }
  view_.ProgressChanged();
  SummaryIfDue();
}

void Follower::Resume() {
  if (!open_ || thinking_) return;
  std::vector<Ply> missing;
  for (std::size_t i = 0; i < plies_.size(); ++i) {
    if (!verdicts_[i]) missing.push_back(plies_[i]);
  }
  if (missing.empty()) return;
  const std::uint64_t generation = ++generation_;
  runner_.Start(
      std::move(missing), [this, generation](const Verdict& v) { Arrived(generation, v); },
      [this, generation] { Finished(generation); });
  view_.ProgressChanged();
}

void Follower::StopWork() {
  runner_.Stop();
  ++generation_;
  view_.ProgressChanged();
}

void Follower::Arrived(std::uint64_t generation, const Verdict& verdict) {
  if (generation != generation_) return;
  const int index = verdict.number - 1;
  if (index < 0 || index >= static_cast<int>(plies_.size())) return;
  const Ply& ply = plies_[static_cast<std::size_t>(index)];
  if (!(ply.move == verdict.move) || !(ply.before == verdict.before)) return;
  if (known_.size() >= kKnownLimit) known_.clear();
  known_[KeyOf(ply)] = verdict;
  verdicts_[static_cast<std::size_t>(index)] = verdict;
  view_.VerdictArrived(static_cast<std::size_t>(index));
}

void Follower::Finished(std::uint64_t generation) {
  if (generation != generation_) return;
  // Moves made while the work was busy are judged now.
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
