#include "window/qt/review_window.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

#include "window/form.h"
#include "window/qt/announcer.h"
#include "window/qt/help_window.h"
#include "window/qt/review_graph.h"

namespace {

// The list's columns.
enum ListColumn { kNumber, kSide, kSquare, kValue, kBest, kBestValue, kLoss, kMark, kColumns };

QString SideName(std::int16_t color) { return color == WHITE ? QStringLiteral("白") : QStringLiteral("黒"); }

QString MarkName(review::Mark mark) {
  switch (mark) {
    case review::Mark::Mistake: return QStringLiteral("悪手");
    case review::Mark::Inaccuracy: return QStringLiteral("疑問手");
    case review::Mark::None: break;
  }
  return {};
}

// A loss is certain only where both values it is the difference of are.
QString LossText(const review::Verdict& v, const QString& estimate) {
  const QString loss = QString::number(v.loss);
  return v.exact && v.bestExact ? loss : estimate + loss;
}

QColor MarkInk(review::Mark mark) {
  switch (mark) {
    case review::Mark::Mistake: return QColor(200, 0, 0);
    case review::Mark::Inaccuracy: return QColor(190, 110, 0);
    case review::Mark::None: break;
  }
  return {};
}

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
  for (QLabel* label : {white_, black_, progress_}) label->setTextInteractionFlags(Qt::NoTextInteraction);
  white_->setObjectName(QStringLiteral("whiteAccount"));
  black_->setObjectName(QStringLiteral("blackAccount"));
  progress_->setObjectName(QStringLiteral("progress"));
  auto* legend = new QLabel(QStringLiteral("赤枠：打った手　青枠：最善\n点の赤：悪手　橙：疑問手"), this);
  auto* estimateKey = new QLabel(QStringLiteral("≈・薄い線：推定値"), this);

  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("ReviewList"));
  list_->setAccessibleName(QStringLiteral("一手ごとの評価"));
  list_->setColumnCount(kColumns);
  list_->setHeaderLabels({QStringLiteral("手"), QStringLiteral("色"), QStringLiteral("場所"), QStringLiteral("評価"),
                          QStringLiteral("最善"), QStringLiteral("最善の評価"), QStringLiteral("損"),
                          QStringLiteral("印")});
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setAllColumnsShowFocus(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  list_->header()->setStretchLastSection(true);
  list_->setMinimumHeight(150);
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
  account->addWidget(estimateKey);
  auto* middle = new QHBoxLayout;
  middle->addWidget(board_);
  middle->addLayout(account, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("閉じる"));
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(graph_);
  layout->addLayout(middle);
  layout->addWidget(list_, 1);
  layout->addWidget(buttons);
  resize(540, 640);

  // 終了 and Ctrl+Q end the event loop: the work ends with it, before the windows go.
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { follower_.Close(); });
  form_.AddObserver(follower_);
}

// The game window has this window go before Form1. The follower then stops the work as it goes,
// before the window it hands the verdicts to.
ReviewWindow::~ReviewWindow() { form_.RemoveObserver(follower_); }

void ReviewWindow::Open() {
  if (!isVisible()) {
    QWidget* game = parentWidget();
    const QScreen* screen = game->screen();
    const QRect free = screen ? screen->availableGeometry() : QRect(game->frameGeometry());
    // As the list of keys: the game window's own border stands for the one this window will get.
    const QSize frame = size() + (game->frameGeometry().size() - game->size());
    move(PlaceBeside(game->frameGeometry(), frame, free));
  }
  show();
  raise();
  activateWindow();
  list_->setFocus();
  follower_.Open();
}

void ReviewWindow::hideEvent(QHideEvent* event) {
  follower_.Close();
  QDialog::hideEvent(event);
}

void ReviewWindow::RowsChanged(std::size_t kept) {
  // The follower's selection is shown once the rows are in place.
  replacingRows_ = true;
  while (list_->topLevelItemCount() > static_cast<int>(kept))
    delete list_->takeTopLevelItem(list_->topLevelItemCount() - 1);
  for (std::size_t i = kept; i < follower_.Rows().size(); ++i) {
    auto* item = new QTreeWidgetItem(list_);
    for (int c = kNumber; c < kColumns; ++c) item->setTextAlignment(c, Qt::AlignCenter);
    FillRow(static_cast<int>(i));
  }
  replacingRows_ = false;
  // Also with no new rows: a new game may see the record from another side.
  ShowGraph();
  ShowAccount();
}

void ReviewWindow::VerdictArrived(std::size_t index) {
  FillRow(static_cast<int>(index));
  if (static_cast<int>(index) == follower_.Selected()) ShowSelected();
  ShowGraph();
  ShowAccount();
}

void ReviewWindow::ProgressChanged() { ShowAccount(); }

// Once all values are in, the summary is spoken: after F3, a new game or a paste, and at the end
// of a game; not after every move of a game that goes on, when the move itself is spoken.
void ReviewWindow::SummaryDue() {
  if (announcer_)
    announcer_->Say(QStringLiteral("検討完了 ") + SummaryLine(WHITE) + QLatin1Char(' ') + SummaryLine(BLACK));
}

QString ReviewWindow::RowLine(int index) const {
  if (index < 0 || index >= static_cast<int>(follower_.Rows().size())) return {};
  const review::Ply& ply = follower_.Rows()[static_cast<std::size_t>(index)];
  QString line = QStringLiteral("%1 %2 %3")
                     .arg(ply.number)
                     .arg(SideName(ply.move.color))
                     .arg(SquareText(review::SquareOf(ply.move)));
  const std::optional<review::Verdict>& v = follower_.Verdicts()[static_cast<std::size_t>(index)];
  if (!v) return line + QStringLiteral(" 検討中");
  line += QStringLiteral(" %1 最善 %2 %3 損 %4")
              .arg(SpokenValueText(v->value, v->exact))
              .arg(SquareText(v->bestSquare))
              .arg(SpokenValueText(v->bestValue, v->bestExact))
              .arg(LossText(*v, QStringLiteral("約")));
  const QString mark = MarkName(v->mark);
  return mark.isEmpty() ? line : line + QLatin1Char(' ') + mark;
}

