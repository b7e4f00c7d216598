#include "window/qt/review_window.h"

#include <QAccessible>
#include <QApplication>
#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <utility>

#include "window/form.h"
#include "window/qt/announcer.h"
#include "window/qt/review_board.h"
#include "window/qt/review_graph.h"

namespace {

// The list's columns.
enum ListColumn { kNumber, kSide, kSquare, kValue, kBest, kBestValue, kLoss, kMark, kColumns };

// What the cells after the first show. They keep it out of the text screen readers are given, as a
// reader would read each of them out after the row's line.
constexpr int kShownRole = Qt::UserRole + 1;

// The moves the graph's description names, the largest losses first.
constexpr int kLossesTold = 3;

// While values come in, the graph, the accounts and the columns' widths are brought up to date
// this often rather than at every value: each change is an event for screen readers, and a stream
// of them holds back the game's notices until a later one overtakes them, and the reader drops
// the one overtaken.
constexpr int kShownEveryMs = 250;

// Screen readers are told of a description set anew even where it is the same.
void SetDescription(QWidget* widget, const QString& text) {
  if (widget->accessibleDescription() != text) widget->setAccessibleDescription(text);
}

QString ColourText(std::int16_t color) { return color == WHITE ? QStringLiteral("白") : QStringLiteral("黒"); }

QString MarkName(review::Mark mark) {
  switch (mark) {
    case review::Mark::Mistake: return QStringLiteral("悪手");
    case review::Mark::Inaccuracy: return QStringLiteral("疑問手");
    case review::Mark::None: break;
  }
  return {};
}

QColor MarkInk(review::Mark mark) {
  switch (mark) {
    case review::Mark::Mistake: return QColor(200, 0, 0);
    case review::Mark::Inaccuracy: return QColor(190, 110, 0);
    case review::Mark::None: break;
  }
  return {};
}

// A row's cells show their texts; only the first, the move's number, gives screen readers one,
// the whole row's line.
class RowCells final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // The current row in the highlight's colours: the list selects nothing, as a screen reader
    // would hear each row selected and unselected on top of each step.
    const auto* view = qobject_cast<const QAbstractItemView*>(option->widget);
    if (view && view->currentIndex().row() == index.row()) option->state |= QStyle::State_Selected;
    const QVariant shown = index.data(kShownRole);
    if (!shown.isValid()) return;
    option->text = shown.toString();
    option->features |= QStyleOptionViewItem::HasDisplay;
  }
};

// The list of moves. Only the player's own steps through it are told to screen readers: a row the
// program selects, as the game goes on or the rows are replaced, is not, so that neither the game
// nor the review's work takes a reader away from where the player is. Return or Enter on a row
// plays on from it.
class MoveList final : public QTreeWidget {
 public:
  explicit MoveList(QWidget* parent) : QTreeWidget(parent) {}

  void SetEntered(std::function<void(int)> entered) { entered_ = std::move(entered); }
  // While set, the current row moves as the program moves it.
  void SetQuiet(bool quiet) { quiet_ = quiet; }

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
    if (hasFocus() && !quiet_) {
      QTreeWidget::currentChanged(current, previous);
      return;
    }
    // What the tree view does besides telling screen readers.
    QAbstractItemView::currentChanged(current, previous);
    viewport()->update();
  }
  void focusInEvent(QFocusEvent* event) override {
    QTreeWidget::focusInEvent(event);
    // The toolkit tells screen readers of the list's focus once this returns; the row the player
    // is on comes after it, as it does at each step.
    QTimer::singleShot(0, this, [this] {
      if (hasFocus()) AnnounceCurrent();
    });
  }
  void keyPressEvent(QKeyEvent* event) override {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier)) {
      QTreeWidget::keyPressEvent(event);
      return;
    }
    if (!event->isAutoRepeat() && currentIndex().isValid() && entered_) entered_(currentIndex().row());
    event->accept();
  }

 private:
  void AnnounceCurrent() {
    if (!QAccessible::isActive() || !currentIndex().isValid()) return;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(this);
    QAccessibleTableInterface* rows = list ? list->tableInterface() : nullptr;
    QAccessibleInterface* cell = rows ? rows->cellAt(currentIndex().row(), kNumber) : nullptr;
    if (!cell) return;
    QAccessibleEvent focus(cell, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
  }

  std::function<void(int)> entered_;
  bool quiet_ = false;
};

}  // namespace

