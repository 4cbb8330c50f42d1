#pragma once

#include <array>

#include "widgets/dialogs/FramelessDialog.h"

class ZYRLineEdit;

// Asks for the current export password, a new one and its confirmation. OK closes the dialog only when all three
// are filled and the new password equals its confirmation; checking the current password and the new one's
// strength, and storing it, are the caller's work.
class CModExportPwdDlg : public FramelessDialog {
  Q_OBJECT

 public:
  explicit CModExportPwdDlg(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

  // After an accepted run: the three texts in this order.
  void getPasswords(QString& current, QString& newPassword, QString& confirm) const;

  static constexpr int kWidth = 400;
  static constexpr int kHeight = 300;
  static constexpr int kPasswordMaxLength = 16;
  static constexpr int kMinimumLabelWidth = 60;

 protected:
  void layoutContent(QSize size) override;

 private slots:
  void slot_OK();

 private:
  enum Row { kCurrentRow, kNewRow, kConfirmRow, kRowCount };

  std::array<ZYRLabel*, kRowCount> labels_{};
  std::array<ZYRLineEdit*, kRowCount> edits_{};
  ZYRLabel* tipsLabel_;
  ZYRButton* okButton_;
  ZYRButton* cancelButton_;
};
