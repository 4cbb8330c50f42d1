#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The firmware upgrade of the batch tabs: the upgrade type (software or kernel) and the package
// file. The page holds no device state; its upgrade button hands both to the window, which
// checks the file. GUI thread only.
class DeviceUpgradePage : public QWidget {
  Q_OBJECT

 public:
  // The index of the upgrade type combo box.
  enum UpgradeType : int { kSoftware = 0, kKernel = 1 };

  // Asks the user for a package file; the chosen path, empty when the choice was cancelled.
  // Replaceable so that tests answer for the user.
  using FileChooser = std::function<QString(QWidget* parent)>;

  explicit DeviceUpgradePage(QWidget* parent = nullptr);

  int getUpgradeType() const;
  QString getUpgradeFile() const;
  void setFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }

 signals:
  void upgrade();

 private slots:
  void on_btnSelectFile_clicked();
  void on_btnUpgrade_clicked();

 private:
  QComboBox* cbType_ = nullptr;
  QLineEdit* editFile_ = nullptr;
  QPushButton* btnSelectFile_ = nullptr;
  QLabel* tipIcon_ = nullptr;
  QLabel* labelUpgradeTip_ = nullptr;
  QPushButton* btnUpgrade_ = nullptr;
  FileChooser chooser_;
};
