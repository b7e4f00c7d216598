#include "window/qt/qt_window.h"

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyleOption>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <tuple>
#include <utility>

#include "window/qt/accessible_window.h"
#include "window/qt/announcer.h"
#include "window/qt/board_view.h"
#include "window/qt/game_keys.h"
#include "window/qt/keyboard_access.h"
#include "window/qt/strength_window.h"
#include "window/qt/view_aids.h"

namespace {

const QString kWindowFont = QStringLiteral("ＭＳ Ｐゴシック");
constexpr qreal kWindowPoints = 16.2;

QColor ToQColor(Rgb c) { return QColor(c.r, c.g, c.b); }

QFont GameFont(double points) {
  QFont font(kWindowFont);
  font.setPointSizeF(points);
  font.setWeight(QFont::Normal);
  return font;
}

// Design measures are in twips; the window follows the screen's logical DPI.
struct Twips {
  double dpi;
  int operator()(int twips) const { return static_cast<int>(std::lround(twips * dpi / 1440.0)); }
};

Twips ScreenTwips() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return Twips{screen ? screen->logicalDotsPerInch() : 96.0};
}

struct ControlDesign {
  Control control;
  const char* name;
  const char* caption;
  int left, top, width, height;  // twips
};

// In tab order. Option buttons are placed within their frames.
constexpr ControlDesign kDesign[] = {
    {Control::Label1, "Label1", "", 240, 4080, 1812, 372},
    {Control::Label2, "Label2", "", 2280, 4080, 1812, 372},
    {Control::Frame1, "Frame1", "先手", 4320, 1320, 1452, 1092},
    {Control::Option1, "Option1", "Pｌａｙｅｒ１", 120, 360, 1092, 324},
    {Control::Option2, "Option2", "Computer", 120, 720, 1212, 324},
    {Control::Frame2, "Frame2", "後手", 4320, 2640, 1452, 1092},
    {Control::Option3, "Option3", "Player2", 120, 360, 1212, 324},
    {Control::Option4, "Option4", "Computer", 120, 720, 1212, 324},
    {Control::kaisi, "kaisi", "開始", 4320, 3840, 1452, 372},
    {Control::owari, "owari", "終了", 4320, 4320, 1452, 372},
    {Control::te, "te", "先手", 4920, 600, 972, 492},
};

constexpr int kInnerWidthTwips = 5976;
constexpr int kInnerHeightTwips = 4824;

void SetColors(QWidget* widget, const QColor& back, const QColor& text) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, back);
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Button, back);
  palette.setColor(QPalette::ButtonText, text);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

// The two frames and their option buttons. The toolkit's radio buttons leave more room between the
// indicator and the text than the designed option buttons allow for; this keeps "Computer" whole
// within its frame. The indicator is a ring in the text colour with a dot when selected, so that it
// reads the same in the white frame and in the black one (the toolkit's own fills its ring with
// white, which in the black frame looks like a selected button).
class FrameStyle final : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_RadioButtonLabelSpacing) return 3;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    // A frame is a plain box of its colour under its caption: the toolkit's shaded panel would
    // show round the option buttons in another shade.
    if (element == PE_FrameGroupBox) return;
    if (element != PE_IndicatorRadioButton) {
      QProxyStyle::drawPrimitive(element, option, painter, widget);
      return;
    }
    const bool enabled = option->state & State_Enabled;
    const QColor ink = option->palette.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    const qreal side = std::min(option->rect.width(), option->rect.height()) - 2.0;
    const QRectF ring(QPointF(option->rect.center()) - QPointF(side / 2 - 0.5, side / 2 - 0.5), QSizeF(side, side));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(ink, 1.2));
    painter->setBrush(option->state & State_Sunken ? QBrush(Qt::gray) : QBrush(Qt::NoBrush));
    painter->drawEllipse(ring);
    if (option->state & State_On) {
      painter->setPen(Qt::NoPen);
      painter->setBrush(ink);
      painter->drawEllipse(ring.center(), side * 0.27, side * 0.27);
    }
    painter->restore();
  }
};

