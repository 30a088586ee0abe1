#pragma once
// The date picker: one month of day numbers under the weekday initials, a scroll bar that turns
// the pages a month at a time. It opens on the current month and reports the clicked day in `now`.
#include <memory>
#include <string>
#include <vector>

#include "framework/Date.h"
#include "framework/GroupBox.h"
#include "framework/PushButton.h"
#include "framework/ScrollBar.h"
#include "framework/StaticText.h"
#include "framework/Window.h"

class frmCalendar : public fw::Window {
 public:
  // The day cells (37 members, a month that starts on a Saturday and has 31 days fills them all).
  class StaticText1 : public fw::StaticText {
   public:
    StaticText1();
    explicit StaticText1(int index);
    int MemberIndex() const { return index_; }

   private:
    int index_ = 0;
  };
  // The weekday initials, Sunday first (7 members).
  class StaticText2 : public fw::StaticText {
   public:
    StaticText2();
    explicit StaticText2(int index);
    int MemberIndex() const { return index_; }

   private:
    int index_ = 0;
  };

  static constexpr int kDayCells = 37;
  static constexpr int kFirstYear = 1980;

  frmCalendar();
  ~frmCalendar() override;

  std::vector<std::string> months = std::vector<std::string>(13);
  fw::Date now;
  bool result = false;

  std::shared_ptr<fw::PushButton> PushButton2;
  std::shared_ptr<fw::GroupBox> GroupBox1;
  std::shared_ptr<fw::ScrollBar> ScrollBar1;
  // The members of the two control arrays, by index.
  std::shared_ptr<StaticText1> Day(int index) const;
  std::shared_ptr<StaticText2> Weekday(int index) const;

  void PushButton2_Action();
  bool StaticText1_MouseDown(int index, int x, int y);
  void ScrollBar1_ValueChanged();
  void Event_Open() override;
  void ShowMonth();

  // The page (scroll bar value) that shows a date's month.
  static int PageOf(int year, int month) { return 12 * (year - kFirstYear) + month - 1; }
  // The last page: January of the fourth year after the current one, never before January 2030,
  // so the calendar keeps reaching past today as the years go by.
  static int LastPage(int currentYear);

 private:
  std::vector<std::shared_ptr<StaticText1>> days_;
  std::vector<std::shared_ptr<StaticText2>> weekdays_;
};
