/*
 * Presents a board widget to screen readers as one accessible object with 64 child cells. Once
 * InstallAccessibleBoard has handed BoardFactory to the framework, the factory wraps a fitting
 * widget in an AccessibleBoard, which registers its cells when built and deletes them when
 * destroyed. Names, places and the cursor are not stored here but asked of the widget's SquareGrid
 * when wanted, so AnnounceSquare has only to raise an event for a cell. The framework counts rows
 * and columns from 0 and SquareGrid from 1; the conversion is made here.
 */
#include "window/qt/accessible_board.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <array>

namespace {

constexpr int kSide = 8;

// Cells are numbered as tables number them: row by row, from the top left.
int CellIndex(int col, int row) { return (row - 1) * kSide + (col - 1); }

// One square as a table cell. It has no QObject of its own, so it borrows the board widget's
// window, visibility and focus. A reader may still hold a cell while the widget goes away, so each
// call through grid_ comes after a check of board_.
class BoardCell final : public QAccessibleInterface,
                        public QAccessibleTableCellInterface,
                        public QAccessibleActionInterface {
 public:
  BoardCell(QWidget* board, SquareGrid* grid, int col, int row) : board_(board), grid_(grid), col_(col), row_(row) {}

  bool isValid() const override { return !board_.isNull(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return board_ ? board_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override { return nullptr; }
  // Looked up at each call, not stored; a board that is gone gives null.
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(board_.data()); }
  QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }

  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name && board_ ? grid_->SquareName(col_, row_) : QString();
  }
  void setText(QAccessible::Text /*t*/, const QString& /*text*/) override {}
  QRect rect() const override {
    if (!board_) return {};
    const QRect square = grid_->SquareRect(col_, row_);
    // Readers work in screen coordinates, so the corner is mapped from the widget's pixels while
    // the size stays as it is.
    return {board_->mapToGlobal(square.topLeft()), square.size()};
  }
  QAccessible::Role role() const override { return QAccessible::Cell; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!board_) return s;
    s.focusable = true;
    // Keyboard focus belongs to the board widget as a whole. A cell counts as focused only while
    // the board has it and the cursor is on this square, so at most one cell of a board reports
    // it.
    s.focused = board_->hasFocus() && grid_->CursorColumn() == col_ && grid_->CursorRow() == row_;
    s.invisible = !board_->isVisible();
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType t) override {
    // The result travels as void*, so the cast to the exact base must be made here: with several
    // bases, each interface lies at its own address within the object.
    if (t == QAccessible::TableCellInterface) return static_cast<QAccessibleTableCellInterface*>(this);
    if (t == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }

  // QAccessibleTableCellInterface
  bool isSelected() const override { return false; }
  QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  // The square in column 3, row 4 reports column 2 and row 3 to the framework.
  int columnIndex() const override { return col_ - 1; }
  int rowIndex() const override { return row_ - 1; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override { return parent(); }

  // QAccessibleActionInterface: pressing a cell acts on its square as the board says.
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (board_ && name == pressAction()) grid_->PressCell(col_, row_);
  }
  QStringList keyBindingsForAction(const QString& name) const override {
    return name == pressAction() ? QStringList{QStringLiteral("Space")} : QStringList{};
  }

 private:
  // Becomes null by itself when the widget is destroyed, which is what isValid reports.
  QPointer<QWidget> board_;
  // The board's, good while `board_` is.
  SquareGrid* grid_;
  int col_;
  int row_;
};

