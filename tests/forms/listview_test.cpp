#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTreeWidget>

#include "platform/forms/common_controls.h"
#include "platform/core/app_error.h"
#include "tests/forms/forms_fixture.h"

namespace kesrow::test {
namespace {

using namespace kesrow::forms;

class frmList : public Form {
 public:
  frmList() {
    lstEmails.Move(0, 0, 7290, 3000);
    for (auto [text, key] : {std::pair{"Subject", "Subject"}, {"Flags", "Flags"},
                             {"From", "From"}, {"Date", "Date"}, {"Size", "Length"}})
      lstEmails.AddColumn(text, 1500, key);
    lstEmails.ItemClick = [this](ListItem& it) { events.push_back("item " + it.Key()); };
    lstEmails.ColumnClick = [this](ColumnHeader& c) {
      events.push_back("column " + std::to_string(c.Index()));
    };
  }
  ListView lstEmails{*this};
  std::vector<std::string> events;

  void AddRow(int i, const std::string& subject, const std::string& flag,
              const std::string& date, const std::string& size) {
    ListItem& it = lstEmails.Add("MSG" + std::to_string(i), subject);
    it.SetSubItem(1, flag);
    it.SetSubItem(2, "someone@example.com");
    it.SetSubItem(3, date);
    it.SetSubItem(4, size);
  }
  std::vector<std::string> ShownKeys() {
    std::vector<std::string> keys;
    for (ListItem* it : lstEmails.Items()) keys.push_back(it->Key());
    return keys;
  }
};

class ListViewTest : public FormsTest {
 protected:
  void SetUp() override {
    frmList& f = Single<frmList>();
    f.AddRow(0, "beta", "U", "2001-03-03 07:05", "10KB");
    f.AddRow(1, "Alpha", "R", "2000-12-31 23:59", "2KB");
    f.AddRow(2, "gamma", "U", "2001-03-03 07:05", "1KB");
  }
};

TEST_F(ListViewTest, RowsAreFoundByTheirKeys) {
  frmList& f = Single<frmList>();
  ListView& l = f.lstEmails;
  EXPECT_EQ(l.Count(), 3);
  EXPECT_EQ(l.Item("MSG1").Text(), "Alpha");
  EXPECT_EQ(l.Item("MSG1").SubItem(1), "R");
  EXPECT_EQ(l.Item("MSG1").SubItem(9), "");
  EXPECT_EQ(l.Find("MSG7"), nullptr);
  EXPECT_THROW(l.Item("MSG7"), AppError);
  EXPECT_THROW(l.Add("MSG1", "again"), AppError);
  EXPECT_THROW(l.Item(4), AppError);
  l.Remove("MSG0");
  EXPECT_EQ(l.Count(), 2);
  EXPECT_EQ(l.Find("MSG0"), nullptr);
  l.Add("MSG0", "back");  // a removed key is free again
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
  EXPECT_EQ(l.Find("MSG1"), nullptr);
}

TEST_F(ListViewTest, SortsByTheTextOfAColumnAndKeysStillFindTheRows) {
  frmList& f = Single<frmList>();
  ListView& l = f.lstEmails;
  struct Case {
    int key, order;
    std::vector<std::string> shown;
  } cases[] = {
      {0, 0, {"MSG1", "MSG0", "MSG2"}},  // letter case does not count
      {0, 1, {"MSG2", "MSG0", "MSG1"}},
      {4, 0, {"MSG0", "MSG2", "MSG1"}},  // sizes sort as text: 10KB before 1KB before 2KB
      {3, 0, {"MSG1", "MSG0", "MSG2"}},  // equal dates keep the order they were added in
      {3, 1, {"MSG0", "MSG2", "MSG1"}},
  };
  l.SetSorted(true);
  for (const auto& c : cases) {
    l.SetSortKey(c.key);
    l.SetSortOrder(c.order);
    EXPECT_EQ(f.ShownKeys(), c.shown) << c.key << " " << c.order;
    EXPECT_EQ(l.Item(c.shown[0]).Index(), 1);
  }
  l.SetSortKey(0);
  l.SetSortOrder(0);
  f.AddRow(3, "aardvark", "U", "", "0KB");  // a row added to a sorted list takes its place
  EXPECT_EQ(f.ShownKeys(), (std::vector<std::string>{"MSG3", "MSG1", "MSG0", "MSG2"}));
  EXPECT_EQ(l.Item(1).Key(), "MSG3");
}

TEST_F(ListViewTest, SelectionWithSeveralRows) {
  frmList& f = Single<frmList>();
  ListView& l = f.lstEmails;
  EXPECT_EQ(l.SelectedItem(), nullptr);
  l.SetMultiSelect(true);
  l.Item("MSG0").SetSelected(true);
  l.Item("MSG2").SetSelected(true);
  EXPECT_TRUE(l.Item("MSG0").Selected());
  EXPECT_FALSE(l.Item("MSG1").Selected());
  EXPECT_TRUE(l.Item("MSG2").Selected());
  ASSERT_NE(l.SelectedItem(), nullptr);
  EXPECT_EQ(l.SelectedItem()->Key(), "MSG2");  // the focused one
  l.SetSelectedItem(&l.Item("MSG1"));
  EXPECT_FALSE(l.Item("MSG0").Selected());
  EXPECT_EQ(l.SelectedItem()->Key(), "MSG1");
  l.SetSelectedItem(nullptr);
  EXPECT_EQ(l.SelectedItem(), nullptr);
  EXPECT_TRUE(f.events.empty());  // selecting from code is no click
}

TEST_F(ListViewTest, ClicksOnRowsAndHeadersAreEvents) {
  frmList& f = Single<frmList>();
  f.Show();
  QTreeWidget* w = f.lstEmails.Native();
  QPoint at = w->visualItemRect(w->topLevelItem(1)).center();
  ClickAt(w->viewport(), at);
  emit w->header()->sectionClicked(3);
  EXPECT_EQ(f.events, (std::vector<std::string>{"item MSG1", "column 4"}));
  EXPECT_EQ(f.lstEmails.SelectedItem()->Key(), "MSG1");
}

TEST_F(ListViewTest, ColumnWidthsInTwipsAndIconsFromAnImageList) {
  frmList& f = Single<frmList>();
  ListView& l = f.lstEmails;
  l.Column(2).SetWidth(1000);
  EXPECT_EQ(l.Column(2).Width(), 1000);
  EXPECT_EQ(l.FindColumn("Length")->Index(), 5);
  ImageList icons;
  QPixmap p(16, 16);
  p.fill(Qt::red);
  icons.Add(p, "mail");
  l.SetSmallIcons(&icons);
  l.Item("MSG0").SetSmallIcon(icons.IndexOf("mail"));
  EXPECT_FALSE(l.Native()->topLevelItem(0)->icon(0).isNull());
  l.SetSmallIcons(nullptr);
}

// A row asked into view while the window is hidden or at a size it does not keep: the view
// settles where the same scroll would have left it at the shown size, the row whole.
TEST_F(ListViewTest, ARowAskedIntoViewIsShownWholeOnceTheViewSettles) {
  frmList& f = Single<frmList>();
  ListView& l = f.lstEmails;
  QTreeWidget* w = l.Native();
  QScrollBar* bar = w->verticalScrollBar();
  l.Clear();
  for (int i = 0; i < 40; ++i) f.AddRow(i, "Message " + std::to_string(i), "U", "", "1KB");
  auto whole = [w](const char* key, ListView& list) {
    QRect row = w->visualItemRect(w->topLevelItem(list.Item(key).Index() - 1));
    return row.top() >= 0 && row.bottom() < w->viewport()->height();
  };

  // The last row, while the window is hidden, under columns wider than the view: shown whole
  // above the horizontal bar, the bar at its end.
  l.Column(1).SetWidth(9000);
  l.Item("MSG39").EnsureVisible();
  f.Show();
  Pump();
  ASSERT_TRUE(w->horizontalScrollBar()->isVisible());
  EXPECT_TRUE(whole("MSG39", l));
  EXPECT_EQ(bar->value(), bar->maximum());

  // Beyond the first rows of a small view, within those of the view it grows to: the first
  // rows.
  l.Column(1).SetWidth(600);
  bar->setValue(0);
  l.Item("MSG15").EnsureVisible();
  EXPECT_GT(bar->value(), 0);
  l.Move(0, 0, 7290, 9000);
  Pump();
  EXPECT_EQ(bar->value(), 0);
  EXPECT_TRUE(whole("MSG15", l));

  // Once the user moves the view, it stays where the user left it.
  l.Move(0, 0, 7290, 3000);
  Pump();
  l.Item("MSG39").EnsureVisible();
  bar->triggerAction(QAbstractSlider::SliderToMinimum);
  l.Move(0, 0, 7290, 3300);
  Pump();
  EXPECT_EQ(bar->value(), 0);
}

}  // namespace
}  // namespace kesrow::test
