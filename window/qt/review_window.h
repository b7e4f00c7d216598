// The 検討 window that F3 opens: the engine's verdict on every move of the game so far, as a list,
// a graph of the value after every move, the position at the selected move on a small board,
// and each side's account. It follows the game while it is open; the work runs on a thread of its
// own and never while the computer thinks its move.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "review/review.h"

class Announcer;
class Form1;
class QLabel;
class QTreeWidget;
class ReviewBoard;
class ReviewGraph;

class ReviewWindow final : public QDialog {
 public:
  // `announcer` (which may be null) speaks the summary once the review is complete.
  ReviewWindow(QWidget* gameWindow, const Form1& form, Announcer* announcer);
  ~ReviewWindow() override;

  // Shows the window beside the game window, or raises it, and brings it in line with the game.
  void Open();
  // The game may have changed its record or begun the computer's pause. Cheap: the list is
  // brought in line once the game's handler has returned.
  void RecordChanged();

  // For the tests and the screen reader: the parts of the window, the selected move (its index in
  // the list, -1 for none), each row's line as a screen reader reads it, and the state of the work.
  QTreeWidget* List() const { return list_; }
  ReviewGraph* Graph() const { return graph_; }
  ReviewBoard* Board() const { return board_; }
  QLabel* Progress() const { return progress_; }
  int Selected() const { return selected_; }
  void Select(int index);
  QString RowLine(int index) const;
  int Known() const;
  bool Complete() const { return !verdicts_.empty() && Known() == static_cast<int>(verdicts_.size()); }
  bool Working() const { return worker_.Busy(); }
  const std::vector<std::optional<review::Verdict>>& Verdicts() const { return verdicts_; }
  // Whose side the graph shows, as its label names it: the person against the computer, 先手 between people.
  std::int16_t GraphSide() const;
  // The summary line of one side, as the window shows it.
  QString SummaryLine(std::int16_t color) const;

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  void Sync();
  void Resume();
  void Stop();
  void Arrived(std::uint64_t generation, const review::Verdict& verdict);
  void Finished(std::uint64_t generation);
  void FillRow(int index);
  void ShowSelected();
  void ShowGraph();
  void ShowAccount();
  void AnnounceIfDone();

  const Form1& form_;
  Announcer* announcer_;
  QTreeWidget* list_ = nullptr;
  ReviewGraph* graph_ = nullptr;
  ReviewBoard* board_ = nullptr;
  QLabel* progress_ = nullptr;
  QLabel* white_ = nullptr;
  QLabel* black_ = nullptr;

  std::vector<review::Ply> plies_;
  std::vector<std::optional<review::Verdict>> verdicts_;
  // Every verdict worked out in this run, by its position and square: after 待った and the same
  // move again, or the same game pasted anew, its row is filled at once.
  std::map<std::tuple<std::uint64_t, std::uint64_t, int>, review::Verdict> known_;
  review::Worker worker_;
  // Each start of the worker has its number; what an earlier start still hands over is dropped.
  std::uint64_t generation_ = 0;
  bool syncPending_ = false;
  int selected_ = -1;
  // The transcript whose summary was last spoken, so that it is spoken once.
  std::string announced_;
  bool openedSinceAnnounced_ = false;
};