// The window's icon: the picture of the installed icon (a corner of the board with two black and
// two white discs), drawn here so that the window has it wherever the program runs from.
QIcon GameIcon() {
  QIcon icon;
  for (const int side : {32, 64}) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / 128.0, side / 128.0);
    p.setPen(QPen(QColor(0, 77, 0), 4));
    p.setBrush(QColor(0, 128, 0));
    p.drawRoundedRect(QRectF(8, 8, 112, 112), 10, 10);
    p.setPen(QPen(Qt::black, 3));
    p.drawLine(QPointF(64, 10), QPointF(64, 118));
    p.drawLine(QPointF(10, 64), QPointF(118, 64));
    p.setPen(QPen(Qt::black, 2));
    for (const auto& [x, y, white] : {std::tuple{37, 37, false}, {91, 91, true}, {91, 37, true}, {37, 91, false}}) {
      p.setBrush(white ? Qt::white : Qt::black);
      p.drawEllipse(QPointF(x, y), 21, 21);
    }
    icon.addPixmap(pixmap);
  }
  return icon;
}

// A text in a label keeps this much clear room before the label's right edge, so that no glyph
// touches it at any pixel ratio.
constexpr qreal kClearMargin = 3;

qreal TextWidth(const QFont& font, const QString& text) {
  const QFontMetricsF metrics(font);
  return std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).right());
}

// The Japanese Gothic fonts are wider than the labels were designed for: "白： 18 黒： 46" needs
// about 139 px of a 121 px score line. A text that does not fit keeps its size, and so the line's
// height and look, and has its glyphs condensed just enough; a text that fits is left alone.
QFont Fitted(QFont font, const QString& text, qreal room) {
  const qreal natural = TextWidth(font, text);
  if (natural <= room) return font;
  for (int stretch = static_cast<int>(100 * room / natural); stretch >= 50; --stretch) {
    font.setStretch(stretch);
    if (TextWidth(font, text) <= room) break;
  }
  return font;
}

// The inner area's designed place, moved just enough to keep the window whole on the screen's
// available area where the designed place would put part of it off the screen (large scale
// factors, small screens). The window manager's title bar and border are not known before the
// window is shown: room is kept for a usual one.
QPoint InnerPlace(const QScreen* screen, const Twips& px, const QSize& inner) {
  QPoint place(px(912), px(1392));
  if (!screen) return place;
  constexpr int kTitleRoom = 24;
  constexpr int kBorderRoom = 4;
  const QRect room = screen->availableGeometry().adjusted(kBorderRoom, kTitleRoom, -kBorderRoom, -kBorderRoom);
  place.setX(std::max(std::min(place.x(), room.right() + 1 - inner.width()), room.left()));
  place.setY(std::max(std::min(place.y(), room.bottom() + 1 - inner.height()), room.top()));
  return place;
}

}  // namespace

