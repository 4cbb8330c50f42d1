// The pages' shared helpers: the element writers on a request document, the label widths and
// the slider with its value label.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QWidget>
#include <functional>

#include "pages/form/ElementWriters.h"
#include "pages/form/LabelWidth.h"
#include "pages/form/SliderWithText.h"

namespace {

// Put in front of both the input and the expected document, so the comparison covers the whole
// text including the declaration and its line break.
const std::string kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

// A document entered at config/image, written by the row's action, then read back whole.
struct WriterRow {
  const char* name;
  std::string image;  // the children of image before
  // Runs with the cursor inside image, past its last child.
  std::function<bool(CMarkupSTL&)> write;
  bool result;
  std::string expected;  // the children of image after
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const WriterRow& row, std::ostream* os) { *os << row.name; }

class ElementWriters : public ::testing::TestWithParam<WriterRow> {};

// The tail element after image catches a writer that leaves its level: an element appended one
// level too high would land beside tail.
TEST_P(ElementWriters, WriteTheFirstElementOfTheLevel) {
  const WriterRow& row = GetParam();
  CMarkupSTL doc(kHeader + "<config><image>" + row.image + "</image><tail>1</tail></config>");
  doc.ResetPos();
  // FindElem only moves to the element; IntoElem then makes its children the level that later
  // lookups search. Both are needed for config and again for image.
  ASSERT_TRUE(doc.FindElem("config"));
  doc.IntoElem();
  ASSERT_TRUE(doc.FindElem("image"));
  doc.IntoElem();
  // The cursor stands on the last element: the lookup must not depend on it.
  while (doc.FindElem()) {
  }
  EXPECT_EQ(row.write(doc), row.result);
  // Compares the complete document, so a changed sibling or a stray element fails the row even if
  // the target was written correctly.
  EXPECT_EQ(doc.GetDoc(), kHeader + "<config><image>" + row.expected + "</image><tail>1</tail></config>");
}

// The rows fix three rules. Only the first element of a name is rewritten, and markup characters
// are escaped, x<y becoming x&lt;y. A missing element is appended after the last sibling when
// adding is allowed, otherwise the result is false and the document stays as it was. A switch
// compound must already exist, but a value missing inside it is added there and not beside it.
const std::vector<WriterRow> kWriterRows = {
    {"TextReplacesOnlyTheFirst", "<a>1</a><b>2</b><a>3</a>",
     [](CMarkupSTL& d) { return setElemText(d, "a", "x<y", false); }, true, "<a>x&lt;y</a><b>2</b><a>3</a>"},
    {"TextMissingWithoutAddChangesNothing", "<a>1</a>", [](CMarkupSTL& d) { return setElemText(d, "b", "2", false); },
     false, "<a>1</a>"},
    {"TextMissingIsAppendedLast", "<a>1</a><c>3</c>", [](CMarkupSTL& d) { return setElemText(d, "b", "2", true); },
     true, "<a>1</a><c>3</c><b>2</b>"},
    {"IntAsDecimal", "<a>1</a>", [](CMarkupSTL& d) { return setElemInt(d, "a", -42, true); }, true, "<a>-42</a>"},
    {"IntIntoAnEmptyLevel", "", [](CMarkupSTL& d) { return setElemInt(d, "a", 7, true); }, true, "<a>7</a>"},
    {"SwitchOnAMissingCompoundAddsNothing", "<a>1</a>",
     [](CMarkupSTL& d) { return setElemSwitch(d, "WDR", "true", 5); }, false, "<a>1</a>"},
    {"SwitchWritesBoth", "<WDR><switch>false</switch><value>1</value></WDR><a>1</a>",
     [](CMarkupSTL& d) { return setElemSwitch(d, "WDR", "true", 5); }, true,
     "<WDR><switch>true</switch><value>5</value></WDR><a>1</a>"},
    {"SwitchAddsAMissingValueInside", "<WDR><switch>false</switch></WDR><a>1</a>",
     [](CMarkupSTL& d) { return setElemSwitch(d, "WDR", "false", 9); }, true,
     "<WDR><switch>false</switch><value>9</value></WDR><a>1</a>"},
};

// The row names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Rows, ElementWriters, ::testing::ValuesIn(kWriterRows),
                         [](const auto& row) { return std::string(row.param.name); });

