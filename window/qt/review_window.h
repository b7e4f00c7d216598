// The 検討 window that F3 opens: the engine's verdict on every move of the game so far, as a list,
// a graph of the value after every move, the position at the selected move on a small board,
// and each side's account. What it shows is what the review's follower holds as it follows the
// game (review/follower.h); the work runs on a thread of its own, its answers handed to the event
// thread.
#pragma once

#include <QDialog>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "review/follower.h"
#include "review/review.h"

class Announcer;
class Form1;
class QLabel;
class QTreeWidget;
class ReviewBoard;
class ReviewGraph;

class ReviewWindow final : public QDialog, private review::Follower::View {
 public:
  // `announcer` (which may be null) speaks the summary once the review is complete. The window
  // follows `form` from now on, and is to go before it.
  ReviewWindow(QWidget* gameWindow, Form1& form, Announcer* announcer);
  ~ReviewWindow() override;

  // Shows the window beside the game window, or raises it, and brings it in line with the game.
  void Open();

  // For the tests and the screen reader: the parts of the window, the selected move (its index in
  // the list, -1 for none), each row's line as a screen reader reads it, and the state of the work.
  QTreeWidget* List() const { return list_; }
  ReviewGraph* Graph() const { return graph_; }
  ReviewBoard* Board() const { return board_; }
  QLabel* Progress() const { return progress_; }
  int Selected() const { return follower_.Selected(); }
  void Select(int index) { follower_.Select(index); }
  QString RowLine(int index) const;
  int Known() const { return follower_.Known(); }
  bool Complete() const { return follower_.Complete(); }
  bool Working() const { return follower_.Working(); }
  const std::vector<std::optional<review::Verdict>>& Verdicts() const { return follower_.Verdicts(); }
  // Whose side the graph shows, as its label names it: the person against the computer, 先手 between people.
  std::int16_t GraphSide() const;
  // The summary line of one side, as the window shows it.
  QString SummaryLine(std::int16_t color) const;

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  // What the follower holds, shown.
  void RowsChanged(std::size_t kept) override;
  void VerdictArrived(std::size_t index) override;
  void SelectionChanged() override;
  void ProgressChanged() override;
  void SummaryDue() override;

  void FillRow(int index);
  void ShowSelected();
  void ShowGraph();
  void ShowAccount();

  Form1& form_;
  Announcer* announcer_;
  QTreeWidget* list_ = nullptr;
  ReviewGraph* graph_ = nullptr;
  ReviewBoard* board_ = nullptr;
  QLabel* progress_ = nullptr;
  QLabel* white_ = nullptr;
  QLabel* black_ = nullptr;
  // The list's rows are being replaced: the current row it reports meanwhile is not a choice.
  bool replacingRows_ = false;

  // The work on a thread of its own, each answer handed to the event thread.
  review::ThreadRunner runner_;
  review::Follower follower_;
};