void RegisterFontSubstitutes() {
  QFont::insertSubstitutions(
      kWindowFont, {QStringLiteral("IPAPGothic"), QStringLiteral("IPAexGothic"), QStringLiteral("IPAGothic"),
                    QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL PGothic"), QStringLiteral("TakaoPGothic")});
}

QtWindow::QtWindow(double pauseScale, std::optional<int> level) : pauseScale_(pauseScale) {
  setObjectName(QStringLiteral("Form1"));
  const QScreen* screen = QGuiApplication::primaryScreen();
  const Twips px = ScreenTwips();
  setFixedSize(px(kInnerWidthTwips), px(kInnerHeightTwips));
  // setGeometry places the inner area, where move() would place the window manager's frame.
  setGeometry(QRect(InnerPlace(screen, px, size()), size()));
  setFont(GameFont(kWindowPoints));
  setWindowIcon(GameIcon());
  // Only the window's own colours: the buttons keep the toolkit's standard look, disabled state included.
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(192, 192, 0));
  palette.setColor(QPalette::WindowText, Qt::black);
  setPalette(palette);
  // The kept picture covers the whole window.
  setAttribute(Qt::WA_OpaquePaintEvent);

  const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
  surface_ = QPixmap(size() * ratio);
  surface_.setDevicePixelRatio(ratio);
  InstallAccessibleWindow();
  CreateControls();

  pause_.setSingleShot(true);
  // A coarse timer may fire up to 5% early; the pause must last its full time.
  pause_.setTimerType(Qt::PreciseTimer);
  connect(&pause_, &QTimer::timeout, this, [this] {
    auto then = std::exchange(afterPause_, nullptr);
    if (then) then();
  });

  // Beyond the designed window: the keys and the view aids, all off until the player uses them.
  aids_ = new ViewAids(*this, form_);
  announcer_ = new Announcer(this, form_);
  auto* keys = new GameKeys(*this, form_, *aids_, *this);
  keys->SetAnnouncer(announcer_);
  keys->SetCaptionHold([this](bool hold) { HoldCaptions(hold); });
  keys->SetNewGameShown([this] {
    if (board_) board_->ResetCursor();
  });
  // ここから打つ: the player plays on at the board.
  keys->SetPlayingOn([this] {
    raise();
    activateWindow();
    if (board_) board_->setFocus(Qt::OtherFocusReason);
  });
  keys->SetControlAreas([this] { return ControlAreas(); });

  form_.SetLevel(level.value_or(SavedLevel()));
  form_.Load();
  board_ = AddKeyboardAccess(*this);
}

// The windows beside the game go before Form1, which the review follows; and the search thread is
// stopped before the window it answers goes.
QtWindow::~QtWindow() {
  qDeleteAll(findChildren<QDialog*>(Qt::FindDirectChildrenOnly));
  search_.Stop();
}

void QtWindow::CreateControls() {
  const Twips px = ScreenTwips();
  QWidget* previous = nullptr;
  auto* frameStyle = new FrameStyle;
  frameStyle->setParent(this);
  for (const ControlDesign& d : kDesign) {
    const QString caption = QString::fromUtf8(d.caption);
    QWidget* widget = nullptr;
    switch (d.control) {
      case Control::Label1:
      case Control::Label2:
      case Control::te: {
        auto* label = new QLabel(caption, this);
        const bool line = d.control != Control::te;
        SetColors(label, line ? QColor(255, 255, 0) : QColor(192, 192, 0), Qt::black);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        labelPoints_[static_cast<std::size_t>(d.control)] = kWindowPoints;
        widget = label;
        break;
      }
      case Control::Frame1:
      case Control::Frame2: {
        auto* frame = new QGroupBox(caption, this);
        const bool first = d.control == Control::Frame1;
        SetColors(frame, first ? Qt::white : Qt::black, first ? Qt::black : Qt::white);
        frame->setStyle(frameStyle);
        // A choice made during a game holds from the next 開始, which the screen does not say.
        frame->setAccessibleDescription(QStringLiteral("変更は次の開始から"));
        widget = frame;
        break;
      }
      case Control::Option1:
      case Control::Option2:
      case Control::Option3:
      case Control::Option4: {
        const bool first = d.control == Control::Option1 || d.control == Control::Option2;
        auto* option = new OptionButton(caption, control(first ? Control::Frame1 : Control::Frame2));
        SetColors(option, first ? Qt::white : Qt::black, first ? Qt::black : Qt::white);
        option->setFont(GameFont(10.2));
        option->setStyle(frameStyle);
        option->setChecked(d.control == Control::Option1 || d.control == Control::Option4);
        const Control which = d.control;
        connect(option, &QRadioButton::clicked, this, [this, which] { form_.Click(which); });
        widget = option;
        break;
      }
      case Control::kaisi:
      case Control::owari: {
        auto* button = new QPushButton(caption, this);
        button->setFont(GameFont(13.8));
        const Control which = d.control;
        connect(button, &QPushButton::clicked, this, [this, which] { form_.Click(which); });
        widget = button;
        break;
      }
    }
    // The name is for the code; screen readers read what the control shows, kept current by the toolkit.
    widget->setObjectName(QString::fromLatin1(d.name));
    // A press on a control belongs to the control, never to the board under it.
    widget->setAttribute(Qt::WA_NoMousePropagation);
    int width = px(d.width);
    if (qobject_cast<QRadioButton*>(widget)) {
      // Never cut the caption short while the frame has room for it.
      const int room = widget->parentWidget()->width() - px(d.left) - 1;
      width = std::max(width, std::min(widget->sizeHint().width(), room));
    }
    widget->setGeometry(px(d.left), px(d.top), width, px(d.height));
    controls_[static_cast<std::size_t>(d.control)] = widget;
    if (widget->focusPolicy() != Qt::NoFocus) {
      if (previous) setTabOrder(previous, widget);
      previous = widget;
    }
  }
}

QList<QRect> QtWindow::ControlAreas() const {
  QList<QRect> areas;
  for (const Control c : {Control::Frame1, Control::Frame2, Control::kaisi, Control::owari, Control::Label1,
                          Control::Label2, Control::te}) {
    const QWidget* widget = control(c);
    areas.append(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()));
  }
  const QRect frame = frameGeometry();
  if (geometry().top() > frame.top())
    areas.append(QRect(frame.left(), frame.top(), frame.width(), geometry().top() - frame.top()));
  return areas;
}

