// The real Qt window on the offscreen platform, read as a screen reader reads it (through the
// accessibility framework, with every event it raises recorded) and played from the keyboard.
#include <gtest/gtest.h>

#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "rules/game_state.h"
#include "tests/legal_moves.h"
#include "tests/test_support.h"
#include "window/qt/accessible_window.h"
#include "window/qt/announcer.h"
#include "window/qt/board_view.h"
#include "window/qt/qt_window.h"
#include "window/qt/review_board.h"
#include "window/qt/review_window.h"

namespace {

// One event as a screen reader receives it: what it was about, named as it was named then.
struct Told {
  QAccessible::Event type;
  QAccessible::Role role;
  std::string name;
};

std::vector<Told> told;

void Record(QAccessibleEvent* event) {
  if (QAccessibleInterface* about = event->accessibleInterface()) {
    told.push_back({event->type(), about->role(), about->text(QAccessible::Name).toStdString()});
  }
}

std::string Describe(const QColor& c) {
  return std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue());
}

std::string DiscName(std::int16_t disc) { return disc == WHITE ? "白" : disc == BLACK ? "黒" : "空"; }

std::string SquareName(const GameState& g, int c, int r) {
  return std::to_string(c) + ", " + std::to_string(r) + " " + DiscName(g.board[c][r]);
}

// A key pressed and released on whatever has the focus.
void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
}

std::string FocusName() {
  const QWidget* f = QApplication::focusWidget();
  return f ? f->objectName().toStdString() : "nothing";
}

// Tab presses from where the focus is: the controls it lands on, by object name.
std::vector<std::string> TabRound(int presses, int key = Qt::Key_Tab) {
  std::vector<std::string> landed;
  for (int i = 0; i < presses; ++i) {
    Key(key);
    landed.push_back(FocusName());
  }
  return landed;
}

// The window, shown and active, with its computer's pause cut to 20 ms.
// Its helpers are public: tables of cases drive it.
class AccessTest : public ::testing::Test {
 public:
  void SetUp() override {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    Settle();
    told.clear();
  }

  // Runs what the window left for the event loop: the announcements after a handler.
  static void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  void WaitForTheComputer() {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.form().ComputerThinking(); }, 3000));
    Settle();
  }

  GameState& g() { return window.form().State(); }
  BoardView* Board() const { return window.board(); }
  QAbstractButton* Button(Control c) const { return qobject_cast<QAbstractButton*>(window.control(c)); }
  QAccessibleInterface* Of(QWidget* w) const { return QAccessible::queryAccessibleInterface(w); }
  QAccessibleInterface* Of(Control c) const { return Of(window.control(c)); }
  std::string NameOf(Control c) const { return Of(c)->text(QAccessible::Name).toStdString(); }
  QAccessibleInterface* Table() const { return Of(Board()); }
  QAccessibleInterface* Cell(int c, int r) const { return Table()->tableInterface()->cellAt(r - 1, c - 1); }
  std::string CellName(int c, int r) const { return Cell(c, r)->text(QAccessible::Name).toStdString(); }

  // The names of the things an event of `type` was raised for since the last clear.
  static std::vector<std::string> ToldOf(QAccessible::Event type) {
    std::vector<std::string> names;
    for (const Told& t : told) {
      if (t.type == type) names.push_back(t.name);
    }
    return names;
  }
  static std::multiset<std::string> CellNamesToldOf(QAccessible::Event type) {
    std::multiset<std::string> names;
    for (const Told& t : told) {
      if (t.type == type && t.role == QAccessible::Cell) names.insert(t.name);
    }
    return names;
  }

  // Every cell names its square and its disc as the game holds them.
  void ExpectCellsMatchTheBoard() {
    for (int r = 1; r <= 8; ++r) {
      for (int c = 1; c <= 8; ++c) EXPECT_EQ(CellName(c, r), SquareName(g(), c, r));
    }
  }
  // The names of the squares that differ between two boards, as they are named on `after`.
  static std::multiset<std::string> Changed(const GameState& before, const GameState& after) {
    std::multiset<std::string> names;
    for (int r = 1; r <= 8; ++r) {
      for (int c = 1; c <= 8; ++c) {
        if (before.board[c][r] != after.board[c][r]) names.insert(SquareName(after, c, r));
      }
    }
    return names;
  }

  // The cursor is moved square by square with the arrow keys.
  void MoveCursorTo(int c, int r) {
    while (Board()->CursorColumn() < c) Key(Qt::Key_Right);
    while (Board()->CursorColumn() > c) Key(Qt::Key_Left);
    while (Board()->CursorRow() < r) Key(Qt::Key_Down);
    while (Board()->CursorRow() > r) Key(Qt::Key_Up);
  }
  // Tab until the focus is on `name`.
  static void TabTo(const std::string& name) {
    for (int presses = 0; FocusName() != name; ++presses) {
      ASSERT_LT(presses, 10) << "Tab never reaches " << name;
      Key(Qt::Key_Tab);
    }
  }
  // Tab to 開始, and Return on it.
  static void StartFromTheKeyboard() {
    TabTo("kaisi");
    Key(Qt::Key_Return);
    Settle();
  }

  QImage Shot() { return window.grab().toImage(); }

  QtWindow window{0.01};
};

// ---------------------------------------------------------------------------------------------
// Names

TEST_F(AccessTest, ControlsAreNamedByWhatTheyShow) {
  struct Expected {
    Control control;
    const char* objectName;
    const char* name;
    QAccessible::Role role;
  };
  const Expected expected[] = {
      {Control::Label1, "Label1", "白： 2 黒： 2", QAccessible::StaticText},
      {Control::Label2, "Label2", "", QAccessible::StaticText},
      {Control::Frame1, "Frame1", "先手", QAccessible::Grouping},
      // Named in ordinary-width letters, which every voice reads as a word.
      {Control::Option1, "Option1", "Player1", QAccessible::RadioButton},
      {Control::Option2, "Option2", "Computer", QAccessible::RadioButton},
      {Control::Frame2, "Frame2", "後手", QAccessible::Grouping},
      {Control::Option3, "Option3", "Player2", QAccessible::RadioButton},
      {Control::Option4, "Option4", "Computer", QAccessible::RadioButton},
      {Control::kaisi, "kaisi", "開始", QAccessible::Button},
      {Control::owari, "owari", "終了", QAccessible::Button},
      {Control::te, "te", "先手", QAccessible::StaticText},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.objectName);
    EXPECT_EQ(window.control(e.control)->objectName().toStdString(), e.objectName);
    EXPECT_EQ(NameOf(e.control), e.name);
    EXPECT_EQ(Of(e.control)->role(), e.role);
  }
  // The screen shows the designed full-width text.
  EXPECT_EQ(Button(Control::Option1)->text().toStdString(), "Pｌａｙｅｒ１");
  // The frames tell what the screen does not: a choice changed during a game holds from the next.
  for (Control frame : {Control::Frame1, Control::Frame2}) {
    EXPECT_EQ(Of(frame)->text(QAccessible::Description).toStdString(), "変更は次の開始から");
  }
  // Each option is read within its frame: the frame names the player it chooses.
  EXPECT_EQ(Of(Control::Option4)->parent()->text(QAccessible::Name).toStdString(), "後手");
  EXPECT_EQ(Table()->text(QAccessible::Name).toStdString(), "盤");
  // The board's play keys as the list of keys names them: keypad Enter is the screen reader's own.
  const QString description = Table()->text(QAccessible::Description);
  EXPECT_TRUE(description.contains(QStringLiteral("Return"))) << description.toStdString();
  EXPECT_FALSE(description.contains(QStringLiteral("Enter"))) << description.toStdString();
}

