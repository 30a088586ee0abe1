/*
 * Radio buttons whose groups the framework keeps itself rather than leaving them to Qt.
 * Value(true) clears every peer with the same Parent and Container, then raises Action. A click,
 * Push and code all go through Value, so the group rule and the event behave the same whichever
 * way the button is chosen.
 */
#include "framework/RadioButton.h"

#include <QRadioButton>

#include "framework/ContainerControl.h"
#include "framework/Window.h"

namespace fw {

namespace {
QRadioButton* Radio(QWidget* w) { return static_cast<QRadioButton*>(w); }
}  // namespace

QWidget* RadioButton::CreateWidget(QWidget* parent) {
  auto* r = new QRadioButton(parent);
  // The framework keeps the groups itself: all buttons are children of one content widget.
  r->setAutoExclusive(false);
  QObject::connect(r, &QRadioButton::clicked, [this] {
    if (value_) {
      ShowValue();  // a click on the chosen button keeps it chosen
      return;
    }
    Value(true);
  });
  return r;
}

void RadioButton::Attached() {
  Radio(Widget())->setText(QString::fromStdString(caption_));
  ShowValue();
}

void RadioButton::ShowValue() {
  if (QRadioButton* r = Radio(Widget())) r->setChecked(value_);
}

void RadioButton::Caption(const std::string& c) {
  caption_ = c;
  if (Widget()) Radio(Widget())->setText(QString::fromStdString(c));
}

void RadioButton::Value(bool v) {
  // A repeat of the current value only re-syncs the widget, as after Qt unchecks a clicked button,
  // and raises no Action.
  if (v == value_) {
    ShowValue();
    return;
  }
  value_ = v;
  ShowValue();
  if (!v) return;
  // The peers come from the container when there is one, else from the window; the check below
  // narrows them to this button's own group.
  const std::vector<ControlPtr>* peers = nullptr;
  if (Container())
    peers = &Container()->Controls();
  else if (Window())
    peers = &Window()->Controls();
  if (peers) {
    for (auto& c : *peers) {
      auto* other = dynamic_cast<RadioButton*>(c.get());
      if (!other || other == this || other->Parent() != Parent() || other->Container() != Container()) continue;
      if (other->value_) {
        other->value_ = false;
        other->ShowValue();
      }
    }
  }
  // Action is raised only when a button becomes chosen. Clearing a button, here or in a peer
  // above, raises nothing.
  Event_Action();
}

void RadioButton::Push() {
  if (!Enabled() || !Visible()) return;
  Value(true);
}

void RadioButton::Event_Action() {
  if (Action) Action();
}

}  // namespace fw
