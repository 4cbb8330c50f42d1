#include "platform/search/DrelixSearchResult.h"

#include <utility>

namespace {

// The name of the document's first element, read without parsing the rest.
std::string_view rootElementName(std::string_view document) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (document.substr(0, kByteOrderMark.size()) == kByteOrderMark) document.remove_prefix(kByteOrderMark.size());
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  for (;;) {
    while (!document.empty() && isSpace(document.front())) document.remove_prefix(1);
    if (document.size() < 2 || document.front() != '<') return {};
    // A declaration, processing instruction, comment or doctype comes before the root.
    std::string_view closing;
    if (document.substr(0, 2) == "<?")
      closing = "?>";
    else if (document.substr(0, 4) == "<!--")
      closing = "-->";
    else if (document[1] == '!')
      closing = ">";
    if (closing.empty()) break;
    const std::size_t end = document.find(closing, 2);
    if (end == std::string_view::npos) return {};
    document.remove_prefix(end + closing.size());
  }
  document.remove_prefix(1);
  std::size_t length = 0;
  while (length < document.size() && !isSpace(document[length]) && document[length] != '>' && document[length] != '/')
    ++length;
  return length < document.size() ? document.substr(0, length) : std::string_view();
}

// Whether no element lies deeper than maxDepth: a device's document is a few levels deep, and one
// nested thousands deep only costs every parser after us.
// A plain walk: tags and texts are a few bytes each, shorter than a library search pays off for.
bool nestedWithin(std::string_view document, int maxDepth) {
  int depth = 0;
  const char* p = document.data();
  const char* const end = p + document.size();
  for (;;) {
    while (p < end && *p != '<') ++p;
    if (p == end) return true;
    const char* close = p + 1;
    while (close < end && *close != '>') ++close;
    if (close == end) return true;
    const char kind = p[1];
    if (kind == '/')
      --depth;
    else if (kind != '?' && kind != '!' && close[-1] != '/' && ++depth > maxDepth)
      return false;
    p = close + 1;
  }
}

}  // namespace

// A truncated document is refused here, before it is stored and handed on: its end tag is missing.
bool DrelixSearchResult::accepts(std::string_view document) {
  if (rootElementName(document) != "multicastSearchResult" || !nestedWithin(document, kMaxDepth)) return false;
  while (!document.empty() && std::string_view(" \t\r\n").find(document.back()) != std::string_view::npos)
    document.remove_suffix(1);
  constexpr std::string_view kEnd = "</multicastSearchResult>";
  return document.size() >= kEnd.size() && document.substr(document.size() - kEnd.size()) == kEnd;
}

// The running time grows with every answer; it alone is no change of the device. Compared in
// place, so no second copy of a body is made or kept.
bool DrelixSearchResult::sameApartFromRunningTime(std::string_view a, std::string_view b) {
  const auto split = [](std::string_view document) {
    const std::size_t open = document.find("<runningTime");
    if (open == std::string_view::npos) return std::pair(document, std::string_view());
    const std::size_t close = document.find("</runningTime>", open);
    if (close == std::string_view::npos) return std::pair(document, std::string_view());
    return std::pair(document.substr(0, open), document.substr(close));
  };
  return split(a) == split(b);
}
