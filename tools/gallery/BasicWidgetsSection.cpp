/*
 * Fills one gallery section with the ordinary widgets: labels, line edits, buttons, combo boxes, a
 * list, menus and pictures. No widget is created while the section is built; each sample only
 * stores a name, its states and a factory. The gallery window runs that factory again for every
 * state, so a factory has to return a new widget on each call. Sizes, texts and style sheets are
 * set inside the factories, which makes the copies of a sample alike until a state is applied to
 * them.
 */
#include <QLabel>
#include <QStandardItemModel>

#include "GallerySection.h"
#include "widgets/style/AdaptImage.h"
#include "widgets/style/BorderImage.h"
#include "widgets/controls/ButtonMenu.h"
#include "widgets/edits/EMailLineEdit.h"
#include "widgets/edits/PhoneNumLineEdit.h"
#include "widgets/edits/PortLineEdit.h"
#include "widgets/buttons/ZYRButton.h"
#include "widgets/controls/ZYRCheckBox.h"
#include "widgets/edits/ZYRComboBox.h"
#include "widgets/calendar/ZYRDateTimeEdit.h"
#include "widgets/edits/ZYREditComboBox.h"
#include "widgets/controls/ZYRElidedLabel.h"
#include "widgets/controls/ZYRLabel.h"
#include "widgets/edits/ZYRLineEdit.h"
#include "widgets/lists/ZYRListView.h"
#include "widgets/controls/ZYRMenu.h"
#include "widgets/controls/ZYRProgressBar.h"
#include "widgets/buttons/ZYRPushButton.h"
#include "widgets/controls/ZYRRadioButton.h"
#include "widgets/frames/ZYRScrollArea.h"
#include "widgets/controls/ZYRSlider.h"
#include "widgets/edits/ZYRSpinBox.h"
#include "widgets/buttons/ZYRToolButton.h"