TEST_F(AccessTest, ScoreStatusAndTurnAreToldAsTheyChange) {
  QTest::mouseClick(Button(Control::kaisi), Qt::LeftButton);
  told.clear();
  const int cell = g().cellSize;
  QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(4 * cell + cell / 2, 3 * cell + cell / 2));
  Settle();
  EXPECT_EQ(NameOf(Control::Label1), "白： 4 黒： 1");
  EXPECT_EQ(NameOf(Control::Label2), "Computer思考中");
  EXPECT_EQ(NameOf(Control::te), "後手");
  auto toldNames = ToldOf(QAccessible::NameChanged);
  for (const char* name : {"白： 4 黒： 1", "Computer思考中", "後手"}) {
    EXPECT_NE(std::find(toldNames.begin(), toldNames.end(), name), toldNames.end()) << name << " was not told";
  }

  told.clear();
  WaitForTheComputer();
  const std::string move = NameOf(Control::Label2);
  EXPECT_EQ(move.rfind("黒は (", 0), 0u) << move;
  EXPECT_EQ(NameOf(Control::te), "先手");
  toldNames = ToldOf(QAccessible::NameChanged);
  for (const std::string& name : {move, std::string("先手"), NameOf(Control::Label1)}) {
    EXPECT_NE(std::find(toldNames.begin(), toldNames.end(), name), toldNames.end()) << name << " was not told";
  }
}

// ---------------------------------------------------------------------------------------------
// The board as a grid of table cells

TEST_F(AccessTest, TheBoardIsAGridOfItsSquares) {
  QAccessibleInterface* table = Table();
  ASSERT_NE(table, nullptr);
  // A group rather than a table, which screen readers read a whole row of at every step.
  EXPECT_EQ(table->role(), QAccessible::Grouping);
  EXPECT_EQ(table->text(QAccessible::Name).toStdString(), "盤");
  EXPECT_EQ(table->parent()->object(), &window);
  QAccessibleTableInterface* cells = table->tableInterface();
  ASSERT_NE(cells, nullptr);
  EXPECT_EQ(cells->rowCount(), 8);
  EXPECT_EQ(cells->columnCount(), 8);
  EXPECT_EQ(table->childCount(), 64);
  EXPECT_EQ(cells->columnDescription(2).toStdString(), "3");
  EXPECT_EQ(cells->rowDescription(7).toStdString(), "8");
  EXPECT_EQ(cells->cellAt(8, 0), nullptr);

  const int cell = g().cellSize;
  for (int r = 1; r <= 8; ++r) {
    for (int c = 1; c <= 8; ++c) {
      SCOPED_TRACE(At(c, r));
      QAccessibleInterface* square = Cell(c, r);
      ASSERT_NE(square, nullptr);
      EXPECT_EQ(square->role(), QAccessible::Cell);
      EXPECT_EQ(square->text(QAccessible::Name).toStdString(), SquareName(g(), c, r));
      EXPECT_EQ(square->parent(), table);
      // A reader that walks the table's children in order reads the board row by row.
      EXPECT_EQ(table->indexOfChild(square), (r - 1) * 8 + (c - 1));
      EXPECT_EQ(table->child(table->indexOfChild(square)), square);
      QAccessibleTableCellInterface* place = square->tableCellInterface();
      ASSERT_NE(place, nullptr);
      EXPECT_EQ(place->columnIndex(), c - 1);
      EXPECT_EQ(place->rowIndex(), r - 1);
      // The cell lies on its square of the window, from grid line to grid line.
      const QPoint topLeft = window.mapToGlobal(QPoint(c * cell, r * cell));
      EXPECT_EQ(square->rect(), QRect(topLeft, QSize(cell + 1, cell + 1)));
      const QPoint centre = window.mapToGlobal(QPoint(c * cell + cell / 2, r * cell + cell / 2));
      EXPECT_EQ(table->childAt(centre.x(), centre.y()), square);
    }
  }
  // The opening discs, as a player reads them.
  EXPECT_EQ(CellName(4, 4), "4, 4 黒");
  EXPECT_EQ(CellName(5, 4), "5, 4 白");
  EXPECT_EQ(CellName(3, 4), "3, 4 空");
}

TEST_F(AccessTest, EverySquareThatChangesIsTold) {
  struct Step {
    const char* what;
    std::function<void(AccessTest&)> run;
  };
  QTest::mouseClick(Button(Control::kaisi), Qt::LeftButton);
  const Step steps[] = {
      {"the person's move",
       [](AccessTest& fixture) {
         const int cell = fixture.g().cellSize;
         const auto [c, r] = LegalSquares(fixture.g(), Opposite(fixture.g().moveColor)).back();
         QTest::mouseClick(&fixture.window, Qt::LeftButton, Qt::NoModifier, QPoint(c * cell + 5, r * cell + 5));
       }},
      {"the computer's answer", [](AccessTest& fixture) { fixture.WaitForTheComputer(); }},
      {"the next move",
       [](AccessTest& fixture) {
         const int cell = fixture.g().cellSize;
         const auto [c, r] = LegalSquares(fixture.g(), Opposite(fixture.g().moveColor)).front();
         QTest::mouseClick(&fixture.window, Qt::RightButton, Qt::NoModifier, QPoint(c * cell + 25, r * cell + 25));
       }},
      {"its answer", [](AccessTest& fixture) { fixture.WaitForTheComputer(); }},
      {"開始 again, after choosing", [](AccessTest& fixture) {
         QTest::mouseClick(fixture.Button(Control::Option4), Qt::LeftButton, Qt::NoModifier, QPoint(7, 10));
         QTest::mouseClick(fixture.Button(Control::kaisi), Qt::LeftButton);
       }}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const GameState before = g();
    told.clear();
    step.run(*this);
    Settle();
    ExpectCellsMatchTheBoard();
    // Each square that changed is told once, with its new name; no other square is.
    EXPECT_EQ(CellNamesToldOf(QAccessible::NameChanged), Changed(before, g())) << BoardText(g());
    EXPECT_FALSE(Changed(before, g()).empty());
  }
}