class AccessibleBoard final : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  // A group of squares that offers the table's rows and columns, rather than a table: screen
  // readers read a table's whole row at every move to another row, where a player stepping
  // through the board wants the one square reached.
  AccessibleBoard(QWidget* board, SquareGrid* grid) : QAccessibleWidget(board, QAccessible::Grouping), grid_(grid) {
    for (int row = 1; row <= kSide; ++row) {
      for (int col = 1; col <= kSide; ++col) {
        // The framework's registry owns the cell from here on; only its id is kept. Slots follow
        // CellIndex, so column 3, row 4 goes to 3 * 8 + 2 = 26, and child must read them in the
        // same order.
        ids_[static_cast<std::size_t>(CellIndex(col, row))] =
            QAccessible::registerAccessibleInterface(new BoardCell(board, grid, col, row));
      }
    }
  }
  ~AccessibleBoard() override {
    // Deletes the cell as well as its registration. Without this the 64 cells would outlive their
    // board.
    for (const QAccessible::Id id : ids_) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override { return kSide * kSide; }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    return QAccessible::accessibleInterface(ids_[static_cast<std::size_t>(index)]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (int i = 0; i < childCount(); ++i) {
      // Compared by identity, so an interface that is not one of this board's cells ends in -1.
      if (QAccessible::accessibleInterface(ids_[static_cast<std::size_t>(i)]) == child) return i;
    }
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    // The point comes in screen coordinates, while SquareRect speaks of the widget's own pixels. A
    // point on the board but in no square, such as on the edge numbers, finds no cell.
    const QPoint at = widget()->mapFromGlobal(QPoint(x, y));
    for (int row = 1; row <= kSide; ++row) {
      for (int col = 1; col <= kSide; ++col) {
        if (grid_->SquareRect(col, row).contains(at)) return cellAt(row - 1, col - 1);
      }
    }
    return nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    if (!widget()->hasFocus()) return nullptr;
    // The counterpart of the cell's focused state: both rest on the widget's focus and the grid's
    // cursor, so they agree.
    return cellAt(grid_->CursorRow() - 1, grid_->CursorColumn() - 1);
  }
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    // Anything but the table is left to the base class, so the widget's ordinary interfaces stay
    // available.
    return QAccessibleWidget::interface_cast(t);
  }

  // QAccessibleTableInterface: the numbers along the board's edges describe its columns and rows.
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override {
    // Checked before the index is formed: row 0, column 8 would otherwise give 8, which is a valid
    // index but the first cell of the next row.
    if (row < 0 || row >= kSide || column < 0 || column >= kSide) return nullptr;
    return child(CellIndex(column + 1, row + 1));
  }
  int selectedCellCount() const override { return 0; }
  QList<QAccessibleInterface*> selectedCells() const override { return {}; }
  QString columnDescription(int column) const override { return QString::number(column + 1); }
  QString rowDescription(int row) const override { return QString::number(row + 1); }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return 0; }
  int columnCount() const override { return kSide; }
  int rowCount() const override { return kSide; }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override { return {}; }
  bool isColumnSelected(int /*column*/) const override { return false; }
  bool isRowSelected(int /*row*/) const override { return false; }
  bool selectRow(int /*row*/) override { return false; }
  bool selectColumn(int /*column*/) override { return false; }
  bool unselectRow(int /*row*/) override { return false; }
  bool unselectColumn(int /*column*/) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent* /*event*/) override {}

 private:
  SquareGrid* grid_;
  std::array<QAccessible::Id, kSide * kSide> ids_{};
};

// Null tells the framework that this factory does not describe the object, and it goes on to look
// elsewhere. The class names are compared as text, so renaming either widget class means changing
// them here too.
QAccessibleInterface* BoardFactory(const QString& className, QObject* object) {
  const bool board = className == QLatin1String("BoardView") || className == QLatin1String("ReviewBoard");
  if (!board || !object || !object->isWidgetType()) return nullptr;
  // SquareGrid is no relative of QObject, so only a dynamic_cast can cross from one base of the
  // widget to the other. It gives null for a widget that is not a SquareGrid.
  auto* grid = dynamic_cast<SquareGrid*>(object);
  return grid ? new AccessibleBoard(static_cast<QWidget*>(object), grid) : nullptr;
}

}  // namespace

// Qt keeps a factory function once however often it is installed, so repeated calls add nothing.
void InstallAccessibleBoard() { QAccessible::installFactory(BoardFactory); }

void AnnounceSquare(QWidget* board, int col, int row, QAccessible::Event event) {
  // Creates the board's interface, and with it the cells, if no reader has asked for it yet. A
  // widget without a table, or a square outside 1 to 8, leaves cell null and nothing is raised.
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(board);
  QAccessibleTableInterface* cells = table ? table->tableInterface() : nullptr;
  QAccessibleInterface* cell = cells ? cells->cellAt(row - 1, col - 1) : nullptr;
  if (!cell) return;
  // Built from the interface because a cell has no QObject to name as the source. The event may
  // live on the stack, as it is used only during the call below.
  QAccessibleEvent raised(cell, event);
  QAccessible::updateAccessibility(&raised);
}
