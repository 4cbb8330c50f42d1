// Draws every skin image of the program into <resources>/skin and writes <resources>/skin.qrc, which embeds them
// with the style sheet. Run tools/skin/redraw after changing a picture here; the images are kept in the repository.
//
// Strips hold equal frames side by side in the order normal, hover, pressed, disabled (sheets pick them by
// border-image slices), so every strip's size is fixed by the sheets that cut it.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <vector>

namespace {

// The program's palette.
const QColor kBlue(101, 203, 241);
const QColor kBlueLight(133, 214, 244);
const QColor kBluePale(223, 244, 252);
const QColor kBlueDark(56, 145, 180);
const QColor kBlueDeep(37, 96, 118);
const QColor kGreyText(99, 106, 116);
const QColor kGreyBorder(157, 167, 180);
const QColor kGreyHint(122, 132, 144);
const QColor kGreyDisabled(192, 198, 206);
const QColor kGreyLight(238, 240, 242);
const QColor kGreen(76, 175, 80);
const QColor kRed(229, 83, 75);
const QColor kAmber(245, 166, 35);

// The values double as frame numbers: strip() casts its loop index to State, so a new order here
// would swap the pictures within every strip.
enum State { Normal, Hover, Pressed, Disabled };

using FramePainter = std::function<void(QPainter&, QSizeF frame, State state)>;

// The fill is needed: a new QImage holds whatever was in its memory, and the painters leave much
// of the picture untouched.
QImage blank(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// Calls paint once per frame, each time with the origin at that frame's top left corner, so a
// painter draws as if it had the image to itself. Four frames of 13 by 13 give an image of 52 by
// 13.
QImage strip(int frames, QSize frame, const FramePainter& paint) {
  QImage image = blank(frame.width() * frames, frame.height());
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < frames; ++i) {
    painter.save();
    painter.translate(i * frame.width(), 0);
    // Set after the translation, so the clip moves with the frame and a stroke that reaches too
    // far can't spill into the next one. The save and restore around it also drop the pen and
    // brush, so each frame starts alike.
    painter.setClipRect(QRect(QPoint(0, 0), frame));
    paint(painter, QSizeF(frame), static_cast<State>(i));
    painter.restore();
  }
  return image;
}

// The counterpart of strip() for pictures without states: one frame, no clip beyond the image
// itself.
QImage single(QSize size, const std::function<void(QPainter&, QSizeF)>& paint) {
  QImage image = blank(size.width(), size.height());
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  paint(painter, QSizeF(size));
  return image;
}

// Round caps reach half the width past the end points, so glyphs come out slightly larger than
// their coordinates.
QPen roundPen(const QColor& colour, qreal width) {
  return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// ---- glyphs, drawn in a frame of the given size ----

void checkMark(QPainter& p, QRectF box, const QColor& colour, qreal width) {
  p.setPen(roundPen(colour, width));
  p.setBrush(Qt::NoBrush);
  const qreal w = box.width(), h = box.height();
  QPolygonF tick;
  // Fractions of the box, so one tick serves several sizes. In the 13 by 13 check box the points
  // are about (3.1, 6.8), (5.6, 9.1) and (10.0, 4.2).
  tick << QPointF(box.left() + 0.24 * w, box.top() + 0.52 * h) << QPointF(box.left() + 0.43 * w, box.top() + 0.70 * h)
       << QPointF(box.left() + 0.77 * w, box.top() + 0.32 * h);
  p.drawPolyline(tick);
}

// The strokes run from corner to corner and their caps stick out of the box, so callers pass a box
// well inside the disc or button.
void crossMark(QPainter& p, QRectF box, const QColor& colour, qreal width) {
  p.setPen(roundPen(colour, width));
  p.drawLine(box.topLeft(), box.bottomRight());
  p.drawLine(box.topRight(), box.bottomLeft());
}

void exclamation(QPainter& p, QPointF top, qreal length, const QColor& colour, qreal width) {
  p.setPen(roundPen(colour, width));
  p.drawLine(top, top + QPointF(0, length));
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  // Measured from the end of the stroke, its cap takes 0.5 and the dot's radius 0.62 of the width;
  // with the dot 1.6 widths down, a gap of 0.48 widths stays open at any size.
  p.drawEllipse(top + QPointF(0, length + width * 1.6), width * 0.62, width * 0.62);
}

// The height is a scale rather than the exact extent: the dot sits 0.42 of it above the centre,
// the stem runs from 0.12 above to 0.45 below, and dot radius and cap come on top.
void infoMark(QPainter& p, QPointF centre, qreal height, const QColor& colour, qreal width) {
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawEllipse(centre - QPointF(0, height * 0.42), width * 0.62, width * 0.62);
  p.setPen(roundPen(colour, width));
  p.drawLine(centre - QPointF(0, height * 0.12), centre + QPointF(0, height * 0.45));
}

// The margin is left on each side: 47 pixels with a margin of 2.5 give a disc 42 wide.
void disc(QPainter& p, QSizeF size, qreal margin, const QColor& colour) {
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawEllipse(QRectF(margin, margin, size.width() - 2 * margin, size.height() - 2 * margin));
}

// The V is twice as wide as tall: half = 4.5 makes it 9 wide and 4.5 tall, centred on the given
// point.
void chevronDown(QPainter& p, QPointF centre, qreal half, const QColor& colour, qreal width) {
  p.setPen(roundPen(colour, width));
  QPolygonF v;
  v << centre + QPointF(-half, -half / 2) << centre + QPointF(0, half / 2) << centre + QPointF(half, -half / 2);
  p.drawPolyline(v);
}

void chevronSide(QPainter& p, QPointF centre, qreal half, bool right, const QColor& colour, qreal width) {
  p.setPen(roundPen(colour, width));
  // Mirrors the x offsets: with 1 the tip lies right of the centre, with -1 left of it.
  const qreal d = right ? 1 : -1;
  QPolygonF v;
  v << centre + QPointF(-d * half / 2, -half) << centre + QPointF(d * half / 2, 0)
    << centre + QPointF(-d * half / 2, half);
  p.drawPolyline(v);
}

// ---- check boxes: four 13 by 13 frames ----

QImage checkBox(bool checked) {
  return strip(4, QSize(13, 13), [checked](QPainter& p, QSizeF, State s) {
    // A pen one pixel wide is centred on its path. The half-pixel inset therefore makes the border
    // cover whole pixels, from 0 to 13, instead of blurring over two.
    const QRectF box(0.5, 0.5, 12, 12);
    QColor fill, border;
    if (checked) {
      // A checked box is one solid colour, so the state shows in the fill; an unchecked one shows
      // hover in the border alone.
      fill = s == Hover ? kBlueLight : s == Pressed ? kBlueDark : s == Disabled ? kGreyDisabled : kBlue;
      border = fill;
    } else {
      fill = s == Pressed ? kBluePale : s == Disabled ? kGreyLight : Qt::white;
      border = s == Hover ? kBlue : s == Pressed ? kBlueDark : s == Disabled ? kGreyDisabled : kGreyBorder;
    }
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, 2, 2);
    if (checked) checkMark(p, QRectF(0, 0, 13, 13), Qt::white, 1.7);
  });
}

// The partly checked state of a tri-state box (a device tree row whose children differ): a bar instead of the tick.
QImage checkBoxPartial() {
  // Box and border follow the unchecked box; only the bar takes the colours that the checked one
  // uses for its fill.
  return strip(4, QSize(13, 13), [](QPainter& p, QSizeF, State s) {
    const QRectF box(0.5, 0.5, 12, 12);
    const QColor border = s == Hover ? kBlue : s == Pressed ? kBlueDark : s == Disabled ? kGreyDisabled : kGreyBorder;
    p.setPen(QPen(border, 1));
    p.setBrush(s == Pressed ? kBluePale : s == Disabled ? kGreyLight : Qt::white);
    p.drawRoundedRect(box, 2, 2);
    const QColor bar = s == Hover ? kBlueLight : s == Pressed ? kBlueDark : s == Disabled ? kGreyDisabled : kBlue;
    p.setPen(Qt::NoPen);
    p.setBrush(bar);
    // Centred on (6.5, 6.5), the middle of the frame.
    p.drawRoundedRect(QRectF(3, 5.5, 7, 2), 1, 1);
  });
}

// ---- radio buttons: four 13 by 13 frames, the ring of the check box with a dot when checked ----

QImage radioButton(bool checked) {
  return strip(4, QSize(13, 13), [checked](QPainter& p, QSizeF, State s) {
    const QRectF ring(0.5, 0.5, 12, 12);
    const QColor border = checked ? (s == Hover      ? kBlueLight
                                     : s == Pressed  ? kBlueDark
                                     : s == Disabled ? kGreyDisabled
                                                     : kBlue)
                                  : (s == Hover      ? kBlue
                                     : s == Pressed  ? kBlueDark
                                     : s == Disabled ? kGreyDisabled
                                                     : kGreyBorder);
    p.setPen(QPen(border, 1));
    // Unlike the check box, a checked radio button keeps its light inside; the state shows in the
    // ring and in the dot, which shares the ring's colour.
    p.setBrush(s == Pressed ? kBluePale : s == Disabled ? kGreyLight : Qt::white);
    p.drawEllipse(ring);
    if (checked) {
      p.setPen(Qt::NoPen);
      p.setBrush(border);
      p.drawEllipse(QPointF(6.5, 6.5), 3.2, 3.2);
    }
  });
}

// ---- spin-box arrows: four 16 by 12 frames each, up and down ----

QImage spinArrow(bool up) {
  return strip(4, QSize(16, 12), [up](QPainter& p, QSizeF f, State s) {
    const QColor c = s == Hover ? kBlueDark : s == Pressed ? kBlueDeep : s == Disabled ? kGreyDisabled : kGreyText;
    p.setPen(roundPen(c, 1.6));
    const QPointF centre(f.width() / 2, f.height() / 2);
    // The y axis points down, so d = -1 lifts the middle point. In a 16 by 12 frame the up arrow
    // runs (4.5, 7.75), (8, 4.25), (11.5, 7.75).
    const qreal d = up ? -1 : 1;
    QPolygonF v;
    v << centre + QPointF(-3.5, -d * 1.75) << centre + QPointF(0, d * 1.75) << centre + QPointF(3.5, -d * 1.75);
    p.drawPolyline(v);
  });
}

// ---- the pop-up menu's frame: 24 by 24, cut 8 pixels from each side ----
// A soft shadow fades out over the outer 6 pixels around a white rounded body with a thin border; menus draw it on
// their translucent window, so the shadow falls on whatever lies below.

constexpr int kMenuFrameSize = 24;
constexpr int kMenuShadow = 6;

QImage menuFrame() {
  return single(QSize(kMenuFrameSize, kMenuFrameSize), [](QPainter& p, QSizeF s) {
    p.setPen(Qt::NoPen);
    // Six translucent layers, each one pixel further in and more opaque, with alpha 6, 11, 16, 21,
    // 26 and 31. They lie on top of each other, so the shadow darkens towards the body. The top
    // edge starts one pixel lower than the other insets, which makes the shadow heavier below than
    // above.
    for (int i = 0; i < kMenuShadow; ++i) {
      const qreal inset = i;
      p.setBrush(QColor(30, 50, 70, 6 + 5 * i));
      p.drawRoundedRect(QRectF(inset, inset + 1, s.width() - 2 * inset, s.height() - 2 * inset - 1), 8 - i * 0.5,
                        8 - i * 0.5);
    }
    // Drawn last, to cover the middle of the shadow. The half-pixel offsets put the path at 5.5 to
    // 18.5, so the border fills pixel 5 and pixel 18 exactly.
    p.setPen(QPen(QColor(205, 213, 214), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(
        QRectF(kMenuShadow - 0.5, kMenuShadow - 0.5, s.width() - 2 * kMenuShadow + 1, s.height() - 2 * kMenuShadow + 1),
        4, 4);
  });
}

// ---- the combo-box arrow: four 21 by 21 frames ----

QImage comboArrow() {
  return strip(4, QSize(21, 21), [](QPainter& p, QSizeF f, State s) {
    const QColor c = s == Hover ? kBlueDark : s == Pressed ? kBlueDeep : s == Disabled ? kGreyDisabled : kGreyText;
    chevronDown(p, QPointF(f.width() / 2, f.height() / 2 + 0.5), 4.5, c, 1.8);
  });
}

// ---- the header filter button: three 32 by 33 frames ----

QImage menuIndicator() {
  // With three frames the state is at most Pressed, so there is no disabled colour. The normal
  // frame has no plate behind the funnel and stays transparent there.
  return strip(3, QSize(32, 33), [](QPainter& p, QSizeF f, State s) {
    if (s != Normal) {
      p.setPen(Qt::NoPen);
      p.setBrush(s == Hover ? kBluePale : QColor(196, 232, 246));
      p.drawRoundedRect(QRectF(4, 5, f.width() - 8, f.height() - 10), 3, 3);
    }
    const QColor c = s == Hover ? kBlueDark : s == Pressed ? kBlueDeep : kGreyBorder;
    QPolygonF funnel;
    funnel << QPointF(10, 11) << QPointF(22, 11) << QPointF(17.5, 16.5) << QPointF(17.5, 22) << QPointF(14.5, 23.5)
           << QPointF(14.5, 16.5);
    // Outline and fill share the colour; the pen is there to round the funnel's corners.
    p.setPen(QPen(c, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(c);
    p.drawPolygon(funnel);
  });
}

// ---- title-bar buttons: four 34 by 40 frames, white glyphs for the blue title bar ----

using Glyph = std::function<void(QPainter&, QPointF centre, const QColor&)>;

// Draws the plate and leaves the glyph to the caller's function, which gets the centre of the
// frame and the colour for the state. Capturing by reference works because strip() is done with
// the lambda before it returns.
QImage titleButton(const Glyph& glyph, bool closeButton) {
  return strip(4, QSize(34, 40), [&](QPainter& p, QSizeF f, State s) {
    if (s == Hover || s == Pressed) {
      p.setPen(Qt::NoPen);
      // The close button gets an opaque red. The other plates are translucent, so the title bar's
      // own colour shows through, lighter on hover and darker when pressed.
      if (closeButton)
        p.setBrush(s == Hover ? QColor(232, 96, 88) : QColor(196, 64, 58));
      else
        p.setBrush(s == Hover ? QColor(255, 255, 255, 56) : QColor(0, 40, 60, 60));
      p.drawRect(QRectF(0, 0, f.width(), f.height()));
    }
    const QColor c = s == Disabled ? QColor(255, 255, 255, 110) : QColor(Qt::white);
    glyph(p, QPointF(f.width() / 2, f.height() / 2), c);
  });
}

void closeGlyph(QPainter& p, QPointF c, const QColor& colour) {
  crossMark(p, QRectF(c - QPointF(5, 5), QSizeF(10, 10)), colour, 1.6);
}

void minGlyph(QPainter& p, QPointF c, const QColor& colour) {
  // The flat cap keeps the bar exactly 11 pixels long.
  p.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(c + QPointF(-5.5, 4), c + QPointF(5.5, 4));
}

void maxGlyph(QPainter& p, QPointF c, const QColor& colour) {
  p.setPen(QPen(colour, 1.4));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(c - QPointF(5, 5), QSizeF(10, 10)));
  p.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::FlatCap));
  // Thickens the top edge into a caption bar. Both strokes end 5.7 above the centre (5 + 0.7 and
  // 4.6 + 1.1), so the bar grows inwards only and the outline stays square.
  p.drawLine(c + QPointF(-5, -4.6), c + QPointF(5, -4.6));
}

void restoreGlyph(QPainter& p, QPointF c, const QColor& colour) {
  p.setPen(QPen(colour, 1.4));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(c + QPointF(-5.5, -2.5), QSizeF(8, 8)));
  // The rear window is an open path: it starts on the top edge of the front one and ends on its
  // right edge, so the hidden part is left out and nothing has to be painted over it.
  QPainterPath back;
  back.moveTo(c + QPointF(-2.5, -2.5));
  back.lineTo(c + QPointF(-2.5, -5.5));
  back.lineTo(c + QPointF(5.5, -5.5));
  back.lineTo(c + QPointF(5.5, 2.5));
  back.lineTo(c + QPointF(2.5, 2.5));
  p.drawPath(back);
}

void helpGlyph(QPainter& p, QPointF c, const QColor& colour) {
  p.setPen(QPen(colour, 1.4));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(c, 8, 8);
  QPainterPath hook;
  // Moves to the start of the arc first; arcTo would otherwise draw a line there from the path's
  // origin. A negative sweep runs clockwise: from 160 degrees by -250 it ends at -90, the bottom
  // of the circle, which is the centre c. The stem goes straight down from there.
  hook.arcMoveTo(QRectF(c.x() - 3, c.y() - 6, 6, 6), 160);
  hook.arcTo(QRectF(c.x() - 3, c.y() - 6, 6, 6), 160, -250);
  hook.lineTo(c + QPointF(0, 2));
  p.setPen(roundPen(colour, 1.6));
  p.drawPath(hook);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawEllipse(c + QPointF(0, 4.8), 1.1, 1.1);
}

// ---- the side-toolbar toggle: four 22 by 22 frames on the light toolbar ----

QImage sidePanelToggle(bool panelShown) {
  return strip(4, QSize(22, 22), [panelShown](QPainter& p, QSizeF, State s) {
    const QColor c = s == Hover ? kBlueDark : s == Pressed ? kBlueDeep : s == Disabled ? kGreyDisabled : kGreyHint;
    if (s == Hover || s == Pressed) {
      p.setPen(Qt::NoPen);
      p.setBrush(s == Hover ? QColor(255, 255, 255, 160) : QColor(203, 205, 209));
      p.drawRoundedRect(QRectF(0, 0, 22, 22), 3, 3);
    }
    p.setPen(QPen(c, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(3.5, 4.5, 15, 13), 1.5, 1.5);
    // Splits the outline, which runs from 3.5 to 18.5, into a window area 10 wide and a panel 5
    // wide on the right. The chevron sits in the middle of the window area, at 8.5.
    p.drawLine(QPointF(13.5, 4.5), QPointF(13.5, 17.5));
    // Shown: the arrow points out of the window (hide it); hidden: back in.
    chevronSide(p, QPointF(8.5, 11), 3, panelShown, c, 1.4);
  });
}

// ---- the calendar's month arrows: four 26 by 26 frames on its dark navigation bar ----

const QColor kCalendarText(172, 172, 172);
const QColor kCalendarHover(66, 71, 74);
const QColor kCalendarPressed(26, 69, 85);
const QColor kCalendarDisabled(58, 58, 58);

QImage calendarArrow(bool next) {
  return strip(4, QSize(26, 26), [next](QPainter& p, QSizeF f, State s) {
    if (s == Hover || s == Pressed) {
      p.setPen(Qt::NoPen);
      p.setBrush(s == Hover ? kCalendarHover : kCalendarPressed);
      p.drawRoundedRect(QRectF(1, 1, f.width() - 2, f.height() - 2), 4, 4);
    }
    // Hover and pressed share the white arrow and differ only in the plate behind it.
    const QColor c = s == Disabled ? kCalendarDisabled : s == Normal ? kCalendarText : QColor(Qt::white);
    chevronSide(p, QPointF(f.width() / 2, f.height() / 2), 5, next, c, 2);
  });
}

// ---- message icons, 47 by 47 ----

QImage errorIcon() {
  return single(QSize(47, 47), [](QPainter& p, QSizeF s) {
    disc(p, s, 2.5, kRed);
    // The box runs from 16 to 31 and so is centred on 23.5, like the disc.
    crossMark(p, QRectF(16, 16, 15, 15), Qt::white, 3.4);
  });
}

// All measures are fractions of the size, which lets the same drawing serve as a message icon of
// 47 pixels and a small one of 16.
QImage warningIcon(QSize size) {
  return single(size, [](QPainter& p, QSizeF s) {
    const qreal w = s.width(), h = s.height();
    QPainterPath triangle;
    triangle.moveTo(w / 2, h * 0.07);
    triangle.lineTo(w * 0.96, h * 0.90);
    triangle.lineTo(w * 0.04, h * 0.90);
    triangle.closeSubpath();
    // A pen in the fill colour with round joins rounds the triangle's corners; it also widens the
    // shape by 0.03 of the width on each side.
    p.setPen(QPen(kAmber, w * 0.06, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(kAmber);
    p.drawPath(triangle);
    exclamation(p, QPointF(w / 2, h * 0.33), h * 0.28, Qt::white, w * 0.085);
  });
}

QImage infoIcon(QSize size, qreal margin) {
  return single(size, [margin](QPainter& p, QSizeF s) {
    disc(p, s, margin, kBlue);
    // The mark scales with the disc, not with the image: 47 pixels with a margin of 2.5 leave 42,
    // and 30 with a margin of 5 leave 20, giving strokes of about 4.6 and 2.2.
    const qreal inner = s.height() - 2 * margin;
    infoMark(p, QPointF(s.width() / 2, s.height() / 2 + inner * 0.03), inner * 0.62, Qt::white, inner * 0.11);
  });
}

// ---- row status icons, 22 by 22 ----

QImage successIcon() {
  return single(QSize(22, 22), [](QPainter& p, QSizeF s) {
    disc(p, s, 1, kGreen);
    checkMark(p, QRectF(1, 1.5, 20, 20), Qt::white, 2.2);
  });
}

QImage failIcon() {
  return single(QSize(22, 22), [](QPainter& p, QSizeF s) {
    disc(p, s, 1, kRed);
    crossMark(p, QRectF(7.5, 7.5, 7, 7), Qt::white, 2.2);
  });
}

QImage updateIcon() {
  return single(QSize(22, 22), [](QPainter& p, QSizeF s) {
    disc(p, s, 1, kBlue);
    p.setPen(roundPen(Qt::white, 2.2));
    p.drawLine(QPointF(11, 6.5), QPointF(11, 15));
    QPolygonF head;
    head << QPointF(7, 10) << QPointF(11, 6) << QPointF(15, 10);
    p.drawPolyline(head);
    // The base line lies 1.5 below the end of the shaft; strokes of 2.2 with round caps overlap
    // there, so arrow and line join.
    p.drawLine(QPointF(7, 16.5), QPointF(15, 16.5));
  });
}

// ---- device-tree row highlights: left end, middle, right end ----

constexpr QSize kTreePiece(10, 34);

// A negative end gives the left piece, zero the middle, a positive one the right. For the left
// piece the body runs from 0 to 14, so its right-hand corners fall outside the 10 pixels of the
// image and that side comes out straight. The middle piece overshoots on both sides and ends up a
// plain rectangle.
QImage treePiece(const QColor& fill, int end) {
  return single(kTreePiece, [&](QPainter& p, QSizeF s) {
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    const qreal r = 4;
    // The piece is drawn wider than itself so that only the wanted end is rounded.
    const QRectF body = end < 0   ? QRectF(0, 0, s.width() + r, s.height())
                        : end > 0 ? QRectF(-r, 0, s.width() + r, s.height())
                                  : QRectF(-r, 0, s.width() + 2 * r, s.height());
    p.drawRoundedRect(body, r, r);
  });
}

// ---- product logo ----

void cameraGlyph(QPainter& p, QRectF box, const QColor& colour, const QColor& lens) {
  // The body ends at 0.72 of the width, where the snout begins, so the two touch without a seam to
  // fill.
  const qreal w = box.width(), h = box.height();
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawRoundedRect(QRectF(box.left() + 0.08 * w, box.top() + 0.30 * h, 0.64 * w, 0.40 * h), 0.08 * w, 0.08 * w);
  QPolygonF snout;
  snout << QPointF(box.left() + 0.72 * w, box.top() + 0.44 * h) << QPointF(box.left() + 0.92 * w, box.top() + 0.32 * h)
        << QPointF(box.left() + 0.92 * w, box.top() + 0.68 * h) << QPointF(box.left() + 0.72 * w, box.top() + 0.56 * h);
  p.drawPolygon(snout);
  // The lens disc looks like a hole when its colour equals the background, which is how both logos
  // call this. The smaller disc in the camera's colour then leaves a ring.
  p.setBrush(lens);
  p.drawEllipse(QPointF(box.left() + 0.40 * w, box.top() + 0.50 * h), 0.11 * w, 0.11 * w);
  p.setBrush(colour);
  p.drawEllipse(QPointF(box.left() + 0.40 * w, box.top() + 0.50 * h), 0.05 * w, 0.05 * w);
}

QImage productLogo() {
  return single(QSize(106, 106), [](QPainter& p, QSizeF s) {
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(3, 3, s.width() - 6, s.height() - 6), 20, 20);
    // A box of 78 from 14 to 92 is centred in the 106 pixels.
    cameraGlyph(p, QRectF(14, 14, 78, 78), Qt::white, kBlue);
  });
}

// The product logo's colours the other way round: a white plate with a blue camera, which stands
// out on the blue title bar.
QImage titleLogo() {
  return single(QSize(40, 40), [](QPainter& p, QSizeF) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(2, 2, 36, 36), 7, 7);
    cameraGlyph(p, QRectF(5, 5, 30, 30), kBlue, Qt::white);
  });
}

// ---- the wait animation: an animated GIF of twelve dots ----

constexpr int kWaitSize = 56;
// Counts both the dots and the frames: each frame moves the bright dot on by one, so the last
// frame leads into the first without a jump.
constexpr int kWaitFrames = 12;
constexpr int kWaitFrameDelayCs = 8;

QImage waitFrame(int frame) {
  return single(QSize(kWaitSize, kWaitSize), [frame](QPainter& p, QSizeF s) {
    const QPointF centre(s.width() / 2, s.height() / 2);
    for (int i = 0; i < kWaitFrames; ++i) {
      // Tells how many frames ago the dot was the brightest. In frame 2, dot 2 has age 0, dot 1
      // has age 1 and dot 3 has age 11. Adding kWaitFrames keeps the left side of % from going
      // negative, as C++ would then give a negative remainder.
      const int age = (frame - i + kWaitFrames) % kWaitFrames;
      QColor c = kBlue;
      // Fades evenly from 1.0 at age 0 to 0.15 at age 11, so even the oldest dot stays visible.
      c.setAlphaF(1.0 - 0.85 * age / (kWaitFrames - 1));
      // The quarter turn taken off puts dot 0 at the top; as y points down, growing angles run
      // clockwise.
      const double angle = 2 * std::numbers::pi * i / kWaitFrames - std::numbers::pi / 2;
      p.setPen(Qt::NoPen);
      p.setBrush(c);
      p.drawEllipse(centre + QPointF(std::cos(angle), std::sin(angle)) * 19, 3.6, 3.6);
    }
  });
}

// A GIF holds one palette of 256 colours. Every pixel of the animation is the blue at some opacity over white,
// so the palette is that ramp, with index 0 for the fully transparent background.
QByteArray encodeWaitGif() {
  // Writes the file front to back: header, palette, loop block, then for each frame a control
  // block, an image block and its compressed pixels, and last the end mark.
  QByteArray out;
  // GIF numbers are little-endian whatever the machine: 56 becomes the bytes 38 00 in hexadecimal.
  auto u16 = [&out](int v) {
    out.append(char(v & 0xff));
    out.append(char((v >> 8) & 0xff));
  };
  out.append("GIF89a");
  u16(kWaitSize);
  u16(kWaitSize);
  out.append(char(0xF7));  // global colour table of 256 entries, 8-bit colour resolution
  out.append(char(0));     // background index
  out.append(char(0));     // square pixels
  for (int i = 0; i < 256; ++i) {
    // Index 1 is white and index 255 the full blue; index 128 lies halfway, at (178, 229, 248).
    // Index 0 stores white as well, but is declared transparent in each frame.
    const double a = i == 0 ? 0.0 : (i - 1) / 254.0;
    out.append(char(qRound(255 + (kBlue.red() - 255) * a)));
    out.append(char(qRound(255 + (kBlue.green() - 255) * a)));
    out.append(char(qRound(255 + (kBlue.blue() - 255) * a)));
  }
  out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);  // loop for ever
  // A repeat count of zero means endless; the zero byte after it closes the block.
  u16(0);
  out.append(char(0));

