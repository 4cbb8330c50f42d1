// libFuzzer target: the XML cursor every device reply is read with, and the read helpers over
// it. The input is a document, then after a NUL byte a walk: each byte one cursor step, reading
// or writing. The cursor never leaves the document whatever the walk, and a document it holds
// (as read, or as the walk left it) writes out as text that reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/CMarkupSTL.h"
#include "core/text/XmlRead.h"

namespace {

void check(bool promise) {
  if (!promise) __builtin_trap();
}

// Element names of the device documents, and the walk's own.
constexpr const char* kNames[] = {nullptr,
                                  "config",
                                  "item",
                                  "enum",
                                  "types",
                                  "image",
                                  "time",
                                  "streams",
                                  "deviceInfo",
                                  "productInfo",
                                  "multicastSearchResult",
                                  "a",
                                  "b"};
constexpr std::size_t kNameCount = sizeof kNames / sizeof kNames[0];

void checkRoundTrip(const CMarkupSTL& doc) {
  const std::string text = doc.GetDoc();
  CMarkupSTL again;
  if (text.empty()) return;
  check(again.SetDoc(text));
  check(again.GetDoc() == text);
  const CMarkupSTL copy(doc);
  check(copy.GetDoc() == text);
}

void walk(CMarkupSTL& doc, std::string_view steps) {
  std::string text;
  int number = 0;
  std::vector<std::string> texts;
  std::vector<int> numbers;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::uint8_t step = static_cast<std::uint8_t>(steps[i]);
    // The current element's own name first: the walk can then find what the document holds.
    const std::string own = doc.GetTagName();
    const char* name = (step >> 4) == 0 && !own.empty() ? own.c_str() : kNames[(step >> 4) % kNameCount];
    switch (step & 0x0F) {
      case 0:
        doc.FindElem(name);
        break;
      case 1:
        doc.FindChildElem(name);
        break;
      case 2:
        doc.IntoElem();
        break;
      case 3:
        doc.OutOfElem();
        break;
      case 4:
        doc.ResetPos();
        break;
      case 5:
        doc.ResetMainPos();
        break;
      case 6:
        doc.ResetChildPos();
        break;
      case 7:
        text = doc.GetData() + doc.GetChildData() + doc.GetChildTagName();
        break;
      case 8:
        text = doc.GetAttrib("value") + doc.GetChildAttrib("id");
        break;
      case 9:
        zyr::xmlGetString(doc, text, name);
        break;
      case 10:
        zyr::xmlGetInt(doc, number, name);
        break;
      case 11:
        zyr::xmlGetStringList(doc, texts, name, "item");
        break;
      case 12:
        zyr::xmlGetIntList(doc, numbers, name, "enum");
        break;
      case 13:
        doc.AddElem(name ? name : "added", text, step & 0x10 ? CMarkupSTL::MNF_WITHCDATA : 0);
        break;
      case 14:
        doc.SetData(text, step & 0x10 ? CMarkupSTL::MNF_WITHCDATA : 0);
        break;
      default:
        doc.RemoveElem();
        break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\0');
  const std::string_view text = input.substr(0, cut);
  const std::string_view steps = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);

  CMarkupSTL doc;
  // A prolog without a root element is taken (requests start as one); text that is no XML
  // leaves nothing.
  if (!doc.SetDoc(text.data(), text.size())) check(!doc.IsWellFormed() && doc.GetDoc().empty());
  checkRoundTrip(doc);
  zyr::xmlLeadingInt(std::string(text));
  walk(doc, steps);
  checkRoundTrip(doc);
  return 0;
}