TEST_F(AccessTest, PressingACellPlaysThere) {
  QTest::mouseClick(Button(Control::kaisi), Qt::LeftButton);
  Rig mirror;
  mirror.form.Click(Control::kaisi);
  QAccessibleActionInterface* action = Cell(6, 5)->actionInterface();
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
  action->doAction(QAccessibleActionInterface::pressAction());
  mirror.Press(6, 5);
  EXPECT_TRUE(SameState(g(), mirror.g())) << BoardText(g());
  EXPECT_EQ(Board()->CursorColumn(), 6);
  EXPECT_EQ(Board()->CursorRow(), 5);
  Settle();
  EXPECT_EQ(CellName(6, 5), "6, 5 白");
}

// ---------------------------------------------------------------------------------------------
// The cursor

// The part of `image` (device pixels) over the board and the cursor's room around it.
QRect BoardArea(const QImage& image, int cell) {
  const qreal ratio = image.devicePixelRatio();
  return QRect(static_cast<int>((cell - 4) * ratio), static_cast<int>((cell - 4) * ratio),
               static_cast<int>((8 * cell + 9) * ratio), static_cast<int>((8 * cell + 9) * ratio));
}

// Where `shot` differs from `plain` over the board: nowhere but on the ring along square
// (c, r)'s grid lines, clear of its disc; or nowhere at all for square 0. Empty when so.
std::string DrawnOnlyAround(const QImage& shot, const QImage& plain, int cell, int c, int r) {
  const qreal ratio = shot.devicePixelRatio();
  const QRectF square(c * cell, r * cell, cell + 1, cell + 1);
  const QRectF outer = square.adjusted(-3, -3, 3, 3);
  const QRectF inner = square.adjusted(3, 3, -3, -3);
  int ring = 0;
  const QRect area = BoardArea(shot, cell);
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (shot.pixel(x, y) == plain.pixel(x, y)) continue;
      const QPointF at((x + 0.5) / ratio, (y + 0.5) / ratio);
      if (c == 0 || !outer.contains(at) || inner.contains(at)) {
        return "pixel " + std::to_string(x) + ", " + std::to_string(y) + " changed, off the cursor's ring";
      }
      ++ring;
    }
  }
  if (c != 0 && ring == 0) return "no cursor drawn";
  return "";
}

TEST_F(AccessTest, TheCursorIsDrawnOverThePictureOnlyWhileTheBoardHasTheKeyboardFocus) {
  const int cell = g().cellSize;
  const QImage plain = Shot();
  TabTo("board");
  EXPECT_TRUE(Board()->CursorShown());
  QImage shot = Shot();
  EXPECT_EQ(DrawnOnlyAround(shot, plain, cell, 4, 4), "");
  // Yellow on the grid line, beside the black disc of (4, 4).
  const qreal ratio = shot.devicePixelRatio();
  EXPECT_EQ(Describe(shot.pixelColor(QPointF(4 * cell, 4.5 * cell).toPoint() * ratio)), "255,255,0");
  EXPECT_EQ(Describe(shot.pixelColor(QPointF(4.5 * cell, 4.5 * cell).toPoint() * ratio)), "0,0,0");

  Key(Qt::Key_Right);
  EXPECT_EQ(DrawnOnlyAround(Shot(), plain, cell, 5, 4), "");
  // The cursor stops at the board's edges.
  for (int i = 0; i < 5; ++i) Key(Qt::Key_Right);
  for (int i = 0; i < 9; ++i) Key(Qt::Key_Up);
  EXPECT_EQ(Board()->CursorColumn(), 8);
  EXPECT_EQ(Board()->CursorRow(), 1);
  EXPECT_EQ(DrawnOnlyAround(Shot(), plain, cell, 8, 1), "");

  // Away from the board the picture is the plain one again; back on it the cursor is where it was.
  Key(Qt::Key_Tab);
  EXPECT_EQ(FocusName(), "owari");
  EXPECT_EQ(DrawnOnlyAround(Shot(), plain, cell, 0, 0), "");
  Key(Qt::Key_Backtab);
  EXPECT_EQ(DrawnOnlyAround(Shot(), plain, cell, 8, 1), "");
}

TEST_F(AccessTest, AMousePlayerNeverSeesTheCursor) {
  const int cell = g().cellSize;
  const QImage plain = Shot();
  // 開始 takes the focus from the click and, disabled, hands it on to the board.
  QTest::mouseClick(Button(Control::kaisi), Qt::LeftButton);
  EXPECT_EQ(FocusName(), "board");
  EXPECT_FALSE(Board()->CursorShown());
  EXPECT_EQ(DrawnOnlyAround(Shot(), plain, cell, 0, 0), "");
  // A player who then takes to the keys gets the cursor.
  Key(Qt::Key_Left);
  EXPECT_TRUE(Board()->CursorShown());
  EXPECT_EQ(DrawnOnlyAround(Shot(), plain, cell, 3, 4), "");
}

TEST_F(AccessTest, TheScreenReaderFollowsTheCursor) {
  TabTo("board");
  Settle();
  // The board first, then its square under the cursor.
  std::vector<std::string> focused = ToldOf(QAccessible::Focus);
  ASSERT_GE(focused.size(), 2u);
  EXPECT_EQ(focused[focused.size() - 2], "盤");
  EXPECT_EQ(focused.back(), "4, 4 黒");
  EXPECT_EQ(Table()->focusChild(), Cell(4, 4));
  EXPECT_TRUE(Cell(4, 4)->state().focused);

  struct Move {
    int key;
    const char* told;  // nothing when the cursor cannot move that way: it beeps
  };
  const Move moves[] = {{Qt::Key_Down, "4, 5 白"}, {Qt::Key_Left, "3, 5 空"}, {Qt::Key_Left, "2, 5 空"},
                        {Qt::Key_Left, "1, 5 空"}, {Qt::Key_Left, nullptr},   {Qt::Key_Up, "1, 4 空"},
                        {Qt::Key_Up, "1, 3 空"},   {Qt::Key_Up, "1, 2 空"},   {Qt::Key_Up, "1, 1 空"},
                        {Qt::Key_Up, nullptr},     {Qt::Key_Left, nullptr},   {Qt::Key_Down, "1, 2 空"},
                        {Qt::Key_Down, "1, 3 空"}, {Qt::Key_Down, "1, 4 空"}};
  for (const Move& m : moves) {
    SCOPED_TRACE(m.told ? m.told : "at the edge");
    told.clear();
    const int beeps = window.Beeps();
    Key(m.key);
    focused = ToldOf(QAccessible::Focus);
    if (m.told) {
      EXPECT_EQ(focused, std::vector<std::string>{m.told});
    } else {
      EXPECT_TRUE(focused.empty());
    }
    EXPECT_EQ(window.Beeps() - beeps, m.told ? 0 : 1);
  }
  EXPECT_TRUE(Cell(1, 4)->state().focused);
  EXPECT_FALSE(Cell(4, 4)->state().focused);
  Key(Qt::Key_Tab);
  EXPECT_FALSE(Cell(1, 4)->state().focused);
  EXPECT_EQ(Table()->focusChild(), nullptr);
}

