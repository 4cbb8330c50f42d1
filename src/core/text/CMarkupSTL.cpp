#include "core/text/CMarkupSTL.h"

#include <vector>

namespace {

// The first element after `from` among its siblings, or its first child element when
// `firstChild`; any name when `name` is empty. A name is looked for inside pugixml, in one call
// for the whole level: declarations and processing instructions also have names, so the
// type is checked on each match.
pugi::xml_node nextElement(pugi::xml_node from, bool firstChild, const char* name) {
  if (!name || !*name) {
    pugi::xml_node node = firstChild ? from.first_child() : from.next_sibling();
    while (node && node.type() != pugi::node_element) node = node.next_sibling();
    return node;
  }
  pugi::xml_node node = firstChild ? from.child(name) : from.next_sibling(name);
  while (node && node.type() != pugi::node_element) node = node.next_sibling(name);
  return node;
}

// The path of a node as child indexes from the document, so that a copy can put its
// cursor on the same places.
std::vector<int> pathOf(pugi::xml_node node) {
  std::vector<int> path;
  while (node && node.type() != pugi::node_document) {
    int index = 0;
    for (pugi::xml_node n = node.previous_sibling(); n; n = n.previous_sibling()) ++index;
    path.insert(path.begin(), index);
    node = node.parent();
  }
  return path;
}

pugi::xml_node nodeAt(const pugi::xml_document& doc, const std::vector<int>& path) {
  pugi::xml_node node = doc;
  for (int index : path) {
    node = node.first_child();
    for (int i = 0; i < index && node; ++i) node = node.next_sibling();
    if (!node) return {};
  }
  return node;
}

struct StringWriter : pugi::xml_writer {
  std::string out;
  void write(const void* data, std::size_t size) override { out.append(static_cast<const char*>(data), size); }
};

}  // namespace

CMarkupSTL::CMarkupSTL() : doc_(std::make_unique<pugi::xml_document>()) {}

CMarkupSTL::CMarkupSTL(const std::string& doc) : CMarkupSTL() { SetDoc(doc); }

CMarkupSTL::CMarkupSTL(const CMarkupSTL& other) : CMarkupSTL() { copyFrom(other); }

CMarkupSTL& CMarkupSTL::operator=(const CMarkupSTL& other) {
  if (this != &other) copyFrom(other);
  return *this;
}

CMarkupSTL::CMarkupSTL(CMarkupSTL&&) noexcept = default;
CMarkupSTL& CMarkupSTL::operator=(CMarkupSTL&&) noexcept = default;
CMarkupSTL::~CMarkupSTL() = default;

void CMarkupSTL::copyFrom(const CMarkupSTL& other) {
  auto doc = std::make_unique<pugi::xml_document>();
  if (other.doc_) doc->reset(*other.doc_);
  const auto parentPath = other.parent_ ? pathOf(other.parent_) : std::vector<int>{};
  const auto mainPath = other.main_ ? pathOf(other.main_) : std::vector<int>{};
  const auto childPath = other.child_ ? pathOf(other.child_) : std::vector<int>{};
  doc_ = std::move(doc);
  parent_ = other.parent_ ? nodeAt(*doc_, parentPath) : pugi::xml_node();
  main_ = other.main_ ? nodeAt(*doc_, mainPath) : pugi::xml_node();
  child_ = other.child_ ? nodeAt(*doc_, childPath) : pugi::xml_node();
  error_ = other.error_;
}

bool CMarkupSTL::SetDoc(const std::string& doc) { return SetDoc(doc.data(), doc.size()); }

bool CMarkupSTL::SetDoc(const char* doc, std::size_t length) {
  doc_->reset();
  ResetPos();
  error_.clear();
  if (!doc || length == 0) return true;
  // Devices send names of only spaces: an element's only text is kept even when it is blank
  // (blank runs between elements still go).
  const pugi::xml_parse_result result = doc_->load_buffer(
      doc, length, pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
  // A prolog without a root element is accepted: requests start as the XML declaration
  // and get their elements added afterwards.
  if (!result && result.status != pugi::status_no_document_element) {
    error_ = result.description();
    doc_->reset();
    return false;
  }
  return true;
}

bool CMarkupSTL::IsWellFormed() const { return static_cast<bool>(doc_->document_element()); }

std::string CMarkupSTL::GetDoc() const {
  StringWriter writer;
  for (pugi::xml_node node = doc_->first_child(); node; node = node.next_sibling()) {
    if (node.type() == pugi::node_declaration) {
      writer.out += "<?xml";
      for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        writer.out += ' ';
        writer.out += a.name();
        writer.out += "=\"";
        writer.out += a.value();
        writer.out += '"';
      }
      writer.out += "?>\r\n";
    } else {
      node.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    }
  }
  return writer.out;
}

pugi::xml_node CMarkupSTL::level() const { return parent_ ? parent_ : static_cast<pugi::xml_node>(*doc_); }

void CMarkupSTL::ResetPos() {
  parent_ = pugi::xml_node();
  main_ = pugi::xml_node();
  child_ = pugi::xml_node();
}

void CMarkupSTL::ResetMainPos() {
  main_ = pugi::xml_node();
  child_ = pugi::xml_node();
}

void CMarkupSTL::ResetChildPos() { child_ = pugi::xml_node(); }

bool CMarkupSTL::FindElem(const char* name) {
  const pugi::xml_node node = nextElement(main_ ? main_ : level(), !main_, name);
  if (!node) return false;
  main_ = node;
  child_ = pugi::xml_node();
  return true;
}

bool CMarkupSTL::FindChildElem(const char* name) {
  if (!main_) {
    if (!FindElem()) return false;
  }
  const pugi::xml_node node = nextElement(child_ ? child_ : main_, !child_, name);
  if (!node) return false;
  child_ = node;
  return true;
}

