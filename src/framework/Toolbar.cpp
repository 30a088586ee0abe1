#include "framework/Toolbar.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMainWindow>
#include <QToolBar>

#include "framework/App.h"
#include "framework/Window.h"

namespace fw {

namespace {
// The toolkit hands a right click on a greyed button to that button alone, which ignores it. The
// user right-clicks the tool bar all the same: the click goes on to the bar, so the frame offers
// its "Toolbar" item there too.
class GreyedButtonClicks : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    auto* button = qobject_cast<QWidget*>(watched);
    if (e->type() != QEvent::ContextMenu || !button || button->isEnabled() || !button->parentWidget())
      return false;
    auto* click = static_cast<QContextMenuEvent*>(e);
    QWidget* bar = button->parentWidget();
    QContextMenuEvent passed(click->reason(), button->mapTo(bar, click->pos()), click->globalPos(), click->modifiers());
    QApplication::sendEvent(bar, &passed);
    return true;
  }
};
}  // namespace

Toolbar::Toolbar() = default;

Toolbar::~Toolbar() {
  for (auto& i : items_) i->Detach();
}

QWidget* Toolbar::CreateWidget(QWidget* parent) {
  QMainWindow* frame = Window() ? Window()->NativeWindow() : nullptr;
  auto* tb = new QToolBar(frame ? static_cast<QWidget*>(frame) : parent);
  tb->setMovable(false);
  tb->setFloatable(false);
  tb->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  tb->setIconSize(QSize(32, 32));
  // The desktop's way to show and hide a tool bar: a right click on it or on the menu bar offers
  // a checkable "Toolbar" item. Its choice goes through Visible, so the window keeps its content
  // size and the Carbon layer's toolbar state is what the user chose.
  tb->setWindowTitle("Toolbar");
  std::weak_ptr<Control> weak = weak_from_this();
  QObject::connect(tb->toggleViewAction(), &QAction::triggered, tb, [weak](bool on) {
    if (auto self = std::dynamic_pointer_cast<Toolbar>(weak.lock())) self->Visible(on);
  });
  if (frame) frame->addToolBar(Qt::TopToolBarArea, tb);
  return tb;
}

void Toolbar::Attached() {
  for (auto& i : items_) AddNative(i);
  if (Window()) Window()->FrameChanged();
}

void Toolbar::AddNative(const ToolButtonPtr& item) {
  auto* tb = static_cast<QToolBar*>(Widget());
  if (!tb) {
    item->Attach(this, nullptr);
    return;
  }
  QAction* a = item->IsSpace() ? tb->addSeparator() : tb->addAction(QString());
  if (QWidget* button = tb->widgetForAction(a)) button->installEventFilter(new GreyedButtonClicks(button));
  std::weak_ptr<ToolButton> weak = item;
  if (!item->IsSpace())
    QObject::connect(a, &QAction::triggered, [weak] {
      if (auto b = weak.lock()) {
        if (b->Style() == ToolButton::ToggleButtonStyle) b->Pushed(b->Action() && b->Action()->isChecked());
        if (b->Parent()) b->Parent()->ItemClicked(*b);
      }
    });
  item->Attach(this, a);
}

void Toolbar::Append(const ToolButtonPtr& item) {
  if (!item) return;
  for (auto& i : items_)
    if (i == item) return;
  items_.push_back(item);
  AddNative(item);
  if (Window()) Window()->FrameChanged();
}

ToolButtonPtr Toolbar::Item(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return items_[index];
}

ToolButtonPtr Toolbar::Item(const std::string& name) const {
  for (auto& i : items_)
    if (i->Name() == name) return i;
  return nullptr;
}

void Toolbar::Visible(bool v) {
  Control::Visible(v);
  if (Window()) Window()->FrameChanged();
}

void Toolbar::ItemClicked(ToolButton& item) {
  if (InYield()) return;
  Event_Action(item);
}

void Toolbar::Event_Action(ToolButton& item) {
  if (Action) Action(item);
}

}  // namespace fw
