// The 検討 window that F3 opens: the engine's verdict on every move of the game so far, as a list,
// a graph of the value after every move, the position at the selected move on a small board,
// and each side's account; ここから打つ sets the game to the position before the selected move,
// and the game goes on from there. What it shows is what the review's follower holds as it
// follows the game (review/follower.h); the work runs on a thread of its own, its answers handed
// to the event thread. Every value it shows is seen from one side, the graph's.
#pragma once

#include <QDialog>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "record/moves.h"
#include "review/follower.h"
#include "review/review.h"

class Announcer;
class Form1;
class QBoxLayout;
class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;
class ReviewBoard;
class ReviewGraph;

class ReviewWindow final : public QDialog, private review::Follower::View {
  Q_OBJECT

 public:
  // `announcer` (which may be null) speaks the summary once the review is complete. The window
  // follows `form` from now on, and is to go before it.
  ReviewWindow(QWidget* gameWindow, Form1& form, Announcer* announcer);
  ~ReviewWindow() override;

  // Shows the window where it was placed, or raises it, and brings it in line with the game.
  void Open();
  // ここから打つ hands over the moves of the game before the chosen one, to be replayed.
  void SetPlayFrom(std::function<void(const std::vector<Move>&)> playFrom) { playFrom_ = std::move(playFrom); }
  // ここから打つ from row `index`: Enter or a double-click on the row, or the button.
  void PlayFrom(int index);

  // The size it would like, and the smallest it can be made to fit beside the game: the list
  // then scrolls, and the small board goes above the accounts.
  QSize sizeHint() const override;
  QSize LeastSize() const { return least_; }

  // For the tests and the screen reader: the parts of the window, the selected move (its index in
  // the list, -1 for none), each row's line as a screen reader reads it and the text of each of
  // its cells, and the state of the work.
  QTreeWidget* List() const { return list_; }
  ReviewGraph* Graph() const { return graph_; }
  ReviewBoard* Board() const { return board_; }
  QLabel* Progress() const { return progress_; }
  QPushButton* PlayFromButton() const { return playFromButton_; }
  int Selected() const { return follower_.Selected(); }
  void Select(int index) { follower_.Select(index); }
  QString RowLine(int index) const;
  QString CellText(int index, int column) const;
  int Known() const { return follower_.Known(); }
  bool Complete() const { return follower_.Complete(); }
  bool Working() const { return follower_.Working(); }
  const std::vector<std::optional<review::Verdict>>& Verdicts() const { return follower_.Verdicts(); }
  // Whose side every value is seen from, as the graph's label names it: the person against the
  // computer, 先手 between people.
  std::int16_t GraphSide() const;
  // The summary line of one side, as the window shows it.
  QString SummaryLine(std::int16_t color) const;

 protected:
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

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
  void ShowGraphAndAccount();
  // A value of `verdict`'s mover, seen from the graph's side.
  int Seen(const review::Verdict& verdict, int value) const;
  QString SideName() const;
  // The small board above the accounts where the window is narrow, beside them where it is wide.
  void Arrange(QSize size);

  Form1& form_;
  Announcer* announcer_;
  std::function<void(const std::vector<Move>&)> playFrom_;
  QTreeWidget* list_ = nullptr;
  ReviewGraph* graph_ = nullptr;
  ReviewBoard* board_ = nullptr;
  QLabel* progress_ = nullptr;
  QLabel* white_ = nullptr;
  QLabel* black_ = nullptr;
  QLabel* seenFrom_ = nullptr;
  QPushButton* playFromButton_ = nullptr;
  QBoxLayout* middle_ = nullptr;
  // Narrower than this, the small board goes above the accounts.
  int wideFrom_ = 0;
  int accountWidth_ = 0;  // an account's line at its longest
  QSize least_;
  // Brings the graph, the accounts and the columns up to date once it runs out, while values come in.
  QTimer* pictures_ = nullptr;
  // The list's rows are being replaced: the current row it reports meanwhile is not a choice.
  bool replacingRows_ = false;
  // A cell's text changed since the columns were last fitted to their texts (the headers' at first).
  bool columnsStale_ = true;

  // The work on a thread of its own, each answer handed to the event thread.
  review::ThreadRunner runner_;
  review::Follower follower_;
};
