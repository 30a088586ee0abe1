/*
 * Builds the Qt group box behind a GroupBox and keeps its title and font matched to the stored
 * caption and text settings. Each font setter stores its value and, once a widget exists, reruns
 * Attached to rebuild the whole font. GroupBoxHolding takes the boxes in the order they were added
 * and picks the last one whose rectangle wholly contains a control's rectangle.
 */
#include "framework/GroupBox.h"

#include <QGroupBox>

#include "framework/Graphics.h"

namespace fw {

QWidget* GroupBox::CreateWidget(QWidget* parent) {
  auto* g = new QGroupBox(parent);
  // The box draws only its frame; the controls on it are the window's own.
  g->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  return g;
}

void GroupBox::Attached() {
  auto* g = static_cast<QGroupBox*>(Widget());
  g->setTitle(QString::fromStdString(caption_));
  // This Graphics is used only to turn the stored font name, size and bold flag into a QFont,
  // using the same rules the drawing code uses; it draws nothing.
  fw::Graphics probe(static_cast<QPainter*>(nullptr), 0, 0);
  probe.TextFont(font_);
  probe.TextSize(size_);
  probe.Bold(bold_);
  g->setFont(probe.CurrentFont());
}

void GroupBox::Caption(const std::string& c) {
  caption_ = c;
  if (Widget()) static_cast<QGroupBox*>(Widget())->setTitle(QString::fromStdString(c));
}

void GroupBox::Bold(bool b) {
  bold_ = b;
  if (Widget()) Attached();
}
void GroupBox::TextSize(double px) {
  size_ = px;
  if (Widget()) Attached();
}
void GroupBox::TextFont(const std::string& f) {
  font_ = f;
  if (Widget()) Attached();
}

GroupBox* GroupBoxHolding(const std::vector<GroupBox*>& boxes, int left, int top, int width, int height) {
  for (auto it = boxes.rbegin(); it != boxes.rend(); ++it)
    if ((*it)->Holds(left, top, width, height)) return *it;
  return nullptr;
}

bool GroupBox::Holds(int left, int top, int width, int height) const {
  return left >= Left() && top >= Top() && left + width <= Left() + Width() && top + height <= Top() + Height();
}

}  // namespace fw