  for (int f = 0; f < kWaitFrames; ++f) {
    const QImage image = waitFrame(f).convertToFormat(QImage::Format_ARGB32);
    out.append("\x21\xF9\x04", 3);
    out.append(char(0x09));  // restore to background after the frame; index 0 is transparent
    u16(kWaitFrameDelayCs);
    // The first zero names the transparent palette index, the second closes the block.
    out.append(char(0));
    out.append(char(0));
    out.append(char(0x2C));
    u16(0);
    u16(0);
    u16(kWaitSize);
    u16(kWaitSize);
    // No flags: the frame has no palette of its own and uses the global one, and its rows come in
    // plain order.
    out.append(char(0));

    // LZW with 9-bit codes throughout: only single-pixel codes are sent, with a clear code often enough that
    // the decoder's table never grows to 512 entries and so never widens the codes.
    constexpr int kMinCodeSize = 8, kClear = 256, kEnd = 257, kCodesPerClear = 250;
    QByteArray data;
    quint32 bits = 0;
    int bitCount = 0;
    // Packs codes lowest bit first and passes on each full byte. At most 7 bits wait between
    // calls, so 32 bits are ample. The opening clear code 256 puts out a byte 00 and leaves a
    // single 1 bit, which becomes the lowest bit of the next byte.
    auto put = [&](int code) {
      bits |= quint32(code) << bitCount;
      bitCount += kMinCodeSize + 1;
      while (bitCount >= 8) {
        data.append(char(bits & 0xff));
        bits >>= 8;
        bitCount -= 8;
      }
    };
    put(kClear);
    int sinceClear = 0;
    for (int y = 0; y < kWaitSize; ++y) {
      for (int x = 0; x < kWaitSize; ++x) {
        const int alpha = qAlpha(image.pixel(x, y));
        // A visible pixel gets at least index 2, so it can't be taken for the transparent 0; full
        // opacity gives 255, the end of the ramp.
        const int index = alpha == 0 ? 0 : 1 + qRound((alpha / 255.0) * 254);
        // The decoder's table starts at 258 after a clear and grows by one with each code but the
        // first. After 250 codes it has used entries up to 506, still short of 512, so raising the
        // limit much further would break the fixed 9 bits.
        if (sinceClear == kCodesPerClear) {
          put(kClear);
          sinceClear = 0;
        }
        put(index);
        ++sinceClear;
      }
    }
    put(kEnd);
    // The last bits go out in a byte filled up with zeros.
    if (bitCount > 0) data.append(char(bits & 0xff));

    // Tells the decoder the pixel size; it starts reading with one bit more, the 9 that put()
    // writes.
    out.append(char(kMinCodeSize));
    // A data block has a one-byte length, so 255 is its limit. A frame is 3136 pixels plus 13
    // clear codes and the end code, 3544 bytes in all: 13 full blocks and one of 229.
    for (int pos = 0; pos < data.size(); pos += 255) {
      const int n = qMin(255, int(data.size()) - pos);
      out.append(char(n));
      out.append(data.mid(pos, n));
    }
    // A block of length zero ends the frame's data.
    out.append(char(0));
  }
  out.append(char(0x3B));
  return out;
}

