#include "pages/DeviceUpgradePage.h"

#include <QBoxLayout>
#include <QFileDialog>
#include <QFileInfo>
#include <QSpacerItem>

#include "core/text/Language.h"
#include "pages/form/SetButtonStyle.h"
#include "widgets/buttons/ZYRButton.h"
#include "widgets/edits/ZYRComboBox.h"
#include "widgets/controls/ZYRLabel.h"
#include "widgets/edits/ZYRLineEdit.h"

namespace {

constexpr int kPageWidth = 632;
constexpr int kPageHeight = 431;
constexpr int kSpacing = 6;
constexpr int kMargin = 11;
constexpr int kButtonLineLeftMargin = 200;
constexpr int kFileMinWidth = 400;
constexpr int kFileMaxWidth = 500;
constexpr int kTipIconSize = 16;
constexpr int kUpgradeButtonWidth = 84;
constexpr int kUpgradeButtonHeight = 30;

constexpr const char* kPageStyle =
    "QLabel#tipIcon { \nmax-height: 16px;\nmax-width: 16px;\nborder-image: url(:/skin/caution.png);\n }\n\n"
    "QLabel#labelUpgradeTip { \nfont: 13px;color:#FF0000;\n }";

QString text(const char* key) { return zyr::Language::instance().text(key); }

QString chooseWithDialog(QWidget* parent) { return QFileDialog::getOpenFileName(parent, QString(), QString()); }

// A widget holding one line of the form.
QHBoxLayout* formLine(QWidget* page, QVBoxLayout* column, const char* widgetName, const char* layoutName) {
  auto* line = new QWidget(page);
  line->setObjectName(QLatin1String(widgetName));
  auto* layout = new QHBoxLayout(line);
  layout->setObjectName(QLatin1String(layoutName));
  layout->setSpacing(kSpacing);
  layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  column->addWidget(line);
  return layout;
}

}  // namespace

DeviceUpgradePage::DeviceUpgradePage(QWidget* parent) : QWidget(parent), chooser_(chooseWithDialog) {
  if (objectName().isEmpty()) setObjectName(QStringLiteral("DeviceUpgradePageClass"));
  resize(kPageWidth, kPageHeight);
  setWindowTitle(QStringLiteral("DeviceUpgradePage"));
  setStyleSheet(QLatin1String(kPageStyle));

  auto* column = new QVBoxLayout(this);
  column->setObjectName(QStringLiteral("verticalLayout"));
  column->setSpacing(kSpacing);
  column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);

  QHBoxLayout* first = formLine(this, column, "widget", "horizontalLayout");
  cbType_ = new ZYRComboBox(this);
  cbType_->setObjectName(QStringLiteral("cbType"));
  editFile_ = new ZYRLineEdit(this);
  editFile_->setObjectName(QStringLiteral("editFile"));
  editFile_->setMinimumWidth(kFileMinWidth);
  editFile_->setMaximumWidth(kFileMaxWidth);
  btnSelectFile_ = new ZYRButton(QStringLiteral("IDS_SelectFile"), this);
  btnSelectFile_->setObjectName(QStringLiteral("btnSelectFile"));
  // Kit buttons are bare pictures until a page gives them a look: the grey of the set buttons.
  btnSelectFile_->setFixedSize(kUpgradeButtonWidth, kUpgradeButtonHeight);
  applySetButtonStyle(btnSelectFile_);
  first->addWidget(cbType_);
  first->addWidget(editFile_);
  first->addWidget(btnSelectFile_);
  first->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

  QHBoxLayout* tip = formLine(this, column, "widget_3", "horizontalLayout_3");
  tipIcon_ = new ZYRLabel(this);
  tipIcon_->setObjectName(QStringLiteral("tipIcon"));
  tipIcon_->setFixedSize(kTipIconSize, kTipIconSize);
  labelUpgradeTip_ = new ZYRLabel(QStringLiteral("IDS_UpgradeTip"), this);
  labelUpgradeTip_->setObjectName(QStringLiteral("labelUpgradeTip"));
  labelUpgradeTip_->setWordWrap(true);
  tip->addWidget(tipIcon_);
  tip->addWidget(labelUpgradeTip_, 1);

  QHBoxLayout* buttons = formLine(this, column, "widget_2", "horizontalLayout_2");
  buttons->setContentsMargins(kButtonLineLeftMargin, kMargin, kMargin, kMargin);
  btnUpgrade_ = new ZYRButton(QStringLiteral("IDS_Upgrade"), this);
  btnUpgrade_->setObjectName(QStringLiteral("btnUpgrade"));
  btnUpgrade_->setFixedSize(kUpgradeButtonWidth, kUpgradeButtonHeight);
  applySetButtonStyle(btnUpgrade_);
  buttons->addWidget(btnUpgrade_);
  buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  column->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

  // The slots are found by their names.
  QMetaObject::connectSlotsByName(this);

  cbType_->addItem(text("IDCS_UP_SORFTWARE"));
  cbType_->addItem(text("IDCS_UP_KERNEL"));
  btnSelectFile_->setText(text("IDCS_DEVICE_BROWSER"));
  labelUpgradeTip_->setText(text("IDS_UpgradeTip"));
  btnUpgrade_->setText(text("IDCS_UPDATE"));
}

int DeviceUpgradePage::getUpgradeType() const { return cbType_->currentIndex(); }

QString DeviceUpgradePage::getUpgradeFile() const { return editFile_->text(); }

void DeviceUpgradePage::on_btnSelectFile_clicked() {
  const QString chosen = chooser_ ? chooser_(this) : QString();
  const QFileInfo file(chosen);
  if (chosen.isEmpty() || file.fileName().isEmpty()) {
    editFile_->clear();
    return;
  }
  editFile_->setText(file.absoluteFilePath());
}

void DeviceUpgradePage::on_btnUpgrade_clicked() { emit upgrade(); }
