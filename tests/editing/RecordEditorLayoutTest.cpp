// The record editor of a list with more columns than the screen has room for: it stays on the
// screen, its field editors scroll above the line, and "Cancel" and "Save" stay in reach.
#include <QAbstractScrollArea>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EditingFixture.h"
#include "framework/Screen.h"

namespace edittest {
namespace {

using RecordEditorLayoutTest = EditingTest;

// Where a control shows on the screen (a control scrolled out of view keeps its size there).
QRect OnScreen(const fw::Control& c) {
  QWidget* w = c.Widget();
  return w ? QRect(w->mapToGlobal(QPoint(0, 0)), w->size()) : QRect();
}

TEST_F(RecordEditorLayoutTest, AWideListsFieldsScrollInAnEditorThatStaysOnTheScreen) {
  const int n = 60;
  std::vector<std::pair<std::string, std::string>> cols;
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) {
    cols.push_back({"C" + std::to_string(i), ""});
    names.push_back(cols.back().first);
  }
  MakeTable("Wide", cols);
  const std::vector<fw::ScreenRect> areas = fw::AvailableAreas();
  ASSERT_FALSE(areas.empty());
  const QRect screen(areas[0].left, areas[0].top, areas[0].width, areas[0].height);
  ASSERT_LT(screen.height(), 121 + 24 * (n - 1)) << "a screen lower than the editor would grow";

