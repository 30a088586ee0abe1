// The pop-up menu as the user meets it: its native list opened, looked at and clicked.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QMouseEvent>

#include <memory>
#include <vector>

#include "framework/PopupMenu.h"
#include "framework/Testing.h"
#include "framework/Window.h"

using namespace fw;

namespace {

void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  QMouseEvent e(type, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(target, &e);
}

// A click on a row of the open list, as the hand would do it: over it, down, up.
void ClickRow(QComboBox& combo, int row) {
  QAbstractItemView* view = combo.view();
  QPoint at = view->visualRect(combo.model()->index(row, 0)).center();
  SendMouse(view->viewport(), QEvent::MouseMove, at, Qt::NoButton);
  SendMouse(view->viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton);
  SendMouse(view->viewport(), QEvent::MouseButtonRelease, at, Qt::NoButton);
  fw::testing::ProcessEvents(0);
}

// The longest run of pixels in one line of the rectangle that differ clearly from `ground`.
int LongestMark(const QImage& img, const QRect& r, QRgb ground) {
  int best = 0;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    int run = 0;
    for (int x = r.left(); x <= r.right(); ++x) {
      QRgb p = img.pixel(x, y);
      bool mark = std::abs(qGray(p) - qGray(ground)) > 24;
      run = mark ? run + 1 : 0;
      best = std::max(best, run);
    }
  }
  return best;
}

TEST(PopupMenuNative, ADashRowIsDrawnAsALineAndCannotBeChosen) {
  auto w = std::make_shared<Window>();
  w->SetBounds(40, 40, 300, 200);
  auto pop = w->Add<PopupMenu>("popList", 20, 20, 220, 22);
  for (const char* row : {"Edit List...", "-", "Blue"}) pop->AddRow(row);
  std::vector<std::string> chosen;
  pop->Change = [&] { chosen.push_back(pop->Text()); };
  w->Show();
  fw::testing::ProcessEvents(0);

  auto* combo = qobject_cast<QComboBox*>(pop->Widget());
  ASSERT_NE(combo, nullptr);
  combo->showPopup();
  fw::testing::ProcessEvents(QApplication::doubleClickInterval() + 100);  // the list ignores a click at once
  QAbstractItemView* view = combo->view();
  ASSERT_TRUE(view->isVisible());

  // Drawn: a line across the separator row, while the row of a short word holds only its text.
  QImage shot = view->viewport()->grab().toImage();
  QRect sep = view->visualRect(combo->model()->index(1, 0)) & shot.rect();
  QRect word = view->visualRect(combo->model()->index(2, 0)) & shot.rect();
  QRgb ground = shot.pixel(word.right() - 2, word.center().y());
  EXPECT_GT(LongestMark(shot, sep, ground), sep.width() / 2) << "no line across the separator row";
  EXPECT_LT(LongestMark(shot, word, ground), word.width() / 2);

  // Clicked: the separator row is not chosen, the list stays open; a real row is.
  ClickRow(*combo, 1);
  EXPECT_EQ(pop->ListIndex(), -1);
  EXPECT_TRUE(chosen.empty());
  ClickRow(*combo, 2);
  EXPECT_EQ(pop->ListIndex(), 2);
  EXPECT_EQ(chosen, (std::vector<std::string>{"Blue"}));
  EXPECT_FALSE(view->isVisible());

  // The rows the program sees are unchanged; choosing the separator in code chooses nothing.
  EXPECT_EQ(pop->ListCount(), 3);
  EXPECT_EQ(pop->List(1), "-");
  pop->ListIndex(1);
  EXPECT_EQ(pop->ListIndex(), -1);
  EXPECT_EQ(pop->Text(), "");
  w->Close();
}

// The open list is made only when the menu first opens; it shows in the menu's font all the same,
// whether that font was changed before the list was first opened or after.
TEST(PopupMenuNative, TheOpenListShowsInTheMenusFont) {
  for (bool openedBefore : {false, true}) {
    SCOPED_TRACE(openedBefore ? "changed after the list opened once" : "changed before the list opened");
    auto w = std::make_shared<Window>();
    w->SetBounds(40, 40, 300, 200);
    auto pop = w->Add<PopupMenu>("popList", 20, 20, 220, 30);
    pop->TextSize(18);
    for (const char* row : {"Red", "Blue"}) pop->AddRow(row);
    w->Show();
    fw::testing::ProcessEvents(0);
    auto* combo = qobject_cast<QComboBox*>(pop->Widget());
    ASSERT_NE(combo, nullptr);
    auto openList = [&] {
      combo->showPopup();
      fw::testing::ProcessEvents(0);
      EXPECT_TRUE(combo->view()->isVisible());
      EXPECT_EQ(combo->view()->font(), combo->font());
    };
    if (openedBefore) {
      openList();
      combo->hidePopup();
    }
    pop->TextSize(24);
    EXPECT_EQ(combo->font().pixelSize(), 24);
    openList();
    combo->hidePopup();
    w->Close();
  }
}

}  // namespace