// Beside the focused control, the ring's yellow; where there is no ring, the plain picture.
TEST_F(AccessTest, TheFocusIsSeenOnEveryControl) {
  const QImage plain = Shot();
  const qreal ratio = plain.devicePixelRatio();
  auto beside = [&](const QImage& image, const QWidget* w) {
    const QPoint left = w->mapTo(&window, QPoint(-2, w->height() / 2));
    return Describe(image.pixelColor(left * ratio));
  };
  const std::vector<std::string> round = {"Option4", "kaisi", "board", "owari", "Option1"};
  for (const std::string& name : round) {
    SCOPED_TRACE(name);
    Key(Qt::Key_Tab);
    ASSERT_EQ(FocusName(), name);
    const QImage shot = Shot();
    for (const std::string& other : round) {
      if (other == "board") continue;
      const QWidget* w = window.findChild<QWidget*>(QString::fromStdString(other));
      EXPECT_EQ(beside(shot, w), other == name ? "255,255,0" : beside(plain, w)) << other;
    }
    EXPECT_EQ(Board()->CursorShown(), name == "board");
  }
}

TEST_F(AccessTest, AMousePlayerSeesNoFocusRing) {
  const QImage plain = Shot();
  const qreal ratio = plain.devicePixelRatio();
  QTest::mouseClick(Button(Control::Option3), Qt::LeftButton, Qt::NoModifier, QPoint(7, 10));
  ASSERT_EQ(FocusName(), "Option3");
  const QImage shot = Shot();
  // All round the focused option, just outside it, the picture is as it was.
  const QWidget* option = window.control(Control::Option3);
  const QRect around(option->mapTo(&window, QPoint(-3, -1)), option->size() + QSize(6, 2));
  for (int y = around.top(); y <= around.bottom(); ++y) {
    for (int x = around.left(); x <= around.right(); ++x) {
      if (y > around.top() && y < around.bottom() && x > around.left() + 1 && x < around.right() - 1) continue;
      const QPoint at = QPoint(x, y) * ratio;
      ASSERT_EQ(Describe(shot.pixelColor(at)), Describe(plain.pixelColor(at))) << x << ", " << y;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The keyboard plays

TEST_F(AccessTest, ReturnEnterAndSpaceOnTheStartButtonStartAGame) {
  struct Case {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
  };
  const Case cases[] = {{"Return", Qt::Key_Return, Qt::NoModifier},
                        {"Enter", Qt::Key_Enter, Qt::KeypadModifier},
                        {"Space", Qt::Key_Space, Qt::NoModifier}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A choice enables 開始 again.
    QTest::mouseClick(Button(Control::Option1), Qt::LeftButton, Qt::NoModifier, QPoint(7, 10));
    g().playing = 0;
    ASSERT_TRUE(Button(Control::kaisi)->isEnabled());
    Button(Control::kaisi)->setFocus(Qt::TabFocusReason);
    Key(c.key, c.modifiers);
    EXPECT_EQ(g().playing, 1);
    EXPECT_FALSE(Button(Control::kaisi)->isEnabled());
    EXPECT_EQ(FocusName(), "board");
  }
}

TEST_F(AccessTest, ReturnOrEnterOnTheQuitButtonQuits) {
  // Enter as the keypad sends it.
  for (const auto& [key, modifiers] : {std::pair{Qt::Key_Return, Qt::KeyboardModifiers(Qt::NoModifier)},
                                       std::pair{Qt::Key_Enter, Qt::KeyboardModifiers(Qt::KeypadModifier)}}) {
    SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "Enter");
    Button(Control::owari)->setFocus(Qt::TabFocusReason);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(3000);
    QTimer::singleShot(0, [key, modifiers] { Key(key, modifiers); });
    EXPECT_EQ(QApplication::exec(), 0);
  }
}

// A game from the keyboard is the game the mouse plays: Space, Return or Enter on the board does
// what a click on the cursor's square does to Form1 on the recording fake.
TEST_F(AccessTest, TheKeyboardPlaysAsTheMouseDoes) {
  Rig mirror;
  StartFromTheKeyboard();
  mirror.form.Click(Control::kaisi);
  ASSERT_EQ(FocusName(), "board");
  // Enter as the keypad sends it.
  const std::pair<int, Qt::KeyboardModifiers> keys[] = {
      {Qt::Key_Space, Qt::NoModifier}, {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}};
  int moves = 0;
  int passes = 0;
  for (int step = 0; g().playing == 1; ++step) {
    ASSERT_LT(step, 70) << "the game does not end";
    SCOPED_TRACE("step " + std::to_string(step));
    ASSERT_TRUE(SameState(g(), mirror.g())) << BoardText(g()) << BoardText(mirror.g());
    if (g().mustPass == 0) {
      // The last legal square in reading order: the game runs to a full board, with passes.
      auto legal = LegalSquares(g(), Opposite(g().moveColor));
      ASSERT_FALSE(legal.empty());
      const auto [c, r] = *std::max_element(legal.begin(), legal.end(), [](auto a, auto b) {
        return std::pair(a.second, a.first) < std::pair(b.second, b.first);
      });
      told.clear();
      MoveCursorTo(c, r);
      EXPECT_TRUE(Cell(c, r)->state().focused);
      const std::vector<std::string> focused = ToldOf(QAccessible::Focus);
      if (!focused.empty()) {
        EXPECT_EQ(focused.back(), SquareName(g(), c, r));
      }
      ++moves;
    }
    // A pass is due when no square plays: any square passes.
    if (g().mustPass == 1) ++passes;
    Key(keys[step % 3].first, keys[step % 3].second);
    mirror.Press(Board()->CursorColumn(), Board()->CursorRow());
    ASSERT_TRUE(SameState(g(), mirror.g()));
    if (window.form().ComputerThinking()) {
      // The board is the computer's while it thinks: a press on a square it could play changes
      // nothing.
      const auto computers = LegalSquares(g(), Opposite(g().moveColor));
      if (!computers.empty()) MoveCursorTo(computers.front().first, computers.front().second);
      const GameState during = g();
      Key(Qt::Key_Space);
      mirror.Press(Board()->CursorColumn(), Board()->CursorRow());
      EXPECT_TRUE(SameState(g(), during));
      WaitForTheComputer();
      ASSERT_TRUE(mirror.w.RunPause());
    }
    Settle();
    ExpectCellsMatchTheBoard();
  }
  EXPECT_TRUE(SameState(g(), mirror.g()));
  EXPECT_GT(moves, 10);
  EXPECT_GT(passes, 0) << "the person was meant to pass in this game";
  std::cout << "[ game     ] " << moves << " moves and " << passes << " passes from the keyboard\n" << BoardText(g());
}

TEST_F(AccessTest, SpacePassesWhenAPassIsDue) {
  // Two people; white has no move, black can play (3, 1).
  QTest::mouseClick(Button(Control::Option3), Qt::LeftButton, Qt::NoModifier, QPoint(7, 10));
  QTest::mouseClick(Button(Control::kaisi), Qt::LeftButton);
  SetBoard(g(), {"BW......", "........", "........", "........", "........", "........", "........", "......WB"});
  g().moveColor = BLACK;
  g().mustPass = 1;
  ASSERT_EQ(FocusName(), "board");
  Key(Qt::Key_Space);
  EXPECT_EQ(qobject_cast<QLabel*>(window.control(Control::Label2))->text().toStdString(), "白はパス");
  EXPECT_EQ(g().moveColor, WHITE);
  EXPECT_EQ(g().board[4][4], EMPTY);
  // Black's move from the keyboard.
  MoveCursorTo(3, 1);
  Key(Qt::Key_Return);
  EXPECT_EQ(g().board[3][1], BLACK);
  EXPECT_EQ(g().board[2][1], BLACK);
}

TEST_F(AccessTest, OtherKeysOnTheBoardLeaveTheGameAlone) {
  StartFromTheKeyboard();
  ASSERT_EQ(FocusName(), "board");
  MoveCursorTo(3, 4);  // white's legal square
  struct Case {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool autoRepeat;
  };
  const Case cases[] = {
      {"Ctrl+Space", Qt::Key_Space, Qt::ControlModifier, false},
      {"Alt+Return", Qt::Key_Return, Qt::AltModifier, false},
      {"Ctrl+Left", Qt::Key_Left, Qt::ControlModifier, false},
      {"a letter", Qt::Key_A, Qt::NoModifier, false},
      {"Escape", Qt::Key_Escape, Qt::NoModifier, false},
      {"Space held down, repeating", Qt::Key_Space, Qt::NoModifier, true},
  };
  const GameState before = g();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, QString(), c.autoRepeat);
    QApplication::sendEvent(Board(), &press);
    EXPECT_TRUE(SameState(g(), before));
    EXPECT_EQ(Board()->CursorColumn(), 3);
    EXPECT_EQ(Board()->CursorRow(), 4);
  }
}

