#pragma once

#include <array>

#include "widgets/dialogs/FramelessDialog.h"

class QLabel;

// The about box: the product logo beside the tool's name, version, build date and notice. OK and the close button
// close it, as does Escape; its result means nothing.
class CAboutDlg : public FramelessDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

  // The texts of the name, version, date and notice lines, in this order.
  QStringList lineTexts() const;

  static constexpr int kWidth = 400;
  static constexpr int kHeight = 220;

 protected:
  void layoutContent(QSize size) override;

 private:
  QLabel* logoLabel_;
  std::array<ZYRLabel*, 4> lines_{};
  ZYRButton* okButton_;
};