// Gives each test a shown window and a document whose cursor is already inside image. The widget
// writers look at visibility, so the widgets need a parent that is really on screen.
class WidgetWriters : public ::testing::Test {
 protected:
  void SetUp() override {
    // The window is the Qt parent and deletes both widgets; the pointers here do not own them.
    slider_ = new SliderWithText(&window_);
    check_ = new QCheckBox(&window_);
    // Shown after the children exist, which shows them too. A child added to a window already
    // visible would stay hidden until shown itself.
    window_.show();
    doc_.SetDoc("<image><bright>1</bright></image>");
    doc_.ResetPos();
    doc_.FindElem("image");
    doc_.IntoElem();
  }
  std::string text() const { return doc_.GetDoc(); }

  QWidget window_;
  SliderWithText* slider_ = nullptr;
  QCheckBox* check_ = nullptr;
  CMarkupSTL doc_;
};

TEST_F(WidgetWriters, ASliderWritesOnlyWhenShownAndEnabled) {
  slider_->setValue(30);
  // Disabled and hidden are tried one at a time, so each condition alone must stop the write.
  slider_->setEnabled(false);
  setElemSlider(doc_, "bright", slider_);
  EXPECT_EQ(text(), "<image><bright>1</bright></image>");
  slider_->setEnabled(true);
  slider_->hide();
  setElemSlider(doc_, "bright", slider_);
  EXPECT_EQ(text(), "<image><bright>1</bright></image>");
  slider_->show();
  setElemSlider(doc_, "bright", slider_);
  // The document has no hue yet, so this write appends it with the same value of 30, while the one
  // before replaced bright.
  setElemSlider(doc_, "hue", slider_);
  EXPECT_EQ(text(), "<image><bright>30</bright><hue>30</hue></image>");
}

TEST_F(WidgetWriters, ACheckBoxWritesWhenShownEvenDisabled) {
  check_->setChecked(true);
  // Unlike the slider, a disabled check box still reports its state.
  check_->setEnabled(false);
  EXPECT_TRUE(setElemCheck(doc_, "mirrorSwitch", check_));
  EXPECT_EQ(text(), "<image><bright>1</bright><mirrorSwitch>true</mirrorSwitch></image>");
  check_->setChecked(false);
  // Hiding the window hides the check box with it, although the box was never hidden itself. The
  // box is now unchecked, so a wrong write would turn true into false below.
  window_.hide();
  EXPECT_FALSE(setElemCheck(doc_, "mirrorSwitch", check_)) << "a page that is not shown writes nothing";
  EXPECT_EQ(text(), "<image><bright>1</bright><mirrorSwitch>true</mirrorSwitch></image>");
}

TEST(SliderWithText, TheLabelFollowsTheValue) {
  SliderWithText slider;
  EXPECT_EQ(slider.valueLabel()->text(), QStringLiteral("0"));
  EXPECT_GE(slider.valueLabel()->minimumWidth(), 30);
  slider.setValue(37);
  EXPECT_EQ(slider.valueLabel()->text(), QStringLiteral("37"));
  // The new maximum forces 37 down to 20. The label must follow this change too, though nobody
  // called setValue.
  slider.setRange(0, 20);
  EXPECT_EQ(slider.value(), 20);
  EXPECT_EQ(slider.valueLabel()->text(), QStringLiteral("20"));
  SliderWithText vertical(Qt::Vertical);
  EXPECT_EQ(vertical.slider()->orientation(), Qt::Vertical);
}

TEST(LabelWidth, MeasuresAndAlignsAColumn) {
  QLabel narrow(QStringLiteral("ab"));
  QLabel wide(QStringLiteral("a much longer label text"));
  const int narrowWidth = labelTextWidth(&narrow);
  const int wideWidth = labelTextWidth(&wide);
  EXPECT_GT(narrowWidth, 0);
  EXPECT_GT(wideWidth, narrowWidth);
  EXPECT_EQ(labelTextWidth(nullptr), 0);
  // The first argument is a floor: 1 gives way to the widest label, while a floor ten pixels above
  // it wins in the next check.
  EXPECT_EQ(maxLabelWidth(1, 0, {&narrow, &wide}), wideWidth);
  EXPECT_EQ(maxLabelWidth(wideWidth + 10, 0, {&narrow, &wide}), wideWidth + 10);
  // A null label in the list is skipped, so a page can pass labels it did not create.
  setLabelColumnWidth(wideWidth, {&narrow, &wide, nullptr});
  EXPECT_EQ(narrow.minimumWidth(), wideWidth);
  EXPECT_EQ(wide.minimumWidth(), wideWidth);
}

}  // namespace
