// The help menu (batch login, export password, about, quit) and the CSV export of the device
// list.
#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidgetItem>
#include <utility>
#include <vector>

#include "app/Movanta.h"
#include "app/model/BatchCredentials.h"
#include "app/model/DeviceCsvWriter.h"
#include "app/model/ExportPassword.h"
#include "app/model/StoredPasswordCipher.h"
#include "app/model/UpdateInfo.h"
#include "core/crypto/Wiped.h"
#include "core/text/IniFile.h"
#include "core/text/Language.h"
#include "log/LogObject.h"
#include "widgets/lists/VistaTreeWidget.h"
#include "widgets/dialogs/CAboutDlg.h"
#include "widgets/dialogs/CMessageDlg.h"
#include "widgets/dialogs/CModExportPwdDlg.h"
#include "widgets/dialogs/CModifyDlg.h"

namespace dc = devicecolumns;

namespace {

constexpr int kFirstExportColumn = dc::kName;
constexpr int kLastExportColumn = dc::kActivated;

QString text(const char* key) { return zyr::Language::instance().text(key); }

// The password in the narrow form its digest is taken over (UTF-8), wiped after use.
zyr::SecretText narrow(const QString& password) { return secretUtf8(password); }

// The titles of the visible columns 1 to 15, and a row's texts in the same columns.
QStringList exportHeader(const VistaTreeWidget* tree) {
  QStringList cells;
  for (int column = kFirstExportColumn; column <= kLastExportColumn; ++column)
    if (!tree->isColumnHidden(column)) cells.push_back(Movanta::columnTitle(column));
  return cells;
}

QStringList exportCells(const VistaTreeWidget* tree, const QTreeWidgetItem* row) {
  QStringList cells;
  for (int column = kFirstExportColumn; column <= kLastExportColumn; ++column)
    if (!tree->isColumnHidden(column)) cells.push_back(row->text(column));
  return cells;
}

// A failed write is reported, never shown as a success.
bool writeExport(Movanta* window, const QString& path, const std::vector<QStringList>& rows) {
  QString error;
  if (DeviceCsvWriter::write(path, exportHeader(window->deviceTree()), rows, &error)) return true;
  ZYR_LOG(2, "device list not exported: %s", error.toLocal8Bit().constData());
  Movanta::showMessage(window, QLatin1String(kErrorIconPath), text("IDCS_ERROR"), text("IDCS_EXPORT_FAIL"));
  return false;
}

}  // namespace

QString Movanta::chooseExportPath() {
  if (exportPathChooser_) return exportPathChooser_();
  return QFileDialog::getSaveFileName(this, text("IDCS_SELECT_FILE"), QDir::currentPath(),
                                      QStringLiteral("CSV(*.csv);;All File(*.*)"));
}

void Movanta::setExportChoices(std::function<QString()> chooser, int exportAllAnswer) {
  exportPathChooser_ = std::move(chooser);
  exportAllAnswer_ = exportAllAnswer;
}

void Movanta::loadBatchCredentials() {
  const StoredPasswordCipher cipher(StoredPasswordCipher::configuredKeyPath(zyr::appIniFile(), zyr::userIniFile()));
  BatchCredentials credentials = BatchCredentials::load(zyr::appIniFile(), zyr::userIniFile(), cipher);
  userName_ = QString::fromStdString(credentials.user);
  password_ = QString::fromStdString(credentials.password.get());
}

void Movanta::slot_helpMenuTriggered(QAction* action) {
  if (!action) return;
  const QString key = action->data().toString();
  if (key == QLatin1String("IDCS_MODIFY_DEVICE_USERPWD")) {
    changeBatchLogin();
  } else if (key == QLatin1String("IDCS_MODIFY_EXPORT_USERPWD")) {
    changeExportPassword();
  } else if (key == QLatin1String("IDCS_ABOUT_TOOL") || key == QLatin1String("IDCS_ABOUT_TOOL_QAR71")) {
    CAboutDlg about(this);
    about.exec();
  } else if (key == QLatin1String("IDCS_CLOSED")) {
    close();
  }
}

