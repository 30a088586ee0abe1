#include "framework/TextField.h"

#include <QLineEdit>
#include <limits>

#include "framework/Graphics.h"
#include "framework/Window.h"

namespace fw {

namespace {
QLineEdit* Edit(QWidget* w) { return static_cast<QLineEdit*>(w); }

// Without a limit of the program's the native field must hold any length: its own default would
// cut a long value at the first key typed.
int NativeLimit(int limit) { return limit > 0 ? limit : std::numeric_limits<int>::max(); }
}  // namespace

QWidget* TextField::CreateWidget(QWidget* parent) {
  auto* e = new QLineEdit(parent);
  // textEdited is the user's typing only; setText in code is reported by Text() itself.
  QObject::connect(e, &QLineEdit::textEdited, [this](const QString& t) {
    text_ = t.toStdString();
    Event_TextChange();
  });
  return e;
}

void TextField::Attached() {
  QLineEdit* e = Edit(Widget());
  // The text last: each of the others lays the field's text out anew, which costs a new field
  // little while it is still empty.
  e->setMaxLength(NativeLimit(limit_));
  e->setEchoMode(password_ ? QLineEdit::Password : QLineEdit::Normal);
  e->setReadOnly(readOnly_);
  fw::Graphics probe(static_cast<QPainter*>(nullptr), 0, 0);
  probe.TextFont(font_);
  probe.TextSize(size_);
  e->setFont(probe.CurrentFont());
  e->setText(QString::fromStdString(text_));
}

std::string TextField::Text() const { return text_; }

void TextField::Text(const std::string& t) {
  std::string v = t;
  if (limit_ > 0) {
    QString q = QString::fromStdString(v);
    if (q.size() > limit_) v = q.left(limit_).toStdString();
  }
  bool changed = v != text_;
  text_ = v;
  if (QLineEdit* e = Edit(Widget())) {
    if (e->text().toStdString() != v) e->setText(QString::fromStdString(v));
  }
  if (changed) Event_TextChange();
}

void TextField::Password(bool v) {
  password_ = v;
  if (QLineEdit* e = Edit(Widget())) e->setEchoMode(v ? QLineEdit::Password : QLineEdit::Normal);
}

void TextField::ReadOnly(bool v) {
  readOnly_ = v;
  if (QLineEdit* e = Edit(Widget())) e->setReadOnly(v);
}

void TextField::LimitText(int n) {
  limit_ = n < 0 ? 0 : n;
  if (QLineEdit* e = Edit(Widget())) e->setMaxLength(NativeLimit(limit_));
}

int TextField::SelStart() const { return Widget() ? Edit(Widget())->cursorPosition() : 0; }
void TextField::SelStart(int v) {
  if (Widget()) Edit(Widget())->setCursorPosition(v);
}
int TextField::SelLength() const { return Widget() ? static_cast<int>(Edit(Widget())->selectedText().size()) : 0; }
void TextField::SelLength(int v) {
  if (!Widget()) return;
  QLineEdit* e = Edit(Widget());
  e->setSelection(e->cursorPosition(), v);
}
void TextField::SelectAll() {
  if (Widget()) Edit(Widget())->selectAll();
}

void TextField::TextFont(const std::string& f) {
  font_ = f;
  if (Widget()) Attached();
}
void TextField::TextSize(double px) {
  size_ = px;
  if (Widget()) Attached();
}

void TextField::Event_TextChange() {
  if (TextChange) TextChange();
}

void TextField::Type(const std::string& text) {
  QString q = QString::fromStdString(text);
  for (QChar ch : q) {
    std::string key = QString(ch).toStdString();
    if (Window() && Window()->DispatchKey(this, key)) continue;
    if (readOnly_) continue;
    if (ch.unicode() == 8) {
      QString cur = QString::fromStdString(text_);
      if (!cur.isEmpty()) cur.chop(1);
      text_ = cur.toStdString();
    } else if (ch.unicode() >= 32) {
      if (limit_ > 0 && QString::fromStdString(text_).size() >= limit_) continue;
      text_ += key;
    } else {
      continue;
    }
    if (QLineEdit* e = Edit(Widget())) e->setText(QString::fromStdString(text_));
    Event_TextChange();
  }
}

}  // namespace fw
