#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editing/frmCalendar.h"
#include "framework/Date.h"
#include "framework/Testing.h"

namespace {

// The page shown: the caption and the first and last cells that hold a day (all others empty).
struct Page {
  int value;
  std::string caption;
  int first, last;
};

std::shared_ptr<frmCalendar> OpenCalendar() {
  auto cal = std::make_shared<frmCalendar>();
  cal->EnsureOpen();
  return cal;
}

bool DarkPixelIn(const fw::PicturePtr& pic) {
  for (int y = 0; y < pic->Height(); ++y)
    for (int x = 0; x < pic->Width(); ++x) {
      fw::Color c = pic->Pixel(x, y);
      if (c.Red < 100 && c.Green < 100 && c.Blue < 100) return true;
    }
  return false;
}

TEST(CalendarTest, EachPageShowsItsMonthFromTheRightWeekday) {
  auto cal = OpenCalendar();
  const Page pages[] = {
      {563, "December 2026", 2, 32}, {564, "January 2027", 5, 35}, {529, "February 2024", 4, 32},
      {553, "February 2026", 0, 27}, {559, "August 2026", 6, 36},  {0, "January 1980", 2, 32},
      {600, "January 2030", 2, 32},
  };
  for (const auto& p : pages) {
    cal->ScrollBar1->Value(p.value == cal->ScrollBar1->Value() ? p.value + 1 : p.value);
    cal->ScrollBar1->Value(p.value);
    SCOPED_TRACE(p.caption);
    EXPECT_EQ(cal->GroupBox1->Caption(), p.caption);
    for (int i = 0; i < frmCalendar::kDayCells; ++i) {
      std::string want = i >= p.first && i <= p.last ? std::to_string(i - p.first + 1) : "";
      EXPECT_EQ(cal->Day(i)->Text(), want) << "cell " << i;
    }
    // After the display the date is the first day of the page's month, also after a December.
    EXPECT_EQ(cal->now.Day(), 1);
    EXPECT_EQ(cal->now.Month(), p.value % 12 + 1);
    EXPECT_EQ(cal->now.Year(), 1980 + p.value / 12);
  }
  cal->ScrollBar1->Value(-5);
  EXPECT_EQ(cal->ScrollBar1->Value(), 0);
  cal->Close();
}

TEST(CalendarTest, OpensOnTheCurrentMonthAndReachesPastIt) {
  fw::Date today;
  auto cal = OpenCalendar();
  EXPECT_EQ(cal->ScrollBar1->Value(), frmCalendar::PageOf(today.Year(), today.Month()));
  static const char* names[] = {"January", "February", "March",     "April",   "May",      "June",
                                "July",    "August",   "September", "October", "November", "December"};
  EXPECT_EQ(cal->GroupBox1->Caption(), std::string(names[today.Month() - 1]) + " " + std::to_string(today.Year()));
  EXPECT_FALSE(cal->result);
  // The last page lies at least four years ahead of today and never before January 2030.
  EXPECT_GE(cal->ScrollBar1->Maximum(), frmCalendar::PageOf(today.Year() + 4, 1));
  EXPECT_EQ(frmCalendar::LastPage(2026), 600);
  EXPECT_EQ(frmCalendar::LastPage(2040), frmCalendar::PageOf(2044, 1));
  EXPECT_EQ(cal->Weekday(0)->Text(), "S");
  EXPECT_EQ(cal->Weekday(3)->Text(), "W");
  EXPECT_EQ(cal->ScrollBar1->LineStep(), 1);
  EXPECT_EQ(cal->ScrollBar1->PageStep(), 20);
  cal->Close();
}

TEST(CalendarTest, AClickOnARenderedDayPicksItAndEmptyCellsAreIgnored) {
  auto cal = std::make_shared<frmCalendar>();
  fw::testing::OnNextModal([](fw::Window& w) {
    auto& c = dynamic_cast<frmCalendar&>(w);
    c.ScrollBar1->Value(563);
    fw::testing::ProcessEvents(0);
    // The days are drawn: a day cell shows its number, an empty cell shows nothing dark.
    EXPECT_TRUE(DarkPixelIn(fw::testing::Snapshot(*c.Day(10))));
    EXPECT_FALSE(DarkPixelIn(fw::testing::Snapshot(*c.Day(1))));
    fw::testing::Click(*c.Day(1), 10, 10);   // empty
    fw::testing::Click(*c.Weekday(2), 10, 10);  // a header
    EXPECT_TRUE(c.Visible());
    EXPECT_FALSE(c.result);
    fw::testing::Click(*c.Day(10), 10, 10);  // "9"
  });
  cal->ShowModal();
  EXPECT_TRUE(cal->result);
  EXPECT_FALSE(cal->Visible());
  EXPECT_EQ(cal->now.SQLDate(), "2026-12-09");
  cal->Close();
}

TEST(CalendarTest, CancelAndTheCloseBoxReportNothing) {
  auto cal = std::make_shared<frmCalendar>();
  // A fixed-size window with a close box and a minimise box, but no zoom box.
  EXPECT_EQ(cal->Title(), "Transaction");
  EXPECT_FALSE(cal->Resizeable());
  EXPECT_TRUE(cal->CloseButton());
  EXPECT_TRUE(cal->MinimizeButton());
  EXPECT_FALSE(cal->MaximizeButton());
  fw::testing::OnNextModal([](fw::Window& w) { EXPECT_TRUE(fw::testing::Push(w, "Cancel")); });
  cal->ShowModal();
  EXPECT_FALSE(cal->result);
  EXPECT_EQ(cal->now.Year(), 1900);
  cal->Close();

  auto other = std::make_shared<frmCalendar>();
  fw::testing::OnNextModal([](fw::Window& w) { fw::testing::CloseBox(w); });
  other->ShowModal();
  EXPECT_FALSE(other->result);
  other->Close();
}

}  // namespace