void QtWindow::SetWindowCaption(const std::string& text) { setWindowTitle(QString::fromStdString(text)); }
int QtWindow::InnerWidth() const { return width(); }
int QtWindow::InnerHeight() const { return height(); }

void QtWindow::Drawn(const QRectF& area) {
  update(area.toAlignedRect().adjusted(-2, -2, 2, 2));
  aids_->BoardChanged();
  if (board_) board_->Drawn();
}

void QtWindow::ClearSurface() {
  surface_.fill(palette().color(QPalette::Window));
  update();
}

void QtWindow::Line(float x1, float y1, float x2, float y2, Rgb color) {
  QPainter p(&surface_);
  p.setPen(QPen(ToQColor(color), 1.0));
  p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
  Drawn(QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized());
}

void QtWindow::Box(float x1, float y1, float x2, float y2, Rgb color) {
  QPainter p(&surface_);
  // Both corners are inside the box.
  const QRectF box = QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized().adjusted(0, 0, 1, 1);
  p.fillRect(box, ToQColor(color));
  Drawn(box);
}

void QtWindow::SetFillColor(Rgb color) { fill_ = ToQColor(color); }

void QtWindow::Circle(float x, float y, float radius) {
  QPainter p(&surface_);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1.0));
  p.setBrush(fill_);
  p.drawEllipse(QPointF(x, y), radius, radius);
  Drawn(QRectF(x - radius, y - radius, 2 * radius, 2 * radius));
}

void QtWindow::Text(float x, float y, const std::string& text) {
  QPainter p(&surface_);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(font());
  p.setPen(Qt::black);
  QRectF bounds;
  p.drawText(QRectF(x, y, width(), height()), Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(text), &bounds);
  Drawn(bounds);
}

void QtWindow::SetCaption(Control c, const std::string& text) {
  if (holdCaptions_) {
    heldCaptions_[static_cast<std::size_t>(c)] = text;
    return;
  }
  QWidget* widget = control(c);
  const QString caption = QString::fromStdString(text);
  if (announcer_ && c == Control::Label2) announcer_->StatusShown(caption);
  if (announcer_ && c == Control::Label1) announcer_->ScoreShown(caption);
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(caption);
    FitLabel(c);
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(caption);
  } else if (auto* frame = qobject_cast<QGroupBox*>(widget)) {
    frame->setTitle(caption);
  }
}