// ---------------------------------------------------------------------------------------------
// What a screen reader says as the game goes on: the announcer's notices

// The notices raised since the last clear, as a screen reader receives them: the announcer shown
// anew, named by its notice.
std::vector<std::string> Notices() {
  std::vector<std::string> names;
  for (const Told& t : told) {
    if (t.type == QAccessible::ObjectShow && t.role == QAccessible::Notification) names.push_back(t.name);
  }
  return names;
}

std::string Status(const QtWindow& w) {
  return qobject_cast<QLabel*>(w.control(Control::Label2))->text().toStdString();
}

TEST(OrdinaryWidthTest, OnlyFullWidthLatinLettersAndDigitsChange) {
  const std::pair<const char*, const char*> cases[] = {
      {"Pｌａｙｅｒ１", "Player1"},
      {"ザルキＧａｍｅ（強さ４）", "ザルキGame（強さ4）"},
      {"０９ＡＺａｚ", "09AZaz"},
      // The neighbours of the three ranges, the full-width colon and space, and kana stay.
      {"／：＠［｀｛", "／：＠［｀｛"},
      {"白： 2 黒： 2", "白： 2 黒： 2"},
      {"１　一手先を見て打つ（標準）", "1　一手先を見て打つ（標準）"},
      {"", ""},
  };
  for (const auto& [shown, heard] : cases) {
    EXPECT_EQ(OrdinaryWidth(QString::fromUtf8(shown)).toStdString(), heard) << shown;
  }
}

TEST_F(AccessTest, TheWindowIsAFrameAndEachFramesOptionsAreNamedOnce) {
  QAccessibleInterface* frame = Of(&window);
  EXPECT_EQ(frame->role(), QAccessible::Window);
  // The caption as shown, and as a voice is given it: in ordinary-width letters and digits.
  EXPECT_EQ(window.windowTitle().toStdString(), "ザルキＧａｍｅ");
  EXPECT_EQ(frame->text(QAccessible::Name).toStdString(), "ザルキGame");
  window.form().SetLevel(4);
  EXPECT_EQ(window.windowTitle().toStdString(), "ザルキＧａｍｅ（強さ４）");
  EXPECT_EQ(frame->text(QAccessible::Name).toStdString(), "ザルキGame（強さ4）");
  window.form().SetLevel(1);
  for (Control c : {Control::Option1, Control::Option2, Control::Option3, Control::Option4}) {
    SCOPED_TRACE(NameOf(c));
    QAccessibleInterface* option = Of(c);
    EXPECT_EQ(option->role(), QAccessible::RadioButton);
    EXPECT_EQ(option->text(QAccessible::Name), OrdinaryWidth(Button(c)->text()));
    EXPECT_TRUE(option->state().checkable);
    EXPECT_EQ(option->state().checked, Button(c)->isChecked());
    // The frame is heard as the focus enters it, not as a label at every option.
    QAccessibleInterface* group = Of(Button(c)->parentWidget());
    for (const auto& [other, relation] : option->relations(QAccessible::Label)) EXPECT_NE(other, group);
  }
  // Pressing an option through the reader chooses it as a click does.
  QAccessibleInterface* computerOpens = Of(Control::Option2);
  ASSERT_NE(computerOpens->actionInterface(), nullptr);
  computerOpens->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(Button(Control::Option2)->isChecked());
  EXPECT_EQ(g().firstIsComputer, 1);
  EXPECT_TRUE(computerOpens->state().checked);
}

TEST_F(AccessTest, EachMoveIsSaidWithTheScoreAndTheComputersThinking) {
  StartFromTheKeyboard();
  told.clear();
  MoveCursorTo(3, 4);
  Key(Qt::Key_Space);
  Settle();
  EXPECT_EQ(Notices(), std::vector<std::string>{"白は ( 3, 4)に 白： 4 黒： 1 Computer思考中"});
  EXPECT_EQ(window.announcer().Notice().toStdString(), "白は ( 3, 4)に 白： 4 黒： 1 Computer思考中");

  told.clear();
  WaitForTheComputer();
  // The computer's move as the status line shows it, then the score.
  const std::vector<std::string> notices = Notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], Status(window) + " " + NameOf(Control::Label1));
  const auto last = window.form().LastMove();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->color, BLACK);
  EXPECT_EQ(Status(window), "黒は ( " + std::to_string(last->col) + ", " + std::to_string(last->row) + ")に");
}

struct VainPress {
  const char* name;
  std::function<void(AccessTest&)> prepare;
  int col, row;
  const char* said;
};

void PrintTo(const VainPress& c, std::ostream* out) { *out << c.name; }

class VainPressTest : public AccessTest, public ::testing::WithParamInterface<VainPress> {};

TEST_P(VainPressTest, AKeyPressThatDoesNothingSaysWhyAndAMousePressStaysSilent) {
  const VainPress& c = GetParam();
  c.prepare(*this);
  Board()->setFocus(Qt::TabFocusReason);
  MoveCursorTo(c.col, c.row);
  Settle();
  const std::string before = BoardText(g());
  const std::int16_t toMove = g().moveColor;
  told.clear();
  Key(Qt::Key_Space);
  Settle();
  EXPECT_EQ(BoardText(g()), before);
  EXPECT_EQ(g().moveColor, toMove);
  EXPECT_EQ(Notices(), std::vector<std::string>{c.said});
  // The same press with the mouse says nothing.
  told.clear();
  const int cell = g().cellSize;
  QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(c.col * cell + cell / 2, c.row * cell + cell / 2));
  Settle();
  EXPECT_EQ(BoardText(g()), before);
  EXPECT_EQ(g().moveColor, toMove);
  EXPECT_EQ(Notices(), std::vector<std::string>{});
}