void Movanta::changeBatchLogin() {
  CModifyDlg dialog(userName_, !password_.isEmpty(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  QString user;
  QString password;
  dialog.getUserAndPassword(user, password);
  const bool changed = !user.isEmpty() && !password.isEmpty() && (user != userName_ || password != password_);
  if (!user.isEmpty()) userName_ = user;
  if (!password.isEmpty()) password_ = password;
  StoredPasswordCipher cipher(StoredPasswordCipher::configuredKeyPath(zyr::appIniFile(), zyr::userIniFile()));
  const zyr::SecretText plain = narrow(password);
  if (!BatchCredentials::save(zyr::userIniFile(), cipher, user.toStdString(), plain.get()))
    ZYR_LOG(2, "the batch login could not be stored in the user profile");
  // The preview of the selected camera started with the old login: it starts again with the new.
  if (changed && tree_->currentItem()) slot_currentItemChanged(tree_->currentItem(), nullptr);
}

void Movanta::changeExportPassword() {
  CModExportPwdDlg dialog(this);
  if (dialog.exec() != QDialog::Accepted) return;
  QString current;
  QString fresh;
  QString confirm;
  dialog.getPasswords(current, fresh, confirm);
  const ExportPassword exportPassword(zyr::appIniFile(), zyr::userIniFile());
  const ExportPassword::Change outcome =
      exportPassword.change(narrow(current).get(), narrow(fresh).get(), narrow(confirm).get());
  const char* failure = nullptr;
  switch (outcome) {
    case ExportPassword::Change::kTooWeak:
      failure = "IDCS_PWD_NOT_ERROR";
      break;
    case ExportPassword::Change::kConfirmDiffers:
      failure = "IDCS_PWD_NOT_EQUAL";
      break;
    case ExportPassword::Change::kWrongCurrent:
      failure = "IDCS_PWD_ERROR";
      break;
    case ExportPassword::Change::kNotStored:
      failure = "IDCS_EXPORT_PWD_FAIL";
      break;
    case ExportPassword::Change::kChanged:
      break;
  }
  if (failure) {
    showMessage(this, QLatin1String(kErrorIconPath), text("IDCS_ERROR"), text(failure));
    return;
  }
  showMessage(this, QLatin1String(kSuccessIconPath), text("IDCS_TIPS"), text("IDCS_EXPORT_PWD_SUC"));
}

int Movanta::askExportAll() {
  if (exportPathChooser_) return exportAllAnswer_;
  QMessageBox box(QMessageBox::Question, text("IDCS_TIPS"), text("IDCS_EXPORT_ALL"), QMessageBox::NoButton, nullptr,
                  Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  QPushButton* yes = box.addButton(text("IDCS_YES"), QMessageBox::YesRole);
  QPushButton* no = box.addButton(text("IDCS_NO"), QMessageBox::NoRole);
  box.addButton(text("IDCS_CANCEL"), QMessageBox::RejectRole);
  box.exec();
  if (box.clickedButton() == yes) return QMessageBox::Yes;
  if (box.clickedButton() == no) return QMessageBox::No;
  return QMessageBox::Cancel;
}

bool Movanta::exportDeviceList(const QString& exportPassword) {
  if (exportPassword.isEmpty()) {
    showMessage(this, QLatin1String(kErrorIconPath), text("IDCS_ERROR"), text("IDCS_PWD_EMPTY"));
    return false;
  }
  if (!ExportPassword(zyr::appIniFile(), zyr::userIniFile()).matches(narrow(exportPassword).get())) {
    showMessage(this, QLatin1String(kErrorIconPath), text("IDCS_ERROR"), text("IDCS_PWD_ERROR"));
    return false;
  }
  const QString path = chooseExportPath();
  if (path.isEmpty()) return false;
  const int answer = askExportAll();
  bool written = false;
  if (answer == QMessageBox::Yes)
    written = exportAllDevices(path);
  else if (answer == QMessageBox::No)
    written = exportCheckedDevices(path);
  else
    return false;
  if (written) showMessage(this, QLatin1String(kSuccessIconPath), text("IDCS_TIPS"), text("IDCS_EXPORT_SUC"));
  return written;
}

bool Movanta::exportAllDevices(const QString& path) {
  std::vector<QStringList> rows;
  forEachItem([&](const QString&, QTreeWidgetItem* row) {
    rows.push_back(exportCells(tree_, row));
    return true;
  });
  return writeExport(this, path, rows);
}

bool Movanta::exportCheckedDevices(const QString& path) {
  // The ticked rows the filters show, in tree order. The rows themselves stay as they are: an
  // export is no batch, and no row shows a batch state for it.
  std::vector<QStringList> rows;
  forEachItem([&](const QString&, QTreeWidgetItem* row) {
    if (!row->isHidden() && row->checkState(dc::kCheck) == Qt::Checked) rows.push_back(exportCells(tree_, row));
    return true;
  });
  if (rows.empty()) {
    showErrorMessage(text("IDCS_CHOOSE_DEVICE"));
    return false;
  }
  return writeExport(this, path, rows);
}