ReviewWindow::ReviewWindow(QWidget* gameWindow, Form1& form, Announcer* announcer)
    : QDialog(gameWindow),
      form_(form),
      announcer_(announcer),
      runner_([this](std::function<void()> task) {
        QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
      }),
      follower_(runner_, *this) {
  setObjectName(QStringLiteral("ReviewWindow"));
  setWindowTitle(QStringLiteral("検討"));
  // As the other small windows: the game window's Japanese font, a little smaller.
  QFont font = gameWindow->font();
  font.setPointSizeF(10);
  setFont(font);

  graph_ = new ReviewGraph(this);
  graph_->SetChosen([this](int index) { follower_.Select(index); });
  board_ = new ReviewBoard(this);

  white_ = new QLabel(this);
  black_ = new QLabel(this);
  progress_ = new QLabel(this);
  seenFrom_ = new QLabel(this);
  for (QLabel* label : {white_, black_, progress_, seenFrom_}) {
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setWordWrap(true);
  }
  white_->setObjectName(QStringLiteral("whiteAccount"));
  black_->setObjectName(QStringLiteral("blackAccount"));
  progress_->setObjectName(QStringLiteral("progress"));
  seenFrom_->setObjectName(QStringLiteral("seenFrom"));
  auto* legend =
      new QLabel(QStringLiteral("赤枠：打った手　青枠：最善\n赤い点：悪手　橙の点：疑問手\n≈・薄い線：推定値"), this);
  legend->setWordWrap(true);

  auto* list = new MoveList(this);
  list_ = list;
  list_->setObjectName(QStringLiteral("ReviewList"));
  list_->setAccessibleName(QStringLiteral("一手ごとの評価"));
  list_->setColumnCount(kColumns);
  list_->setHeaderLabels({QStringLiteral("手"), QStringLiteral("色"), QStringLiteral("場所"), QStringLiteral("評価"),
                          QStringLiteral("最善"), QStringLiteral("最善の評価"), QStringLiteral("損"),
                          QStringLiteral("印")});
  list_->setItemDelegate(new RowCells(list_));
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setAllColumnsShowFocus(true);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  // The columns are fitted to their texts with the graph (ShowGraphAndAccount), not at each
  // cell: a fit reads every row, and one at every cell held the window's thread for seconds as a
  // whole game's values came in.
  list_->header()->setSectionResizeMode(QHeaderView::Fixed);
  list_->header()->setStretchLastSection(true);
  list_->setMinimumHeight(5 * fontMetrics().height());
  list->SetEntered([this](int index) { PlayFrom(index); });
  connect(list_, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item) { PlayFrom(list_->indexOfTopLevelItem(item)); });
  connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (!item || replacingRows_) return;
    // A row reads as one line from its first cell: the current cell stays there, wherever it was clicked.
    const QModelIndex current = list_->currentIndex();
    if (current.column() != kNumber) list_->setCurrentIndex(current.siblingAtColumn(kNumber));
    follower_.Select(list_->indexOfTopLevelItem(item));
  });

  auto* account = new QVBoxLayout;
  account->addWidget(white_);
  account->addWidget(black_);
  account->addSpacing(6);
  account->addWidget(progress_);
  account->addStretch(1);
  account->addWidget(legend);
  middle_ = new QBoxLayout(QBoxLayout::LeftToRight);
  middle_->addWidget(board_);
  middle_->addLayout(account, 1);

  auto* buttons = new QDialogButtonBox(this);
  playFromButton_ = buttons->addButton(QStringLiteral("ここから打つ"), QDialogButtonBox::ActionRole);
  playFromButton_->setObjectName(QStringLiteral("playFrom"));
  QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
  close->setText(QStringLiteral("閉じる"));
  // No default button: Return acts on what has the focus (a row, or a button), never closes.
  for (QPushButton* button : {playFromButton_, close}) button->setAutoDefault(false);
  connect(playFromButton_, &QPushButton::clicked, this, [this] { PlayFrom(follower_.Selected()); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(graph_, 2);
  layout->addLayout(middle_);
  layout->addWidget(seenFrom_);
  layout->addWidget(list_, 3);
  layout->addWidget(buttons);
  // Through the window as it reads: the graph, the board, the list, then the buttons.
  setTabOrder(graph_, board_);
  setTabOrder(board_, list_);
  setTabOrder(list_, playFromButton_);
  setTabOrder(playFromButton_, close);

  // The width from which the small board goes beside the accounts, each account then on a line of
  // its own, and the smallest the window can be laid out at, with the board above them.
  accountWidth_ =
      fontMetrics().horizontalAdvance(QStringLiteral("白：損 ≈000石　印 00手　最大 00手目 a1 ≈00石")) +
      fontMetrics().height();
  wideFrom_ = layout->contentsMargins().left() + layout->contentsMargins().right() + board_->minimumSizeHint().width() +
              middle_->spacing() + accountWidth_;
  middle_->setDirection(QBoxLayout::TopToBottom);
  least_ = layout->totalMinimumSize();
  setMinimumSize(least_);
  Arrange(sizeHint());
  resize(sizeHint());

  pictures_ = new QTimer(this);
  pictures_->setSingleShot(true);
  pictures_->setInterval(kShownEveryMs);
  connect(pictures_, &QTimer::timeout, this, [this] { ShowGraphAndAccount(); });

  ShowSelected();
  ShowGraphAndAccount();
  // 終了 and Ctrl+Q end the event loop: the work ends with it, before the windows go.
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { follower_.Close(); });
  form_.AddObserver(follower_);
}

