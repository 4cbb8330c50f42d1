// Reading a device reply through the cursor against walking it with pugixml directly.
#include <pugixml.hpp>

#include "BenchSupport.h"
#include "core/text/CMarkupSTL.h"

namespace {

std::string reply() {
  std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<config version=\"1.0\"><image>";
  for (int i = 0; i < 200; ++i)
    doc += "<item" + std::to_string(i) + " type=\"int32\">" + std::to_string(i) + "</item" + std::to_string(i) + ">";
  return doc + "</image></config>";
}

void CursorRead(benchmark::State& state) {
  const std::string doc = reply();
  for (auto _ : state) {
    CMarkupSTL xml(doc);
    long sum = 0;
    xml.FindElem("config");
    xml.IntoElem();
    xml.FindElem("image");
    xml.IntoElem();
    while (xml.FindElem()) sum += std::atoi(xml.GetData().c_str());
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CursorRead);

void PugiRead(benchmark::State& state) {
  const std::string doc = reply();
  for (auto _ : state) {
    pugi::xml_document xml;
    xml.load_buffer(doc.data(), doc.size(), pugi::parse_default | pugi::parse_declaration);
    long sum = 0;
    for (auto n : xml.child("config").child("image").children()) sum += n.text().as_int();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PugiRead);

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::runAndSummarize(argc, argv, [](const benchsupport::Runs& runs) {
    const double ours = runs.at("CursorRead").itemsPerSecond;
    const double bare = runs.at("PugiRead").itemsPerSecond;
    benchsupport::figure("xml cursor read", ours, "docs/s");
    benchsupport::figure("xml pugixml read", bare, "docs/s");
    benchsupport::ratio("xml cursor read", ours, bare);
  });
}