const VainPress kVainPresses[] = {
    {"no game yet", [](AccessTest&) {}, 3, 4, "対局中ではありません"},
    {"an occupied square", [](AccessTest&) { AccessTest::StartFromTheKeyboard(); }, 4, 4, "打てません"},
    {"a square that turns nothing", [](AccessTest&) { AccessTest::StartFromTheKeyboard(); }, 1, 1, "打てません"},
};

INSTANTIATE_TEST_SUITE_P(Presses, VainPressTest, ::testing::ValuesIn(kVainPresses),
                         [](const ::testing::TestParamInfo<VainPress>& param) {
                           return "Case" + std::to_string(param.index);
                         });

TEST_F(AccessTest, APassDueIsSaidThoughTheWindowShowsNothing) {
  // Two people; white has no move, black can play (3, 1).
  QTest::mouseClick(Button(Control::Option3), Qt::LeftButton, Qt::NoModifier, QPoint(7, 10));
  QTest::mouseClick(Button(Control::kaisi), Qt::LeftButton);
  Settle();
  SetBoard(g(), {"BW......", "........", "........", "........", "........", "........", "........", "......WB"});
  g().moveColor = BLACK;
  g().mustPass = 1;
  // Whatever next runs the announcer finds the pass due.
  told.clear();
  window.announcer().Say(QStringLiteral("確認"));
  Settle();
  EXPECT_EQ(Notices(), std::vector<std::string>{"確認 白はパスです"});
  EXPECT_EQ(Status(window), "");
  told.clear();
  Key(Qt::Key_Space);
  Settle();
  ASSERT_EQ(Notices().size(), 1u);
  EXPECT_NE(Notices()[0].find("白はパス"), std::string::npos) << Notices()[0];
  EXPECT_EQ(Notices()[0].find("白はパスです"), std::string::npos) << "the pass is said once: " << Notices()[0];
}

TEST_F(AccessTest, TakeBackAndAReplayedGameSayThePositionReachedOnce) {
  StartFromTheKeyboard();
  MoveCursorTo(3, 4);
  Key(Qt::Key_Space);
  WaitForTheComputer();
  told.clear();
  Key(Qt::Key_Z, Qt::ControlModifier);
  Settle();
  EXPECT_EQ(Notices(), std::vector<std::string>{"待った 白： 2 黒： 2 白の番"});

  // Two people, a whole game written out by hand: it ends 白の勝ち, on a full board.
  QTest::mouseClick(Button(Control::Option3), Qt::LeftButton, Qt::NoModifier, QPoint(7, 10));
  Settle();
  // Each side always taking the last square it may play in reading order, to the end: 19 to 45.
  const char* const game =
      "e6f6g6g7g8h8f5f8f7e7e8d8h7h6c4d7c8b8c7d6g4g5h4h5f4h3c5c6b6b7a7a8a6a5b5"
      "f3b4a4g3f2e3d3c3b3a3a2h2g2h1e2d2c2b2b1g1f1e1d1c1a1";
  QGuiApplication::clipboard()->setText(QString::fromLatin1(game));
  told.clear();
  Key(Qt::Key_V, Qt::ControlModifier);
  Settle();
  ASSERT_EQ(g().playing, 0) << BoardText(g());
  const std::vector<std::string> notices = Notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "棋譜を再現 白： 19 黒： 45 黒の勝ち");
  // The labels are written once, with the position reached, and not at each replayed move.
  const std::vector<std::string> renamed = ToldOf(QAccessible::NameChanged);
  for (const std::string& label : {NameOf(Control::te), NameOf(Control::Label1)}) {
    EXPECT_LE(std::count(renamed.begin(), renamed.end(), label), 1) << label;
  }
}

// Every new game puts the cursor back among the opening discs, and says whose turn it is.
struct NewGame {
  const char* name;
  bool computerFirst;
  std::function<void(AccessTest&)> start;
  const char* said;
};

void PrintTo(const NewGame& c, std::ostream* out) { *out << c.name; }

class NewGameTest : public AccessTest, public ::testing::WithParamInterface<NewGame> {};

TEST_P(NewGameTest, PutsTheCursorOnTheFourthColumnAndRowAndSaysWhoseTurnItIs) {
  const NewGame& c = GetParam();
  // A game played a little, with the cursor left in the top right corner.
  StartFromTheKeyboard();
  MoveCursorTo(3, 4);
  Key(Qt::Key_Space);
  WaitForTheComputer();
  MoveCursorTo(7, 1);
  // A choice in a frame enables 開始 again.
  QTest::mouseClick(Button(c.computerFirst ? Control::Option2 : Control::Option1), Qt::LeftButton, Qt::NoModifier,
                    QPoint(7, 10));
  ASSERT_TRUE(Button(Control::kaisi)->isEnabled());
  Settle();
  ASSERT_EQ(Board()->CursorColumn(), 7);
  told.clear();
  c.start(*this);
  Settle();
  EXPECT_EQ(FocusName(), "board");
  EXPECT_EQ(Board()->CursorColumn(), 4);
  EXPECT_EQ(Board()->CursorRow(), 4);
  // The reader is told the square the cursor is on now, once.
  const std::vector<std::string> focused = ToldOf(QAccessible::Focus);
  EXPECT_EQ(std::count(focused.begin(), focused.end(), "4, 4 黒"), 1);
  ASSERT_FALSE(focused.empty());
  EXPECT_EQ(focused.back(), "4, 4 黒");
  EXPECT_TRUE(Cell(4, 4)->state().focused);
  EXPECT_EQ(Notices(), std::vector<std::string>{c.said});
  // And the arrows go on from there.
  Key(Qt::Key_Left);
  EXPECT_EQ(Board()->CursorColumn(), 3);
  WaitForTheComputer();
}

const NewGame kNewGames[] = {
    {"開始 from the keyboard", false, [](AccessTest&) { AccessTest::StartFromTheKeyboard(); }, "白： 2 黒： 2 白の番"},
    {"開始 with the mouse", false,
     [](AccessTest& fixture) { QTest::mouseClick(fixture.Button(Control::kaisi), Qt::LeftButton); },
     "白： 2 黒： 2 白の番"},
    {"開始 with the computer first", true, [](AccessTest&) { AccessTest::StartFromTheKeyboard(); },
     "白： 2 黒： 2 白の番 Computer思考中"},
    {"a transcript pasted with the focus on the board", false,
     [](AccessTest& fixture) {
       fixture.Board()->setFocus(Qt::TabFocusReason);
       AccessTest::Settle();
       told.clear();
       QGuiApplication::clipboard()->setText(QStringLiteral("c4c3"));
       Key(Qt::Key_V, Qt::ControlModifier);
     },
     "棋譜を再現 白： 3 黒： 3 白の番"},
};