// The game window has this window go before Form1. The follower then stops the work as it goes,
// before the window it hands the verdicts to.
ReviewWindow::~ReviewWindow() { form_.RemoveObserver(follower_); }

QSize ReviewWindow::sizeHint() const {
  const int line = fontMetrics().height();
  return QSize(40 * line, 46 * line).expandedTo(least_);
}

void ReviewWindow::Open() {
  const bool opening = !follower_.IsOpen();
  show();
  raise();
  activateWindow();
  if (opening) list_->setFocus();
  follower_.Open();
}

void ReviewWindow::PlayFrom(int index) {
  const std::vector<review::Ply>& rows = follower_.Rows();
  if (index < 0 || index >= static_cast<int>(rows.size()) || !playFrom_) return;
  std::vector<Move> moves;
  for (int i = 0; i < index; ++i) moves.push_back(rows[static_cast<std::size_t>(i)].move);
  playFrom_(moves);
}

void ReviewWindow::hideEvent(QHideEvent* event) {
  follower_.Close();
  QDialog::hideEvent(event);
}

void ReviewWindow::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (!enter) {
    QDialog::keyPressEvent(event);
    return;
  }
  // Return presses the button with the focus, and no other: Esc closes the window.
  auto* button = qobject_cast<QPushButton*>(focusWidget());
  if (button && button->isEnabled() && !event->isAutoRepeat()) button->click();
  event->accept();
}

void ReviewWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  Arrange(size());
}

void ReviewWindow::Arrange(QSize size) {
  const bool narrow = size.width() < wideFrom_;
  middle_->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  // The small board grows with the window, so that its figures stay readable.
  const int margins = layout()->contentsMargins().left() + layout()->contentsMargins().right();
  // Beside the accounts it leaves each of them its line.
  board_->SetPreferredSide(narrow ? std::min(size.width() - margins, size.height() * 34 / 100)
                                  : std::min({size.width() * 45 / 100, size.height() * 40 / 100,
                                              size.width() - margins - middle_->spacing() - accountWidth_}));
}

void ReviewWindow::RowsChanged(std::size_t kept) {
  // The follower's selection is shown once the rows are in place.
  replacingRows_ = true;
  static_cast<MoveList*>(list_)->SetQuiet(true);
  while (list_->topLevelItemCount() > static_cast<int>(kept))
    delete list_->takeTopLevelItem(list_->topLevelItemCount() - 1);
  for (std::size_t i = static_cast<std::size_t>(list_->topLevelItemCount()); i < follower_.Rows().size(); ++i) {
    auto* item = new QTreeWidgetItem(list_);
    for (int c = kNumber; c < kColumns; ++c) item->setTextAlignment(c, Qt::AlignCenter);
  }
  // Every row, as a new game may see the record from another side; a cell whose text is the
  // same is left as it is.
  for (int i = 0; i < list_->topLevelItemCount(); ++i) FillRow(i);
  static_cast<MoveList*>(list_)->SetQuiet(false);
  replacingRows_ = false;
  ShowGraphAndAccount();
}

void ReviewWindow::VerdictArrived(std::size_t index) {
  FillRow(static_cast<int>(index));
  if (static_cast<int>(index) == follower_.Selected()) ShowSelected();
  // The last value at once, the others a few times a second.
  if (Complete()) {
    ShowGraphAndAccount();
  } else if (!pictures_->isActive()) {
    pictures_->start();
  }
}

