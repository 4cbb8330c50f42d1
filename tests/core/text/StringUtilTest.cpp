/*
 * Pins the exact results of the string helpers and the XML read helpers, mostly through small
 * tables of input, expected text and expected count. Several helpers edit or fill an argument in
 * place, so a test checks the return value and then the argument, and often reuses one output to
 * show whether a call replaces, extends or leaves it. Narrow and wide overloads are held to the
 * same rules. The XML test shares one document cursor across its calls, so each read starts from
 * where the one before it left off.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "LogCapture.h"
#include "core/text/CMarkupSTL.h"
#include "core/text/StringUtil.h"
#include "core/text/XmlRead.h"

namespace {

using namespace zyr;

// Code 1 is trimmed like a blank, yet 30 and 31 stay. Bytes from 0x80 up are negative where char
// is signed, so a plain comparison with the space character would cut a UTF-8 letter apart.
TEST(StringUtilTest, TrimKeepsCodes30And31AndHighBytes) {
  struct Row {
    std::string in, both, left, right;
  };
  // The literal is split because a hex escape takes every hex digit after it: joined, it would
  // read as \x1ea.
  const std::vector<Row> rows = {
      {"\t x ", "x", "x ", "\t x"},
      {std::string("a\x1f"), std::string("a\x1f"), std::string("a\x1f"), std::string("a\x1f")},
      {std::string("\x1e"
                   "a"),
       std::string("\x1e"
                   "a"),
       std::string("\x1e"
                   "a"),
       std::string("\x1e"
                   "a")},
      {"\x01\r\n", "", "", ""},
      {"\xc3\xa9 ", "\xc3\xa9", "\xc3\xa9 ", "\xc3\xa9"},
      {"", "", "", ""},
  };
  for (const Row& r : rows) {
    std::string both = r.in, left = r.in, right = r.in;
    trim(both);
    trimLeft(left);
    trimRight(right);
    EXPECT_EQ(both, r.both) << r.in;
    EXPECT_EQ(left, r.left) << r.in;
    EXPECT_EQ(right, r.right) << r.in;
    std::wstring wide = utf8ToWide(r.in);
    trim(wide);
    EXPECT_EQ(wideToUtf8(wide), r.both);
  }
  EXPECT_EQ(toLowerCopy("AbC\xc3\x89"), "abc\xc3\x89");  // only ASCII letters change
  EXPECT_EQ(toUpperCopy(std::wstring(L"abz\u00e9")), L"ABZ\u00e9");
}

TEST(StringUtilTest, FormatsTextsOfAnyLength) {
  // With the two brackets the results are 2, 1025, 1026, 5002 and 100002 characters long.
  for (const std::size_t length : {0ul, 1023ul, 1024ul, 5000ul, 100000ul}) {
    const std::string body(length, 'x');
    EXPECT_EQ(format("<%s>", body.c_str()), "<" + body + ">") << length;
    const std::wstring wbody(length, L'y');
    EXPECT_EQ(format(L"<%ls>", wbody.c_str()), L"<" + wbody + L">") << length;
  }
  std::string out = "a";
  appendFormat(out, "%d-%s", 7, "b");
  EXPECT_EQ(out, "a7-b");
  // The old text goes, where appendFormat kept it. 2.25 is exact in binary, so the tie rounds to
  // the even digit, and zeros fill the width of 5.
  assignFormat(out, "%05.1f", 2.25);
  EXPECT_EQ(out, "002.2");
}

// vswprintf answers a short buffer and a failed conversion alike with a negative result, so a loop
// that only grows its buffer would never end here.
TEST(StringUtilTest, AWideFormatWhoseArgumentCannotBeConvertedFailsAtOnce) {
  testsupport::LogCapture log(2);
  // Bytes that are no character of the C locale: no buffer size helps.
  EXPECT_EQ(format(L"<%s>", "a\xff\xfez"), L"");
  EXPECT_TRUE(log.contains("cannot be converted"));
  EXPECT_EQ(format(L"%ls", L"fine"), L"fine");
}

TEST(StringUtilTest, SplitReplaceAndAffixes) {
  std::vector<std::string> pieces;
  // Empty pieces are dropped, and the output is cleared even when nothing is found.
  EXPECT_EQ(split(",a,,b,", ",", pieces), 2u);
  EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(split("", ",", pieces), 0u);
  EXPECT_TRUE(pieces.empty());
  EXPECT_EQ(tokenize("a b;c", " ;"), (std::list<std::string>{"a", "b", "c"}));

  struct Row {
    std::string pattern, replacement, text, result;
    std::size_t count;
  };
  // The search goes on behind the text just inserted: "aaaa" becomes "aa" and not "a", and
  // replacing "a" by "aa" comes to an end.
  for (const Row& r : std::vector<Row>{{"ab", "xyz", "abab", "xyzxyz", 2},
                                       {"ab", "x", "abab", "xx", 2},
                                       {"", "x", "abab", "abab", 0},
                                       {"aa", "a", "aaaa", "aa", 2},
                                       {"a", "aa", "aXa", "aaXaa", 2},
                                       {"q", "z", "", "", 0}}) {
    std::string text = r.text;
    EXPECT_EQ(replaceAll(r.pattern, r.replacement, text), r.count) << r.pattern << " in " << r.text;
    EXPECT_EQ(text, r.result);
  }
  EXPECT_TRUE(startsWith("0XFF", "0x", true));
  EXPECT_FALSE(startsWith("0XFF", "0x", false));
  EXPECT_FALSE(startsWith("a", "ab"));
  EXPECT_TRUE(endsWith(std::wstring(L"lang.INI"), L".ini", true));
}

TEST(StringUtilTest, HexBothWays) {
  EXPECT_EQ(toHex("\x0a\xff\x00", 3), "0aff00");
  std::string bytes;
  // Reading stops at the first pair that is not hex: 0a and FF are taken, zz ends it.
  EXPECT_EQ(fromHex("0aFFzz1", bytes), 2u);
  EXPECT_EQ(bytes, std::string("\x0a\xff", 2));
  EXPECT_EQ(fromHex("abc", bytes), 1u);  // odd last character ignored
  EXPECT_EQ(bytes, "\xab");
}

TEST(StringUtilTest, StrCopyIsBounded) {
  struct Row {
    std::size_t size, start;
    int maxCount;
    const char* expected;
    int result;
  };
  // The start counts from 1, with 0 meaning the same, so start 3 and count 2 give "cd". The size
  // includes the terminator, so size 3 holds "ab". A maxCount of 0 sets no limit.
  for (const Row& r : std::vector<Row>{{10, 3, 2, "cd", 2},
                                       {3, 0, 0, "ab", 2},
                                       {10, 1, 0, "abcdef", 6},
                                       {10, 7, 0, "", 0},
                                       {10, 99, 0, "", 0},
                                       {1, 0, 0, "", 0}}) {
    char out[16];
    std::memset(out, 'Z', sizeof out);
    EXPECT_EQ(strCopy(out, r.size, "abcdef", r.start, r.maxCount), r.result);
    EXPECT_STREQ(out, r.expected);
    EXPECT_EQ(out[r.size], 'Z');  // nothing written past the given size
  }
  char out[4];
  // Bad arguments give -1, apart from the 0 of an empty copy.
  EXPECT_EQ(strCopy(out, 0, "a"), -1);
  EXPECT_EQ(strCopy(nullptr, 4, "a"), -1);
  EXPECT_EQ(strCopy(out, 4, static_cast<const char*>(nullptr)), -1);
}

TEST(StringUtilTest, CodePagesRoundTrip) {
  const std::wstring chinese = L"\u4e2d\u6587";
  std::string gbk;
  ASSERT_TRUE(wstringToMultiByte(chinese, gbk, kCodePageGbk));
  EXPECT_EQ(gbk, "\xd6\xd0\xce\xc4");
  std::wstring back;
  EXPECT_TRUE(multiByteToWide(gbk.c_str(), back, kCodePageGbk));
  EXPECT_EQ(back, chinese);
  EXPECT_FALSE(multiByteToWide("", back, kCodePageUtf8));
  EXPECT_EQ(wideToUtf8(chinese), "\xe4\xb8\xad\xe6\x96\x87");
}

TEST(XmlReadTest, ReadsSiblingsInAnyOrderAndLeavesOutputWhenMissing) {
  CMarkupSTL doc("<config><list><i>1</i><x>9</x><i>2</i><i>3x</i></list><b>12abc</b><a>first</a></config>");
  doc.FindElem("config");
  doc.IntoElem();
  std::string a = "untouched";
  int b = -1;
  EXPECT_TRUE(xmlGetString(doc, a, "a"));
  EXPECT_TRUE(xmlGetInt(doc, b, "b"));  // b lies before a: found from the level's start
  EXPECT_EQ(a, "first");
  EXPECT_EQ(b, 12);
  // The 42 is replaced, the x between the items is skipped, and "3x" counts as 3.
  std::vector<int> ints{42};
  EXPECT_TRUE(xmlGetIntList(doc, ints, "list", "i"));
  EXPECT_EQ(ints, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(doc.GetTagName(), "list");  // the cursor stands on the element found
  std::vector<std::string> texts{"keep"};
  EXPECT_FALSE(xmlGetStringList(doc, texts, "missing", "i"));
  EXPECT_FALSE(xmlGetStringList(doc, texts, "list", nullptr));
  EXPECT_EQ(texts, (std::vector<std::string>{"keep"}));
  EXPECT_FALSE(xmlGetString(doc, a, "nope"));
  EXPECT_EQ(a, "first");
  EXPECT_FALSE(xmlGetString(doc, a, nullptr));
}

}  // namespace
