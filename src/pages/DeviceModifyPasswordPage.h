#pragma once

#include <QWidget>

// An empty page kept beside the password page: it has no controls, members or signals of its
// own, and the window does not show it.
class DeviceModifyPasswordPage : public QWidget {
  Q_OBJECT

 public:
  explicit DeviceModifyPasswordPage(QWidget* parent = nullptr);
};
