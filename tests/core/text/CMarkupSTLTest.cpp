#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/CMarkupSTL.h"

namespace {

constexpr const char* kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

TEST(CMarkupSTLTest, ForwardFindDependsOnOrderRestartFindDoesNot) {
  CMarkupSTL xml("<config><b>2</b><a>1</a><c>3</c></config>");
  ASSERT_TRUE(xml.FindElem("config"));
  ASSERT_TRUE(xml.IntoElem());
  ASSERT_TRUE(xml.FindElem("a"));
  EXPECT_EQ(xml.GetData(), "1");
  EXPECT_FALSE(xml.FindElem("b"));   // b lies before a: a forward find misses it ...
  EXPECT_EQ(xml.GetTagName(), "a");  // ... and does not move
  xml.ResetMainPos();
  ASSERT_TRUE(xml.FindElem("b"));  // a restart find sees the whole level
  EXPECT_EQ(xml.GetData(), "2");
  ASSERT_TRUE(xml.FindElem());  // any name
  EXPECT_EQ(xml.GetTagName(), "a");
  ASSERT_TRUE(xml.OutOfElem());
  EXPECT_EQ(xml.GetTagName(), "config");
  EXPECT_FALSE(xml.OutOfElem());
}

TEST(CMarkupSTLTest, OutOfElemContinuesAfterTheParent) {
  CMarkupSTL xml("<r><x><y>1</y></x><x><y>2</y></x></r>");
  ASSERT_TRUE(xml.FindElem("r"));
  xml.IntoElem();
  std::string seen;
  while (xml.FindElem("x")) {
    xml.IntoElem();
    if (xml.FindElem("y")) seen += xml.GetData();
    xml.OutOfElem();
  }
  EXPECT_EQ(seen, "12");
}

TEST(CMarkupSTLTest, BuildsRequestsWithDeclarationAttributesAndEscapedText) {
  CMarkupSTL xml;
  ASSERT_TRUE(xml.SetDoc(kDecl));
  ASSERT_TRUE(xml.AddElem("config"));
  xml.SetAttrib("version", "1.0");
  xml.SetAttrib("xmlns", "http://example.invalid/ver10");
  xml.IntoElem();
  xml.AddElem("name", "a<b&c>", 0);
  xml.SetAttrib("type", "string");
  xml.AddElem("count", 7);
  xml.OutOfElem();
  EXPECT_FALSE(xml.AddElem("second"));  // one root only
  EXPECT_EQ(xml.GetDoc(), std::string(kDecl) +
                              "<config version=\"1.0\" xmlns=\"http://example.invalid/ver10\">"
                              "<name type=\"string\">a&lt;b&amp;c&gt;</name><count>7</count></config>");
  EXPECT_EQ(xml.GetDoc().find("<config"), 40u);
}

TEST(CMarkupSTLTest, CdataHoldingTheEndMarkerIsSplitAndReadsBackWhole) {
  CMarkupSTL xml;
  xml.AddElem("config");
  xml.IntoElem();
  xml.AddElem("name", "x]]>y", CMarkupSTL::MNF_WITHCDATA);
  xml.AddElem("empty", "", CMarkupSTL::MNF_WITHCDATA);
  const std::string doc = xml.GetDoc();
  EXPECT_NE(doc.find("<![CDATA[x]]]]><![CDATA[>y]]>"), std::string::npos) << doc;
  EXPECT_NE(doc.find("<empty><![CDATA[]]></empty>"), std::string::npos) << doc;
  CMarkupSTL back(doc);
  ASSERT_TRUE(back.FindElem("config"));
  back.IntoElem();
  ASSERT_TRUE(back.FindElem("name"));
  EXPECT_EQ(back.GetData(), "x]]>y");
}

TEST(CMarkupSTLTest, AddElemGoesAfterTheMainPositionOrAtTheEnd) {
  CMarkupSTL xml("<r><a/><c/></r>");
  xml.FindElem("r");
  xml.IntoElem();
  xml.FindElem("a");
  xml.AddElem("b");
  xml.ResetMainPos();
  xml.AddElem("d");  // no main position: the end of the level
  xml.ResetMainPos();
  xml.InsertElem("first");
  EXPECT_EQ(xml.GetDoc(), "<r><first/><a/><b/><c/><d/></r>");
}

TEST(CMarkupSTLTest, InsertElemOnTheDocumentLevelGoesAfterTheDeclaration) {
  struct Row {
    std::string start;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {kDecl, std::string(kDecl) + "<config/>"},
      {"", "<config/>"},
  };
  for (const Row& row : rows) {
    CMarkupSTL xml;
    ASSERT_TRUE(xml.SetDoc(row.start));
    ASSERT_TRUE(xml.InsertElem("config"));
    EXPECT_EQ(xml.GetDoc(), row.expected) << row.start;
    CMarkupSTL back(xml.GetDoc());
    EXPECT_TRUE(back.IsWellFormed()) << back.error();
  }
}

TEST(CMarkupSTLTest, TextOfOnlyBlanksIsKept) {
  struct Row {
    const char* doc;
    const char* name;  // read from the root's child
  };
  const std::vector<Row> rows = {
      {"<r><name> </name></r>", " "},       {"<r><name>   </name></r>", "   "}, {"<r><name>\t</name></r>", "\t"},
      {"<r>\n  <name> </name>\n</r>", " "}, {"<r><name> a </name></r>", " a "}, {"<r><name></name></r>", ""},
  };
  for (const Row& row : rows) {
    CMarkupSTL xml(row.doc);
    ASSERT_TRUE(xml.FindElem("r")) << row.doc;
    ASSERT_TRUE(xml.FindChildElem("name")) << row.doc;
    EXPECT_EQ(xml.GetChildData(), row.name) << row.doc;
    CMarkupSTL again(xml.GetDoc());
    ASSERT_TRUE(again.FindElem("r"));
    ASSERT_TRUE(again.FindChildElem("name"));
    EXPECT_EQ(again.GetChildData(), row.name) << xml.GetDoc();
  }
}

TEST(CMarkupSTLTest, SetDataKeepsChildElementsAndRemoveElemKeepsTheWalk) {
  CMarkupSTL xml("<r><a>1</a><b>2</b><c>3</c></r>");
  xml.FindElem();
  xml.IntoElem();
  xml.FindElem("b");
  xml.RemoveElem();
  ASSERT_TRUE(xml.FindElem());
  EXPECT_EQ(xml.GetTagName(), "c");
  xml.SetData(9);
  EXPECT_EQ(xml.GetDoc(), "<r><a>1</a><c>9</c></r>");
}

TEST(CMarkupSTLTest, DataOfAnElementWithChildrenIsEmptyAttributesMayBeMissing) {
  CMarkupSTL xml("<r k=\"v\">\n  <a>1</a>\n</r>");
  ASSERT_TRUE(xml.FindElem("r"));
  EXPECT_EQ(xml.GetData(), "");
  EXPECT_EQ(xml.GetAttrib("k"), "v");
  EXPECT_EQ(xml.GetAttrib("missing"), "");
  ASSERT_TRUE(xml.FindChildElem("a"));
  EXPECT_EQ(xml.GetChildData(), "1");
}

TEST(CMarkupSTLTest, BadTextGivesAnEmptyDocumentAndAnError) {
  CMarkupSTL xml;
  EXPECT_FALSE(xml.SetDoc("<config><a></config>"));
  EXPECT_FALSE(xml.error().empty());
  EXPECT_FALSE(xml.FindElem());
  EXPECT_EQ(xml.GetDoc(), "");
  EXPECT_TRUE(xml.SetDoc(""));
}

TEST(CMarkupSTLTest, CopiesAreDeepAndKeepTheCursor) {
  CMarkupSTL xml("<r><a>1</a><b>2</b></r>");
  xml.FindElem();
  xml.IntoElem();
  xml.FindElem("a");
  CMarkupSTL copy = xml;
  copy.SetData("changed");
  ASSERT_TRUE(copy.FindElem());
  EXPECT_EQ(copy.GetTagName(), "b");
  EXPECT_EQ(xml.GetData(), "1");
  EXPECT_EQ(copy.GetDoc(), "<r><a>changed</a><b>2</b></r>");
}

}  // namespace
