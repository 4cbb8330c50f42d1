#include "core/text/Language.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <mutex>

#include "core/text/IniDocument.h"
#include "core/text/StringUtil.h"

namespace zyr {

namespace {

QString applicationDir() { return QDir::cleanPath(QString::fromStdString(moduleFolder())); }

IniDocument readIni(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return IniDocument();
  return IniDocument(file.readAll().toStdString());
}

// A "0x" prefix in any case selects base 16; text that is not a number gives 0.
int parseLanguageId(QString text) {
  text = text.trimmed();
  bool ok = false;
  const int value =
      text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toInt(&ok, 16) : text.toInt(&ok, 10);
  return ok ? value : 0;
}

int idFromLocale(const QString& localeName) {
  if (localeName == QLatin1String("zh_CN")) return Language::kChineseSimplified;
  if (localeName == QLatin1String("zh_TW") || localeName == QLatin1String("zh_HK") ||
      localeName == QLatin1String("zh_SG"))
    return Language::kChineseTraditional;
  if (localeName.contains(QLatin1String("ru_"))) return Language::kRussian;
  return Language::kEnglish;
}

QString unescape(const QString& raw) {
  QString out;
  out.reserve(raw.size());
  for (qsizetype i = 0; i < raw.size(); ++i) {
    if (raw[i] == QLatin1Char('\\') && i + 1 < raw.size()) {
      const QChar next = raw[i + 1];
      if (next == QLatin1Char('n')) {
        out += QLatin1Char('\n');
        ++i;
        continue;
      }
      if (next == QLatin1Char('t')) {
        out += QLatin1Char('\t');
        ++i;
        continue;
      }
      if (next == QLatin1Char('\\')) {
        out += QLatin1Char('\\');
        ++i;
        continue;
      }
    }
    out += raw[i];
  }
  return out;
}

}  // namespace

Language& Language::instance() {
  static Language language;
  return language;
}

bool Language::load(int languageId, const QString& resourceFolder, const QString& languageFile) {
  return loadWithLocale(languageId, resourceFolder, languageFile, QLocale::system().name());
}

bool Language::loadWithLocale(int languageId, const QString& resourceFolder, const QString& languageFile,
                              const QString& localeName) {
  QString folder = resourceFolder;
  if (folder.isEmpty())
    folder = applicationDir();
  else if (QDir::isRelativePath(folder))
    folder = QDir(applicationDir()).absoluteFilePath(folder);
  folder = QDir::cleanPath(folder);
  {
    std::unique_lock<std::shared_mutex> guard(mutex_);
    resourceFolder_ = folder;
  }

  const IniDocument index = readIni(resolvePath(QStringLiteral("language/LanguageIndex.ini")));
  int id = languageId;
  if (id == -1 || id == 0)
    id = parseLanguageId(QString::fromStdString(index.value("info", "languagesSel").value_or(std::string())));
  if (id == -1 || id == 0) id = idFromLocale(localeName);

  QString name = languageFile;
  if (name.isEmpty()) {
    const QString key = QStringLiteral("0x%1").arg(id & 0xFFFF, 4, 16, QLatin1Char('0'));
    name = QString::fromStdString(index.value("languages", key.toStdString()).value_or(std::string())).trimmed();
  }
  if (name.isEmpty())
    name = localeName == QLatin1String("zh_CN") ? QStringLiteral("Chinese (PRC)")
                                                : QStringLiteral("English (United States)");
  name = name.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive) ? QStringLiteral("language/%1").arg(name)
                                                                   : QStringLiteral("language/%1.ini").arg(name);
  const QString path = resolvePath(name);

  auto texts = std::make_unique<QHash<QString, QString>>();
  const IniDocument file = readIni(path);
  for (const std::string& key : file.keys("text"))
    texts->insert(QString::fromStdString(key),
                  unescape(QString::fromUtf8(file.value("text", key).value_or(std::string()))));

  std::unique_lock<std::shared_mutex> guard(mutex_);
  languageId_ = id;
  filePath_ = path;
  texts_ = std::move(texts);
  return true;
}

void Language::unload() {
  std::unique_lock<std::shared_mutex> guard(mutex_);
  texts_.reset();
  filePath_.clear();
}

QString Language::text(const char* key) const {
  if (!key || !*key) return QString();
  std::shared_lock<std::shared_mutex> guard(mutex_);
  if (!texts_) return QString();
  return texts_->value(QString::fromUtf8(key));
}

QString Language::resolvePath(const QString& name) const {
  if (name.isEmpty()) return QString();
  if (QDir::isAbsolutePath(name)) return QFileInfo(name).absoluteFilePath();
  const QString inResources = QDir(resourceFolder()).filePath(name);
  if (!resourceFolder().isEmpty() && QFileInfo::exists(inResources)) return QDir::cleanPath(inResources);
  const QString inWorkingDir = QDir::current().filePath(name);
  if (QFileInfo::exists(inWorkingDir)) return QDir::cleanPath(inWorkingDir);
  return QDir::cleanPath(QDir(applicationDir()).filePath(name));
}

QString Language::resourceFolder() const {
  std::shared_lock<std::shared_mutex> guard(mutex_);
  return resourceFolder_;
}

int Language::languageId() const {
  std::shared_lock<std::shared_mutex> guard(mutex_);
  return languageId_;
}

QString Language::languageFilePath() const {
  std::shared_lock<std::shared_mutex> guard(mutex_);
  return filePath_;
}

}  // namespace zyr
