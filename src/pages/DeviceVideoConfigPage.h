#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include "core/text/CMarkupSTL.h"
#include "pages/video/VideoStreamModel.h"

class PageHost;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class ZYRButton;

// The video streams of the batch tabs: one row per stream of the camera the window names, with
// its resolution, frame rate, bit-rate type, bit rate, quality, GOP, encode type and encode
// level. Its request is a copy of the camera's own stream reply with every row's values written
// over it. All state belongs to the GUI thread; the replies arrive on the device manager's
// workers and are re-posted.
class DeviceVideoConfigPage : public QWidget {
  Q_OBJECT

 public:
  enum Column {
    kStreamColumn = 0,
    kResolutionColumn,
    kFrameRateColumn,
    kBitRateTypeColumn,
    kBitRateColumn,
    kQualityColumn,
    kGopColumn,
    kEncodeTypeColumn,
    kEncodeLevelColumn,
    kColumnCount,
  };
  // checkConfig's results.
  enum Check {
    kValid = 0,
    kNoFrameRate = 1,  // a row has no frame rate (or 0): its GOP range is empty
    kGopOutOfRange = 3,
    kNoRows = -1,
  };
  static constexpr int kEmptyRows = 2;
  // The GOP may span at most this many seconds of frames.
  static constexpr int kMaxGopSeconds = 60;

  // The parent is the main window when it implements PageHost; without one the page asks with
  // empty credentials.
  explicit DeviceVideoConfigPage(QWidget* parent = nullptr);

  // Disables the page and asks the camera for its streams, capabilities and stream limit with the
  // batch credentials; the rows are built when the replies arrive. Replies for any other MAC than
  // the last one asked for are dropped. An empty MAC resets the page. GUI thread.
  void loadConfig(const QString& mac);
  // rows empty rows, disabled; nothing is shown for a device. GUI thread.
  void resetConfig(int rows = kEmptyRows);
  // See Check. GUI thread.
  int checkConfig() const;
  // The request into doc: the last stream reply with every row's values written over it; a combo
  // box without a current item leaves its element as the camera sent it. False without a reply
  // that has a config element. GUI thread.
  bool buildConfigXml(CMarkupSTL& doc) const;
  // The MAC of the camera shown or being loaded; empty when none. GUI thread.
  QByteArray mac() const { return mac_; }

  // Each may be called on any thread; elsewhere than the GUI thread it re-posts itself there.
  void parseConfig(const XmlDocPtr& config, const XmlDocPtr& caps);
  void parseSpecialProtocol(const XmlDocPtr& reply);
  void parseBitRateList(int streamId, const XmlDocPtr& reply);

  QTreeWidget* tree() const { return listCodeStream_; }
  // The row of a stream id; null when none.
  QTreeWidgetItem* findStreamItem(int id) const;
  QComboBox* comboAt(QTreeWidgetItem* row, int column) const;
  QLineEdit* gopEdit(QTreeWidgetItem* row) const;
  const VideoStreamModel& model() const { return model_; }

  // The language text of a quality value; any other value as it is.
  static QString qualityText(const QString& value);

 signals:
  void setConfiguration();

 public slots:
  void on_resolution1_activated(int index);
  void on_resolution2_activated(int index);
  void on_resolution3_activated(int index);
  void on_resolution4_activated(int index);
  void on_bitRateType1_activated(int index);
  void on_bitRateType2_activated(int index);
  void on_bitRateType3_activated(int index);
  void on_bitRateType4_activated(int index);
  void on_encodeType1_activated(int index);
  void on_encodeType2_activated(int index);
  void on_encodeType3_activated(int index);
  void on_encodeType4_activated(int index);
  void on_btnSet_clicked();

 private:
  void buildForm();
  void initHeader();
  QTreeWidgetItem* addStreamItem(int number);
  void connectRow(QTreeWidgetItem* row, int id);
  void fitColumns();
  void onVideoStreamConfigReply(const QByteArray& mac, const XmlDocPtr& config, const XmlDocPtr& caps,
                                const XmlDocPtr& special);
  void resolutionChanged(int streamId, int index);
  void bitRateTypeChanged(int streamId, int index);
  void encodeTypeChanged(int streamId, int index);
  void requestBitRateList(int streamId, QTreeWidgetItem* row = nullptr);
  static void selectComboData(QComboBox* combo, const QString& text);
  void selectCellData(QTreeWidgetItem* row, int column, const QString& text) const;

  PageHost* host_ = nullptr;
  QVBoxLayout* verticalLayout_ = nullptr;
  QTreeWidget* listCodeStream_ = nullptr;
  QWidget* widget_ = nullptr;
  QHBoxLayout* horizontalLayout_ = nullptr;
  ZYRButton* btnSet_ = nullptr;

  XmlDocPtr config_;  // the last stream reply, the request's base
  QByteArray mac_;
  VideoStreamModel model_;
};