bool CMarkupSTL::IntoElem() {
  if (!main_) return false;
  parent_ = main_;
  main_ = child_;
  child_ = pugi::xml_node();
  return true;
}

bool CMarkupSTL::OutOfElem() {
  if (!parent_) return false;
  child_ = main_;
  main_ = parent_;
  parent_ = parent_.parent();
  if (parent_.type() == pugi::node_document) parent_ = pugi::xml_node();
  return true;
}

std::string CMarkupSTL::textOf(pugi::xml_node element) {
  if (!element) return {};
  pugi::xml_node n = element.first_child();
  if (!n) return {};
  // Most elements hold one text node and nothing else.
  if (!n.next_sibling() && (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)) return n.value();
  std::string text;
  for (; n; n = n.next_sibling()) {
    if (n.type() == pugi::node_element) return {};
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) text += n.value();
  }
  return text;
}

std::string CMarkupSTL::GetTagName() const { return main_ ? main_.name() : std::string(); }
std::string CMarkupSTL::GetData() const { return textOf(main_); }
std::string CMarkupSTL::GetChildData() const { return textOf(child_); }
std::string CMarkupSTL::GetChildTagName() const { return child_ ? child_.name() : std::string(); }

std::string CMarkupSTL::GetAttrib(const char* name) const {
  return main_ && name ? main_.attribute(name).value() : std::string();
}

std::string CMarkupSTL::GetChildAttrib(const char* name) const {
  return child_ && name ? child_.attribute(name).value() : std::string();
}

void CMarkupSTL::setText(pugi::xml_node element, const std::string& data, int flags) {
  while (pugi::xml_node n = element.first_child()) {
    if (n.type() == pugi::node_element) break;
    element.remove_child(n);
  }
  // Text and CDATA replace only the element's text; child elements, if any, stay after it.
  pugi::xml_node first = element.first_child();
  if (data.empty() && !(flags & MNF_WITHCDATA)) return;
  const pugi::xml_node_type type = (flags & MNF_WITHCDATA) ? pugi::node_cdata : pugi::node_pcdata;
  pugi::xml_node text = first ? element.insert_child_before(type, first) : element.append_child(type);
  // The writer splits "]]>" inside a CDATA section into two sections.
  text.set_value(data.c_str());
}

bool CMarkupSTL::addElement(const char* name, const std::string& data, int flags, bool before) {
  if (!name || !*name) return false;
  pugi::xml_node parent = level();
  if (!parent_ && doc_->document_element()) return false;  // one root only
  pugi::xml_node node;
  if (before && !main_ && !parent_) {
    // The start of the document level is after the prolog (the XML declaration).
    pugi::xml_node prolog;
    for (pugi::xml_node n = parent.first_child(); n && n.type() != pugi::node_element; n = n.next_sibling())
      if (n.type() == pugi::node_declaration || n.type() == pugi::node_doctype) prolog = n;
    node = prolog ? parent.insert_child_after(name, prolog) : parent.prepend_child(name);
  } else if (before)
    node = main_ ? parent.insert_child_before(name, main_) : parent.prepend_child(name);
  else
    node = main_ ? parent.insert_child_after(name, main_) : parent.append_child(name);
  if (!node) return false;
  setText(node, data, flags);
  main_ = node;
  child_ = pugi::xml_node();
  return true;
}

bool CMarkupSTL::AddElem(const char* name, const std::string& data, int flags) {
  return addElement(name, data, flags, false);
}

bool CMarkupSTL::AddElem(const char* name, int data, int flags) {
  return addElement(name, std::to_string(data), flags, false);
}

bool CMarkupSTL::InsertElem(const char* name, const std::string& data, int flags) {
  return addElement(name, data, flags, true);
}

bool CMarkupSTL::AddChildElem(const char* name, const std::string& data, int flags) {
  if (!main_ || !name || !*name) return false;
  pugi::xml_node node = child_ ? main_.insert_child_after(name, child_) : main_.append_child(name);
  if (!node) return false;
  setText(node, data, flags);
  child_ = node;
  return true;
}

bool CMarkupSTL::AddChildElem(const char* name, int data, int flags) {
  return AddChildElem(name, std::to_string(data), flags);
}

bool CMarkupSTL::SetData(const std::string& data, int flags) {
  if (!main_) return false;
  setText(main_, data, flags);
  return true;
}

bool CMarkupSTL::SetData(int data) { return SetData(std::to_string(data)); }

bool CMarkupSTL::SetChildData(const std::string& data, int flags) {
  if (!child_) return false;
  setText(child_, data, flags);
  return true;
}

bool CMarkupSTL::SetAttrib(const char* name, const std::string& value) {
  if (!main_ || !name || !*name) return false;
  pugi::xml_attribute a = main_.attribute(name);
  if (!a) a = main_.append_attribute(name);
  return a.set_value(value.c_str());
}

bool CMarkupSTL::SetAttrib(const char* name, int value) { return SetAttrib(name, std::to_string(value)); }

bool CMarkupSTL::SetChildAttrib(const char* name, const std::string& value) {
  if (!child_ || !name || !*name) return false;
  pugi::xml_attribute a = child_.attribute(name);
  if (!a) a = child_.append_attribute(name);
  return a.set_value(value.c_str());
}

bool CMarkupSTL::RemoveElem() {
  if (!main_) return false;
  pugi::xml_node before = main_.previous_sibling();
  while (before && before.type() != pugi::node_element) before = before.previous_sibling();
  level().remove_child(main_);
  main_ = before;
  child_ = pugi::xml_node();
  return true;
}