void ReviewWindow::ProgressChanged() { ShowGraphAndAccount(); }

void ReviewWindow::ShowGraphAndAccount() {
  pictures_->stop();
  if (std::exchange(columnsStale_, false)) list_->header()->resizeSections(QHeaderView::ResizeToContents);
  ShowGraph();
  ShowAccount();
}

// Once all values are in, the summary is spoken: after F3, a new game or a paste, and at the end
// of a game; not after every move of a game that goes on, when the move itself is spoken.
void ReviewWindow::SummaryDue() {
  if (!announcer_) return;
  // A notice of its own, after the one of the step that completed it (a paste's, say).
  QTimer::singleShot(
      0, this, [this, text = QStringLiteral("検討完了 ") + SummaryLine(WHITE) + QLatin1Char(' ') + SummaryLine(BLACK)] {
        announcer_->Say(text);
      });
}

int ReviewWindow::Seen(const review::Verdict& verdict, int value) const {
  return verdict.move.color == GraphSide() ? value : -value;
}

QString ReviewWindow::RowLine(int index) const {
  if (index < 0 || index >= static_cast<int>(follower_.Rows().size())) return {};
  const review::Ply& ply = follower_.Rows()[static_cast<std::size_t>(index)];
  QString line = QStringLiteral("%1 %2 %3")
                     .arg(ply.number)
                     .arg(ColourText(ply.move.color))
                     .arg(SquareText(review::SquareOf(ply.move)));
  const std::optional<review::Verdict>& v = follower_.Verdicts()[static_cast<std::size_t>(index)];
  if (!v) return line + QStringLiteral(" 検討中");
  line += QStringLiteral(" %1 最善 %2 %3 損 %4")
              .arg(SignedText(Seen(*v, v->value), v->exact))
              .arg(SquareText(v->bestSquare))
              .arg(SignedText(Seen(*v, v->bestValue), v->bestExact))
              .arg(LossText(v->loss, v->exact && v->bestExact));
  const QString mark = MarkName(v->mark);
  return mark.isEmpty() ? line : line + QLatin1Char(' ') + mark;
}

QString ReviewWindow::CellText(int index, int column) const {
  const QTreeWidgetItem* item = list_->topLevelItem(index);
  if (!item) return {};
  return column == kNumber ? item->text(kNumber) : item->data(column, kShownRole).toString();
}

void ReviewWindow::FillRow(int index) {
  QTreeWidgetItem* item = list_->topLevelItem(index);
  if (!item) return;
  const review::Ply& ply = follower_.Rows()[static_cast<std::size_t>(index)];
  const std::optional<review::Verdict>& v = follower_.Verdicts()[static_cast<std::size_t>(index)];
  // Only what changed, so that screen readers are not told of cells that did not.
  const auto show = [this, item](int column, const QString& text) {
    if (item->data(column, kShownRole).toString() == text && item->data(column, kShownRole).isValid()) return;
    item->setData(column, kShownRole, text);
    columnsStale_ = true;
  };
  if (item->text(kNumber) != QString::number(ply.number)) {
    item->setText(kNumber, QString::number(ply.number));
    columnsStale_ = true;
  }
  show(kSide, ColourText(ply.move.color));
  show(kSquare, SquareText(review::SquareOf(ply.move)));
  show(kValue, v ? SignedText(Seen(*v, v->value), v->exact) : QStringLiteral("…"));
  show(kBest, v ? SquareText(v->bestSquare) : QString());
  show(kBestValue, v ? SignedText(Seen(*v, v->bestValue), v->bestExact) : QString());
  show(kLoss, v ? LossText(v->loss, v->exact && v->bestExact) : QString());
  show(kMark, v ? MarkName(v->mark) : QString());
  if (v && v->mark != review::Mark::None) item->setForeground(kMark, MarkInk(v->mark));
  // The whole row in one line, for the screen reader, from the cell that takes the focus.
  const QString line = RowLine(index);
  if (item->data(kNumber, Qt::AccessibleTextRole).toString() != line)
    item->setData(kNumber, Qt::AccessibleTextRole, line);
}

void ReviewWindow::SelectionChanged() {
  const int index = follower_.Selected();
  if (QTreeWidgetItem* item = index >= 0 ? list_->topLevelItem(index) : nullptr) {
    if (list_->currentItem() != item) {
      static_cast<MoveList*>(list_)->SetQuiet(true);
      list_->setCurrentItem(item, kNumber);
      static_cast<MoveList*>(list_)->SetQuiet(false);
    }
    list_->scrollToItem(item);
  }
  graph_->SetSelected(index);
  ShowSelected();
}

