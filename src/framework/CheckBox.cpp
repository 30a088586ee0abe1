/*
 * Keeps a check box's caption and value in the control and mirrors them onto its widget; a click
 * and a call in code both pass through Value, which raises Action only on a real change.
 */
#include "framework/CheckBox.h"

#include <QCheckBox>

namespace fw {

namespace {
QCheckBox* Box(QWidget* w) { return static_cast<QCheckBox*>(w); }
}  // namespace

QWidget* CheckBox::CreateWidget(QWidget* parent) {
  auto* b = new QCheckBox(parent);
  QObject::connect(b, &QCheckBox::toggled, [this](bool on) { Value(on); });
  return b;
}

void CheckBox::Attached() {
  Box(Widget())->setText(QString::fromStdString(caption_));
  Box(Widget())->setChecked(value_);
}

void CheckBox::Caption(const std::string& c) {
  caption_ = c;
  if (Widget()) Box(Widget())->setText(QString::fromStdString(c));
}

void CheckBox::Value(bool v) {
  // Ends the round trip setChecked starts (toggled signal, then Value again), so Action runs once.
  if (v == value_) return;
  value_ = v;
  if (QCheckBox* b = Box(Widget()); b && b->isChecked() != v) b->setChecked(v);
  Event_Action();
}

void CheckBox::Push() {
  if (!Enabled() || !Visible()) return;
  Value(!value_);
}

void CheckBox::Event_Action() {
  if (Action) Action();
}

}  // namespace fw
