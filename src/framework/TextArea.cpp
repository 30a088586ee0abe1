#include "framework/TextArea.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

#include "framework/Graphics.h"
#include "framework/Window.h"

namespace fw {

namespace {
QPlainTextEdit* Edit(QWidget* w) { return static_cast<QPlainTextEdit*>(w); }

// Line breaks reach the program as the platform's end of line; the editor holds them as paragraphs.
std::string Limited(const std::string& t, int limit) {
  if (limit <= 0) return t;
  QString q = QString::fromStdString(t);
  return q.size() > limit ? q.left(limit).toStdString() : t;
}
}  // namespace

QWidget* TextArea::CreateWidget(QWidget* parent) {
  auto* e = new QPlainTextEdit(parent);
  QObject::connect(e, &QPlainTextEdit::textChanged, [this, e] {
    if (pushing_) return;
    Store(e->toPlainText().toStdString(), true);
  });
  return e;
}

void TextArea::Attached() {
  QPlainTextEdit* e = Edit(Widget());
  pushing_ = true;
  e->setPlainText(QString::fromStdString(text_));
  pushing_ = false;
  e->setReadOnly(readOnly_);
  e->setTabChangesFocus(!acceptTabs_);
  e->setFrameShape(border_ ? QFrame::StyledPanel : QFrame::NoFrame);
  e->setVerticalScrollBarPolicy(scrollV_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  e->setHorizontalScrollBarPolicy(scrollH_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  e->setLineWrapMode(scrollH_ ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
  fw::Graphics probe(static_cast<QPainter*>(nullptr), 0, 0);
  probe.TextFont(font_);
  probe.TextSize(size_);
  e->setFont(probe.CurrentFont());
}

void TextArea::Store(const std::string& t, bool fromUser) {
  std::string v = Limited(t, limit_);
  if (fromUser && v != t) {
    // Typing past the limit is refused: the editor goes back to the limited text.
    pushing_ = true;
    Edit(Widget())->setPlainText(QString::fromStdString(v));
    Edit(Widget())->moveCursor(QTextCursor::End);
    pushing_ = false;
  }
  if (v == text_) return;
  text_ = v;
  Event_TextChange();
}

void TextArea::Text(const std::string& t) {
  std::string v = Limited(t, limit_);
  if (QPlainTextEdit* e = Edit(Widget()); e && e->toPlainText().toStdString() != v) {
    pushing_ = true;
    e->setPlainText(QString::fromStdString(v));
    pushing_ = false;
  }
  Store(v, false);
}

void TextArea::ReadOnly(bool v) {
  readOnly_ = v;
  if (Widget()) Edit(Widget())->setReadOnly(v);
}

void TextArea::LimitText(int n) {
  limit_ = n < 0 ? 0 : n;
  if (limit_ > 0) Text(text_);
}

void TextArea::AcceptTabs(bool v) {
  acceptTabs_ = v;
  if (Widget()) Edit(Widget())->setTabChangesFocus(!v);
}

void TextArea::Border(bool v) {
  border_ = v;
  if (Widget()) Attached();
}
void TextArea::ScrollbarVertical(bool v) {
  scrollV_ = v;
  if (Widget()) Attached();
}
void TextArea::ScrollbarHorizontal(bool v) {
  scrollH_ = v;
  if (Widget()) Attached();
}

int TextArea::ScrollPosition() const {
  return Widget() ? Edit(Widget())->verticalScrollBar()->value() : 0;
}

void TextArea::ScrollPosition(int line) {
  if (!Widget()) return;
  QScrollBar* sb = Edit(Widget())->verticalScrollBar();
  sb->setValue(std::clamp(line, sb->minimum(), sb->maximum()));
}

int TextArea::SelStart() const {
  return Widget() ? Edit(Widget())->textCursor().selectionStart() : 0;
}

void TextArea::SelStart(int v) {
  if (!Widget()) return;
  QTextCursor c = Edit(Widget())->textCursor();
  int len = static_cast<int>(Edit(Widget())->toPlainText().size());
  c.setPosition(std::clamp(v, 0, len));
  Edit(Widget())->setTextCursor(c);
}

int TextArea::SelLength() const {
  if (!Widget()) return 0;
  QTextCursor c = Edit(Widget())->textCursor();
  return c.selectionEnd() - c.selectionStart();
}

void TextArea::SelLength(int v) {
  if (!Widget()) return;
  QTextCursor c = Edit(Widget())->textCursor();
  int start = c.selectionStart();
  int len = static_cast<int>(Edit(Widget())->toPlainText().size());
  c.setPosition(start);
  c.setPosition(std::clamp(start + v, 0, len), QTextCursor::KeepAnchor);
  Edit(Widget())->setTextCursor(c);
}

std::string TextArea::SelText() const {
  if (!Widget()) return "";
  return Edit(Widget())->textCursor().selectedText().replace(QChar(0x2029), QChar('\n')).toStdString();
}

void TextArea::SelectAll() {
  if (Widget()) Edit(Widget())->selectAll();
}

void TextArea::TextFont(const std::string& f) {
  font_ = f;
  if (Widget()) Attached();
}
void TextArea::TextSize(double px) {
  size_ = px;
  if (Widget()) Attached();
}

void TextArea::Event_TextChange() {
  if (TextChange) TextChange();
}

void TextArea::Type(const std::string& text) {
  QString q = QString::fromStdString(text);
  for (QChar ch : q) {
    std::string key = QString(ch).toStdString();
    if (Window() && Window()->DispatchKey(this, key)) continue;
    if (readOnly_) continue;
    QString cur = QString::fromStdString(text_);
    ushort u = ch.unicode();
    if (u == 8) {
      if (cur.isEmpty()) continue;
      cur.chop(1);
    } else if (u == 13 || u == 10) {
      cur += QChar('\n');
    } else if (u == 9) {
      if (!acceptTabs_) continue;
      cur += ch;
    } else if (u >= 32) {
      cur += ch;
    } else {
      continue;
    }
    if (limit_ > 0 && cur.size() > limit_) continue;
    Text(cur.toStdString());
  }
}

}  // namespace fw
