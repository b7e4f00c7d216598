// The floor the game's own window is measured against: a bare Qt Widgets window of the game's
// size showing one label, with nothing else loaded or drawn. No Qt Widgets program that shows a
// window can start faster or smaller than this.
//
//   floor_window [--label TEXT]
//
// --label changes the label's text, e.g. to see what a Japanese text costs by itself.
#include <QApplication>
#include <QLabel>
#include <QStringList>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QString text = QStringLiteral("Zaruki");
  const QStringList args = QCoreApplication::arguments();
  const qsizetype at = args.indexOf(QStringLiteral("--label"));
  if (at >= 0 && at + 1 < args.size()) text = args.at(at + 1);
  QLabel window(text);
  window.setFixedSize(398, 322);
  window.setWindowTitle(QStringLiteral("floor"));
  window.show();
  return QApplication::exec();
}
