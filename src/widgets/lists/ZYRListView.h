#pragma once

#include <QListView>

// A list with alternating rows whose items cannot be edited and are drawn without a focus frame.
class ZYRListView : public QListView {
  Q_OBJECT

 public:
  explicit ZYRListView(QWidget* parent = nullptr);
};