  auto editor = RunEditor(nullptr, [&](RecordEditor& e) {
    fw::testing::ProcessEvents(0);
    ASSERT_EQ(static_cast<int>(e.Containers.size()), n);
    EXPECT_TRUE(screen.contains(e.btnCreate->Widget()->window()->frameGeometry()))
        << "the editor's frame lies on the screen";
    // The line and the buttons keep their places at the editor's bottom.
    EXPECT_EQ(e.lineCanvas->Top(), e.Height() - 60);
    EXPECT_EQ(e.btnCancel->Top(), e.Height() - 40);
    EXPECT_EQ(e.btnCreate->Top(), e.Height() - 40);
    EXPECT_TRUE(screen.contains(OnScreen(*e.btnCreate)));
    EXPECT_TRUE(screen.contains(OnScreen(*e.btnCancel)));

    // The field editors show between the window's top and the line.
    const int viewTop = e.lineCanvas->Widget()->parentWidget()->mapToGlobal(QPoint(0, 0)).y();
    const int viewBottom = OnScreen(*e.lineCanvas).top();
    auto inView = [&](int i) {
      const QRect r = OnScreen(*e.Containers[i]->efValue);
      return r.top() >= viewTop && r.bottom() < viewBottom;
    };
    EXPECT_TRUE(inView(0));
    EXPECT_FALSE(inView(n - 1));

    // Tab runs through the fields in column order, each brought into view, then Cancel, then Save.
    EXPECT_TRUE(e.Containers[0]->efValue->HasFocus());
    for (int i = 1; i < n; ++i) {
      fw::testing::SendKey(e, "\t");
      ASSERT_TRUE(e.Containers[i]->efValue->HasFocus()) << "field " << i;
      EXPECT_TRUE(inView(i)) << "field " << i;
    }
    EXPECT_FALSE(inView(0)) << "the first fields have scrolled away";
    fw::testing::SendKey(e, "Z");
    fw::testing::SendKey(e, "\t");
    EXPECT_TRUE(e.btnCancel->HasFocus());
    fw::testing::SendKey(e, "\t");
    EXPECT_TRUE(e.btnCreate->HasFocus());

    // Save in reach of the mouse.
    fw::testing::Click(*e.btnCreate, e.btnCreate->Width() / 2, e.btnCreate->Height() / 2);
  });
  EXPECT_TRUE(editor->result);
  std::vector<std::string> row(n, "");
  row[n - 1] = "Z";
  EXPECT_EQ(Committed("Wide", names), (std::vector<std::vector<std::string>>{row}));
}

// The user tabs to a field low in the view of a wide list's editor, and then makes the editor lower,
// by the program's own call or by dragging its frame: the field with the focus is scrolled up with
// it, wholly in view above the line.
TEST_F(RecordEditorLayoutTest, TheFocusedFieldStaysInViewWhenTheEditorIsMadeLower) {
  const int n = 60, focused = 29;
  std::vector<std::pair<std::string, std::string>> cols;
  for (int i = 0; i < n; ++i) cols.push_back({"C" + std::to_string(i), ""});
  MakeTable("Wide", cols);
  for (bool byTheFrame : {false, true}) {
    SCOPED_TRACE(byTheFrame ? "the frame dragged" : "the height set");
    RunEditor(nullptr, [&](RecordEditor& e) {
      fw::testing::ProcessEvents(0);
      ASSERT_TRUE(e.Containers[0]->efValue->HasFocus());
      for (int i = 1; i <= focused; ++i) fw::testing::SendKey(e, "\t");
      ASSERT_TRUE(e.Containers[focused]->efValue->HasFocus());
      QWidget* view = qobject_cast<QAbstractScrollArea*>(e.fieldPane->Widget())->viewport();
      auto shown = [&] {
        QWidget* field = e.Containers[focused]->Widget();
        return QRect(field->mapTo(view, QPoint(0, 0)), field->size());
      };
      ASSERT_TRUE(view->rect().contains(shown())) << "tabbing brought the field into view";
      ASSERT_GT(e.Height(), 400);
      if (byTheFrame) {
        QWidget* frame = e.btnCreate->Widget()->window();
        frame->resize(frame->width(), frame->height() - (e.Height() - 400));
      } else {
        e.Height(400);
      }
      fw::testing::ProcessEvents(20);
      EXPECT_EQ(e.Height(), 400);
      EXPECT_EQ(view->height(), e.lineCanvas->Top()) << "the fields scroll down to the line";
      EXPECT_TRUE(view->rect().contains(shown()))
          << "the field lies at " << shown().top() << ".." << shown().bottom() << " of a view " << view->height()
          << " high";
      EXPECT_TRUE(e.Containers[focused]->efValue->HasFocus());
      fw::testing::Push(e, "Cancel");
    });
  }
}

// Each field reaching the line makes the editor taller; a wider list's editor is still sized once
// for all its fields, not once per field (each resize moves the line, the buttons and the pane).
TEST_F(RecordEditorLayoutTest, AWiderListsEditorIsResizedNoMoreOften) {
  std::map<int, int> resizes;
  for (int n : {60, 120}) {
    SCOPED_TRACE(std::to_string(n) + " columns");
    std::vector<std::pair<std::string, std::string>> cols;
    for (int i = 0; i < n; ++i) cols.push_back({"C" + std::to_string(i), ""});
    MakeTable("Wide" + std::to_string(n), cols);
    RunEditor(nullptr, [&](RecordEditor& e) {
      fw::testing::ProcessEvents(0);
      ASSERT_EQ(static_cast<int>(e.Containers.size()), n);
      resizes[n] = e.Resizes();
      EXPECT_EQ(e.lineCanvas->Top(), e.Height() - 60);
      fw::testing::Push(e, "Cancel");
    });
  }
  EXPECT_EQ(resizes[120], resizes[60]);
}

// An editor that fits keeps its designed growth: no scrolling, every field in view.
TEST_F(RecordEditorLayoutTest, AnEditorThatFitsShowsEveryField) {
  MakeTable("T", {{"A", ""}, {"B", ""}, {"C", ""}});
  RunEditor(nullptr, [](RecordEditor& e) {
    fw::testing::ProcessEvents(0);
    EXPECT_EQ(e.Height(), 121 + 24 * 2);
    const int viewBottom = OnScreen(*e.lineCanvas).top();
    for (auto& fe : e.Containers) {
      const QRect r = OnScreen(*fe);
      EXPECT_TRUE(fe->Widget()->isVisible());
      EXPECT_LT(r.bottom(), viewBottom) << fe->stField->Text();
      EXPECT_EQ(r.top() - OnScreen(*e.Containers[0]).top(), fe->Top() - 14);
    }
    fw::testing::Push(e, "Cancel");
  });
}

}  // namespace
}  // namespace edittest
