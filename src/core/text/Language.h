#pragma once

#include <QHash>
#include <QString>
#include <memory>
#include <shared_mutex>

namespace zyr {

// The language table: every text the user sees is looked up by its key ("IDCS_..." or
// "IDS_...") in the group [text] of one language file, chosen at program start through
// language/LanguageIndex.ini. Texts are read as they stand in the file (commas and "="
// inside a text are kept); "\n" and "\t" written in a text become a line break and a tab.
class Language {
 public:
  static Language& instance();

  Language() = default;

  // Picks the language (the given id; else the index's selection; else the system locale),
  // opens its file and returns true; a missing file still gives true, with empty texts.
  bool load(int languageId, const QString& resourceFolder, const QString& languageFile);
  // As load, with the locale name ("zh_CN") given instead of read from the system.
  bool loadWithLocale(int languageId, const QString& resourceFolder, const QString& languageFile,
                      const QString& localeName);
  void unload();

  // Empty for a null or empty key, an unknown key, or when no file is loaded.
  QString text(const char* key) const;
  // An absolute name as it is; otherwise the first existing file of the resource folder
  // and the working directory, else the name in the program's folder.
  QString resolvePath(const QString& name) const;

  QString resourceFolder() const;
  int languageId() const;
  QString languageFilePath() const;

  static constexpr int kEnglish = 1033;
  static constexpr int kChineseSimplified = 2052;
  static constexpr int kChineseTraditional = 1028;
  static constexpr int kRussian = 1049;

 private:
  mutable std::shared_mutex mutex_;
  QString resourceFolder_;
  int languageId_ = kEnglish;
  QString filePath_;
  std::unique_ptr<QHash<QString, QString>> texts_;
};

}  // namespace zyr
