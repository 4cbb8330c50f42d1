/*
 * Splits an INI text into lines, tags each as header, key line or neither, and answers lookups and
 * edits by line index. parse() fills the line list through parseLine(); findSection() turns a
 * section name into the indexes where its bodies start, and findKey() walks from those to the key
 * line. Edits replace, insert or erase whole lines and leave the raw text of the others alone, so
 * text() can join them again. An index holds only until the next insert or erase.
 */
#include "core/text/IniDocument.h"

namespace zyr {

namespace {

constexpr std::size_t npos = std::string::npos;
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Folds A-Z alone and compares all other bytes as they are, so "PORT" matches "port" but accented
// UTF-8 letters must match exactly.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string trimBlanks(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  return std::string(text.substr(b, e - b));
}

}  // namespace

IniDocument::Line IniDocument::parseLine(std::string raw) {
  Line line;
  line.raw = std::move(raw);
  const std::string body = trimBlanks(line.raw);
  if (body.empty() || body[0] == ';' || body[0] == '#') return line;
  if (body[0] == '[') {
    const std::size_t close = body.find(']');
    if (close != npos) {
      line.isSection = true;
      // Text after the bracket is ignored: in "[Net] x" close is 4, so three characters from index
      // 1 give "Net".
      line.section = trimBlanks(std::string_view(body).substr(1, close - 1));
    }
    return line;
  }
  const std::size_t eq = body.find('=');
  if (eq == npos) return line;
  line.key = trimBlanks(std::string_view(body).substr(0, eq));
  line.isKey = !line.key.empty();
  return line;
}

void IniDocument::parse(std::string_view text) {
  lines_.clear();
  bom_ = text.substr(0, kBom.size()) == kBom;
  if (bom_) text.remove_prefix(kBom.size());
  crlf_ = text.find("\r\n") != npos;
  endsWithNewline_ = text.empty() || text.back() == '\n';
  std::size_t start = 0;
  // A final LF adds no empty line: for "a=1" and a LF, start becomes 4, the size, and the loop
  // ends; endsWithNewline_ remembers the LF.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == npos) end = text.size();
    std::string_view raw = text.substr(start, end - start);
    const bool carriageReturn = !raw.empty() && raw.back() == '\r';
    if (carriageReturn) raw.remove_suffix(1);
    lines_.push_back(parseLine(std::string(raw)));
    // Only a last line can end in a CR without a LF after it.
    lines_.back().carriageReturn = carriageReturn && end == text.size();
    start = end + 1;
  }
}

std::string IniDocument::text() const {
  std::string out;
  if (bom_) out += kBom;
  const char* eol = crlf_ ? "\r\n" : "\n";
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    out += lines_[i].raw;
    const bool lineEnd = i + 1 < lines_.size() || endsWithNewline_;
    // A CR of no line end goes back where it was, unless a CR LF written after the line gives it
    // back; either way the line reads again as it read.
    if (lines_[i].carriageReturn && !(lineEnd && crlf_)) out += '\r';
    if (lineEnd) out += eol;
  }
  return out;
}

std::vector<std::size_t> IniDocument::findSection(std::string_view section) const {
  const std::string name = trimBlanks(section);
  std::vector<std::size_t> bodies;
  // Index 0 equals lines_.size() in an empty document, so users of a body test the bound before
  // reading.
  if (name.empty()) bodies.push_back(0);
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].isSection && sameName(lines_[i].section, name)) bodies.push_back(i + 1);
  return bodies;
}

std::size_t IniDocument::findKey(const std::vector<std::size_t>& bodies, std::string_view key) const {
  for (std::size_t body : bodies)
    for (std::size_t i = body; i < lines_.size() && !lines_[i].isSection; ++i)
      if (lines_[i].isKey && sameName(lines_[i].key, key)) return i;
  return npos;
}

std::optional<std::string> IniDocument::value(std::string_view section, std::string_view key) const {
  const std::size_t k = findKey(findSection(section), key);
  if (k == npos) return std::nullopt;
  const std::string& raw = lines_[k].raw;
  // A key line holds a "=", so find() succeeds; cutting at the first one reads "a=b=c" as "b=c".
  return trimBlanks(std::string_view(raw).substr(raw.find('=') + 1));
}

bool IniDocument::isStorable(std::string_view section, std::string_view key, std::string_view value) {
  // A NUL would make the file read as binary, so it is refused with the line ends.
  const auto hasLineEnd = [](std::string_view t) { return t.find_first_of(std::string_view("\r\n\0", 3)) != npos; };
  if (hasLineEnd(section) || hasLineEnd(key) || hasLineEnd(value)) return false;
  if (section.find(']') != npos) return false;
  // parseLine() trims the keys it stores and findKey() does not trim the one it is given, so a key
  // with outer blanks would not be found again.
  const std::string name = trimBlanks(key);
  return !name.empty() && name == key && key.find('=') == npos && key[0] != '[' && key[0] != ';' && key[0] != '#';
}

bool IniDocument::setValue(std::string_view section, std::string_view key, std::string_view value) {
  if (!isStorable(section, key, value)) return false;
  std::vector<std::size_t> bodies = findSection(section);
  const std::size_t k = findKey(bodies, key);
  if (k != npos) {
    // The file's spelling of the key stays, but blanks around it go: "Port = 80" set to 81 through
    // "port" becomes "Port=81".
    lines_[k] = parseLine(lines_[k].key + "=" + std::string(value));
    return true;
  }
  if (bodies.empty()) {
    // A new header gets a blank line above it unless the text is empty or already ends in a blank
    // line.
    if (!lines_.empty() && !trimBlanks(lines_.back().raw).empty()) lines_.push_back(parseLine(std::string()));
    lines_.push_back(parseLine("[" + trimBlanks(section) + "]"));
    bodies.push_back(lines_.size());
  }
  // After the section's last key line, so that blank lines and comments before the next
  // section stay where they are.
  std::size_t insertAt = bodies.front();
  // With the header on index 3, keys on 4 and 5 and a blank line on 6, insertAt ends at 6; a
  // section without keys takes the new line right below its header.
  for (std::size_t i = bodies.front(); i < lines_.size() && !lines_[i].isSection; ++i)
    if (lines_[i].isKey) insertAt = i + 1;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt),
                parseLine(std::string(key) + "=" + std::string(value)));
  endsWithNewline_ = true;
  return true;
}

bool IniDocument::removeKey(std::string_view section, std::string_view key) {
  const std::size_t k = findKey(findSection(section), key);
  if (k == npos) return false;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(k));
  return true;
}

std::vector<std::string> IniDocument::keys(std::string_view section) const {
  std::vector<std::string> out;
  for (std::size_t body : findSection(section))
    for (std::size_t i = body; i < lines_.size() && !lines_[i].isSection; ++i)
      if (lines_[i].isKey) out.push_back(lines_[i].key);
  return out;
}

// One name per header, so a repeated section is listed repeatedly and keys above the first header
// add no entry.
std::vector<std::string> IniDocument::sections() const {
  std::vector<std::string> out;
  for (const Line& line : lines_)
    if (line.isSection) out.push_back(line.section);
  return out;
}

}  // namespace zyr
