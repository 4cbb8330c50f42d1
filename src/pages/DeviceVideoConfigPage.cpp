#include "pages/DeviceVideoConfigPage.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTreeWidget>
#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "core/text/Language.h"
#include "device/manager/DeviceManager.h"
#include "pages/PageHost.h"
#include "pages/form/ElementWriters.h"
#include "pages/form/GuiThreadPost.h"
#include "pages/form/SetButtonStyle.h"
#include "log/LogObject.h"
#include "widgets/buttons/ZYRButton.h"
#include "widgets/edits/ZYRComboBox.h"
#include "widgets/edits/ZYRLineEdit.h"

namespace {

constexpr int kHttpOk = 200;
constexpr int kSetButtonWidth = 100;
constexpr int kSetButtonHeight = 30;
// A camera that reports an absurd maximum frame rate still gets a list the page can show.
constexpr int kMaxFrameRateItems = 240;
// The streams whose combo boxes react to a choice.
constexpr int kReactingStreams = 4;
constexpr int kColumnPadding = 8;
constexpr int kHeaderTextMargin = 16;
constexpr int kGopEditWidth = 80;

constexpr const char* kPageStyle = "QTreeWidget::item{\nmin-height: 30px;\nmax-height: 30px;\n}";

constexpr std::array<const char*, DeviceVideoConfigPage::kColumnCount> kHeaderKeys = {
    nullptr,
    "IDCS_DEVICE_MUL_CODE_RESOLUTION",
    "IDCS_DEVICE_MUL_CODE_FRAME_RATE",
    "IDCS_DEVICE_MUL_CODE_CODE_TYPE",
    "IDCS_DEVICE_MUL_CODE_CODE_RATE",
    "IDCS_DEVICE_MUL_CODE_IMAGE_QUALITY",
    "IDCS_DEVICE_MUL_CODE_FRAME_SPACE",
    "IDCS_DEVICE_MUL_CODE_VIDEO_ENCODE",
    "IDCS_DEVICE_MUL_CODE_ENCODE_TYPE",
};

constexpr std::array<std::pair<const char*, const char*>, 5> kQualityKeys = {{
    {"lowest", "IDCS_DEVICE_MUL_CODE_CODE_LOWEST"},
    {"lower", "IDCS_DEVICE_MUL_CODE_CODE_BAD"},
    {"medium", "IDCS_DEVICE_MUL_CODE_CODE_MID"},
    {"higher", "IDCS_DEVICE_MUL_CODE_CODE_GOOD"},
    {"highest", "IDCS_DEVICE_MUL_CODE_CODE_HIGHEST"},
}};

QString languageText(const char* key) { return zyr::Language::instance().text(key); }

bool sameText(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

bool isH264OrH265(const QString& encodeType) { return sameText(encodeType, "h264") || sameText(encodeType, "h265"); }

QString fromStd(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Fills the combo box with the texts (each its own data); the item equal to current becomes
// current, else the first stays so.
void fillTexts(QComboBox* combo, const std::vector<std::string>& texts, const std::string& current) {
  combo->clear();
  int selected = -1;
  for (const std::string& text : texts) {
    combo->addItem(fromStd(text), fromStd(text));
    if (selected < 0 && text == current) selected = combo->count() - 1;
  }
  if (selected >= 0) combo->setCurrentIndex(selected);
}

// The frame rates 1 .. maximum, each with its number as data.
void fillFrameRates(QComboBox* combo, int maximum) {
  combo->clear();
  const int top = maximum > kMaxFrameRateItems ? kMaxFrameRateItems : maximum;
  for (int rate = 1; rate <= top; ++rate) combo->addItem(QString::number(rate), rate);
}

int indexOfRate(const QComboBox* combo, int rate) {
  for (int i = 0; i < combo->count(); ++i)
    if (combo->itemData(i).toInt() == rate) return i;
  return -1;
}

// A combo box's current entry for the request; nothing when it has no current item.
bool currentEntry(const QComboBox* combo, std::string& entry) {
  if (!combo || combo->currentIndex() < 0) return false;
  entry = combo->currentData().toString().toStdString();
  return true;
}

}  // namespace

DeviceVideoConfigPage::DeviceVideoConfigPage(QWidget* parent)
    : QWidget(parent), host_(dynamic_cast<PageHost*>(parent)) {
  buildForm();
  initHeader();
  btnSet_->setText(languageText("IDCS_DEVICE_MUL_SET"));
  resetConfig(kEmptyRows);
}

void DeviceVideoConfigPage::buildForm() {
  setObjectName(QStringLiteral("DeviceVideoConfigPage"));
  setWindowTitle(QStringLiteral("DeviceVideoConfigPage"));
  resize(637, 359);
  setStyleSheet(QLatin1String(kPageStyle));
  verticalLayout_ = new QVBoxLayout(this);
  verticalLayout_->setObjectName(QStringLiteral("verticalLayout"));
  verticalLayout_->setSpacing(6);
  verticalLayout_->setContentsMargins(11, 11, 11, 11);
  listCodeStream_ = new QTreeWidget(this);
  listCodeStream_->setObjectName(QStringLiteral("listCodeStream"));
  listCodeStream_->setFrameShape(QFrame::NoFrame);
  listCodeStream_->header()->setStretchLastSection(false);
  listCodeStream_->setRootIsDecorated(false);
  listCodeStream_->setSelectionMode(QAbstractItemView::NoSelection);
  verticalLayout_->addWidget(listCodeStream_);
  widget_ = new QWidget(this);
  widget_->setObjectName(QStringLiteral("widget"));
  horizontalLayout_ = new QHBoxLayout(widget_);
  horizontalLayout_->setObjectName(QStringLiteral("horizontalLayout"));
  horizontalLayout_->setSpacing(6);
  horizontalLayout_->setContentsMargins(200, 0, 0, 5);
  btnSet_ = new ZYRButton(QStringLiteral("IDS_BatchSet"), widget_);
  btnSet_->setObjectName(QStringLiteral("btnSet"));
  btnSet_->setFixedSize(kSetButtonWidth, kSetButtonHeight);
  applySetButtonStyle(btnSet_);
  horizontalLayout_->addWidget(btnSet_);
  horizontalLayout_->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  verticalLayout_->addWidget(widget_);
  connect(btnSet_, &QPushButton::clicked, this, &DeviceVideoConfigPage::on_btnSet_clicked);
}

void DeviceVideoConfigPage::initHeader() {
  listCodeStream_->setColumnCount(kColumnCount);
  QStringList labels;
  for (const char* key : kHeaderKeys) labels << (key ? languageText(key) : QString());
  listCodeStream_->setHeaderLabels(labels);
  QHeaderView* header = listCodeStream_->header();
  header->setDefaultAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  listCodeStream_->verticalScrollBar()->setStyleSheet(
      QStringLiteral("QScrollBar:vertical{ padding-top: %1px; padding-bottom: 1px; }")
          .arg(header->sizeHint().height()));
}

QString DeviceVideoConfigPage::qualityText(const QString& value) {
  for (const auto& [raw, key] : kQualityKeys)
    if (sameText(value, raw)) return languageText(key);
  return value;
}

QTreeWidgetItem* DeviceVideoConfigPage::addStreamItem(int number) {
  auto* row = new QTreeWidgetItem(listCodeStream_);
  row->setText(kStreamColumn, QString::number(number));
  row->setTextAlignment(kStreamColumn, Qt::AlignCenter);
  row->setFlags(row->flags() & ~Qt::ItemIsSelectable);
  for (int column = kResolutionColumn; column < kColumnCount; ++column) {
    if (column == kGopColumn) {
      auto* edit = new ZYRLineEdit(listCodeStream_);
      edit->setObjectName(QStringLiteral("gopEdit%1").arg(number));
      edit->setFixedWidth(kGopEditWidth);
      listCodeStream_->setItemWidget(row, column, edit);
      continue;
    }
    auto* combo = new ZYRComboBox(listCodeStream_);
    if (column == kResolutionColumn) combo->setObjectName(QStringLiteral("resolutionCombo%1").arg(number));
    listCodeStream_->setItemWidget(row, column, combo);
  }
  return row;
}

QTreeWidgetItem* DeviceVideoConfigPage::findStreamItem(int id) const {
  for (int i = 0; i < listCodeStream_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = listCodeStream_->topLevelItem(i);
    bool number = false;
    if (row->text(kStreamColumn).toInt(&number, 10) == id && number) return row;
  }
  return nullptr;
}

QComboBox* DeviceVideoConfigPage::comboAt(QTreeWidgetItem* row, int column) const {
  return row ? qobject_cast<QComboBox*>(listCodeStream_->itemWidget(row, column)) : nullptr;
}

QLineEdit* DeviceVideoConfigPage::gopEdit(QTreeWidgetItem* row) const {
  return row ? qobject_cast<QLineEdit*>(listCodeStream_->itemWidget(row, kGopColumn)) : nullptr;
}

void DeviceVideoConfigPage::selectComboData(QComboBox* combo, const QString& text) {
  if (!combo || text.isEmpty()) return;
  for (int i = 0; i < combo->count(); ++i) {
    if (combo->itemData(i).toString().compare(text, Qt::CaseInsensitive) == 0) {
      combo->setCurrentIndex(i);
      return;
    }
  }
}

void DeviceVideoConfigPage::selectCellData(QTreeWidgetItem* row, int column, const QString& text) const {
  selectComboData(comboAt(row, column), text);
}

void DeviceVideoConfigPage::resetConfig(int rows) {
  mac_.clear();
  listCodeStream_->clear();
  for (int number = 1; number <= rows; ++number) addStreamItem(number);
  fitColumns();
  setEnabled(false);
}

void DeviceVideoConfigPage::loadConfig(const QString& mac) {
  mac_ = mac.toUtf8();
  if (mac_.isEmpty()) {
    resetConfig(kEmptyRows);
    return;
  }
  setEnabled(false);
  std::string user;
  zyr::SecretText password;
  if (host_) host_->getBatchUserPassword(user, password);
  const QPointer<DeviceVideoConfigPage> page(this);
  const int queued = zyr::DeviceManager::instance().getVideoStreamConfigAsync(
      mac_.toStdString(), user, password.get(),
      [page, user, password](const std::string& replyMac, int status, const XmlDocPtr& config) {
        // The manager's worker: the two further replies are asked here, one after the other;
        // nothing of the page is touched before the GUI thread runs the closure.
        if (status != kHttpOk || !config) {
          ZYR_LOG(2, "video streams of %s: status %d", replyMac.c_str(), status);
          return;
        }
        zyr::DeviceManager& manager = zyr::DeviceManager::instance();
        auto caps = std::make_shared<CMarkupSTL>();
        const int capsStatus = manager.getStreamCaps(replyMac, user, password.get(), *caps);
        if (capsStatus != kHttpOk) {
          ZYR_LOG(2, "stream capabilities of %s: status %d", replyMac.c_str(), capsStatus);
          return;
        }
        auto special = std::make_shared<CMarkupSTL>();
        if (manager.getSpecialProtocolProduct(replyMac, user, password.get(), *special) != kHttpOk) special.reset();
        const QByteArray from = QByteArray::fromStdString(replyMac);
        zyr::MainThread::instance()->doClosureTask([page, from, config, caps, special] {
          if (DeviceVideoConfigPage* alive = page.data()) alive->onVideoStreamConfigReply(from, config, caps, special);
        });
      });
  if (queued != 0) ZYR_LOG(2, "video streams of %s not requested", mac_.constData());
}

void DeviceVideoConfigPage::onVideoStreamConfigReply(const QByteArray& mac, const XmlDocPtr& config,
                                                     const XmlDocPtr& caps, const XmlDocPtr& special) {
  // A slow camera must not fill the rows of the one the user clicked since.
  if (mac_.isEmpty() || QString::fromUtf8(mac).compare(QString::fromUtf8(mac_), Qt::CaseInsensitive) != 0) {
    ZYR_LOG(1, "video streams of %s dropped: another device is shown", mac.constData());
    return;
  }
  parseConfig(config, caps);
  if (special) parseSpecialProtocol(special);
}

void DeviceVideoConfigPage::parseConfig(const XmlDocPtr& config, const XmlDocPtr& caps) {
  if (postToGuiThread(this, [config, caps](DeviceVideoConfigPage& page) { page.parseConfig(config, caps); })) return;
  if (!config) return;
  config_ = config;
  if (caps) model_.readCaps(*caps);
  if (!model_.readConfig(*config)) return;

  listCodeStream_->clear();
  for (int id = 1; id <= model_.streamCount(); ++id) {
    const VideoStreamValues& values = model_.stream(id);
    QTreeWidgetItem* row = addStreamItem(id);
    QComboBox* resolution = comboAt(row, kResolutionColumn);
    fillTexts(resolution, model_.resolutionChoices(id), values.resolution);
    QComboBox* frameRate = comboAt(row, kFrameRateColumn);
    fillFrameRates(frameRate, model_.maxFrameRate(id, resolution->currentData().toString().toStdString()));
    const int rateIndex = indexOfRate(frameRate, values.frameRate);
    if (rateIndex >= 0) frameRate->setCurrentIndex(rateIndex);

    const QString encodeType = fromStd(values.encodeType);
    const QString bitRateType = fromStd(values.bitRateType);
    QComboBox* bitRateTypes = comboAt(row, kBitRateTypeColumn);
    fillTexts(bitRateTypes, model_.bitRateTypes(), values.bitRateType);
    bitRateTypes->setEnabled(isH264OrH265(encodeType));
    QComboBox* bitRate = comboAt(row, kBitRateColumn);
    fillTexts(bitRate, values.bitRateLists, values.maxBitRate);
    bitRate->setEnabled(!sameText(bitRateType, "VBR") && !sameText(encodeType, "mjpeg"));
    QComboBox* quality = comboAt(row, kQualityColumn);
    quality->clear();
    for (const std::string& entry : model_.qualities()) {
      quality->addItem(qualityText(fromStd(entry)), fromStd(entry));
      if (entry == values.quality) quality->setCurrentIndex(quality->count() - 1);
    }
    quality->setEnabled(sameText(bitRateType, "VBR"));
    gopEdit(row)->setText(QString::number(values.gop));
    fillTexts(comboAt(row, kEncodeTypeColumn), model_.encodeTypeChoices(id), values.encodeType);
    fillTexts(comboAt(row, kEncodeLevelColumn), model_.encodeLevelChoices(id), values.encodeLevel);
    if (id <= kReactingStreams) connectRow(row, id);
  }
  setEnabled(true);
  // The new cell widgets take the tree's style only when it is set again.
  listCodeStream_->setStyleSheet(listCodeStream_->styleSheet());
  fitColumns();
}

void DeviceVideoConfigPage::fitColumns() {
  // Each column as wide as its title or its widest choice, whichever is wider, so that no
  // resolution or quality is cut.
  QHeaderView* header = listCodeStream_->header();
  for (int column = 0; column < kColumnCount; ++column) {
    int width =
        header->fontMetrics().horizontalAdvance(listCodeStream_->headerItem()->text(column)) + kHeaderTextMargin;
    for (int i = 0; i < listCodeStream_->topLevelItemCount(); ++i) {
      if (const QWidget* cell = listCodeStream_->itemWidget(listCodeStream_->topLevelItem(i), column))
        width = std::max(width, cell->sizeHint().width());
    }
    listCodeStream_->setColumnWidth(column, width + kColumnPadding);
  }
}

void DeviceVideoConfigPage::connectRow(QTreeWidgetItem* row, int id) {
  using Slot = void (DeviceVideoConfigPage::*)(int);
  static constexpr std::array<Slot, kReactingStreams> kResolution = {
      &DeviceVideoConfigPage::on_resolution1_activated, &DeviceVideoConfigPage::on_resolution2_activated,
      &DeviceVideoConfigPage::on_resolution3_activated, &DeviceVideoConfigPage::on_resolution4_activated};
  static constexpr std::array<Slot, kReactingStreams> kBitRateType = {
      &DeviceVideoConfigPage::on_bitRateType1_activated, &DeviceVideoConfigPage::on_bitRateType2_activated,
      &DeviceVideoConfigPage::on_bitRateType3_activated, &DeviceVideoConfigPage::on_bitRateType4_activated};
  static constexpr std::array<Slot, kReactingStreams> kEncodeType = {
      &DeviceVideoConfigPage::on_encodeType1_activated, &DeviceVideoConfigPage::on_encodeType2_activated,
      &DeviceVideoConfigPage::on_encodeType3_activated, &DeviceVideoConfigPage::on_encodeType4_activated};
  const auto slot = static_cast<std::size_t>(id - 1);
  connect(comboAt(row, kResolutionColumn), &QComboBox::activated, this, kResolution[slot]);
  connect(comboAt(row, kBitRateTypeColumn), &QComboBox::activated, this, kBitRateType[slot]);
  connect(comboAt(row, kEncodeTypeColumn), &QComboBox::activated, this, kEncodeType[slot]);
}

void DeviceVideoConfigPage::parseSpecialProtocol(const XmlDocPtr& reply) {
  if (postToGuiThread(this, [reply](DeviceVideoConfigPage& page) { page.parseSpecialProtocol(reply); })) return;
  if (!reply) return;
  const std::optional<int> count = VideoStreamModel::specialResolutionCount(*reply);
  if (!count || *count <= 0) return;
  // The product shows only as many streams as it has main resolutions.
  while (listCodeStream_->topLevelItemCount() > *count) delete listCodeStream_->takeTopLevelItem(*count);
}

void DeviceVideoConfigPage::resolutionChanged(int streamId, int index) {
  QTreeWidgetItem* row = findStreamItem(streamId);
  QComboBox* resolution = comboAt(row, kResolutionColumn);
  QComboBox* frameRate = comboAt(row, kFrameRateColumn);
  if (!resolution || !frameRate) return;
  const std::string chosen = resolution->itemData(index).toString().toStdString();
  const int oldRate = frameRate->currentData().toInt();
  fillFrameRates(frameRate, model_.maxFrameRate(streamId, chosen));
  const int kept = indexOfRate(frameRate, oldRate);
  frameRate->setCurrentIndex(kept >= 0 ? kept : frameRate->count() - 1);
  requestBitRateList(streamId, row);
}

void DeviceVideoConfigPage::bitRateTypeChanged(int streamId, int index) {
  QTreeWidgetItem* row = findStreamItem(streamId);
  QComboBox* types = comboAt(row, kBitRateTypeColumn);
  if (!types) return;
  const QString type = types->itemData(index).toString();
  if (QComboBox* quality = comboAt(row, kQualityColumn)) quality->setEnabled(sameText(type, "VBR"));
  if (QComboBox* bitRate = comboAt(row, kBitRateColumn)) bitRate->setEnabled(sameText(type, "CBR"));
}

void DeviceVideoConfigPage::encodeTypeChanged(int streamId, int index) {
  QTreeWidgetItem* row = findStreamItem(streamId);
  QComboBox* encodeTypes = comboAt(row, kEncodeTypeColumn);
  QComboBox* levels = comboAt(row, kEncodeLevelColumn);
  if (!encodeTypes || !levels) return;
  const QString type = encodeTypes->itemData(index).toString();
  if (sameText(type, "h265")) selectComboData(levels, QStringLiteral("mainProfile"));
  QComboBox* bitRateTypes = comboAt(row, kBitRateTypeColumn);
  if (sameText(type, "mjpeg") && bitRateTypes) {
    // A picture-by-picture stream has no constant rate to keep.
    selectComboData(bitRateTypes, QStringLiteral("VBR"));
    bitRateTypeChanged(streamId, bitRateTypes->currentIndex());
  }
  if (bitRateTypes) bitRateTypes->setEnabled(isH264OrH265(type));
  requestBitRateList(streamId, row);
}

void DeviceVideoConfigPage::requestBitRateList(int streamId, QTreeWidgetItem* row) {
  if (!row) row = findStreamItem(streamId);
  const QComboBox* resolution = comboAt(row, kResolutionColumn);
  const QComboBox* encodeType = comboAt(row, kEncodeTypeColumn);
  if (!resolution || !encodeType || mac_.isEmpty()) return;
  std::string user;
  zyr::SecretText password;
  if (host_) host_->getBatchUserPassword(user, password);
  const QPointer<DeviceVideoConfigPage> page(this);
  zyr::DeviceManager::instance().getBitRateListsAsync(
      mac_.toStdString(), user, password.get(), streamId, resolution->currentData().toString().toStdString(),
      encodeType->currentData().toString().toStdString(),
      [page, streamId](const std::string& replyMac, int status, const XmlDocPtr& reply) {
        if (status != kHttpOk) return;
        const QByteArray mac = QByteArray::fromStdString(replyMac);
        zyr::MainThread::instance()->doClosureTask([page, streamId, mac, reply] {
          DeviceVideoConfigPage* alive = page.data();
          if (!alive) return;
          // The list belongs to the camera it was asked of; another one may be shown now.
          if (QString::fromUtf8(mac).compare(QString::fromUtf8(alive->mac_), Qt::CaseInsensitive) != 0) {
            ZYR_LOG(1, "bit rates of %s dropped: another device is shown", mac.constData());
            return;
          }
          alive->parseBitRateList(streamId, reply);
        });
      });
}

void DeviceVideoConfigPage::parseBitRateList(int streamId, const XmlDocPtr& reply) {
  if (postToGuiThread(this, [streamId, reply](DeviceVideoConfigPage& page) { page.parseBitRateList(streamId, reply); }))
    return;
  QComboBox* bitRate = comboAt(findStreamItem(streamId), kBitRateColumn);
  if (!bitRate || !reply) return;
  const QString remembered = bitRate->currentData().toString();
  const std::optional<std::vector<std::string>> list = VideoStreamModel::bitRateList(*reply);
  // An empty list would leave the stream without any rate to send.
  if (!list || list->empty()) return;
  bitRate->clear();
  int selected = -1;
  for (const std::string& item : *list) {
    bitRate->addItem(fromStd(item), fromStd(item));
    if (selected < 0 && fromStd(item) == remembered) selected = bitRate->count() - 1;
  }
  bitRate->setCurrentIndex(selected >= 0 ? selected : bitRate->count() - 1);
}

int DeviceVideoConfigPage::checkConfig() const {
  const int rows = listCodeStream_->topLevelItemCount();
  if (rows == 0) return kNoRows;
  for (int i = 0; i < rows; ++i) {
    QTreeWidgetItem* row = listCodeStream_->topLevelItem(i);
    const QComboBox* frameRate = comboAt(row, kFrameRateColumn);
    const QLineEdit* gop = gopEdit(row);
    const std::int64_t rate = frameRate ? frameRate->currentText().toInt() : 0;
    // Without a frame rate there is no GOP that fits.
    if (rate <= 0) return kNoFrameRate;
    const std::int64_t frames = gop ? gop->text().toInt() : 0;
    if (frames < rate || frames > kMaxGopSeconds * rate) return kGopOutOfRange;
  }
  return kValid;
}

bool DeviceVideoConfigPage::buildConfigXml(CMarkupSTL& doc) const {
  if (!config_) return false;
  doc = *config_;
  doc.ResetPos();
  if (!doc.FindElem("config")) return false;
  doc.IntoElem();
  doc.ResetMainPos();
  if (doc.FindElem("streams")) {
    doc.IntoElem();
    while (doc.FindElem("item")) {
      bool number = false;
      const int id = QString::fromStdString(doc.GetAttrib("id")).toInt(&number, 10);
      QTreeWidgetItem* row = number ? findStreamItem(id) : nullptr;
      if (!row) continue;
      doc.IntoElem();
      std::string entry;
      if (currentEntry(comboAt(row, kResolutionColumn), entry)) setElemText(doc, "resolution", entry, true);
      const QComboBox* frameRate = comboAt(row, kFrameRateColumn);
      if (frameRate && frameRate->currentIndex() >= 0)
        setElemText(doc, "frameRate", frameRate->currentText().toStdString(), true);
      if (currentEntry(comboAt(row, kBitRateTypeColumn), entry)) setElemText(doc, "bitRateType", entry, true);
      if (currentEntry(comboAt(row, kBitRateColumn), entry)) setElemText(doc, "maxBitRate", entry, true);
      if (currentEntry(comboAt(row, kQualityColumn), entry)) setElemText(doc, "quality", entry, true);
      if (const QLineEdit* gop = gopEdit(row)) setElemInt(doc, "GOP", gop->text().toInt(), true);
      if (currentEntry(comboAt(row, kEncodeTypeColumn), entry)) setElemText(doc, "encodeType", entry, true);
      if (currentEntry(comboAt(row, kEncodeLevelColumn), entry)) setElemText(doc, "encodeLevel", entry, true);
      doc.OutOfElem();
    }
    doc.OutOfElem();
  }
  doc.OutOfElem();
  return true;
}

void DeviceVideoConfigPage::on_resolution1_activated(int index) { resolutionChanged(1, index); }
void DeviceVideoConfigPage::on_resolution2_activated(int index) { resolutionChanged(2, index); }
void DeviceVideoConfigPage::on_resolution3_activated(int index) { resolutionChanged(3, index); }
void DeviceVideoConfigPage::on_resolution4_activated(int index) { resolutionChanged(4, index); }
void DeviceVideoConfigPage::on_bitRateType1_activated(int index) { bitRateTypeChanged(1, index); }
void DeviceVideoConfigPage::on_bitRateType2_activated(int index) { bitRateTypeChanged(2, index); }
void DeviceVideoConfigPage::on_bitRateType3_activated(int index) { bitRateTypeChanged(3, index); }
void DeviceVideoConfigPage::on_bitRateType4_activated(int index) { bitRateTypeChanged(4, index); }
void DeviceVideoConfigPage::on_encodeType1_activated(int index) { encodeTypeChanged(1, index); }
void DeviceVideoConfigPage::on_encodeType2_activated(int index) { encodeTypeChanged(2, index); }
void DeviceVideoConfigPage::on_encodeType3_activated(int index) { encodeTypeChanged(3, index); }
void DeviceVideoConfigPage::on_encodeType4_activated(int index) { encodeTypeChanged(4, index); }

void DeviceVideoConfigPage::on_btnSet_clicked() { emit setConfiguration(); }
