#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/threads/MessageThread.h"
#include "pages/code/CodeDeviceRecord.h"
#include "pages/code/StreamEncodingBlock.h"

class QComboBox;
class ZYRButton;
class ZYRComboBox;
class ZYRLabel;
class ZYRLineEdit;

// The stream encoding grid of one device: up to four streams, one row each, one column per
// encoding parameter. It reads the device's capabilities and settings from its XML replies or
// from the framed protocol's encoding block, and builds the new settings as an XML request or
// as an encoding block. Over the framed protocol it reads and writes the block itself and asks
// the bit rates of a resolution; those exchanges run on the dialog's own worker thread and their
// results come back to the GUI thread. Everything else: GUI thread.
class DeviceCodeConfigDlg : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kRows = 4;
  static constexpr int kColumns = 8;
  static constexpr int kWidth = 1000;
  static constexpr int kHeight = 207;
  static constexpr int kFourStreamHeight = 243;
  // A reply's bit-rate list is read up to this many entries.
  static constexpr std::size_t kMaxBitRates = 128;
  // A device's maximum frame rate is offered up to this rate.
  static constexpr int kMaxFrameRateItems = 240;

  // check()'s results.
  enum Check { kValid = 0, kTooFewRows = 1, kBitRateOutOfRange = 2, kGopOutOfRange = 3 };

  explicit DeviceCodeConfigDlg(QWidget* parent = nullptr);
  ~DeviceCodeConfigDlg() override;

  // ---- device replies: true when the root "config" (and the reply's own path) was found; the
  // grid is unchanged otherwise ----
  bool readStreamCaps(const std::string& reply);
  bool readStreamConfig(const std::string& reply);
  bool readSpecialProtocol(const std::string& reply);
  bool readBitRateList(int row, const std::string& reply);
  // A block whose lengths do not add up is refused whole, the grid unchanged.
  bool readBlock(const std::uint8_t* block, std::size_t length);

  // ---- builders ----
  // The request "config" (version "1.0") for the rows in use.
  std::string buildXml() const;
  // The block for the rows in use; streamList gets per row the entry's stream index, resolution
  // id and maximum frame rate and the chosen frame rate.
  std::vector<std::uint8_t> buildBlock(std::vector<std::array<std::uint32_t, 4>>& streamList) const;

  // See Check. With useReplyRange the rows' bit rates must lie within the last reply's range,
  // else within their combo's first and last item; the GOP range becomes that of the last row.
  int check(bool useReplyRange);
  // The GOP range every row in use allows: its frame rate to 60 × its frame rate.
  void gopRange(int& maximum, int& minimum) const;
  void setRowsEnabled(bool enabled);
  void setDeviceRecord(const CodeDeviceRecord& record);
  // 4 when the fourth row has resolutions, else 3 when the third has, else 2.
  int rowsInUse() const;

  // ---- over the framed protocol, on the worker; sig_deviceDone reports the status ----
  void loadFromDevice();
  void sendToDevice();

  bool isXmlMode() const { return xmlMode_; }
  bool hasFourStreams() const { return fourStreams_; }
  int gopMaximum() const { return gopMax_; }
  int gopMinimum() const { return gopMin_; }
  QComboBox* cell(int row, int column) const;
  ZYRLineEdit* gopEdit(int row) const { return rows_[static_cast<std::size_t>(row)].gop; }
  bool isRowShown(int row) const;

 signals:
  void sig_codeParamConfig();
  // A framed exchange ended with this status (3 done, 5 connect failed, 6 wrong user or password,
  // 12 or 13 failed).
  void sig_deviceDone(int status);

 public slots:
  void slot_btnSetClicked();
  void slot_Resolution_0_Changed(int index);
  void slot_Resolution_1_Changed(int index);
  void slot_Resolution_2_Changed(int index);
  void slot_Resolution_3_Changed(int index);
  void slot_ComboCodeType_0_Changed(int index);
  void slot_ComboCodeType_1_Changed(int index);
  void slot_ComboCodeType_2_Changed(int index);
  void slot_ComboCodeType_3_Changed(int index);
  void slot_ComboEncodeLevel_0_Changed(int index);
  void slot_ComboEncodeLevel_1_Changed(int index);
  void slot_ComboEncodeLevel_2_Changed(int index);
  void slot_ComboEncodeLevel_3_Changed(int index);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  enum Column { kResolution, kFrameRate, kBitRateType, kQuality, kBitRate, kGop, kEncodeType, kProfile };

  struct Row {
    ZYRLabel* label = nullptr;
    ZYRComboBox* resolution = nullptr;
    ZYRComboBox* frameRate = nullptr;
    ZYRComboBox* bitRateType = nullptr;
    ZYRComboBox* quality = nullptr;
    ZYRComboBox* bitRate = nullptr;
    ZYRLineEdit* gop = nullptr;
    ZYRComboBox* encodeType = nullptr;
    ZYRComboBox* profile = nullptr;
    // The resolutions of the combo, by item index.
    std::vector<StreamEncodingBlock::ResolutionEntry> entries;
    int minBitRate = 0;
    int maxBitRate = 0;
  };

  void buildWidgets();
  void clearRows();
  void showRow(int row, bool visible);
  void applyStreamCount(bool four, bool third);
  const StreamEncodingBlock::ResolutionEntry* selectedEntry(int row) const;
  void fillQuality(int row, int levels);
  void refillBitRates(int row, int minimum, int maximum, const std::vector<int>& list);
  void resolutionChanged(int row, int index);
  void bitRateTypeChanged(int row, int index);
  void encodeTypeChanged(int row);
  void requestBitRateList(int row);
  void applyBlockItem(const StreamEncodingBlock::Item& item);

  std::array<ZYRLabel*, kColumns> headers_{};
  std::array<Row, kRows> rows_{};
  ZYRButton* btnSet_ = nullptr;
  bool fourStreams_ = false;
  int gopMax_ = 0;
  int gopMin_ = 0;
  bool xmlMode_ = false;
  bool profileCapsSeen_ = false;
  CodeDeviceRecord record_;
  zyr::MessageThread worker_;
};