void ReviewWindow::FillRow(int index) {
  QTreeWidgetItem* item = list_->topLevelItem(index);
  if (!item) return;
  const review::Ply& ply = follower_.Rows()[static_cast<std::size_t>(index)];
  const std::optional<review::Verdict>& v = follower_.Verdicts()[static_cast<std::size_t>(index)];
  item->setText(kNumber, QString::number(ply.number));
  item->setText(kSide, SideName(ply.move.color));
  item->setText(kSquare, SquareText(review::SquareOf(ply.move)));
  item->setText(kValue, v ? ReviewValueText(v->value, v->exact) : QStringLiteral("…"));
  item->setText(kBest, v ? SquareText(v->bestSquare) : QString());
  item->setText(kBestValue, v ? ReviewValueText(v->bestValue, v->bestExact) : QString());
  item->setText(kLoss, v ? LossText(*v, QStringLiteral("≈")) : QString());
  item->setText(kMark, v ? MarkName(v->mark) : QString());
  if (v && v->mark != review::Mark::None) item->setForeground(kMark, MarkInk(v->mark));
  // The whole row in one line, for the screen reader, from the cell that takes the focus.
  item->setData(kNumber, Qt::AccessibleTextRole, RowLine(index));
}

void ReviewWindow::SelectionChanged() {
  const int index = follower_.Selected();
  if (QTreeWidgetItem* item = index >= 0 ? list_->topLevelItem(index) : nullptr) {
    if (list_->currentItem() != item) list_->setCurrentItem(item, kNumber);
    list_->scrollToItem(item);
  }
  graph_->SetSelected(index);
  ShowSelected();
}

void ReviewWindow::ShowSelected() {
  const int index = follower_.Selected();
  if (index < 0 || index >= static_cast<int>(follower_.Rows().size())) {
    board_->Show(std::nullopt, std::nullopt);
    return;
  }
  board_->Show(follower_.Rows()[static_cast<std::size_t>(index)],
               follower_.Verdicts()[static_cast<std::size_t>(index)]);
}

std::int16_t ReviewWindow::GraphSide() const {
  // Against the computer the person's side; between two people, 先手's (white).
  const GameState& g = form_.State();
  return form_.ComputerPlays() && g.firstIsComputer == 1 ? BLACK : WHITE;
}

// The graph's points, and in words where the game turned: each move after which the other side
// led, and the move that lost most.
void ReviewWindow::ShowGraph() {
  const std::int16_t side = GraphSide();
  const QString sideName = form_.ComputerPlays() ? QStringLiteral("あなた（%1）").arg(SideName(side))
                                                 : QStringLiteral("先手（%1）").arg(SideName(side));
  std::vector<GraphPoint> points;
  QStringList turns;
  int lead = 0;
  std::optional<int> last;
  bool lastExact = false;
  const review::Verdict* worst = nullptr;
  const std::vector<std::optional<review::Verdict>>& verdicts = follower_.Verdicts();
  for (const auto& v : verdicts) {
    if (!v) {
      points.push_back({});
      continue;
    }
    const int value = v->move.color == side ? v->value : -v->value;
    points.push_back({value, v->mark, v->exact});
    last = value;
    lastExact = v->exact;
    const int sign = (value > 0) - (value < 0);
    if (sign != 0 && sign != lead) {
      turns << QStringLiteral("%1手目 %2 %3 で%4が優勢")
                   .arg(v->number)
                   .arg(SideName(v->move.color))
                   .arg(SquareText(v->square))
                   .arg(SideName(sign > 0 ? side : Opposite(side)));
      lead = sign;
    }
    if (v->loss > 0 && (!worst || v->loss > worst->loss)) worst = &*v;
  }
  graph_->SetPoints(std::move(points), sideName);

  QStringList description{sideName + QStringLiteral("から見た石差")};
  // A game that swings to and fro is told by its last turns.
  constexpr int kTurnsTold = 5;
  if (turns.size() > kTurnsTold) turns = turns.mid(turns.size() - kTurnsTold);
  description << turns;
  if (last) description << QStringLiteral("最後は %1").arg(SpokenValueText(*last, lastExact));
  if (worst) {
    description << QStringLiteral("最大の損 %1手目 %2 %3 %4石")
                       .arg(worst->number)
                       .arg(SideName(worst->move.color))
                       .arg(SquareText(worst->square))
                       .arg(worst->loss);
  }
  if (!Complete() && !verdicts.empty()) description << QStringLiteral("検討中");
  graph_->setAccessibleDescription(description.join(QStringLiteral("。")));
}

QString ReviewWindow::SummaryLine(std::int16_t color) const {
  std::vector<review::Verdict> known;
  for (const auto& v : follower_.Verdicts()) {
    if (v) known.push_back(*v);
  }
  const review::Summary s = review::Summarize(known, color);
  const QString worst =
      s.worst
          ? QStringLiteral("%1手目 %2 %3石").arg(s.worst->number).arg(SquareText(s.worst->square)).arg(s.worst->loss)
          : QStringLiteral("なし");
  return QStringLiteral("%1：損 %2石　印 %3手　最大 %4").arg(SideName(color)).arg(s.lost).arg(s.marked).arg(worst);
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