INSTANTIATE_TEST_SUITE_P(Starts, NewGameTest, ::testing::ValuesIn(kNewGames),
                         [](const ::testing::TestParamInfo<NewGame>& param) {
                           return "Case" + std::to_string(param.index);
                         });

// The game's keys that show nothing on the screen say what they did, or why they did nothing,
// and beep when they can do nothing.
TEST_F(AccessTest, KeysThatShowNothingSaySo) {
  struct Case {
    const char* name;
    std::function<void(AccessTest&)> prepare;
    Qt::Key key;
    const char* said;
    int beeps;
  };
  const Case cases[] = {
      {"Ctrl+Z with nothing to take back", [](AccessTest&) { AccessTest::StartFromTheKeyboard(); }, Qt::Key_Z,
       "待ったできません", 1},
      {"Ctrl+C before the first move", [](AccessTest&) {}, Qt::Key_C, "棋譜がありません", 1},
      {"Ctrl+C with a move played",
       [](AccessTest& fixture) {
         fixture.MoveCursorTo(3, 4);
         Key(Qt::Key_Space);
         fixture.WaitForTheComputer();
       },
       Qt::Key_C, "棋譜をコピー", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare(*this);
    Settle();
    told.clear();
    const int beeps = window.Beeps();
    const std::string transcript = window.form().Transcript();
    Key(c.key, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(Notices(), std::vector<std::string>{c.said});
    EXPECT_EQ(window.Beeps() - beeps, c.beeps);
    if (c.key == Qt::Key_C) {
      EXPECT_EQ(window.form().Transcript(), transcript);
      if (!transcript.empty()) {
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), transcript);
      }
    }
  }
}

TEST_F(AccessTest, WithTheViewAidsOnASquaresNameSaysWhatTheyMark) {
  StartFromTheKeyboard();
  told.clear();
  Key(Qt::Key_H);
  Settle();
  EXPECT_EQ(Notices(), std::vector<std::string>{"打てる場所を表示"});
  const auto legal = LegalSquares(g(), Opposite(g().moveColor));
  ASSERT_FALSE(legal.empty());
  for (int r = 1; r <= 8; ++r) {
    for (int c = 1; c <= 8; ++c) {
      const bool playable = std::find(legal.begin(), legal.end(), std::pair(c, r)) != legal.end();
      EXPECT_EQ(CellName(c, r), SquareName(g(), c, r) + (playable ? " 打てる" : "")) << At(c, r);
    }
  }
  // The squares whose names changed were told so.
  std::multiset<std::string> renamed = CellNamesToldOf(QAccessible::NameChanged);
  for (const auto& [c, r] : legal) EXPECT_EQ(renamed.count(SquareName(g(), c, r) + " 打てる"), 1u) << At(c, r);
  Key(Qt::Key_H);
  MoveCursorTo(3, 4);
  Key(Qt::Key_Space);
  WaitForTheComputer();
  Key(Qt::Key_L);
  Settle();
  const auto last = window.form().LastMove();
  ASSERT_TRUE(last);
  EXPECT_EQ(CellName(last->col, last->row), SquareName(g(), last->col, last->row) + " 最後の手");
  EXPECT_EQ(CellName(3, 4), SquareName(g(), 3, 4));
  told.clear();
  Key(Qt::Key_L);
  Settle();
  EXPECT_EQ(Notices(), std::vector<std::string>{"最後の手を非表示"});
  EXPECT_EQ(CellName(last->col, last->row), SquareName(g(), last->col, last->row));
}

// ---------------------------------------------------------------------------------------------
// The 検討 window (F3) as a screen reader meets it

namespace {

// The cells a Focus event was raised for since the last clear, by name: the boards' squares and
// the rows of the review's list.
std::vector<std::string> FocusedCells() {
  std::vector<std::string> names;
  for (const Told& t : told) {
    const bool cell = t.role == QAccessible::Cell || t.role == QAccessible::TreeItem;
    if (t.type == QAccessible::Focus && cell) names.push_back(t.name);
  }
  return names;
}

bool IsBoardSquare(const std::string& name) { return name.size() > 4 && name[1] == ',' && name[2] == ' '; }

}  // namespace

// With the review open behind the game, a move played from the keyboard is said, the computer's
// answer too, and the only cells that take the reader's focus are the board's: the review's new
// rows and values, and the selection that follows the newest move, never do.
TEST_F(AccessTest, TheReviewBehindTheGameNeverTakesTheReadersFocus) {
  StartFromTheKeyboard();
  Key(Qt::Key_F3);
  auto* review = window.findChild<ReviewWindow*>();
  ASSERT_NE(review, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == review; }));
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([] { return FocusName() == "board"; }));
  Settle();
  told.clear();
  MoveCursorTo(3, 4);
  Key(Qt::Key_Return);
  Settle();
  // The computer's pause is a few milliseconds here: on a busy machine its answer may be said
  // already, but never before the move.
  ASSERT_FALSE(Notices().empty());
  EXPECT_EQ(Notices().front(), "白は ( 3, 4)に 白： 4 黒： 1 Computer思考中");
  WaitForTheComputer();
  ASSERT_TRUE(QTest::qWaitFor([&] { return review->List()->topLevelItemCount() == 2 && review->Complete(); }, 10000));
  Settle();
  ASSERT_EQ(review->Selected(), 1) << "the selection followed the newest move";
  ASSERT_EQ(Notices().size(), 2u) << "the computer's move said too";
  EXPECT_EQ(Notices()[1].rfind("黒は (", 0), 0u) << Notices()[1];
  for (const std::string& cell : FocusedCells()) EXPECT_TRUE(IsBoardSquare(cell)) << cell;
  EXPECT_FALSE(FocusedCells().empty());
}