void ReviewWindow::ShowSelected() {
  const int index = follower_.Selected();
  playFromButton_->setEnabled(index >= 0);
  if (index < 0 || index >= static_cast<int>(follower_.Rows().size())) {
    board_->Show(std::nullopt, std::nullopt, GraphSide());
    return;
  }
  board_->Show(follower_.Rows()[static_cast<std::size_t>(index)], follower_.Verdicts()[static_cast<std::size_t>(index)],
               GraphSide());
}

std::int16_t ReviewWindow::GraphSide() const {
  // Against the computer the person's side; between two people, 先手's (white).
  const GameState& g = form_.State();
  return form_.ComputerPlays() && g.firstIsComputer == 1 ? BLACK : WHITE;
}

QString ReviewWindow::SideName() const {
  const QString colour = ColourText(GraphSide());
  return form_.ComputerPlays() ? QStringLiteral("あなた（%1）").arg(colour) : QStringLiteral("先手（%1）").arg(colour);
}

// The graph's points, and in words the moves that lost most and where the game ended.
void ReviewWindow::ShowGraph() {
  const QString sideName = SideName();
  std::vector<GraphPoint> points;
  std::optional<int> last;
  bool lastExact = false;
  std::vector<const review::Verdict*> losses;
  const std::vector<std::optional<review::Verdict>>& verdicts = follower_.Verdicts();
  for (const auto& v : verdicts) {
    if (!v) {
      points.push_back({});
      continue;
    }
    const int value = Seen(*v, v->value);
    points.push_back({value, v->exact, v->mark});
    last = value;
    lastExact = v->exact;
    if (v->loss > 0) losses.push_back(&*v);
  }
  graph_->SetPoints(std::move(points), sideName);
  seenFrom_->setText(QStringLiteral("評価：%1から見た石差").arg(sideName));
  SetDescription(list_, seenFrom_->text());

  QStringList description{sideName + QStringLiteral("から見た石差")};
  // The largest losses, the earlier of equals first.
  std::stable_sort(losses.begin(), losses.end(), [](const auto* a, const auto* b) { return a->loss > b->loss; });
  if (losses.size() > kLossesTold) losses.resize(kLossesTold);
  QStringList told;
  for (const review::Verdict* v : losses) {
    told << QStringLiteral("%1手目 %2 %3 %4石")
                .arg(v->number)
                .arg(ColourText(v->move.color))
                .arg(SquareText(v->square))
                .arg(LossText(v->loss, v->exact && v->bestExact));
  }
  if (!told.isEmpty()) description << QStringLiteral("損の大きい手 ") + told.join(QStringLiteral("、"));
  if (last) description << QStringLiteral("最後は %1").arg(SignedText(*last, lastExact));
  if (!Complete() && !verdicts.empty()) description << QStringLiteral("検討中");
  SetDescription(graph_, description.join(QStringLiteral("。")));
}

QString ReviewWindow::SummaryLine(std::int16_t color) const {
  std::vector<review::Verdict> known;
  for (const auto& v : follower_.Verdicts()) {
    if (v) known.push_back(*v);
  }
  const review::Summary s = review::Summarize(known, color);
  const QString worst =
      s.worst
          ? QStringLiteral("%1手目 %2 %3石")
                .arg(s.worst->number)
                .arg(SquareText(s.worst->square))
                .arg(LossText(s.worst->loss, s.worst->exact && s.worst->bestExact))
          : QStringLiteral("なし");
  return QStringLiteral("%1：損 %2石　印 %3手　最大 %4")
      .arg(ColourText(color))
      .arg(LossText(s.lost, s.lostExact))
      .arg(s.marked)
      .arg(worst);
}

void ReviewWindow::ShowAccount() {
  white_->setText(SummaryLine(WHITE));
  black_->setText(SummaryLine(BLACK));
  const int count = static_cast<int>(follower_.Rows().size());
  if (count == 0) {
    progress_->setText(QStringLiteral("まだ手がありません"));
  } else if (Complete()) {
    progress_->setText(QStringLiteral("検討済み %1手").arg(count));
  } else if (follower_.Paused()) {
    progress_->setText(QStringLiteral("休止中 %1／%2").arg(Known()).arg(count));
  } else {
    progress_->setText(QStringLiteral("検討中 %1／%2").arg(Known()).arg(count));
  }
}