namespace gallery {

namespace {

// The grey text button that the program's dialogs put on a bare ZYRButton.
const char* const kDialogButtonSheet =
    "ZYRButton { font: 16px; color: rgb(255,255,255); border-radius: 5px; background: rgb(157,167,180); }"
    "ZYRButton:hover { border-radius: 5px; background: rgb(133,143,158); }"
    "ZYRButton:pressed { border-radius: 5px; background: rgb(108,121,138); }"
    "ZYRButton:disabled { border-radius: 5px; background: rgb(192,198,206); }";

// The numbers are the top, right, bottom and left cuts. Left and right add up to 102 in each rule,
// so the slice between them keeps its width and moves 34 pixels per state. In a strip 136 pixels
// wide, hover cuts 34 on the left and 68 on the right, which leaves pixels 34 to 68.
const char* const kPictureButtonSheet =
    "ZYRButton { border-image: url(:/skin/close.png) 0 102 0 0; }"
    "ZYRButton:hover { border-image: url(:/skin/close.png) 0 68 0 34; }"
    "ZYRButton:pressed { border-image: url(:/skin/close.png) 0 34 0 68; }"
    "ZYRButton:disabled { border-image: url(:/skin/close.png) 0 0 0 102; }";
// The order of the rules matters, because the last matching one wins. Pressed and checked share a
// rule, so a checked button looks held down. The disabled rule sets the text colour only; a button
// both checked and disabled would keep the checked background.
const char* const kPushButtonSheet =
    "ZYRPushButton { font: 14px; color: rgb(172,172,172); background: rgb(32,32,32); border-radius: 4px; }"
    "ZYRPushButton:hover { color: white; background: rgb(66,71,74); }"
    "ZYRPushButton:pressed, ZYRPushButton:checked { color: white; background: rgb(26,69,85); }"
    "ZYRPushButton:disabled { color: rgb(58,58,58); }";

// Hands back the same pointer with its own type, so a factory can create, size and return a widget
// in one expression. The fixed size also keeps the grid from stretching the widget.
template <typename W>
W* sized(W* widget, int width, int height) {
  widget->setFixedSize(width, height);
  return widget;
}

// Takes the base type, so that the plain and the editable combo box get the same items and size.
QWidget* comboBox(ZYRComboBox* combo) {
  combo->addItems({QStringLiteral("5 s"), QStringLiteral("10 s"), QStringLiteral("自动 Auto")});
  return sized(combo, 120, 30);
}

// A menu is a window of its own; the gallery shows a picture of it.
QWidget* menuPicture(ZYRMenu* menu) {
  menu->addAction(QStringLiteral("刷新 Refresh"));
  QAction* checked = menu->addAction(QStringLiteral("每 5 秒 Every 5 s"));
  checked->setCheckable(true);
  checked->setChecked(true);
  menu->addSeparator();
  // Together with the checked entry above, this puts normal, checked and disabled rows into one
  // picture.
  menu->addAction(QStringLiteral("关闭 Off"))->setEnabled(false);
  // Highlights the checked row as if it were being pointed at, since no mouse ever reaches this
  // menu.
  menu->setActiveAction(checked);
  // The menu is never shown, so its style has to be applied by hand, and before adjustSize(),
  // which measures with the styled fonts and margins.
  menu->ensurePolished();
  menu->adjustSize();
  auto* picture = new QLabel;
  picture->setPixmap(menu->grab());
  // The label holds its own pixmap, so the menu can go. It has no parent that would free it, and
  // callers must not use their pointer afterwards.
  delete menu;
  return picture;
}

}  // namespace

Section basicWidgetsSection() {
  Section s{QStringLiteral("Basic widgets"), {}};
  // Captures the section by reference, which is fine because add() is not used after this function
  // returns. The factories do outlive it and therefore capture nothing. Names go through
  // fromLatin1(), so keep them to Latin-1 characters.
  auto add = [&s](const char* name, QList<State> states, std::function<QWidget*()> make) {
    s.samples.push_back({QString::fromLatin1(name), std::move(make), std::move(states)});
  };
  add("ZYRLabel", {State::Normal, State::Disabled}, [] { return new ZYRLabel(QStringLiteral("设备 Device")); });
  // The text is too long for 110 pixels, so the sample shows how it is shortened.
  add("ZYRElidedLabel", {State::Normal, State::Disabled},
      [] { return sized(new ZYRElidedLabel(QStringLiteral("网络摄像机 a long device name")), 110, 24); });
  add("ZYRLineEdit", inputStates(), [] { return sized(new ZYRLineEdit(QStringLiteral("admin")), 120, 30); });
  add("PortLineEdit", inputStates(), [] { return sized(new PortLineEdit(QStringLiteral("8080")), 120, 30); });
  add("PhoneNumLineEdit", inputStates(),
      [] { return sized(new PhoneNumLineEdit(QStringLiteral("13800138000")), 120, 30); });
  add("EMailLineEdit", inputStates(),
      [] { return sized(new EMailLineEdit(QStringLiteral("a.b@example.com")), 140, 30); });
  add("ZYRButton (dialog sheet)", buttonStates(), [] {
    auto* button = new ZYRButton(QStringLiteral("确定 OK"));
    button->setStyleSheet(QString::fromLatin1(kDialogButtonSheet));
    return sized(button, 84, 30);
  });
  add("ZYRButton (picture sheet)", buttonStates(), [] {
    // A bare picture button as the title bars use it, on their blue.
    auto* bar = new QWidget;
    // The sheet's selector names this object, so the two strings must stay the same. A bare
    // QWidget rule would also reach the button inside the bar.
    bar->setObjectName(QStringLiteral("titleBar"));
    bar->setStyleSheet(QStringLiteral("QWidget#titleBar { background: rgb(101,203,241); }"));
    bar->setFixedSize(34, 40);
    auto* button = new ZYRButton(bar);
    button->setStyleSheet(QString::fromLatin1(kPictureButtonSheet));
    // The bar has no layout, so the button is placed by hand and covers it completely; the blue
    // shows only through transparent parts of the image.
    button->setGeometry(0, 0, 34, 40);
    // Without the mark, hover and press would go to the bar and the button would stay in its
    // normal look.
    return holding(bar, button);
  });
  add("ZYRPushButton", checkStates(), [] {
    auto* button = new ZYRPushButton(QStringLiteral("首个 First"));
    button->setStyleSheet(QString::fromLatin1(kPushButtonSheet));
    return sized(button, 100, 35);
  });
  add("ZYRCheckBox", checkStates(), [] { return new ZYRCheckBox(QStringLiteral("全选 All")); });
  add("ZYRRadioButton", checkStates(), [] { return new ZYRRadioButton(QStringLiteral("自动 DHCP")); });
  add("ZYRComboBox", inputStates(), [] { return comboBox(new ZYRComboBox); });
  add("ZYREditComboBox", inputStates(), [] { return comboBox(new ZYREditComboBox); });
  add("ZYRListView", {State::Normal, State::Disabled, State::Focused}, [] {
    auto* view = new ZYRListView;
    // A view does not own its model, so the model is made its child and is deleted with it.
    auto* model = new QStandardItemModel(view);
    for (const char* text : {"IPC 192.168.1.64", "NVR 192.168.1.100", "DVR 192.168.1.108"}) {
      model->appendRow(new QStandardItem(QString::fromLatin1(text)));
    }
    view->setModel(model);
    // Has to follow setModel(), which gives the view a new selection. Row 1 is the middle entry,
    // so a current row is seen between two plain ones.
    view->setCurrentIndex(model->index(1, 0));
    return sized(view, 170, 100);
  });
  add("ZYRSpinBox", inputStates(), [] {
    auto* spin = new ZYRSpinBox;
    // The range comes first because setValue() clamps to the range in force; 25 lies within 1 to
    // 60 and is kept.
    spin->setRange(1, 60);
    spin->setValue(25);
    return sized(spin, 80, 30);
  });
  add("ZYRSlider", inputStates(), [] {
    auto* slider = new ZYRSlider(Qt::Horizontal);
    slider->setRange(0, 100);
    slider->setValue(60);
    return sized(slider, 120, 24);
  });
  // A fixed date and time, so the picture does not change from run to run.
  add("ZYRDateTimeEdit", inputStates(),
      [] { return sized(new ZYRDateTimeEdit(QDateTime(QDate(2024, 5, 1), QTime(8, 30))), 200, 30); });
  add("ZYRProgressBar", {State::Normal, State::Disabled}, [] {
    auto* bar = new ZYRProgressBar;
    bar->setValue(40);
    return sized(bar, 140, 22);
  });
  // Only the normal state makes sense here: the sample is a label with a picture, and a state
  // would act on that label instead of the menu.
  add("ZYRMenu", normalOnly(), [] { return menuPicture(new ZYRMenu); });
  add("ButtonMenu", normalOnly(), [] { return menuPicture(new ButtonMenu); });
  add("ZYRToolButton", buttonStates(), [] {
    auto* button = new ZYRToolButton(QStringLiteral("导出 Export"));
    button->setIcon(QIcon(QStringLiteral(":/skin/update.png")));
    return button;
  });
  add("ZYRScrollArea", normalOnly(), [] {
    auto* area = new ZYRScrollArea;
    auto* label = new ZYRLabel(QStringLiteral("preview"));
    label->setAlignment(Qt::AlignCenter);
    area->setWidget(label);
    return sized(area, 140, 70);
  });
  // The same image is used in a square box here and in a wider one, 100 by 60, in the next sample.
  add("BorderImage", normalOnly(), [] { return sized(new BorderImage(QStringLiteral(":/skin/Movanta.png")), 60, 60); });
  add("AdaptImage", normalOnly(), [] { return sized(new AdaptImage(QStringLiteral(":/skin/Movanta.png")), 100, 60); });
  return s;
}

}  // namespace gallery
