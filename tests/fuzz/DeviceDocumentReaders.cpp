/*
 * Hands one reply document to the program's own parser for the chosen kind and checks what comes
 * out of it. Each helper holds the checks for one kind. A check that fails traps, which ends the
 * process on the input that caused it, and a reader without checks only has to return. Helpers
 * work on local values, except that the image reader keeps one record from call to call.
 */
#include "DeviceDocumentReaders.h"

#include <QString>
#include <string>
#include <vector>

#include "app/batches/SecurityQuestionDocument.h"
#include "app/model/MacKey.h"
#include "core/crypto/Wiped.h"
#include "device/http/DeviceInfoDocument.h"
#include "pages/image/ImageConfigEntity.h"
#include "pages/osd/OsdDocument.h"
#include "pages/time/DateTimeDocument.h"
#include "pages/time/DstRule.h"
#include "pages/time/TimeZoneDocument.h"
#include "pages/video/VideoStreamModel.h"

namespace fuzzdocs {

namespace {

// Unlike assert, the trap stays in when NDEBUG is defined, so the checks hold in optimised builds
// too.
void check(bool promise) {
  if (!promise) __builtin_trap();
}

void readDeviceInfo(CMarkupSTL& reply) {
  const std::string mac = DeviceInfoDocument::field(reply, "mac");
  const std::string name = DeviceInfoDocument::field(reply, "deviceName");
  // The window compares the answering MAC by its key; a key is stable.
  const QString key = macKey(QString::fromStdString(mac));
  check(macKey(key) == key);
  (void)name;
}

void readImage(CMarkupSTL& reply) {
  ImageConfigEntity fresh;
  fresh.parse(reply);
  // Nothing of an earlier camera survives a parse: a record that read another reply first ends
  // up the same.
  static ImageConfigEntity reused;
  // The record carries over from the image inputs before this one, so a trap here may need those
  // inputs as well to show again.
  reused.parse(reply);
  check(reused == fresh);
}

void readVideo(CMarkupSTL& reply) {
  VideoStreamModel model;
  // The same reply goes through both readers, so a caps document also reaches the config reader
  // and the other way round.
  model.readCaps(reply);
  model.readConfig(reply);
  check(model.streamCount() >= 0 && model.streamCount() <= VideoStreamModel::kMaxStreams);
  // With two streams the ids run from 0 to 3: two more than there are streams, so stream() and the
  // choice lists also get ids that name none.
  for (int id = 0; id <= model.streamCount() + 1; ++id) {
    const VideoStreamValues& values = model.stream(id);
    for (const std::string& resolution : model.resolutionChoices(id)) model.maxFrameRate(id, resolution);
    model.maxFrameRate(id, values.resolution);
    model.encodeTypeChoices(id);
    model.encodeLevelChoices(id);
    if (const auto range = model.gopRange(id)) (void)range->first;
  }
  VideoStreamModel::specialResolutionCount(reply);
  VideoStreamModel::bitRateList(reply);
}

void readDateTime(CMarkupSTL& reply) {
  DateTimeDocument values;
  // A refused reply must leave all four values unset, not half filled.
  if (!values.read(reply)) check(!values.type && !values.ntpServer && !values.ntpSyncInterval && !values.currentTime);
  const QDateTime time = values.deviceTime();
  // Only this direction holds: a currentTime that is present may still give an invalid time.
  if (!values.currentTime) check(!time.isValid());
}

void readTimeZone(CMarkupSTL& reply) {
  TimeZoneDocument values;
  values.read(reply);
  for (const auto* rule : {&values.startTime, &values.endTime}) {
    if (!*rule) continue;
    int fields[4] = {1, 1, 0, 0};
    const int read = parseDstRule(**rule, fields[0], fields[1], fields[2], fields[3]);
    check(read >= 0 && read <= 4);
  }
  values.daylightMode();
}

void readOnScreenText(CMarkupSTL& reply) {
  OsdDocument values;
  values.read(reply);
}

void readSecurityQuestions(CMarkupSTL& reply) {
  const SecurityQuestionList questions = SecurityQuestionDocument::parseQuestions(reply);
  SecurityAnswerList answers;
  for (const SecurityQuestionItem& question : questions) {
    // Three answers at most, each the question's own text, so that whatever the reply holds also
    // goes through fillAnswers.
    if (answers.size() == 3) break;
    answers.push_back({question.id, zyr::SecretText(question.text.toStdString())});
  }
  // Without questions one made-up answer stands in, so that fillAnswers still runs on such a
  // reply.
  if (answers.empty()) answers.push_back({1, zyr::SecretText(std::string("answer"))});
  if (SecurityQuestionDocument::fillAnswers(reply, answers)) {
    // The request made from the reply must still be a document a device can read.
    CMarkupSTL request;
    check(request.SetDoc(reply.GetDoc()));
  }
}

}  // namespace

void readDeviceDocument(std::uint8_t kind, CMarkupSTL& reply) {
  // The modulo takes any byte: 9 gives 2, kVideo. Only kSecurityQuestions is left for the default.
  switch (kind % kDocumentKinds) {
    case kDeviceInfo:
      return readDeviceInfo(reply);
    case kImage:
      return readImage(reply);
    case kVideo:
      return readVideo(reply);
    case kDateTime:
      return readDateTime(reply);
    case kTimeZone:
      return readTimeZone(reply);
    case kOnScreenText:
      return readOnScreenText(reply);
    default:
      return readSecurityQuestions(reply);
  }
}

}  // namespace fuzzdocs