// Notes the name only once the file is written, so the list for skin.qrc holds no picture that
// failed.
bool save(const QImage& image, const QDir& skin, const QString& name, QStringList& written) {
  if (!image.save(skin.filePath(name), "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(skin.filePath(name)));
    return false;
  }
  written << name;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  // Checked after the application object is made, since Qt takes the options it knows, such as
  // -platform, out of argc and argv.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <resources folder>\n", argv[0]);
    return 2;
  }
  const QDir resources(QString::fromLocal8Bit(argv[1]));
  if (!resources.mkpath(QStringLiteral("skin"))) return 1;
  const QDir skin(resources.filePath(QStringLiteral("skin")));

  QStringList written;
  // The whole table is drawn before the first file is written. The names are what the style sheet
  // and the code ask for under :/skin, so renaming one means changing its users too.
  const struct {
    const char* name;
    QImage image;
  } images[] = {
      {"ckb_unchecked.png", checkBox(false)},
      {"ckb_checked.png", checkBox(true)},
      {"ckb_partial.png", checkBoxPartial()},
      {"radio_unchecked.png", radioButton(false)},
      {"radio_checked.png", radioButton(true)},
      {"spin_up.png", spinArrow(true)},
      {"spin_down.png", spinArrow(false)},
      {"menu_frame.png", menuFrame()},
      {"combox_arrow_down.png", comboArrow()},
      {"menu_indicator.png", menuIndicator()},
      {"close.png", titleButton(closeGlyph, true)},
      {"min.png", titleButton(minGlyph, false)},
      {"max.png", titleButton(maxGlyph, false)},
      {"normal.png", titleButton(restoreGlyph, false)},
      {"help.png", titleButton(helpGlyph, false)},
      {"divide_close.png", sidePanelToggle(true)},
      {"divide_open.png", sidePanelToggle(false)},
      {"calendar_prev.png", calendarArrow(false)},
      {"calendar_next.png", calendarArrow(true)},
      {"Error.png", errorIcon()},
      {"Warning.png", warningIcon(QSize(47, 47))},
      {"Information.png", infoIcon(QSize(47, 47), 2.5)},
      {"success.png", successIcon()},
      {"fail.png", failIcon()},
      {"update.png", updateIcon()},
      {"caution.png", warningIcon(QSize(16, 16))},
      {"info.png", infoIcon(QSize(30, 30), 5)},
      {"tree_hover_l.png", treePiece(kBluePale, -1)},
      {"tree_hover_m.png", treePiece(kBluePale, 0)},
      {"tree_hover_r.png", treePiece(kBluePale, 1)},
      {"tree_selected_l.png", treePiece(kBlue, -1)},
      {"tree_selected_m.png", treePiece(kBlue, 0)},
      {"tree_selected_r.png", treePiece(kBlue, 1)},
      {"Movanta.png", productLogo()},
      {"Logo0.png", titleLogo()},
  };
  for (const auto& entry : images) {
    // Stops at the first failure, before skin.qrc is touched; pictures saved up to then stay in
    // the folder.
    if (!save(entry.image, skin, QString::fromLatin1(entry.name), written)) return 1;
  }

  // Written by hand because Qt reads GIF files but has no writer for them.
  QFile gif(skin.filePath(QStringLiteral("wait.gif")));
  if (!gif.open(QIODevice::WriteOnly) || gif.write(encodeWaitGif()) < 0) return 1;
  gif.close();
  written << QStringLiteral("wait.gif");

  // Not drawn here, but listed so that the style sheet is embedded along with the pictures; the
  // file has to be in the skin folder already.
  written << QStringLiteral("qss/stylesheet.css");
  // Sorting makes the resource file independent of the order of the table above, so moving an
  // entry there doesn't change it.
  written.sort();
  QFile qrc(resources.filePath(QStringLiteral("skin.qrc")));
  if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
  // Declared after the file and so destroyed before it, which writes out the buffered text while
  // the file is still open.
  QTextStream qrcText(&qrc);
  qrcText << "<!-- Written by tools/skin/SkinPainter.cpp; run tools/skin/redraw instead of editing. -->\n"
          << "<RCC>\n  <qresource prefix=\"/\">\n";
  // The paths are relative to skin.qrc, which lies beside the skin folder; with the prefix / the
  // program finds close.png as :/skin/close.png.
  for (const QString& name : written) qrcText << "    <file>skin/" << name << "</file>\n";
  qrcText << "  </qresource>\n</RCC>\n";
  return 0;
}
