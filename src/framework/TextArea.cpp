/*
 * Keeps the entry's text in text_ and, in lineEnds_, the form of the line end after each line, so
 * the text can be rebuilt from the Qt editor's paragraphs with its own CR, LF or CR LF ends. Load
 * fills the editor with pushing_ set, so its own change signals are ignored. A user edit arrives
 * through the document's contentsChange, which splices lineEnds_ in TrackLineEnds. It then arrives
 * through textChanged, which stores Assemble()'s result under the limit and raises TextChange.
 * lineEnds_ holds one entry fewer than the editor has blocks; Load, TrackLineEnds and Assemble all
 * rely on that count.
 */
#include "framework/TextArea.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

#include "framework/Graphics.h"
#include "framework/Text.h"
#include "framework/Window.h"

namespace fw {

namespace {
// An unchecked cast: the widget is always the editor CreateWidget made, and a null widget stays
// null for the callers' checks.
QPlainTextEdit* Edit(QWidget* w) { return static_cast<QPlainTextEdit*>(w); }

std::string Limited(const std::string& t, int limit) {
  // A limit of 0 or less means none. Otherwise the limit counts UTF-16 units: "héllo" with limit 3
  // keeps "hél".
  if (limit <= 0) return t;
  QString q = QString::fromStdString(t);
  return q.size() > limit ? q.left(limit).toStdString() : t;
}

// The line ends of a text in the order the editor turns them into paragraph breaks (CR LF, CR, LF,
// the paragraph separator and the frame marks all end a line).
std::vector<std::string> LineEnds(const QString& q) {
  std::vector<std::string> out;
  for (qsizetype i = 0; i < q.size(); ++i) {
    char16_t c = q[i].unicode();
    // A CR LF pair is one end and skips its LF, so "a\r\nb" gives one entry, not two.
    if (c == u'\r' && i + 1 < q.size() && q[i + 1] == u'\n') {
      out.emplace_back("\r\n");
      ++i;
    } else if (c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator || c == 0xFDD0 || c == 0xFDD1) {
      // Each lone mark is stored as its own UTF-8 form, so Assemble writes back the exact
      // character.
      out.push_back(QString(q[i]).toStdString());
    }
  }
  return out;
}
}  // namespace

QWidget* TextArea::CreateWidget(QWidget* parent) {
  auto* e = new QPlainTextEdit(parent);
  // Only the count of added characters is needed: how many line ends went is worked out from the
  // block counts.
  QObject::connect(e->document(), &QTextDocument::contentsChange, e, [this](int position, int, int added) {
    if (!pushing_) TrackLineEnds(position, added);
  });
  QObject::connect(e, &QPlainTextEdit::textChanged, [this] {
    if (pushing_) return;
    Store(Assemble(), true);
  });
  return e;
}

void TextArea::Load(const std::string& t) {
  QString q = QString::fromStdString(t);
  lineEnds_ = LineEnds(q);
  // The first line end found sets the form for new ones; a text with no line end uses EndOfLine.
  ownLineEnd_ = lineEnds_.empty() ? EndOfLine : lineEnds_.front();
  QPlainTextEdit* e = Edit(Widget());
  if (!e) return;
  // With pushing_ set, neither handler runs, so loading neither splices lineEnds_ nor writes back
  // into text_.
  pushing_ = true;
  e->setPlainText(q);
  pushing_ = false;
  // Should the editor have read the line ends otherwise, the missing ones take the text's own form.
  lineEnds_.resize(static_cast<size_t>(e->document()->blockCount() - 1), ownLineEnd_);
}

std::string TextArea::Assemble() const {
  QPlainTextEdit* e = Edit(Widget());
  // Before the editor exists, text_ is the whole text.
  if (!e) return text_;
  // Each line read as it stands: the editor's plain-text reading would turn no-break spaces into
  // spaces and every line end into LF.
  std::string out;
  size_t n = 0;
  for (QTextBlock b = e->document()->begin(); b.isValid(); b = b.next(), ++n) {
    // Block n follows lineEnds_[n-1]: "a\r\nb\nc" gives {"\r\n", "\n"} and blocks a, b, c, which
    // rejoin to the same text.
    if (n) out += n - 1 < lineEnds_.size() ? lineEnds_[n - 1] : ownLineEnd_;
    out += b.text().toStdString();
  }
  return out;
}

void TextArea::TrackLineEnds(int position, int charsAdded) {
  QTextDocument* d = Edit(Widget())->document();
  const int now = d->blockCount() - 1;
  const int before = static_cast<int>(lineEnds_.size());
  QTextBlock first = d->findBlock(position), after = d->findBlock(position + charsAdded);
  const int from = first.isValid() ? first.blockNumber() : now;
  const int made = (after.isValid() ? after.blockNumber() : now) - from;
  const int gone = before - now + made;
  // When the counts do not fit together, the list is only resized to the editor's count, which
  // keeps the one-per-block rule.
  if (from < 0 || made < 0 || gone < 0 || from + gone > before) {
    lineEnds_.resize(static_cast<size_t>(std::max(0, now)), ownLineEnd_);
    return;
  }
  lineEnds_.erase(lineEnds_.begin() + from, lineEnds_.begin() + from + gone);
  lineEnds_.insert(lineEnds_.begin() + from, static_cast<size_t>(made), ownLineEnd_);
}

// Attached reapplies every setting and reloads text_. Border, the scroll bar setters and the font
// setters all call it, so they also reset the line-end tracking from text_.
void TextArea::Attached() {
  QPlainTextEdit* e = Edit(Widget());
  Load(text_);
  e->setReadOnly(readOnly_);
  e->setTabChangesFocus(!acceptTabs_);
  e->setFrameShape(border_ ? QFrame::StyledPanel : QFrame::NoFrame);
  e->setVerticalScrollBarPolicy(scrollV_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  e->setHorizontalScrollBarPolicy(scrollH_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  // With a horizontal scroll bar, lines no longer wrap at the widget's width.
  e->setLineWrapMode(scrollH_ ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
  // The painterless Graphics only turns font_ and size_ into the QFont the editor uses.
  fw::Graphics probe(static_cast<QPainter*>(nullptr), 0, 0);
  probe.TextFont(font_);
  probe.TextSize(size_);
  e->setFont(probe.CurrentFont());
}

void TextArea::Store(const std::string& t, bool fromUser) {
  std::string v = Limited(t, limit_);
  if (fromUser && v != t) {
    // Typing past the limit is refused: the editor goes back to the limited text.
    Load(v);
    Edit(Widget())->moveCursor(QTextCursor::End);
  }
  // An unchanged text raises nothing, so reloads and repeated settings raise TextChange at most
  // once.
  if (v == text_) return;
  text_ = v;
  Event_TextChange();
}

void TextArea::Text(const std::string& t) {
  std::string v = Limited(t, limit_);
  // The editor is reloaded only when its text differs, so setting the same text keeps the cursor
  // and the tracked line ends.
  if (!Widget() || Assemble() != v) Load(v);
  Store(v, false);
}

void TextArea::ReadOnly(bool v) {
  readOnly_ = v;
  if (Widget()) Edit(Widget())->setReadOnly(v);
}

void TextArea::LimitText(int n) {
  limit_ = n < 0 ? 0 : n;
  // A new positive limit cuts the current text at once, which raises TextChange when it shortens
  // it.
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
  // The position is in UTF-16 units of the editor's plain text and is clamped to it.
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
  // The anchor stays at the selection's start; a negative length selects backward, clamped at 0.
  c.setPosition(std::clamp(start + v, 0, len), QTextCursor::KeepAnchor);
  Edit(Widget())->setTextCursor(c);
}

std::string TextArea::SelText() const {
  if (!Widget()) return "";
  // Qt separates paragraphs in a selection with U+2029; here they become LF, whatever the text's
  // own line ends are.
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

// Each character first goes to the window as a key; a handled key is consumed. Otherwise the edit
// is made to the end of text_, not at the cursor, and is set through Text.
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
      // Backspace removes a trailing CR LF as a whole line end.
      cur.chop(cur.endsWith(QStringLiteral("\r\n")) ? 2 : 1);
    } else if (u == 13 || u == 10) {
      // ownLineEnd_ is empty only before the first Load.
      cur += QString::fromStdString(ownLineEnd_.empty() ? std::string(EndOfLine) : ownLineEnd_);
    } else if (u == 9) {
      if (!acceptTabs_) continue;
      cur += ch;
    } else if (u >= 32) {
      cur += ch;
    } else {
      continue;
    }
    // A character that would pass the limit is dropped; nothing is cut.
    if (limit_ > 0 && cur.size() > limit_) continue;
    Text(cur.toStdString());
  }
}

}  // namespace fw
