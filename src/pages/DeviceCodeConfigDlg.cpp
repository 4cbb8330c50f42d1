/*
 * Shows the encoding settings of up to four streams, one row each, and turns the rows back into a
 * message. XML replies (readStreamCaps, then readStreamConfig) and a binary block (readBlock) fill
 * the same widgets; xmlMode_ remembers which kind came last and decides where new bit rates come
 * from. Each row's entries run parallel to its resolution box, so one index serves both. Device
 * exchanges run on worker_ with copied input and come back to the GUI thread, where a QPointer
 * tells whether the dialog still exists. check() also rewrites the GOP bounds that buildXml sends.
 */
#include "pages/DeviceCodeConfigDlg.h"

#include <QPointer>
#include <QResizeEvent>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

#include "core/text/CMarkupSTL.h"
#include "core/text/Language.h"
#include "core/threads/MainThread.h"
#include "device/http/DeviceApi.h"
#include "pages/code/FramedCodeSession.h"
#include "pages/form/SetButtonStyle.h"
#include "log/LogObject.h"
#include "widgets/buttons/ZYRButton.h"
#include "widgets/edits/ZYRComboBox.h"
#include "widgets/controls/ZYRLabel.h"
#include "widgets/edits/ZYRLineEdit.h"

namespace {

using Block = StreamEncodingBlock;

// Indexed by column, in the same order as kColumnGeometry and the cells array in resizeEvent; a
// column added or moved in one has to change in all three.
constexpr std::array<const char*, DeviceCodeConfigDlg::kColumns> kHeaderKeys = {
    "IDCS_DEVICE_MUL_CODE_RESOLUTION",    "IDCS_DEVICE_MUL_CODE_FRAME_RATE",  "IDCS_DEVICE_MUL_CODE_CODE_TYPE",
    "IDCS_DEVICE_MUL_CODE_IMAGE_QUALITY", "IDCS_DEVICE_MUL_CODE_CODE_RATE",   "IDCS_DEVICE_MUL_CODE_FRAME_SPACE",
    "IDCS_DEVICE_MUL_CODE_VIDEO_ENCODE",  "IDCS_DEVICE_MUL_CODE_ENCODE_TYPE",
};
// x and width of each column.
constexpr std::array<std::pair<int, int>, DeviceCodeConfigDlg::kColumns> kColumnGeometry = {{
    {57, 112},
    {184, 56},
    {255, 62},
    {332, 90},
    {437, 77},
    {529, 62},
    {606, 82},
    {703, 120},
}};
constexpr int kHeaderY = 2;
// Two lines of a title fit above the first row.
constexpr int kHeaderHeight = 44;
constexpr int kCellHeight = 30;
constexpr int kFirstRowY = 47;
constexpr int kRowStep = 36;
constexpr int kRowLabelX = 20;
constexpr int kRowLabelWidth = 27;
constexpr int kSetButtonX = 369;
// Distance from the dialog's bottom edge to the top of the button, which leaves 48 - 30 = 18 below
// it.
constexpr int kSetButtonBottom = 48;
constexpr int kSetButtonWidth = 84;

// From lowest to highest: the word used in the XML, then the key of the shown text. The block
// carries the position plus one, so "medium" at index 2 travels as 3 and the order must not
// change.
constexpr std::array<std::pair<const char*, const char*>, 5> kQualities = {{
    {"lowest", "IDCS_DEVICE_MUL_CODE_CODE_LOWEST"},
    {"lower", "IDCS_DEVICE_MUL_CODE_CODE_BAD"},
    {"medium", "IDCS_DEVICE_MUL_CODE_CODE_MID"},
    {"higher", "IDCS_DEVICE_MUL_CODE_CODE_GOOD"},
    {"highest", "IDCS_DEVICE_MUL_CODE_CODE_HIGHEST"},
}};
// With the whole list in the box, the index is the number the block carries: 2 is "High Profile".
constexpr std::array<const char*, 3> kProfiles = {"Base Line", "Main Profile", "High Profile"};
// Chosen, with the box disabled, whenever the encode type is not H264.
constexpr int kMainProfileIndex = 1;
// Offered when a stream reply brings no bitRateLists; the reply's min and max still narrow it.
constexpr std::array<int, 10> kDefaultBitRates = {64, 128, 256, 384, 512, 1024, 2048, 4096, 6144, 8192};

constexpr const char* kGopStyle =
    "ZYRLineEdit{color:#636a74;font:15px;border:1px solid #9da7b4;border-radius:5px;background:white;}"
    "ZYRLineEdit:disabled{border:1px solid #9da7b4;background:white;}"
    "ZYRLineEdit:hover{border:1px solid #9da7b4;}";

QString languageText(const char* key) { return zyr::Language::instance().text(key); }

// Text without a leading number, the empty string included, gives 0. The clamp matters where long
// has 64 bits: "3000000000" becomes INT_MAX instead of wrapping to a negative number in the cast.
int decimal(const std::string& text) {
  const long value = std::strtol(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

// FindElem searches forward from the current position, so without the reset a child standing
// before the last one found would be missed. With it, a reply may list its children in any order.
// On success the element is current, and GetAttrib, GetData and IntoElem refer to it.
bool findFirst(CMarkupSTL& doc, const char* name) {
  doc.ResetMainPos();
  return doc.FindElem(name);
}

bool isH264(const QString& text) { return text == QLatin1String("H264") || text == QLatin1String("h264"); }

// A text that is not offered leaves the present choice alone.
void selectText(QComboBox* combo, const QString& text) {
  const int index = combo->findText(text);
  if (index >= 0) combo->setCurrentIndex(index);
}

// "1" to the maximum; the old text stays chosen when offered, else the last.
void refillFrameRates(QComboBox* combo, std::uint32_t maximum) {
  // Read before clear(), which would lose it.
  const QString old = combo->currentText();
  combo->clear();
  const std::uint32_t top = std::min<std::uint32_t>(maximum, DeviceCodeConfigDlg::kMaxFrameRateItems);
  // The list has to start at 1 without gaps, because applyBlockItem, buildBlock and check all take
  // the rate to be the index plus one.
  for (std::uint32_t rate = 1; rate <= top; ++rate) combo->addItem(QString::number(rate));
  const int index = combo->findText(old);
  // With 25 rates and an old text of "30", 25 is chosen. A maximum of 0 leaves the box empty and
  // the index at -1.
  combo->setCurrentIndex(index >= 0 ? index : combo->count() - 1);
}

// A null type adds the element without a type attribute.
void appendWords(CMarkupSTL& doc, const char* name, const std::string& text, const char* type) {
  doc.AddElem(name, text);
  if (type) doc.SetAttrib("type", type);
}

}  // namespace

DeviceCodeConfigDlg::DeviceCodeConfigDlg(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DeviceCodeConfigDlg"));
  // The widgets must exist before any resize event, since resizeEvent uses the headers, rows and
  // button without testing for null.
  buildWidgets();
  resize(kWidth, kHeight);
}

DeviceCodeConfigDlg::~DeviceCodeConfigDlg() {
  // A framed exchange under way ends within its time-outs; its result finds no dialog.
  worker_.stop(false);
}

void DeviceCodeConfigDlg::buildWidgets() {
  for (int c = 0; c < kColumns; ++c) {
    auto* header = new ZYRLabel(languageText(kHeaderKeys[static_cast<std::size_t>(c)]), this);
    header->setAlignment(Qt::AlignCenter);
    // The columns are narrow: a longer title takes two lines, and its whole text is the tip.
    header->setWordWrap(true);
    header->setToolTip(header->text());
    headers_[static_cast<std::size_t>(c)] = header;
  }
  using Slot = void (DeviceCodeConfigDlg::*)(int);
  // The activated signal carries the item's index but not the row, so every row gets a slot of its
  // own.
  static constexpr std::array<Slot, kRows> kResolutionSlots = {
      &DeviceCodeConfigDlg::slot_Resolution_0_Changed, &DeviceCodeConfigDlg::slot_Resolution_1_Changed,
      &DeviceCodeConfigDlg::slot_Resolution_2_Changed, &DeviceCodeConfigDlg::slot_Resolution_3_Changed};
  static constexpr std::array<Slot, kRows> kTypeSlots = {
      &DeviceCodeConfigDlg::slot_ComboCodeType_0_Changed, &DeviceCodeConfigDlg::slot_ComboCodeType_1_Changed,
      &DeviceCodeConfigDlg::slot_ComboCodeType_2_Changed, &DeviceCodeConfigDlg::slot_ComboCodeType_3_Changed};
  static constexpr std::array<Slot, kRows> kEncodeSlots = {
      &DeviceCodeConfigDlg::slot_ComboEncodeLevel_0_Changed, &DeviceCodeConfigDlg::slot_ComboEncodeLevel_1_Changed,
      &DeviceCodeConfigDlg::slot_ComboEncodeLevel_2_Changed, &DeviceCodeConfigDlg::slot_ComboEncodeLevel_3_Changed};
  for (int r = 0; r < kRows; ++r) {
    Row& row = rows_[static_cast<std::size_t>(r)];
    row.resolution = new ZYRComboBox(this);
    row.frameRate = new ZYRComboBox(this);
    row.bitRateType = new ZYRComboBox(this);
    row.bitRateType->addItems({QStringLiteral("VBR"), QStringLiteral("CBR")});
    row.quality = new ZYRComboBox(this);
    row.bitRate = new ZYRComboBox(this);
    // Editable, so that a rate missing from the list can be typed; check() is where its range is
    // tested.
    row.bitRate->setEditable(true);
    row.gop = new ZYRLineEdit(this);
    row.gop->setStyleSheet(QLatin1String(kGopStyle));
    row.encodeType = new ZYRComboBox(this);
    // buildBlock compares the chosen text with exactly these names and sends anything else as
    // kEncodeOther.
    row.encodeType->addItems({QStringLiteral("H264"), QStringLiteral("MJPEG"), QStringLiteral("H265")});
    row.profile = new ZYRComboBox(this);
    for (const char* profile : kProfiles) row.profile->addItem(QLatin1String(profile));
    row.label = new ZYRLabel(QStringLiteral("%1.").arg(r + 1), this);
    row.label->setAlignment(Qt::AlignCenter);
    row.resolution->setObjectName(QStringLiteral("resolution%1").arg(r));
    const auto slot = static_cast<std::size_t>(r);
    // QComboBox emits activated only for a choice made by the user. The setCurrentIndex calls made
    // while a reply is read therefore start none of these slots, and applyBlockItem calls
    // resolutionChanged and encodeTypeChanged itself.
    connect(row.resolution, &QComboBox::activated, this, kResolutionSlots[slot]);
    connect(row.bitRateType, &QComboBox::activated, this, kTypeSlots[slot]);
    connect(row.encodeType, &QComboBox::activated, this, kEncodeSlots[slot]);
  }
  btnSet_ = new ZYRButton(languageText("IDCS_DEVICE_MUL_SET"), this);
  btnSet_->setObjectName(QStringLiteral("btnSet"));
  applySetButtonStyle(btnSet_);
  connect(btnSet_, &QPushButton::clicked, this, &DeviceCodeConfigDlg::slot_btnSetClicked);
  // The fourth row stays hidden until a reply calls for it.
  showRow(3, false);
}

void DeviceCodeConfigDlg::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  for (int c = 0; c < kColumns; ++c) {
    const auto [x, w] = kColumnGeometry[static_cast<std::size_t>(c)];
    headers_[static_cast<std::size_t>(c)]->setGeometry(x, kHeaderY, w, kHeaderHeight);
  }
  for (int r = 0; r < kRows; ++r) {
    Row& row = rows_[static_cast<std::size_t>(r)];
    // Row 2, for example, starts at 47 + 2 * 36 = 119, which leaves a gap of 6 between cells 30
    // high.
    const int y = kFirstRowY + r * kRowStep;
    row.label->setGeometry(kRowLabelX, y, kRowLabelWidth, kCellHeight);
    const std::array<QWidget*, kColumns> cells = {row.resolution, row.frameRate, row.bitRateType, row.quality,
                                                  row.bitRate,    row.gop,       row.encodeType,  row.profile};
    for (int c = 0; c < kColumns; ++c) {
      const auto [x, w] = kColumnGeometry[static_cast<std::size_t>(c)];
      cells[static_cast<std::size_t>(c)]->setGeometry(x, y, w, kCellHeight);
    }
  }
  showRow(3, fourStreams_);
  // Placed from the bottom edge, so the button follows the height that applyStreamCount chooses.
  btnSet_->setGeometry(kSetButtonX, height() - kSetButtonBottom, kSetButtonWidth, kCellHeight);
}

// Null for a row out of range and for a column without a combo box, such as the GOP column, which
// is a line edit.
QComboBox* DeviceCodeConfigDlg::cell(int row, int column) const {
  if (row < 0 || row >= kRows) return nullptr;
  const Row& r = rows_[static_cast<std::size_t>(row)];
  switch (column) {
    case kResolution:
      return r.resolution;
    case kFrameRate:
      return r.frameRate;
    case kBitRateType:
      return r.bitRateType;
    case kQuality:
      return r.quality;
    case kBitRate:
      return r.bitRate;
    case kEncodeType:
      return r.encodeType;
    case kProfile:
      return r.profile;
    default:
      return nullptr;
  }
}

// The row is not checked here: callers must pass 0 to kRows - 1.
void DeviceCodeConfigDlg::showRow(int row, bool visible) {
  Row& r = rows_[static_cast<std::size_t>(row)];
  for (QWidget* w : std::initializer_list<QWidget*>{r.label, r.resolution, r.frameRate, r.bitRateType, r.quality,
                                                    r.bitRate, r.gop, r.encodeType, r.profile})
    w->setVisible(visible);
}

// The label can answer for the row because showRow switches all its widgets together. isHidden,
// unlike isVisible, does not depend on the parents, so the answer also holds while the dialog
// itself is not on screen.
bool DeviceCodeConfigDlg::isRowShown(int row) const {
  return row >= 0 && row < kRows && !rows_[static_cast<std::size_t>(row)].label->isHidden();
}

void DeviceCodeConfigDlg::clearRows() {
  for (Row& row : rows_) {
    // Emptied together with the resolution box; an entry left behind would be found under the
    // index of a newly added resolution.
    row.entries.clear();
    for (QComboBox* combo : {static_cast<QComboBox*>(row.resolution), static_cast<QComboBox*>(row.frameRate),
                             static_cast<QComboBox*>(row.bitRateType), static_cast<QComboBox*>(row.quality),
                             static_cast<QComboBox*>(row.bitRate), static_cast<QComboBox*>(row.encodeType),
                             static_cast<QComboBox*>(row.profile)})
      combo->clear();
    row.gop->clear();
  }
}

void DeviceCodeConfigDlg::applyStreamCount(bool four, bool third) {
  // Set before the resize, because a dialog on screen handles the resize at once and resizeEvent
  // reads this flag.
  fourStreams_ = four;
  resize(kWidth, four ? kFourStreamHeight : kHeight);
  showRow(3, four);
  // Four streams include the third, so either flag shows this row. The first two rows are not
  // touched.
  showRow(2, four || third);
}

// Goes by the filled resolution lists, not by which rows are visible. The answer is never below 2,
// even when all the lists are empty.
int DeviceCodeConfigDlg::rowsInUse() const {
  if (rows_[3].resolution->count() > 0) return 4;
  if (rows_[2].resolution->count() > 0) return 3;
  return 2;
}

// Null when nothing is selected or the index has no entry. The pointer leads into the row's
// entries vector, so it must not be kept across a call that refills or clears the rows.
const StreamEncodingBlock::ResolutionEntry* DeviceCodeConfigDlg::selectedEntry(int row) const {
  const Row& r = rows_[static_cast<std::size_t>(row)];
  const int index = r.resolution->currentIndex();
  if (index < 0 || static_cast<std::size_t>(index) >= r.entries.size()) return nullptr;
  return &r.entries[static_cast<std::size_t>(index)];
}

void DeviceCodeConfigDlg::fillQuality(int row, int levels) {
  QComboBox* quality = rows_[static_cast<std::size_t>(row)].quality;
  quality->clear();
  // Three levels offer lowest, lower and medium; a number above five offers all five.
  for (int i = 0; i < levels && i < static_cast<int>(kQualities.size()); ++i) {
    const auto& [raw, key] = kQualities[static_cast<std::size_t>(i)];
    // The raw word goes along as item data, so that readStreamConfig can find it and buildXml can
    // send it whatever language the box shows.
    quality->addItem(languageText(key), QLatin1String(raw));
  }
}

void DeviceCodeConfigDlg::refillBitRates(int row, int minimum, int maximum, const std::vector<int>& list) {
  QComboBox* combo = rows_[static_cast<std::size_t>(row)].bitRate;
  // Taken before clear(), which empties the text of an editable box as well.
  const QString remembered = combo->currentText();
  combo->clear();
  for (const int rate : list)
    if (rate >= minimum && rate <= maximum) combo->addItem(QString::number(rate));
  const int index = combo->findText(remembered);
  // With 4096 remembered and 512, 1024 and 2048 on offer, 2048 is chosen. If no rate lies within
  // the bounds, the index becomes -1.
  combo->setCurrentIndex(index >= 0 ? index : combo->count() - 1);
}

// ---- XML replies ----

bool DeviceCodeConfigDlg::readStreamCaps(const std::string& reply) {
  CMarkupSTL doc;
  if (!doc.SetDoc(reply) || !doc.FindElem("config")) return false;
  xmlMode_ = true;
  doc.IntoElem();
  // A reply without the list still counts as read, and the rows keep what they had.
  if (!findFirst(doc, "streamList")) return true;
  const int count = decimal(doc.GetAttrib("count"));
  clearRows();
  // A count of 3 shows the third row, 4 shows the third and fourth, and any other number leaves
  // two.
  applyStreamCount(count == 4, count == 3);
  doc.IntoElem();
  while (doc.FindElem("item")) {
    const int id = decimal(doc.GetAttrib("id"));
    // Ids count from 1 while rows count from 0. The test also keeps the index below within rows_.
    if (id < 1 || id > kRows) continue;
    Row& row = rows_[static_cast<std::size_t>(id - 1)];
    // Each IntoElem needs its OutOfElem: with one missing, the outer loop would go on looking for
    // items inside this stream.
    doc.IntoElem();
    if (findFirst(doc, "resolutionCaps")) {
      doc.IntoElem();
      std::uint32_t position = 0;
      while (doc.FindElem("item")) {
        Block::ResolutionEntry entry;
        // Here the index is the position within this stream's list, 0 for the first resolution. In
        // an entry from a block the same field names the row.
        entry.streamIndex = position++;
        // A negative number becomes 0 before the cast; -1 would otherwise turn into 4294967295.
        entry.maxFrameRate = static_cast<std::uint32_t>(std::max(0, decimal(doc.GetAttrib("maxFrameRate"))));
        entry.name = doc.GetData().substr(0, Block::ResolutionEntry::kNameSize - 1);
        row.entries.push_back(entry);
        row.resolution->addItem(QString::fromStdString(entry.name));
      }
      doc.OutOfElem();
    }
    if (findFirst(doc, "encodeLevelCaps")) {
      doc.IntoElem();
      while (doc.FindElem("item")) row.profile->addItem(QString::fromStdString(doc.GetData()));
      doc.OutOfElem();
    }
    // The stream's encode types, so that a stream reply without its own list still has them.
    if (findFirst(doc, "encodeTypeCaps")) {
      doc.IntoElem();
      while (doc.FindElem("item")) row.encodeType->addItem(QString::fromStdString(doc.GetData()));
      doc.OutOfElem();
    }
    doc.OutOfElem();
  }
  return true;
}

bool DeviceCodeConfigDlg::readStreamConfig(const std::string& reply) {
  CMarkupSTL doc;
  if (!doc.SetDoc(reply) || !doc.FindElem("config")) return false;
  doc.IntoElem();
  if (findFirst(doc, "types")) {
    doc.IntoElem();
    if (findFirst(doc, "encodeLevel")) {
      // One list common to all streams replaces the profiles of every row. Without it, those from
      // readStreamCaps remain.
      for (Row& row : rows_) row.profile->clear();
      doc.IntoElem();
      while (doc.FindElem("enum"))
        for (Row& row : rows_) row.profile->addItem(QString::fromStdString(doc.GetData()));
      doc.OutOfElem();
    }
    doc.OutOfElem();
  }
  if (!findFirst(doc, "streams")) return true;
  doc.IntoElem();
  while (doc.FindElem("item")) {
    const int id = decimal(doc.GetAttrib("id"));
    if (id < 1 || id > kRows) continue;
    const int r = id - 1;
    Row& row = rows_[static_cast<std::size_t>(r)];
    fillQuality(r, static_cast<int>(kQualities.size()));
    row.bitRateType->clear();
    row.bitRateType->addItems({QStringLiteral("VBR"), QStringLiteral("CBR")});
    doc.IntoElem();
    // Reads a child of the current item by name, with an empty string for a missing one. It moves
    // the position in doc, so attributes have to be read before the next call.
    const auto text = [&](const char* name) {
      return findFirst(doc, name) ? QString::fromStdString(doc.GetData()) : QString();
    };
    selectText(row.resolution, text("resolution"));
    // The resolution is selected first because its entry supplies the highest frame rate. A stream
    // whose row has no selected entry is skipped from here on.
    const Block::ResolutionEntry* entry = selectedEntry(r);
    if (!entry) {
      // Back to the level of the list before the loop goes on; otherwise the next search would run
      // inside this item.
      doc.OutOfElem();
      continue;
    }
    const QString frameRate = text("frameRate");
    // The list must be refilled before the reply's rate is selected, or a rate missing from the
    // old list would not be found.
    refillFrameRates(row.frameRate, entry->maxFrameRate);
    selectText(row.frameRate, frameRate);
    selectText(row.bitRateType, text("bitRateType"));
    // Index 0 is VBR; with CBR the quality cannot be chosen.
    row.quality->setEnabled(row.bitRateType->currentIndex() == 0);

    if (findFirst(doc, "maxBitRate")) {
      // A reply without a range does not narrow the list.
      const std::string minText = doc.GetAttrib("min");
      const std::string maxText = doc.GetAttrib("max");
      const int minimum = minText.empty() ? 0 : decimal(minText);
      const int maximum = maxText.empty() ? INT_MAX : decimal(maxText);
      // Read, like min and max, before the search for bitRateLists moves the position away from
      // maxBitRate.
      const QString current = QString::fromStdString(doc.GetData());
      std::vector<int> list;
      if (findFirst(doc, "bitRateLists")) {
        doc.IntoElem();
        while (list.size() < kMaxBitRates && doc.FindElem("item")) list.push_back(decimal(doc.GetData()));
        doc.OutOfElem();
        // The device's current rate joins a list that lacks it: 512 and 2048 with a current 1024
        // give 512, 1024, 2048. The order matters, since check(false) takes the first and last
        // items as the bounds.
        if (std::find(list.begin(), list.end(), current.toInt()) == list.end()) list.push_back(current.toInt());
        std::sort(list.begin(), list.end());
      } else {
        list.assign(kDefaultBitRates.begin(), kDefaultBitRates.end());
      }
      row.bitRate->clear();
      for (const int rate : list)
        if (rate >= minimum && rate <= maximum) row.bitRate->addItem(QString::number(rate));
      // Kept for check(true) and for the min and max attributes that buildXml writes.
      row.minBitRate = minimum;
      row.maxBitRate = maximum;
      // A current rate that the range filtered out is appended, so the box still shows what the
      // device reported.
      if (row.bitRate->findText(current) < 0) row.bitRate->addItem(current);
      row.bitRate->setCurrentIndex(row.bitRate->findText(current));
    }
    // Only a list in this reply replaces the types that readStreamCaps offered.
    if (findFirst(doc, "encodeTypeCaps")) {
      row.encodeType->clear();
      doc.IntoElem();
      while (doc.FindElem("item")) row.encodeType->addItem(QString::fromStdString(doc.GetData()));
      doc.OutOfElem();
    }
    selectText(row.encodeType, text("encodeType"));
    const bool h264 = isH264(row.encodeType->currentText());
    row.profile->setEnabled(h264);
    // Main Profile is the fallback for other types; an encodeLevel in the reply that the box
    // offers still replaces it on the next line.
    if (!h264) row.profile->setCurrentIndex(kMainProfileIndex);
    selectText(row.profile, text("encodeLevel"));
    const QString quality = text("quality");
    // Searched by item data, the raw word, because the visible text is translated.
    const int qualityIndex = row.quality->findData(quality);
    if (qualityIndex >= 0) row.quality->setCurrentIndex(qualityIndex);
    if (findFirst(doc, "GOP")) {
      // One pair of bounds serves all the rows, so the last stream read sets it, until check()
      // computes its own.
      gopMin_ = decimal(doc.GetAttrib("min"));
      gopMax_ = decimal(doc.GetAttrib("max"));
      row.gop->setText(QString::fromStdString(doc.GetData()));
    }
    doc.OutOfElem();
  }
  return true;
}

bool DeviceCodeConfigDlg::readSpecialProtocol(const std::string& reply) {
  CMarkupSTL doc;
  if (!doc.SetDoc(reply) || !doc.FindElem("config")) return false;
  doc.IntoElem();
  if (!findFirst(doc, "SpecialProtocolProduct")) return false;
  doc.IntoElem();
  if (!findFirst(doc, "mainResolutionList")) return false;
  doc.IntoElem();
  for (int r = 0; r < 3; ++r) showRow(r, false);
  // Only the number of enum elements matters, not their text: each shows the next row, up to
  // kRows, so two of them show rows 0 and 1.
  int shown = 0;
  while (shown < kRows && doc.FindElem("enum")) showRow(shown++, true);
  return true;
}

bool DeviceCodeConfigDlg::readBitRateList(int row, const std::string& reply) {
  if (row < 0 || row >= kRows) return false;
  CMarkupSTL doc;
  if (!doc.SetDoc(reply) || !doc.FindElem("config")) return false;
  doc.IntoElem();
  if (!findFirst(doc, "bitRateLists")) return false;
  doc.IntoElem();
  std::vector<int> list;
  while (list.size() < kMaxBitRates && doc.FindElem("item")) list.push_back(decimal(doc.GetData()));
  // No rates at all would leave the row with nothing to send.
  if (list.empty()) return true;
  // The first and last rates act as the bounds, which relies on the reply being in ascending
  // order: 256, 512, 1024 keeps all three.
  refillBitRates(row, list.front(), list.back(), list);
  return true;
}

// ---- the encoding block ----

bool DeviceCodeConfigDlg::readBlock(const std::uint8_t* block, std::size_t length) {
  std::vector<Block::Item> items;
  // The whole block is parsed before any widget changes, so a refused block leaves the rows and
  // xmlMode_ as they were.
  const Block::ReadResult result = Block::read(block, length, items);
  if (result != Block::ReadResult::kOk) {
    ZYR_LOG(2, "encoding block of %zu bytes refused: %s", length, Block::describe(result));
    return false;
  }
  xmlMode_ = false;
  // Starts afresh for each block; while it is false, a profile item brings in the full profile
  // list.
  profileCapsSeen_ = false;
  // Applied in the order of the block, so an item that lists choices has to come before the one
  // that selects from them: a resolution id is looked up in entries filled by kResolutionCaps.
  for (const Block::Item& item : items) applyBlockItem(item);
  return true;
}

void DeviceCodeConfigDlg::applyBlockItem(const StreamEncodingBlock::Item& item) {
  // Values for streams beyond the last row are ignored.
  const std::size_t streams = std::min<std::size_t>(item.count, kRows);
  switch (item.id) {
    case Block::kResolutionCaps: {
      clearRows();
      // For this item the count is that of the resolution entries of all streams together, so the
      // limit of kRows does not apply to it.
      for (std::size_t i = 0; i < item.count; ++i) {
        const auto entry = Block::ResolutionEntry::decode(item.data.data() + i * Block::ResolutionEntry::kSize);
        // An entry for a stream without a row is dropped, which also keeps the index within rows_.
        if (entry.streamIndex >= kRows) continue;
        Row& row = rows_[entry.streamIndex];
        row.entries.push_back(entry);
        row.resolution->addItem(QString::fromStdString(entry.name));
      }
      // The number of rows shown follows from which streams received entries.
      applyStreamCount(!rows_[3].entries.empty(), !rows_[2].entries.empty());
      return;
    }
    case Block::kQualityLevels: {
      // A single number of levels serves all rows, limited to the five known words.
      const int levels = static_cast<int>(std::min<std::uint32_t>(item.value(0), kQualities.size()));
      for (Row& row : rows_) {
        row.quality->clear();
        row.bitRateType->clear();
      }
      // Stops at the first row without resolutions, so kResolutionCaps has to be applied earlier.
      for (int r = 0; r < kRows && rows_[static_cast<std::size_t>(r)].resolution->count() > 0; ++r) {
        fillQuality(r, levels);
        rows_[static_cast<std::size_t>(r)].bitRateType->addItems({QStringLiteral("VBR"), QStringLiteral("CBR")});
      }
      return;
    }
    case Block::kEncodeTypeCaps:
      for (Row& row : rows_) row.encodeType->clear();
      for (std::size_t s = 0; s < streams; ++s) {
        // Bit 0 stands for H264, bit 1 for MJPEG and bit 2 for H265: a mask of 5 offers H264 and
        // H265.
        const std::uint32_t mask = item.value(s);
        if (mask & 1u) rows_[s].encodeType->addItem(QStringLiteral("H264"));
        if (mask & 2u) rows_[s].encodeType->addItem(QStringLiteral("MJPEG"));
        if (mask & 4u) rows_[s].encodeType->addItem(QStringLiteral("H265"));
      }
      return;
    case Block::kProfileCaps:
      profileCapsSeen_ = true;
      for (Row& row : rows_) row.profile->clear();
      for (std::size_t s = 0; s < streams; ++s) {
        const std::uint32_t mask = item.value(s);
        // Base Line is offered whatever the mask says; a mask of 3 adds both Main Profile and High
        // Profile.
        rows_[s].profile->addItem(QLatin1String(kProfiles[0]));
        if (mask & 1u) rows_[s].profile->addItem(QLatin1String(kProfiles[1]));
        if (mask & 2u) rows_[s].profile->addItem(QLatin1String(kProfiles[2]));
      }
      return;
    default:
      break;
  }
  // The remaining items hold one value per stream, and value s belongs to row s.
  for (std::size_t s = 0; s < streams; ++s) {
    Row& row = rows_[s];
    const int r = static_cast<int>(s);
    const std::uint32_t value = item.value(s);
    switch (item.id) {
      case Block::kResolutionId: {
        const auto found = std::find_if(row.entries.begin(), row.entries.end(),
                                        [&](const Block::ResolutionEntry& e) { return e.resolutionId == value; });
        // An id that the row does not offer leaves its resolution unchanged.
        if (found == row.entries.end()) break;
        const int index = static_cast<int>(found - row.entries.begin());
        row.resolution->setCurrentIndex(index);
        // Selecting by code starts no slot, so the frame and bit rates that depend on the
        // resolution are refilled here. xmlMode_ is off by now, so nothing is asked of the device.
        resolutionChanged(r, index);
        break;
      }
      case Block::kFrameRate:
        // A rate of 25 sits at index 24; a value of 0 gives -1, which clears the choice.
        row.frameRate->setCurrentIndex(static_cast<int>(value) - 1);
        break;
      case Block::kBitRateType:
        // In the block 1 is VBR and 2 is CBR, one more than the index.
        row.bitRateType->setCurrentIndex(static_cast<int>(value) - 1);
        row.quality->setEnabled(row.bitRateType->currentIndex() == 0);
        break;
      case Block::kQuality:
        row.quality->setCurrentIndex(static_cast<int>(value) - 1);
        break;
      case Block::kBitRate:
        // Written as text rather than selected, so that a rate missing from the list is shown too.
        row.bitRate->setEditText(QString::number(value));
        break;
      case Block::kGop:
        row.gop->setText(QString::number(value));
        break;
      case Block::kProfile:
        // Without a list from the device all three profiles are offered, and the value then serves
        // directly as the index.
        if (!profileCapsSeen_) {
          row.profile->clear();
          for (const char* profile : kProfiles) row.profile->addItem(QLatin1String(profile));
        }
        row.profile->setCurrentIndex(static_cast<int>(value));
        break;
      case Block::kEncodeType: {
        const char* name = value == Block::kEncodeH264    ? "H264"
                           : value == Block::kEncodeMjpeg ? "MJPEG"
                           : value == Block::kEncodeH265  ? "H265"
                                                          : nullptr;
        if (name) selectText(row.encodeType, QLatin1String(name));
        // Called even when no name matched, so that the profile box and the bit rates fit the type
        // that is shown.
        encodeTypeChanged(r);
        break;
      }
      default:
        break;
    }
  }
}

// ---- choices ----

void DeviceCodeConfigDlg::resolutionChanged(int row, int index) {
  Row& r = rows_[static_cast<std::size_t>(row)];
  // Ends here for -1 as well, which encodeTypeChanged passes when no resolution is selected.
  if (index < 0 || static_cast<std::size_t>(index) >= r.entries.size()) return;
  const Block::ResolutionEntry& entry = r.entries[static_cast<std::size_t>(index)];
  refillFrameRates(r.frameRate, entry.maxFrameRate);
  if (xmlMode_) {
    // The rates stay as they are until the device names those of the new resolution.
    requestBitRateList(row);
    return;
  }
  const QString previous = r.bitRate->currentText();
  r.bitRate->clear();
  // An entry holds separate rates for each encode type, which is why encodeTypeChanged comes
  // through here too.
  for (const std::uint16_t rate : entry.ratesFor(r.encodeType->currentText().toStdString()))
    r.bitRate->addItem(QString::number(rate));
  const int kept = r.bitRate->findText(previous);
  // With 1024 shown and 512 and 2048 now on offer, the last one, 2048, is chosen.
  r.bitRate->setCurrentIndex(kept >= 0 ? kept : r.bitRate->count() - 1);
}

void DeviceCodeConfigDlg::bitRateTypeChanged(int row, int index) {
  rows_[static_cast<std::size_t>(row)].quality->setEnabled(index == 0);
}

void DeviceCodeConfigDlg::encodeTypeChanged(int row) {
  Row& r = rows_[static_cast<std::size_t>(row)];
  const bool h264 = isH264(r.encodeType->currentText());
  r.profile->setEnabled(h264);
  // Going back to H264 enables the box again but does not restore the earlier profile.
  if (!h264) r.profile->setCurrentIndex(kMainProfileIndex);
  // After XML replies the device has to be asked for the rates of the new type; after a block they
  // are already in the entry of the selected resolution.
  if (xmlMode_)
    requestBitRateList(row);
  else
    resolutionChanged(row, r.resolution->currentIndex());
}

void DeviceCodeConfigDlg::requestBitRateList(int row) {
  const Row& r = rows_[static_cast<std::size_t>(row)];
  // With neither address set there is no device to ask, and the present rates stay.
  if (record_.address.empty() && record_.address2.empty()) return;
  // Rows count from 0 and the ids in the request from 1.
  const std::string body = DeviceApi::bitRateListsForm(row + 1, r.resolution->currentText().toStdString(),
                                                       r.encodeType->currentText().toStdString());
  // Everything the task needs is copied here on the GUI thread, so the worker reads neither
  // widgets nor members, and a later setDeviceRecord does not affect a request under way.
  const CodeDeviceRecord record = record_;
  const QPointer<DeviceCodeConfigDlg> dialog(this);
  worker_.postTask([dialog, record, body, row] {
    FramedCodeSession session(record);
    std::string reply;
    const int status = session.requestApi("GetBitRateLists", body, reply);
    zyr::MainThread::instance()->doClosureTask([dialog, status, reply, row] {
      DeviceCodeConfigDlg* alive = dialog.data();
      // The dialog may have been closed during the exchange, and the QPointer is then null. The
      // test and the use both run on the GUI thread, so the dialog cannot go away between them.
      if (!alive) return;
      if (status == FramedCodeSession::kDone) alive->readBitRateList(row, reply);
      // Sent for success and failure alike, and after the list is in place, so a listener finds
      // the new rates in the box.
      emit alive->sig_deviceDone(status);
    });
  });
}

// ---- builders and checks ----

std::string DeviceCodeConfigDlg::buildXml() const {
  CMarkupSTL doc(DeviceApi::xmlHeader);
  doc.AddElem("config");
  doc.SetAttrib("version", "1.0");
  doc.SetAttrib("xmlns", DeviceApi::xmlNamespace());
  doc.IntoElem();
  const int count = rowsInUse();
  doc.AddElem("streams");
  doc.SetAttrib("type", "list");
  doc.SetAttrib("count", count);
  doc.IntoElem();
  for (int r = 0; r < count; ++r) {
    const Row& row = rows_[static_cast<std::size_t>(r)];
    doc.AddElem("item");
    doc.SetAttrib("id", r + 1);
    doc.IntoElem();
    doc.AddElem("name", "profile" + std::to_string(r + 1), CMarkupSTL::MNF_WITHCDATA);
    doc.SetAttrib("type", "string");
    doc.SetAttrib("maxLen", "32");
    appendWords(doc, "resolution", row.resolution->currentText().toStdString(), nullptr);
    appendWords(doc, "frameRate", row.frameRate->currentText().toStdString(), "uint32");
    appendWords(doc, "bitRateType", row.bitRateType->currentText().toStdString(), "bitRateType");
    appendWords(doc, "maxBitRate", row.bitRate->currentText().toStdString(), "uint32");
    // SetAttrib acts on the element added last, so these two lines must directly follow
    // maxBitRate. The same holds for the GOP bounds below.
    doc.SetAttrib("min", row.minBitRate);
    doc.SetAttrib("max", row.maxBitRate);
    doc.AddElem("encodeTypeCaps");
    doc.SetAttrib("type", "list");
    doc.IntoElem();
    doc.AddElem("itemType");
    doc.SetAttrib("type", "encodeType");
    // All the types on offer are sent back, not just the chosen one.
    for (int i = 0; i < row.encodeType->count(); ++i) doc.AddElem("item", row.encodeType->itemText(i).toStdString());
    doc.OutOfElem();
    appendWords(doc, "encodeType", row.encodeType->currentText().toStdString(), nullptr);
    appendWords(doc, "encodeLevel", row.profile->currentText().toStdString(), nullptr);
    // Takes the raw word such as "medium" from the item data, since the visible text is
    // translated.
    appendWords(doc, "quality", row.quality->currentData().toString().toStdString(), "quality");
    appendWords(doc, "GOP", row.gop->text().toStdString(), "uint32");
    doc.SetAttrib("min", gopMin_);
    doc.SetAttrib("max", gopMax_);
    doc.OutOfElem();
  }
  doc.OutOfElem();
  doc.OutOfElem();
  return doc.GetDoc();
}

// Besides the block, fills streamList with one element per row in use; whatever it held before is
// dropped.
std::vector<std::uint8_t> DeviceCodeConfigDlg::buildBlock(std::vector<std::array<std::uint32_t, 4>>& streamList) const {
  streamList.clear();
  std::vector<Block::StreamSetting> settings;
  const int count = rowsInUse();
  for (int r = 0; r < count; ++r) {
    const Row& row = rows_[static_cast<std::size_t>(r)];
    const Block::ResolutionEntry* entry = selectedEntry(r);
    // The list starts at 1, so index 24 is 25 frames. An empty box has index -1 and gives 0.
    const auto frameRate = static_cast<std::uint32_t>(row.frameRate->currentIndex() + 1);
    Block::StreamSetting s;
    s.resolutionId = entry ? entry->resolutionId : 0;
    s.frameRate = static_cast<std::uint8_t>(frameRate);
    // Type and quality count from 1 in the block, the reverse of the step in applyBlockItem: CBR
    // at index 1 is sent as 2.
    s.bitRateType = static_cast<std::uint8_t>(row.bitRateType->currentIndex() + 1);
    s.quality = static_cast<std::uint32_t>(row.quality->currentIndex() + 1);
    // Text that is not a number gives 0, and a negative one is raised to 0 before the unsigned
    // cast could wrap it.
    s.bitRate = static_cast<std::uint32_t>(std::max(0, row.bitRate->currentText().toInt()));
    s.gop = static_cast<std::uint32_t>(std::max(0, row.gop->text().toInt()));
    const QString encode = row.encodeType->currentText();
    s.encodeType = encode == QLatin1String("H264")    ? Block::kEncodeH264
                   : encode == QLatin1String("MJPEG") ? Block::kEncodeMjpeg
                   : encode == QLatin1String("H265")  ? Block::kEncodeH265
                                                      : Block::kEncodeOther;
    // An empty profile box has index -1 and is sent as 0.
    s.profile = static_cast<std::uint32_t>(std::max(0, row.profile->currentIndex()));
    settings.push_back(s);
    // In order: stream index, resolution id, highest frame rate and chosen frame rate. Without a
    // selected resolution the first three are 0.
    streamList.push_back({entry ? entry->streamIndex : 0, s.resolutionId, entry ? entry->maxFrameRate : 0, frameRate});
  }
  return Block::build(settings);
}

int DeviceCodeConfigDlg::check(bool useReplyRange) {
  const int count = rowsInUse();
  if (count < 2) return kTooFewRows;
  // The bit rates of all rows are tested before any GOP, so a bad rate in the last row is reported
  // ahead of a bad GOP in the first.
  for (int r = 0; r < count; ++r) {
    const Row& row = rows_[static_cast<std::size_t>(r)];
    const long long rate = row.bitRate->currentText().toLongLong();
    long long minimum = row.minBitRate;
    long long maximum = row.maxBitRate;
    // Without the reply's range, the first and last items of the list are the bounds. An empty
    // list gives 0 to 0, which only a rate of 0 passes.
    if (!useReplyRange) {
      minimum = row.bitRate->count() > 0 ? row.bitRate->itemText(0).toLongLong() : 0;
      maximum = row.bitRate->count() > 0 ? row.bitRate->itemText(row.bitRate->count() - 1).toLongLong() : 0;
    }
    if (rate < minimum || rate > maximum) return kBitRateOutOfRange;
  }
  for (int r = 0; r < count; ++r) {
    const Row& row = rows_[static_cast<std::size_t>(r)];
    const int frameRate = row.frameRate->currentIndex() + 1;
    // At 25 frames per second the GOP may run from 25 to 60 * 25 = 1500. The members keep the
    // bounds of the row that failed or, when all pass, those of the last row.
    gopMin_ = frameRate;
    gopMax_ = 60 * frameRate;
    const long long gop = row.gop->text().toLongLong();
    if (gop < gopMin_ || gop > gopMax_) return kGopOutOfRange;
  }
  return kValid;
}

// Narrows the range to what suits every row in use: frame rates of 25 and 15 give a minimum of 25
// and a maximum of 60 * 15 = 900. The maximum is the first parameter.
void DeviceCodeConfigDlg::gopRange(int& maximum, int& minimum) const {
  minimum = 0;
  maximum = INT_MAX;
  for (int r = 0; r < rowsInUse(); ++r) {
    const int frameRate = rows_[static_cast<std::size_t>(r)].frameRate->currentIndex() + 1;
    minimum = std::max(minimum, frameRate);
    maximum = std::min(maximum, 60 * frameRate);
  }
}

void DeviceCodeConfigDlg::setRowsEnabled(bool enabled) {
  for (Row& row : rows_) {
    // A box that is not editable still lets a listed rate be picked; only typing is ruled out.
    row.bitRate->setEditable(enabled);
    row.gop->setEnabled(enabled);
  }
}

// Takes effect with the next exchange; one already posted keeps the copy it was given.
void DeviceCodeConfigDlg::setDeviceRecord(const CodeDeviceRecord& record) { record_ = record; }

// ---- the framed protocol ----

void DeviceCodeConfigDlg::loadFromDevice() {
  const CodeDeviceRecord record = record_;
  const QPointer<DeviceCodeConfigDlg> dialog(this);
  worker_.postTask([dialog, record] {
    FramedCodeSession session(record);
    std::vector<std::uint8_t> block;
    const int status = session.readBlock(block);
    zyr::MainThread::instance()->doClosureTask([dialog, status, block] {
      DeviceCodeConfigDlg* alive = dialog.data();
      if (!alive) return;
      // Success needs both the exchange and the parsing; the widgets are filled here, on the GUI
      // thread.
      const bool read = status == FramedCodeSession::kDone && alive->readBlock(block.data(), block.size());
      // A block that arrived but could not be read is reported as kRequestFailed, while a failed
      // exchange keeps its own status.
      emit alive->sig_deviceDone(
          read ? FramedCodeSession::kDone
               : (status == FramedCodeSession::kDone ? FramedCodeSession::kRequestFailed : status));
    });
  });
}

void DeviceCodeConfigDlg::sendToDevice() {
  std::vector<std::array<std::uint32_t, 4>> streams;
  // Built before the task is posted, because buildBlock reads the widgets and must run on the GUI
  // thread. Nothing here calls check(), so testing the ranges is up to the caller.
  const std::vector<std::uint8_t> block = buildBlock(streams);
  const CodeDeviceRecord record = record_;
  const QPointer<DeviceCodeConfigDlg> dialog(this);
  worker_.postTask([dialog, record, block] {
    FramedCodeSession session(record);
    const int status = session.writeBlock(block);
    zyr::MainThread::instance()->doClosureTask([dialog, status] {
      if (DeviceCodeConfigDlg* alive = dialog.data()) emit alive->sig_deviceDone(status);
    });
  });
}

// ---- slots ----

void DeviceCodeConfigDlg::slot_btnSetClicked() { emit sig_codeParamConfig(); }
void DeviceCodeConfigDlg::slot_Resolution_0_Changed(int index) { resolutionChanged(0, index); }
void DeviceCodeConfigDlg::slot_Resolution_1_Changed(int index) { resolutionChanged(1, index); }
void DeviceCodeConfigDlg::slot_Resolution_2_Changed(int index) { resolutionChanged(2, index); }
void DeviceCodeConfigDlg::slot_Resolution_3_Changed(int index) { resolutionChanged(3, index); }
void DeviceCodeConfigDlg::slot_ComboCodeType_0_Changed(int index) { bitRateTypeChanged(0, index); }
void DeviceCodeConfigDlg::slot_ComboCodeType_1_Changed(int index) { bitRateTypeChanged(1, index); }
void DeviceCodeConfigDlg::slot_ComboCodeType_2_Changed(int index) { bitRateTypeChanged(2, index); }
void DeviceCodeConfigDlg::slot_ComboCodeType_3_Changed(int index) { bitRateTypeChanged(3, index); }
// The index is ignored: which type it means depends on what the device offers, so
// encodeTypeChanged goes by the text.
void DeviceCodeConfigDlg::slot_ComboEncodeLevel_0_Changed(int) { encodeTypeChanged(0); }
void DeviceCodeConfigDlg::slot_ComboEncodeLevel_1_Changed(int) { encodeTypeChanged(1); }
void DeviceCodeConfigDlg::slot_ComboEncodeLevel_2_Changed(int) { encodeTypeChanged(2); }
void DeviceCodeConfigDlg::slot_ComboEncodeLevel_3_Changed(int) { encodeTypeChanged(3); }