// In the review, each step through the list gives the reader one row, whole in its first cell;
// the row's other cells give it nothing to read out after the line. The small board's cursor gives
// it each square's line. A paste with the review in front moves the selection without taking the
// reader from where it is, and the paste's notice is given.
TEST_F(AccessTest, TheReviewGivesTheReaderOneLineAStep) {
  QGuiApplication::clipboard()->setText(QStringLiteral("d3c5d6e3b4c6"));
  Key(Qt::Key_V, Qt::ControlModifier);
  Settle();
  Key(Qt::Key_F3);
  auto* review = window.findChild<ReviewWindow*>();
  ASSERT_NE(review, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == review && review->Complete(); }, 10000));
  ASSERT_EQ(QApplication::focusWidget(), review->List());
  Settle();
  told.clear();
  for (const auto& [key, row] : {std::pair{Qt::Key_Up, 4}, {Qt::Key_Up, 3}, {Qt::Key_Home, 0}, {Qt::Key_Down, 1}}) {
    SCOPED_TRACE(row);
    told.clear();
    Key(key);
    Settle();
    EXPECT_EQ(FocusedCells(), std::vector<std::string>{review->RowLine(row).toStdString()});
  }
  QAccessibleInterface* rows = Of(review->List())->tableInterface()->cellAt(1, 0)->parent();
  for (int column = 1; column < 8; ++column) {
    EXPECT_EQ(rows->tableInterface()->cellAt(1, column)->text(QAccessible::Name), QString()) << column;
  }

  // On the last row, which the selection follows to the newest move.
  Key(Qt::Key_End);
  Settle();
  told.clear();
  QGuiApplication::clipboard()->setText(QStringLiteral("d3c5d6e3b4c6f5f6"));
  Key(Qt::Key_V, Qt::ControlModifier);
  Settle();
  Settle();
  EXPECT_EQ(review->List()->topLevelItemCount(), 8);
  EXPECT_EQ(review->Selected(), 7);
  EXPECT_TRUE(FocusedCells().empty()) << FocusedCells().front();
  ASSERT_FALSE(Notices().empty());
  EXPECT_EQ(Notices().front().rfind("棋譜を再現", 0), 0u) << Notices().front();

  ReviewBoard* board = review->Board();
  board->setFocus(Qt::TabFocusReason);
  Settle();
  EXPECT_EQ(FocusedCells().back(), board->SquareLine(board->Cursor()).toStdString());
  for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Up, Qt::Key_Right}) {
    told.clear();
    Key(key);
    Settle();
    EXPECT_EQ(FocusedCells(), std::vector<std::string>{board->SquareLine(board->Cursor()).toStdString()});
  }
}

// While a pasted game's values come in, the review keeps screen readers no busier than a few times
// a second: the graph's description and the count of values are told as they stand then, not at
// every value, and the list's description, which does not change, is not told at all. A stream of
// events at every value held back the game's own notices until a later one overtook them.
TEST_F(AccessTest, TheReviewsValuesComingInAreToldAFewTimesASecond) {
  Key(Qt::Key_F3);
  auto* review = window.findChild<ReviewWindow*>();
  ASSERT_NE(review, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == review; }));
  Settle();
  told.clear();
  QElapsedTimer clock;
  clock.start();
  QGuiApplication::clipboard()->setText(QStringLiteral(
      "d3e3f2e2f4g1f1c3h1g4e6d2d1c4b5e7h4c5b6g3b4a5c6c1e8b3h2f5f6g6c2d7a6e1d6a4b1f7g7h8h6c7a3h3a7g5h5h7f3g8d8a2a1c8b8"
      "f8b7a8b2g2"));
  Key(Qt::Key_V, Qt::ControlModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return review->Complete(); }, 60000));
  const qint64 elapsed = clock.elapsed();
  Settle();
  const auto count = [](QAccessible::Event type, auto named) {
    return std::count_if(told.begin(), told.end(), [&](const Told& t) { return t.type == type && named(t.name); });
  };
  const auto graphTold =
      count(QAccessible::DescriptionChanged, [](const std::string& name) { return name == "石差のグラフ"; });
  const auto countTold = count(QAccessible::NameChanged, [](const std::string& name) {
    return name.rfind("検討中 ", 0) == 0 || name.rfind("検討済み ", 0) == 0;
  });
  // Once every quarter of a second at most, and at the paste, as the work starts and ends and with
  // the last value.
  const qint64 most = elapsed / 250 + 6;
  SCOPED_TRACE("the 60 values took " + std::to_string(elapsed) + " ms");
  EXPECT_LE(graphTold, most);
  EXPECT_LE(countTold, most);
  EXPECT_GE(countTold, 1) << "the count of values was never told";
  const auto listTold =
      count(QAccessible::DescriptionChanged, [](const std::string& name) { return name == "一手ごとの評価"; });
  EXPECT_EQ(listTold, 0);
}

// ---------------------------------------------------------------------------------------------
// Focus and Tab

struct TabCase {
  const char* name;
  std::function<void(AccessTest&)> prepare;
  std::vector<std::string> round;  // from the focus after `prepare`, Tab after Tab
};

void PrintTo(const TabCase& c, std::ostream* out) { *out << c.name; }

class TabTest : public AccessTest, public ::testing::WithParamInterface<TabCase> {};

TEST_P(TabTest, EntersEachFrameAtItsChoiceAndVisitsTheBoardAfterStart) {
  // The window opens with the focus on the first player's choice.
  ASSERT_EQ(FocusName(), "Option1");
  GetParam().prepare(*this);
  if (HasFatalFailure()) return;
  const std::vector<std::string> round = GetParam().round;
  const std::string from = FocusName();
  EXPECT_EQ(TabRound(static_cast<int>(round.size())), round);
  // Shift+Tab walks the same round backwards.
  std::vector<std::string> back(round.rbegin() + 1, round.rend());
  back.push_back(from);
  EXPECT_EQ(TabRound(static_cast<int>(back.size()), Qt::Key_Backtab), back);
}

const TabCase kTabCases[] = {
    {"as the window opens", [](AccessTest&) {}, {"Option4", "kaisi", "board", "owari", "Option1", "Option4"}},
    {"the computer chosen first with an arrow key",
     [](AccessTest& fixture) {
       Key(Qt::Key_Down);
       // The choice moved, and the second player became a person.
       EXPECT_EQ(FocusName(), "Option2");
       EXPECT_TRUE(fixture.Button(Control::Option2)->isChecked());
       EXPECT_TRUE(fixture.Button(Control::Option3)->isChecked());
       EXPECT_EQ(fixture.g().firstIsComputer, 1);
     },
     {"Option3", "kaisi", "board", "owari", "Option2", "Option3"}},
    {"two people chosen with the mouse",
     [](AccessTest& fixture) {
       QTest::mouseClick(fixture.Button(Control::Option3), Qt::LeftButton, Qt::NoModifier, QPoint(7, 10));
       ASSERT_EQ(FocusName(), "Option3");
     },
     {"kaisi", "board", "owari", "Option1", "Option3", "kaisi"}},
    {"during a game, with 開始 disabled",
     [](AccessTest& fixture) {
       fixture.StartFromTheKeyboard();
       ASSERT_EQ(fixture.g().playing, 1);
       // Starting moved the focus on to the board.
       ASSERT_EQ(FocusName(), "board");
     },
     {"owari", "Option1", "Option4", "board", "owari"}},
};

INSTANTIATE_TEST_SUITE_P(Choices, TabTest, ::testing::ValuesIn(kTabCases),
                         [](const ::testing::TestParamInfo<TabCase>& param) {
                           return "Case" + std::to_string(param.index);
                         });

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  RegisterFontSubstitutes();
  // The offscreen platform has the framework but no screen reader to switch it on.
  QAccessible::installUpdateHandler(Record);
  QPlatformAccessibility* accessibility = QGuiApplicationPrivate::platformIntegration()->accessibility();
  if (!accessibility) {
    std::fputs("this platform has no accessibility\n", stderr);
    return 1;
  }
  accessibility->setActive(true);
  return RUN_ALL_TESTS();
}
