/*
 * Wraps a Qt push button. A click on the widget and a call to Push both reach Event_Action, which
 * calls Action when one is set. Caption and Default are kept in fields, so they can be set before
 * the widget exists; Attached then copies them onto it.
 */
#include "framework/PushButton.h"

#include <QPushButton>

namespace fw {

QWidget* PushButton::CreateWidget(QWidget* parent) {
  auto* b = new QPushButton(parent);
  // Auto-default would let whichever button has the focus take Return; turning it off leaves that
  // to the Default property alone.
  b->setAutoDefault(false);
  QObject::connect(b, &QPushButton::clicked, [this] { Event_Action(); });
  return b;
}

void PushButton::Attached() {
  auto* b = static_cast<QPushButton*>(Widget());
  b->setText(QString::fromStdString(caption_));
  b->setDefault(default_);
}

void PushButton::Caption(const std::string& c) {
  caption_ = c;
  if (auto* b = static_cast<QPushButton*>(Widget())) b->setText(QString::fromStdString(c));
}

void PushButton::Default(bool v) {
  default_ = v;
  if (auto* b = static_cast<QPushButton*>(Widget())) b->setDefault(v);
}

void PushButton::Push() {
  if (!Enabled() || !Visible()) return;
  Event_Action();
}

void PushButton::Event_Action() {
  if (Action) Action();
}

}  // namespace fw
