#include "widgets/buttons/ToolButton.h"

#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "widgets/controls/ZYRMenu.h"

namespace {

const char* const kArrowImage = ":/skin/combox_arrow_down.png";
const QColor kSeparatorColour(61, 64, 69);
constexpr int kSeparatorWidth = 2;
// The separator stands just left of the arrow square.
constexpr int kSeparatorOffset = 26;

}  // namespace

ToolButton::ToolButton(const QString& text, bool hasMenu, QWidget* parent)
    : QPushButton(text, parent), hasMenu_(hasMenu) {
  // Hovering changes the arrow strip, so the button repaints on enter and leave.
  setAttribute(Qt::WA_Hover);
  if (!hasMenu_) return;
  // The menu is kept here rather than handed to QPushButton::setMenu: QPushButton would open it on any press of
  // the body, and only the arrow strip should.
  menu_ = new ZYRMenu(this);
  menu_->installEventFilter(this);
}

QRect ToolButton::arrowStripRect() const {
  const QRect r = rect();
  return QRect(r.x() + r.width() - kArrowSize, r.y(), kArrowSize, r.height());
}

QPoint ToolButton::menuPosition() const { return mapToGlobal(QPoint(0, 0)) + QPoint(width() - kMenuInset, height()); }

void ToolButton::showMenu() {
  if (!menu_) return;
  menu_->exec(menuPosition());
}

bool ToolButton::eventFilter(QObject* watched, QEvent* event) {
  if (watched == menu_) {
    if (event->type() == QEvent::Show) {
      menu_->move(menuPosition());
    } else if (event->type() == QEvent::MouseButtonPress) {
      // A press on the button while its menu is open only closes the menu; replaying it to the button would
      // open the menu again at once.
      const auto* mouse = static_cast<QMouseEvent*>(event);
      const QRect global(mapToGlobal(QPoint(0, 0)), size());
      if (global.contains(mouse->globalPosition().toPoint())) menu_->setAttribute(Qt::WA_NoMouseReplay);
    }
  }
  return QPushButton::eventFilter(watched, event);
}

void ToolButton::mousePressEvent(QMouseEvent* event) {
  pressed_ = true;
  QAbstractButton::mousePressEvent(event);
  if (!menu_ || event->button() != Qt::LeftButton || !arrowStripRect().contains(event->position().toPoint())) {
    return;
  }
  repaint();
  // A menu action may delete the button while the menu runs its own event loop.
  QPointer<ToolButton> alive(this);
  showMenu();
  if (!alive) return;
  pressed_ = false;
  // The release went to the menu; without this the button would stay down, and a later release would click it.
  setDown(false);
  update();
}

void ToolButton::mouseReleaseEvent(QMouseEvent* event) {
  pressed_ = false;
  QAbstractButton::mouseReleaseEvent(event);
}

void ToolButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  option.state &= ~QStyle::State_HasFocus;
  painter.drawControl(QStyle::CE_PushButton, option);
  if (!menu_) return;

  painter.save();
  const QRect r = rect();
  const QRect arrow(r.x() + r.width() - kArrowSize, r.y() + (r.height() - kArrowSize) / 2, kArrowSize, kArrowSize);
  const bool hovered = option.state & QStyle::State_MouseOver;
  int frame = 0;
  if (pressed_ || hovered) {
    painter.fillRect(QRect(r.x() + r.width() - kSeparatorOffset, r.y(), kSeparatorWidth, r.height()), kSeparatorColour);
    frame = pressed_ ? 0 : 1;
  }
  // The strip's frames are square; each whole frame is scaled into the arrow square.
  const QPixmap strip(QString::fromLatin1(kArrowImage));
  const int side = strip.height();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(arrow, strip, QRect(frame * side, 0, side, side));
  painter.restore();
}
