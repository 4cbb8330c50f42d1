// The find / into / out walk over a 1 MiB device document through the cursor, against the same
// walk with pugixml directly: each parses the text and sums one value of every item. The two
// run in alternating blocks of half a second; each figure is the median.
#include <chrono>
#include <cstdlib>
#include <pugixml.hpp>
#include <string>

#include "BenchSupport.h"
#include "core/text/CMarkupSTL.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kDocumentBytes = 1u << 20;
constexpr int kBlocks = 7;
constexpr auto kBlockTime = std::chrono::milliseconds(500);

// A reply of the size a large device configuration reaches: items with a few fields each.
std::string deviceDocument() {
  std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<config version=\"1.0\"><image>";
  for (int i = 0; doc.size() < kDocumentBytes; ++i) {
    const std::string n = std::to_string(i);
    doc += "<item id=\"" + n + "\"><name>channel " + n + "</name><type>int32</type><min>0</min><max>255</max><value>" +
           n + "</value></item>";
  }
  return doc + "</image></config>";
}

long cursorWalk(const std::string& text) {
  CMarkupSTL xml(text);
  long sum = 0;
  xml.FindElem("config");
  xml.IntoElem();
  xml.FindElem("image");
  xml.IntoElem();
  while (xml.FindElem("item")) {
    xml.IntoElem();
    if (xml.FindElem("value")) sum += std::atol(xml.GetData().c_str());
    xml.OutOfElem();
  }
  return sum;
}

long pugiWalk(const std::string& text) {
  pugi::xml_document xml;
  xml.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_declaration);
  long sum = 0;
  for (pugi::xml_node item : xml.child("config").child("image").children("item"))
    sum += item.child("value").text().as_llong();
  return sum;
}

// Documents per second for at least kBlockTime.
template <typename Walk>
double block(const std::string& text, Walk walk) {
  const auto began = Clock::now();
  long documents = 0;
  while (Clock::now() - began < kBlockTime) {
    benchmark::DoNotOptimize(walk(text));
    ++documents;
  }
  return documents / std::chrono::duration<double>(Clock::now() - began).count();
}

}  // namespace

int main() {
  const std::string text = deviceDocument();
  if (cursorWalk(text) != pugiWalk(text)) {
    std::printf("xml bench: the two walks disagree\n");
    return 1;
  }
  benchsupport::printLoad("before");
  const std::vector<double> rates = benchsupport::interleave(
      {[&] { return block(text, cursorWalk); }, [&] { return block(text, pugiWalk); }}, kBlocks);
  benchsupport::figure("xml cursor walk, 1 MiB", rates[0], "docs/s");
  benchsupport::figure("xml pugixml walk, 1 MiB", rates[1], "docs/s");
  benchsupport::ratio("xml cursor walk, 1 MiB", rates[0], rates[1]);
  return 0;
}
