#pragma once

#include <memory>
#include <pugixml.hpp>
#include <string>

// Cursor-style reader and writer of one XML document, used for every device request
// and reply. The cursor has a parent (the current level; none = the document itself),
// a main position among the parent's child elements and a child position among the
// main element's children. Texts are UTF-8.
//
// FindElem continues after the main position and moves only when it finds a match;
// ResetMainPos followed by FindElem finds the first element of a name on the level.
// Not thread-safe: one document is used by one thread at a time (copies are deep).
class CMarkupSTL {
 public:
  // Flags of AddElem and SetData.
  enum Flags { MNF_WITHCDATA = 0x01 };

  CMarkupSTL();
  explicit CMarkupSTL(const std::string& doc);
  CMarkupSTL(const CMarkupSTL& other);
  CMarkupSTL& operator=(const CMarkupSTL& other);
  CMarkupSTL(CMarkupSTL&&) noexcept;
  CMarkupSTL& operator=(CMarkupSTL&&) noexcept;
  ~CMarkupSTL();

  // Replaces the document with a parsed text and resets the cursor. Text that is not
  // well-formed leaves an empty document and returns false (see error()).
  bool SetDoc(const std::string& doc);
  bool SetDoc(const char* doc, std::size_t length);
  // The document as text: the XML declaration (when there is one) ends in CR LF; the
  // elements follow without added white space.
  std::string GetDoc() const;
  bool IsWellFormed() const;
  const std::string& error() const { return error_; }

  // Cursor movement.
  void ResetPos();
  void ResetMainPos();
  void ResetChildPos();
  bool FindElem(const char* name = nullptr);
  bool FindChildElem(const char* name = nullptr);
  bool IntoElem();
  bool OutOfElem();

  // Reading the main position (empty texts when there is none).
  std::string GetTagName() const;
  std::string GetData() const;
  std::string GetChildData() const;
  std::string GetChildTagName() const;
  std::string GetAttrib(const char* name) const;
  std::string GetChildAttrib(const char* name) const;
  bool HasMainPos() const { return static_cast<bool>(main_); }

  // Writing. AddElem adds after the main position (or at the end of the level when
  // there is none) and makes the new element the main position; InsertElem adds before
  // it (or at the start, which on the document level is after the XML declaration). Both
  // return false when the level cannot take an element
  // (a second root element).
  bool AddElem(const char* name, const std::string& data = std::string(), int flags = 0);
  bool AddElem(const char* name, int data, int flags = 0);
  bool InsertElem(const char* name, const std::string& data = std::string(), int flags = 0);
  bool AddChildElem(const char* name, const std::string& data = std::string(), int flags = 0);
  bool AddChildElem(const char* name, int data, int flags = 0);
  bool SetData(const std::string& data, int flags = 0);
  bool SetData(int data);
  bool SetChildData(const std::string& data, int flags = 0);
  bool SetAttrib(const char* name, const std::string& value);
  bool SetAttrib(const char* name, int value);
  bool AddAttrib(const char* name, const std::string& value) { return SetAttrib(name, value); }
  bool AddAttrib(const char* name, int value) { return SetAttrib(name, value); }
  bool SetChildAttrib(const char* name, const std::string& value);
  // Removes the main position element; the cursor stands before the element that followed.
  bool RemoveElem();

 private:
  pugi::xml_node level() const;
  void copyFrom(const CMarkupSTL& other);
  static std::string textOf(pugi::xml_node element);
  static void setText(pugi::xml_node element, const std::string& data, int flags);
  bool addElement(const char* name, const std::string& data, int flags, bool before);

  std::unique_ptr<pugi::xml_document> doc_;
  pugi::xml_node parent_;  // empty: the document level
  pugi::xml_node main_;
  pugi::xml_node child_;
  std::string error_;
};

// A device request or reply document, shared between threads by pointer.
using XmlDocPtr = std::shared_ptr<CMarkupSTL>;
