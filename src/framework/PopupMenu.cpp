#include "framework/PopupMenu.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QMouseEvent>

#include "framework/Graphics.h"

namespace fw {

namespace {
QComboBox* Combo(QWidget* w) { return static_cast<QComboBox*>(w); }

// The open list would take a click on a separator line as a click on the row last under the
// pointer; a click there chooses nothing.
class SeparatorClicks : public QObject {
 public:
  SeparatorClicks(QAbstractItemView* view, const PopupMenu* menu) : QObject(view), view_(view), menu_(menu) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::MouseButtonRelease && e->type() != QEvent::MouseButtonDblClick) return false;
    QModelIndex at = view_->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint());
    return at.isValid() && menu_->IsSeparator(at.row());
  }

 private:
  QAbstractItemView* view_;
  const PopupMenu* menu_;
};

// Its open list is made when it first opens: a window of many pop-up menus, most never opened (or
// hidden), does not pay for a list view each. The toolkit makes that list as soon as the menu's
// font changes, to give it the font; until the list is there, the change is kept for it and given
// to it, as the toolkit would have, when it is made.
class PopupCombo : public QComboBox {
 public:
  PopupCombo(QWidget* parent, const PopupMenu* menu) : QComboBox(parent), menu_(menu) {}
  void showPopup() override {
    if (!listMade_) {
      listMade_ = true;
      view()->viewport()->installEventFilter(new SeparatorClicks(view(), menu_));
      QEvent fontChange(QEvent::FontChange);
      QComboBox::changeEvent(&fontChange);
    }
    QComboBox::showPopup();
  }

 protected:
  void changeEvent(QEvent* e) override {
    if (e->type() == QEvent::FontChange && !listMade_)
      QWidget::changeEvent(e);
    else
      QComboBox::changeEvent(e);
  }

 private:
  const PopupMenu* menu_;
  bool listMade_ = false;
};
}  // namespace

QWidget* PopupMenu::CreateWidget(QWidget* parent) {
  auto* c = new PopupCombo(parent, this);
  QObject::connect(c, &QComboBox::currentIndexChanged, [this, c](int i) {
    if (pushing_) return;
    if (IsSeparator(i)) {
      // The native list never offers a separator; should one be reached all the same, the
      // choice goes back to what it was.
      pushing_ = true;
      c->setCurrentIndex(listIndex_);
      pushing_ = false;
      return;
    }
    ListIndex(i);
  });
  return c;
}

void PopupMenu::Attached() {
  fw::Graphics probe(static_cast<QPainter*>(nullptr), 0, 0);
  probe.TextFont(font_);
  probe.TextSize(size_);
  Combo(Widget())->setFont(probe.CurrentFont());
  Rebuild();
}

void PopupMenu::Rebuild() {
  QComboBox* c = Combo(Widget());
  if (!c) return;
  pushing_ = true;
  c->clear();
  for (auto& r : rows_) {
    if (r.text == kSeparator) c->insertSeparator(c->count());
    else c->addItem(QString::fromStdString(r.text));
  }
  c->setCurrentIndex(listIndex_);
  pushing_ = false;
}

void PopupMenu::AddRow(const std::string& text) { InsertRow(ListCount(), text); }

void PopupMenu::InsertRow(int index, const std::string& text) {
  if (index < 0) index = 0;
  if (index > ListCount()) index = ListCount();
  rows_.insert(rows_.begin() + index, Row{text, ""});
  if (listIndex_ >= index) ++listIndex_;
  Rebuild();
}

void PopupMenu::RemoveRow(int index) {
  if (index < 0 || index >= ListCount()) return;
  rows_.erase(rows_.begin() + index);
  bool chosenGone = listIndex_ == index;
  if (listIndex_ > index) --listIndex_;
  if (chosenGone) listIndex_ = -1;
  Rebuild();
  if (chosenGone) Event_Change();
}

void PopupMenu::DeleteAllRows() {
  bool had = listIndex_ != -1;
  rows_.clear();
  listIndex_ = -1;
  Rebuild();
  if (had) Event_Change();
}

std::string PopupMenu::List(int index) const {
  if (index < 0 || index >= ListCount()) return "";
  return rows_[index].text;
}

void PopupMenu::List(int index, const std::string& text) {
  if (index < 0 || index >= ListCount()) return;
  bool wasSeparator = IsSeparator(index);
  rows_[index].text = text;
  if (wasSeparator || IsSeparator(index)) {
    if (listIndex_ == index) ListIndex(-1);
    Rebuild();
  } else if (QComboBox* c = Combo(Widget())) {
    c->setItemText(index, QString::fromStdString(text));
  }
}

std::string PopupMenu::RowTag(int index) const {
  if (index < 0 || index >= ListCount()) return "";
  return rows_[index].tag;
}

void PopupMenu::RowTag(int index, const std::string& tag) {
  if (index < 0 || index >= ListCount()) return;
  rows_[index].tag = tag;
}

void PopupMenu::ListIndex(int index) {
  if (index < 0 || index >= ListCount() || IsSeparator(index)) index = -1;
  if (index == listIndex_) return;
  listIndex_ = index;
  if (QComboBox* c = Combo(Widget()); c && c->currentIndex() != index) {
    pushing_ = true;
    c->setCurrentIndex(index);
    pushing_ = false;
  }
  Event_Change();
}

void PopupMenu::TextFont(const std::string& f) {
  font_ = f;
  if (Widget()) Attached();
}
void PopupMenu::TextSize(double px) {
  size_ = px;
  if (Widget()) Attached();
}

void PopupMenu::Event_Change() {
  if (Change) Change();
}

}  // namespace fw
