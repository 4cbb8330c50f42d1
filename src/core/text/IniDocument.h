#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zyr {

// One INI text held as its lines, so that edits keep order, comments, blank lines and the
// line ends of the file. Section and key names match without regard to ASCII case;
// values are kept raw (no quoting, no escapes, no list splitting), trimmed of blanks.
// Section names are trimmed of blanks as well. The empty section name stands for the keys
// before the first section header (and for "[]" sections). A section that appears more than
// once is read as one, its first appearance taking new keys.
// Accepts a UTF-8 byte-order mark, CR LF or LF line ends, and ";" or "#" comment lines.
class IniDocument {
 public:
  IniDocument() = default;
  explicit IniDocument(std::string_view text) { parse(text); }

  void parse(std::string_view text);
  std::string text() const;

  std::optional<std::string> value(std::string_view section, std::string_view key) const;
  // Changes the key's line in place, or adds the key at the end of its section (the
  // section at the end of the text when it is new). Refuses (false, nothing changed) names
  // and values that would not read back as written: line ends or NUL, "=" or a leading "[", ";"
  // or "#" in a key, "]" in a section name.
  bool setValue(std::string_view section, std::string_view key, std::string_view value);
  static bool isStorable(std::string_view section, std::string_view key, std::string_view value);
  bool removeKey(std::string_view section, std::string_view key);
  std::vector<std::string> keys(std::string_view section) const;
  std::vector<std::string> sections() const;

 private:
  struct Line {
    std::string raw;      // the line as read, without its line end
    std::string section;  // for a section header: the name
    std::string key;      // for a key line: the key as written
    bool isSection = false;
    bool isKey = false;
    bool carriageReturn = false;  // a CR of no line end was taken off the end of the text
  };
  static Line parseLine(std::string raw);
  // The first line of each body of the section, in order of the text; the document's start
  // is the body of the unnamed section.
  std::vector<std::size_t> findSection(std::string_view section) const;
  // The key's line within one of the bodies, or npos.
  std::size_t findKey(const std::vector<std::size_t>& bodies, std::string_view key) const;

  std::vector<Line> lines_;
  bool bom_ = false;
  bool crlf_ = false;
  bool endsWithNewline_ = true;
};

}  // namespace zyr
