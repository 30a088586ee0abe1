// A container whose controls scroll inside it: the wheel and the keyboard focus move them into
// view, they keep their own places, and the tab order runs through them where the container stands.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

#include "framework/PushButton.h"
#include "framework/ScrollingContainer.h"
#include "framework/Testing.h"
#include "framework/TextField.h"
#include "framework/Window.h"

using namespace fw;

namespace {

// Where a control lies within the window's content as it shows now (scrolled or not).
int ShownTop(Control& c, Window& w) { return c.Widget()->mapTo(w.ContentWidget(), QPoint(0, 0)).y(); }

TEST(ScrollingContainer, TheWheelAndTheFocusBringItsControlsIntoViewInTheirTabOrder) {
  auto w = std::make_shared<Window>();
  w->SetBounds(100, 100, 300, 230);
  auto pane = w->Add<ScrollingContainer>("pane", 0, 0, 300, 200);
  auto after = w->Add<PushButton>("after", 10, 205, 80, 20);
  after->TabIndex(2);
  pane->TabIndex(1);
  std::vector<std::shared_ptr<TextField>> fields;
  for (int i = 0; i < 20; ++i) {
    fields.push_back(pane->Add<TextField>("field", 10, 10 + 30 * i, 200, 22, i));
    fields.back()->TabIndex(19 - i);  // backwards: the tab order is theirs, not their places'
  }
  pane->ContentHeight(10 + 30 * 20);
  w->Show();
  fw::testing::ProcessEvents(0);

  // The first control in tab order has the focus, scrolled just into view at the bottom.
  EXPECT_TRUE(fields[19]->HasFocus());
  EXPECT_EQ(ShownTop(*fields[19], *w) + 22, 200);
  EXPECT_EQ(ShownTop(*fields[0], *w), 10 - pane->ScrollPosition());

  // The wheel turned over the pane scrolls the controls back up; their own places stay.
  pane->ScrollPosition(200);
  QWidget* view = qobject_cast<QAbstractScrollArea*>(pane->Widget())->viewport();
  QWheelEvent wheel(QPointF(20, 20), view->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, 240), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view, &wheel);
  EXPECT_LT(pane->ScrollPosition(), 200);
  EXPECT_EQ(ShownTop(*fields[3], *w), 10 + 30 * 3 - pane->ScrollPosition());
  EXPECT_EQ(fields[3]->Top(), 10 + 30 * 3);

  // Tab: from the last field up to the first, each brought into view, then the button.
  for (int i = 18; i >= 0; --i) {
    fw::testing::SendKey(*w, "\t");
    ASSERT_TRUE(fields[i]->HasFocus()) << i;
    EXPECT_GE(ShownTop(*fields[i], *w), 0) << i;
    EXPECT_LE(ShownTop(*fields[i], *w) + 22, 200) << i;
  }
  EXPECT_EQ(pane->ScrollPosition(), 10) << "back up to the first field, just in view";
  fw::testing::SendKey(*w, "\t");
  EXPECT_TRUE(after->HasFocus());
  w->Close();
}

}  // namespace
