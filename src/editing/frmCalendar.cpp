/*
 * Builds the date picker and keeps it in step with its scroll bar: each scroll bar value is a
 * page, one month counted from January 1980, and each change of value redraws the day cells
 * through ShowMonth. Event_Open turns to the current month, and ShowMonth leaves `now` on the
 * month shown, so a click on a day cell only sets the day and `result` before hiding.
 */
#include "editing/frmCalendar.h"

#include <algorithm>

#include "framework/Text.h"

frmCalendar::StaticText1::StaticText1() : StaticText1(0) {}
frmCalendar::StaticText1::StaticText1(int index) : index_(index) { TextSize(11); }
frmCalendar::StaticText2::StaticText2() : StaticText2(0) {}
frmCalendar::StaticText2::StaticText2(int index) : index_(index) { TextSize(11); }

frmCalendar::frmCalendar() {
  Title("Transaction");
  Frame(FrameType::Sheet);
  Resizeable(false);
  MaximizeButton(false);
  SetBounds(200, 200, 203, 257);

  PushButton2 = Add<fw::PushButton>("PushButton2", 123, 217, 60, 20);
  PushButton2->Caption("Cancel");
  PushButton2->Cancel(true);
  PushButton2->Default(false);

  GroupBox1 = Add<fw::GroupBox>("GroupBox1", 20, 20, 163, 184);
  GroupBox1->Bold(true);
  GroupBox1->TextSize(12);

  // The 37 cells sit in rows of 7, 20 pixels apart: cell i goes to column i % 7 and row i / 7, so
  // cell 9 lands at x 71, y 84.
  for (int i = 0; i < kDayCells; ++i) {
    auto cell = std::make_shared<StaticText1>(i);
    Add(cell, "StaticText1", 31 + 20 * (i % 7), 64 + 20 * (i / 7), 20, 20, i);
    cell->TextAlign(fw::StaticText::Align::Center);
    days_.push_back(cell);
  }
  static const char* kInitials[] = {"S", "M", "T", "W", "T", "F", "S"};
  for (int i = 0; i < 7; ++i) {
    auto head = std::make_shared<StaticText2>(i);
    Add(head, "StaticText2", 31 + 20 * i, 44, 20, 20, i);
    head->TextAlign(fw::StaticText::Align::Center);
    head->Bold(true);
    head->Text(kInitials[i]);
    weekdays_.push_back(head);
  }

  // The maximum of 600 is PageOf(2030, 1); Event_Open replaces it with LastPage of the current
  // year.
  ScrollBar1 = Add<fw::ScrollBar>("ScrollBar1", 20, 189, 162, 15);
  ScrollBar1->Minimum(0);
  ScrollBar1->Maximum(600);
  ScrollBar1->Value(0);
  ScrollBar1->LineStep(1);
  ScrollBar1->PageStep(20);
  ScrollBar1->LiveScroll(false);
  ScrollBar1->AcceptFocus(true);

  PushButton2->Action = [this] { PushButton2_Action(); };
  ConnectArray<StaticText1>("StaticText1", &fw::Control::MouseDown,
                            [this](int index, int x, int y) { return StaticText1_MouseDown(index, x, y); });
  ScrollBar1->ValueChanged = [this] { ScrollBar1_ValueChanged(); };
}

frmCalendar::~frmCalendar() = default;

std::shared_ptr<frmCalendar::StaticText1> frmCalendar::Day(int index) const {
  return index >= 0 && index < static_cast<int>(days_.size()) ? days_[static_cast<size_t>(index)] : nullptr;
}

std::shared_ptr<frmCalendar::StaticText2> frmCalendar::Weekday(int index) const {
  return index >= 0 && index < static_cast<int>(weekdays_.size()) ? weekdays_[static_cast<size_t>(index)] : nullptr;
}

// Example: in 2024 the later of PageOf(2030, 1) = 600 and PageOf(2028, 1) = 576 is 600; in 2027 it
// is PageOf(2031, 1) = 612.
int frmCalendar::LastPage(int currentYear) { return std::max(PageOf(2030, 1), PageOf(currentYear + 4, 1)); }

void frmCalendar::PushButton2_Action() {
  // A cancel leaves now in 1900, before the first page's year (1980), alongside result false.
  now.Year(1900);
  result = false;
  Hide();
}

bool frmCalendar::StaticText1_MouseDown(int index, int, int) {
  auto cell = Day(index);
  if (!cell || cell->Text().empty()) return false;
  // A cell only ever holds a day number written by ShowMonth, so the value is a small whole number.
  double day = fw::Val(cell->Text());
  if (day >= 1 && day <= 31) {
    now.Day(static_cast<int>(day));
    result = true;
    Hide();
  }
  return false;
}

void frmCalendar::ScrollBar1_ValueChanged() { ShowMonth(); }

void frmCalendar::Event_Open() {
  // Index 0 stays empty so that a month number 1 to 12 picks its name directly.
  months = {"",     "January", "February",  "March",   "April",    "May",     "June",
            "July", "August",  "September", "October", "November", "December"};
  now = fw::Date();
  ScrollBar1->Maximum(LastPage(now.Year()));
  int before = ScrollBar1->Value();
  ScrollBar1->Value(PageOf(now.Year(), now.Month()));
  // A current date before the first page leaves the value where it was, which raises no change.
  if (ScrollBar1->Value() == before) ShowMonth();
  fw::Window::Event_Open();
}

void frmCalendar::ShowMonth() {
  for (auto& cell : days_) cell->Text("");
  now.Day(1);
  // Page 530 shows month 530 % 12 + 1 = 3 of year 1980 + 530 / 12 = 2024, captioned "March 2024".
  now.Month(ScrollBar1->Value() % 12 + 1);
  now.Year(kFirstYear + ScrollBar1->Value() / 12);
  GroupBox1->Caption(months[static_cast<size_t>(now.Month())] + " " + fw::Str(now.Year()));
  // Day 1 goes into cell DayOfWeek() - 1 and each later day into the next cell, until adding a day
  // carries the date to a 1st again.
  int i = now.DayOfWeek() - 1;
  do {
    if (auto cell = Day(i)) cell->Text(fw::Str(now.Day()));
    now.Day(now.Day() + 1);
    ++i;
  } while (now.Day() != 1);
  // Stepping back a month returns now to the 1st of the month shown.
  now.Month(now.Month() - 1);
}