void QtWindow::HoldCaptions(bool hold) {
  holdCaptions_ = hold;
  if (hold) return;
  for (std::size_t i = 0; i < heldCaptions_.size(); ++i) {
    if (auto text = std::exchange(heldCaptions_[i], std::nullopt)) SetCaption(static_cast<Control>(i), *text);
  }
}

void QtWindow::SetBackColor(Control c, Rgb color) {
  QWidget* widget = control(c);
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, ToQColor(color));
  widget->setPalette(palette);
}

void QtWindow::SetFontSize(Control c, float points) {
  QWidget* widget = control(c);
  if (qobject_cast<QLabel*>(widget)) {
    labelPoints_[static_cast<std::size_t>(c)] = points;
    FitLabel(c);
    return;
  }
  QFont font = widget->font();
  font.setPointSizeF(points);
  widget->setFont(font);
}

void QtWindow::FitLabel(Control c) {
  auto* label = qobject_cast<QLabel*>(control(c));
  QFont designed = font();
  designed.setPointSizeF(labelPoints_[static_cast<std::size_t>(c)]);
  label->setFont(Fitted(designed, label->text(), label->contentsRect().width() - kClearMargin));
}

void QtWindow::SetLeft(Control c, float px) {
  QWidget* widget = control(c);
  widget->move(static_cast<int>(std::lround(px)), widget->y());
}

void QtWindow::SetTop(Control c, float px) {
  QWidget* widget = control(c);
  widget->move(widget->x(), static_cast<int>(std::lround(px)));
}

void QtWindow::Repaint(Control c) { control(c)->repaint(); }
void QtWindow::SetEnabled(Control c, bool enabled) { control(c)->setEnabled(enabled); }

void QtWindow::Select(Control option) {
  if (auto* button = qobject_cast<QAbstractButton*>(control(option))) button->setChecked(true);
  form_.Click(option);
}

void QtWindow::StartPause(int milliseconds, std::function<void()> then) {
  afterPause_ = std::move(then);
  pause_.start(static_cast<int>(std::lround(milliseconds * pauseScale_)));
}

void QtWindow::CancelPause() {
  pause_.stop();
  afterPause_ = nullptr;
  search_.Stop();
}

void QtWindow::StartSearch(const GameState& g, int level, int milliseconds) {
  const auto thinking = std::chrono::microseconds(std::lround(milliseconds * pauseScale_ * 1000.0));
  search_.Start(g, level, SearchThread::Clock::now() + thinking);
}

int QtWindow::SearchAnswer() { return search_.Answer(); }

void QtWindow::Beep() {
  ++beeps_;
  QApplication::beep();
}

void QtWindow::Quit() {
  CancelPause();
  QCoreApplication::exit(0);
}

void QtWindow::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  const qreal ratio = surface_.devicePixelRatio();
  // Rectangle by rectangle: the bounding rectangle of several changes can reach over controls that
  // are not repainted with them, and the kept picture would cover them.
  for (const QRect& dirty : event->region()) {
    p.setClipRect(dirty);
    p.drawPixmap(QRectF(dirty), surface_,
                 QRectF(dirty.x() * ratio, dirty.y() * ratio, dirty.width() * ratio, dirty.height() * ratio));
    aids_->Paint(p, dirty);
  }
}

void QtWindow::mousePressEvent(QMouseEvent* event) {
  int button = 0;
  if (event->button() == Qt::LeftButton) button = 1;
  if (event->button() == Qt::RightButton) button = 2;
  if (event->button() == Qt::MiddleButton) button = 4;
  int shift = 0;
  if (event->modifiers() & Qt::ShiftModifier) shift |= 1;
  if (event->modifiers() & Qt::ControlModifier) shift |= 2;
  if (event->modifiers() & Qt::AltModifier) shift |= 4;
  const QPointF at = event->position();
  form_.MouseDown(button, shift, static_cast<float>(at.x()), static_cast<float>(at.y()));
}

// The second press of a double-click arrives as this event alone; the first press already played,
// so a double-click is one press, as in other desktop games.
void QtWindow::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
