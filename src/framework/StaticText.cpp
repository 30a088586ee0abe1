/*
 * A plain-text label. Every setter stores its field and calls ApplyLook, which pushes text,
 * alignment, wrapping, font and colour onto the QLabel all at once. Before the widget exists only
 * the fields change, and Attached applies them when it arrives.
 */
#include "framework/StaticText.h"

#include <QApplication>
#include <QLabel>

#include "framework/Graphics.h"

namespace fw {

QWidget* StaticText::CreateWidget(QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setTextFormat(Qt::PlainText);
  return l;
}

void StaticText::Attached() { ApplyLook(); }

void StaticText::ApplyLook() {
  auto* l = static_cast<QLabel*>(Widget());
  if (!l) return;
  l->setText(QString::fromStdString(text_));
  Qt::Alignment a = align_ == Align::Center ? Qt::AlignHCenter : align_ == Align::Right ? Qt::AlignRight : Qt::AlignLeft;
  // Multiline text wraps and sits at the top of the label; a single line is centred vertically.
  l->setAlignment(a | (multiline_ ? Qt::AlignTop : Qt::AlignVCenter));
  l->setWordWrap(multiline_);
  // A Graphics with no painter serves only to turn the stored font name, size and styles into the
  // QFont it would use.
  fw::Graphics probe(static_cast<QPainter*>(nullptr), 0, 0);
  probe.TextFont(font_);
  probe.TextSize(size_);
  probe.Bold(bold_);
  probe.Underline(underline_);
  l->setFont(probe.CurrentFont());
  // The chosen colour while enabled; a disabled text takes the platform's disabled text colour.
  QPalette pal = l->palette();
  const QColor chosen(color_.Red, color_.Green, color_.Blue);
  pal.setColor(QPalette::Active, QPalette::WindowText, chosen);
  pal.setColor(QPalette::Inactive, QPalette::WindowText, chosen);
  // The disabled colour is taken from the application palette, so a custom colour never applies
  // while the label is disabled.
  pal.setColor(QPalette::Disabled, QPalette::WindowText,
               QApplication::palette().color(QPalette::Disabled, QPalette::WindowText));
  l->setPalette(pal);
}

void StaticText::Text(const std::string& t) {
  text_ = t;
  ApplyLook();
}
void StaticText::TextAlign(Align a) {
  align_ = a;
  ApplyLook();
}
void StaticText::TextFont(const std::string& f) {
  font_ = f;
  ApplyLook();
}
void StaticText::TextSize(double px) {
  size_ = px;
  ApplyLook();
}
void StaticText::Bold(bool b) {
  bold_ = b;
  ApplyLook();
}
void StaticText::Underline(bool u) {
  underline_ = u;
  ApplyLook();
}
void StaticText::TextColor(Color c) {
  color_ = c;
  ApplyLook();
}
void StaticText::Multiline(bool m) {
  multiline_ = m;
  ApplyLook();
}

}  // namespace fw
