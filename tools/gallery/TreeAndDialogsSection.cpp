/*
 * Supplies the gallery with a filled device tree and with pictures of the kit's dialogs. Each
 * sample is a function that makes its widget when called, so the message titles come from the
 * language loaded at that moment. The tree is a live widget, while each dialog goes through
 * dialogPicture, which leaves a still label in its place.
 */
#include <QApplication>
#include <QLabel>

#include "GallerySection.h"
#include "core/text/Language.h"
#include "widgets/lists/CheckBoxHeaderView.h"
#include "widgets/buttons/HeaderButton.h"
#include "widgets/lists/VistaTreeWidget.h"
#include "widgets/dialogs/CAboutDlg.h"
#include "widgets/dialogs/CMessageDlg.h"
#include "widgets/dialogs/CModExportPwdDlg.h"
#include "widgets/dialogs/CModifyDlg.h"

namespace gallery {

namespace {

QWidget* deviceTree() {
  auto* tree = new VistaTreeWidget;
  auto* header = new CheckBoxHeaderView(Qt::Horizontal, tree, tree);
  tree->setHeader(header);
  tree->setHeaderLabels({QStringLiteral("设备 Device"), QStringLiteral("类型 Type"), QStringLiteral("IP"),
                         QStringLiteral("MAC"), QStringLiteral("状态"), QStringLiteral("结果 Result")});
  header->setStretchLastSection(false);
  const struct {
    const char* name;
    const char* type;
    const char* ip;
    const char* mac;
    Qt::CheckState check;
    const char* status;
    const char* result;
  } rows[] = {
      {"前门 Front door", "IPC", "192.168.1.64", "00:18:AE:12:34:56", Qt::Checked, ":/skin/success.png", "成功 OK"},
      {"仓库 Storehouse", "NVR", "192.168.1.100", "00:18:AE:12:34:57", Qt::Unchecked, ":/skin/fail.png",
       "用户名或密码错误"},
      {"Parking", "IPC", "192.168.1.65", "00:18:AE:12:34:58", Qt::Checked, ":/skin/update.png", "升级中 45%"},
      {"Lobby", "DVR", "192.168.1.108", "00:18:AE:12:34:59", Qt::PartiallyChecked, "", ""},
      {"Gate", "IPC", "192.168.1.66", "00:18:AE:12:34:5A", Qt::Unchecked, "", ""},
  };
  // Name and result hold Chinese text and need UTF-8; the other columns are plain ASCII, for which
  // Latin-1 does.
  for (const auto& r : rows) {
    auto* item =
        new QTreeWidgetItem(tree, {QString::fromUtf8(r.name), QString::fromLatin1(r.type), QString::fromLatin1(r.ip),
                                   QString::fromLatin1(r.mac), QString(), QString::fromUtf8(r.result)});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, r.check);
    // The status column has no text of its own, only an image path under UserRole; a row without a
    // status stores an empty path.
    item->setData(4, Qt::UserRole, QString::fromLatin1(r.status));
  }
  // The widths add up to 730, which leaves 10 of the tree's fixed 740 pixels for its frame, so the
  // columns fit without scrolling sideways.
  const int widths[] = {170, 80, 120, 150, 60, 150};
  for (int c = 0; c < 6; ++c) tree->setColumnWidth(c, widths[c]);
  for (int section : {1, 3}) {
    auto* button = new HeaderButton(header);
    header->setSectionWidget(section, button, CheckBoxHeaderView::kAlignRight);
    button->show();
  }
  // Makes the second row current, so that the picture also shows how a current row looks.
  tree->setCurrentItem(tree->topLevelItem(1));
  tree->setFixedSize(740, 230);
  return tree;
}

// A dialog is a window of its own; the gallery shows a picture of it.
QWidget* dialogPicture(QDialog* dialog) {
  // With this attribute show() polishes and lays out the dialog as usual, but no window appears.
  // It must be set before show(). The events are then processed so that pending layout work is
  // done before the grab.
  dialog->setAttribute(Qt::WA_DontShowOnScreen);
  dialog->show();
  QApplication::processEvents();
  auto* picture = new QLabel;
  picture->setPixmap(dialog->grab());
  // Takes over the dialog: callers pass one made with new and must not use it afterwards. The
  // label keeps only the grabbed pixmap, so nothing refers to the dialog any more.
  delete dialog;
  return picture;
}

// The title is a key into the language files, but the text is shown as given, so the samples'
// texts stay the same in each language.
QWidget* message(const char* titleKey, const char* icon, const QString& text, MessageButtons buttons) {
  auto* dialog = new CMessageDlg;
  dialog->setMessage(zyr::Language::instance().text(titleKey), QString::fromLatin1(icon), text, buttons);
  return dialogPicture(dialog);
}

}  // namespace

Section treeAndDialogsSection() {
  Section s{QStringLiteral("Device tree and dialogs"), {}};
  // Captures the section by reference, which is fine because add is only called before the
  // function returns. Every sample added here gets the normal state alone.
  auto add = [&s](const char* name, std::function<QWidget*()> make) {
    s.samples.push_back({QString::fromLatin1(name), std::move(make), normalOnly()});
  };
  add("VistaTreeWidget", deviceTree);
  add("CMessageDlg (five lines)", [] {
    return message("IDCS_ERROR", kErrorIconPath,
                   QStringLiteral("192.168.1.64 前门摄像机：升级失败，设备没有回应。The device did not answer "
                                  "the upgrade request within 60 seconds; check its network cable and power, then "
                                  "try again. Devices that still fail keep their old firmware. Any text past the "
                                  "fifth line is left out."),
                   MessageButtons::Ok);
  });
  add("CMessageDlg (question)", [] {
    return message("IDCS_WARNING", kWarningIconPath,
                   QStringLiteral("The gateway lies outside the address range.\nApply the settings anyway?"),
                   MessageButtons::YesNo);
  });
  add("CMessageDlg (success icon)",
      [] { return message("IDCS_TIPS", kSuccessIconPath, QStringLiteral("导出密码修改成功。"), MessageButtons::Ok); });
  add("CAboutDlg", [] { return dialogPicture(new CAboutDlg); });
  add("CModifyDlg", [] { return dialogPicture(new CModifyDlg(QStringLiteral("admin"), true)); });
  add("CModExportPwdDlg", [] { return dialogPicture(new CModExportPwdDlg); });
  return s;
}

}  // namespace gallery
