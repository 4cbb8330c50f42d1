// libFuzzer target: a profile (app.ini, the user's profile, a language file or the language
// index) as a user or an installer may leave it. The input is the file's text, then, after NUL
// bytes, a section, a key and a value to store. What the file holds must read the same after
// writing it out again; a stored value must read back as stored, also from the text written;
// the profile reader and the language table take the same file without harm, and as app.ini it
// gives search and upgrade settings within their ranges.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "../../fuzz/FuzzProfiles.h"
#include "core/text/IniDocument.h"
#include "core/text/IniFile.h"
#include "core/text/Language.h"
#include "device/upgrade/UpgradeSettings.h"
#include "platform/search/DrelixSearchSettings.h"

namespace {

void check(bool promise) {
  if (!promise) __builtin_trap();
}

std::string folder_;

std::string trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return std::string(text);
}

void writeFile(const std::string& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The keys of every section read the same in both documents. Each look-up walks the text, so
// the first keys of a section stand for the rest.
void checkSameValues(const zyr::IniDocument& a, const zyr::IniDocument& b) {
  constexpr std::size_t kKeysPerSection = 32;
  for (const std::string& section : a.sections()) {
    const std::vector<std::string> keys = a.keys(section);
    for (std::size_t i = 0; i < keys.size() && i < kKeysPerSection; ++i)
      check(a.value(section, keys[i]) == b.value(section, keys[i]));
  }
}

// Through the profile reader, which reads the file again for every key: a few keys are enough.
// A file that is no 8-bit text (a UTF-16 one) is refused whole, and every key reads its default.
void readThroughProfile(const zyr::IniDocument& doc) {
  constexpr int kKeysRead = 8;
  const std::string refused("\0refused", 8);  // no value holds a NUL
  zyr::IniFile file(folder_ + "/profile.ini");
  int left = kKeysRead;
  for (const std::string& section : doc.sections()) {
    for (const std::string& key : doc.keys(section)) {
      if (left-- == 0) return;
      const std::string read = file.readStringA(key, refused, section);
      check(read == refused || read == doc.value(section, key).value_or(std::string()));
      file.readInt(key, 0, section);
      file.readInt64(key, 0, section);
      file.readBool(key, false, section);
      file.readDouble(key, 0.0, section);
      file.readString(key, std::wstring(), section);
      std::vector<std::string> list;
      file.readListA(key, list, section, ",");
    }
  }
}

// The settings the program takes from app.ini: each within the range it promises, whatever the file.
void readAsAppProfile() {
  const DrelixSearchSettings search = DrelixSearchSettings::fromProfile(zyr::appIniFile());
  check(search.searchPort >= 1 && search.replyPort >= 1 && search.ttl >= 1 && search.ttl <= 255);
  check(search.passMinMs >= 10 && search.passMinMs <= search.passMaxMs && search.passMaxMs <= 4500);
  check(search.passQuietMs >= 10 && search.missedPassesForGone >= 1 && search.requestTimeoutMs >= 10);
  check(search.requestRetryMs >= 10 && search.activateTimeoutMs >= 10 && search.activateTimeoutMs <= 5000);
  check(search.receiveBufferBytes >= 64 * 1024 && search.receiveQueueBytes >= 64 * 1024);
  check(search.deviceDocumentBytes >= 64 * 1024);
  const UpgradeSettings upgrade = UpgradeSettings::load();
  for (const int value :
       {upgrade.tryMaxCount, upgrade.tryMaxCountSingle, upgrade.upgradeModeMs, upgrade.progressMs, upgrade.completeMs,
        upgrade.offlineMs, upgrade.rebootMs, upgrade.ip2ChangeMs, upgrade.retryPauseMs, upgrade.upgradeModeSettleMs,
        upgrade.connectMs, upgrade.pollMs, upgrade.probeMs, upgrade.offlineAfterMs, upgrade.ip2PollMs})
    check(value >= 0);
}

void readThroughLanguage(const zyr::IniDocument& doc) {
  zyr::Language language;
  language.loadWithLocale(0, QString::fromStdString(folder_), QStringLiteral("fuzz"), QStringLiteral("en_US"));
  for (const std::string& key : doc.keys("text")) language.text(key.c_str());
  language.text(nullptr);
  language.text("");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  folder_ = useScratchProfiles();
  std::filesystem::create_directories(folder_ + "/language");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  std::size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t cut = input.find('\0', at);
    if (cut == std::string_view::npos) break;
    parts.push_back(input.substr(at, cut - at));
    at = cut + 1;
  }
  parts.push_back(input.substr(at));
  const std::string_view text = parts.front();

  const zyr::IniDocument doc(text);
  const std::string written = doc.text();
  const zyr::IniDocument reread(written);
  check(reread.text() == written);
  checkSameValues(doc, reread);
  checkSameValues(reread, doc);

  writeFile(folder_ + "/profile.ini", text);
  readThroughProfile(doc);
  writeFile(folder_ + "/app.ini", text);
  readAsAppProfile();
  writeFile(folder_ + "/language/fuzz.ini", text);
  writeFile(folder_ + "/language/LanguageIndex.ini", text);
  readThroughLanguage(doc);

  if (parts.size() == 4) {
    const std::string_view section = parts[1], key = parts[2], value = parts[3];
    zyr::IniDocument edited(text);
    const bool stored = edited.setValue(section, key, value);
    check(stored == zyr::IniDocument::isStorable(section, key, value));
    if (stored) {
      check(edited.value(section, key) == trimmed(value));
      const zyr::IniDocument again(edited.text());
      check(again.value(section, key) == trimmed(value));
      // Every other key reads as before (the stored one may stand in several spellings).
      for (const std::string& s : doc.sections()) {
        const std::vector<std::string> keys = doc.keys(s);
        for (std::size_t i = 0; i < keys.size() && i < 32; ++i)
          if (edited.value(s, keys[i]) != doc.value(s, keys[i]))
            check(edited.value(s, keys[i]) == edited.value(section, key));
      }
    }
  }
  return 0;
}
