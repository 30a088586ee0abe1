#include "framework/Graphics.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "framework/Picture.h"

namespace fw {

namespace {
QColor Q(Color c) { return QColor(c.Red, c.Green, c.Blue, 255 - c.Alpha); }

// Whether a character opens an embedding, an override or an isolate: what follows it may then
// be laid out right to left, the ellipsis at the end too.
bool OpensDirection(char16_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

// Whether a shortened text `width` wide, drawn from the left end of its room, may ink past either
// end of the room. Laid out left to right with nothing opened, the ellipsis that ends it is its
// rightmost glyph whatever it holds (a neutral at the end takes the paragraph's direction) and
// the first character its leftmost when that is a left-to-right or neutral one: when neither
// glyph reaches past its advance, nothing does. Clipping costs little on a screen, but a printed
// page takes each clip as a saved state and a path.
bool MayInkPast(const QPainter* p, const QFontMetricsF& fm, const QString& shown, double width, double room) {
  if (shown.isEmpty()) return false;
  // A painter that leaves the direction to the text lays it out right to left from a first
  // strong right-to-left character on.
  const Qt::LayoutDirection direction = p->layoutDirection();
  if (direction == Qt::RightToLeft || (direction == Qt::LayoutDirectionAuto && shown.isRightToLeft())) return true;
  const QChar last = shown.back(), first = shown.front();
  if (last != QChar(0x2026) && last != QLatin1Char('.')) return true;
  for (QChar c : shown)
    if (OpensDirection(c.unicode())) return true;
  switch (first.direction()) {
    case QChar::DirL:
    case QChar::DirEN:
    case QChar::DirON:
    case QChar::DirWS:
      break;
    default:
      return true;
  }
  if (first.isSurrogate() || fm.leftBearing(first) < 0) return true;
  return width - std::min(0.0, fm.rightBearing(last)) > room;
}

// How many characters of `text` its shortening `shown` begins with.
qsizetype KeptOf(const QString& text, const QString& shown) {
  qsizetype kept = 0;
  while (kept < shown.size() && kept < text.size() && shown[kept] == text[kept]) ++kept;
  return kept;
}

// `text` shortened to `room`, narrower than the room that gave `shown`. What was cut off then is
// cut off again, so only what was kept and a few characters after it are laid out again (the kept
// letters take their forms from those after them, and the part must still be too wide for the
// room); the whole text only when that part fits as it is.
QString ShortenedAgain(const QFontMetricsF& fm, const QString& text, const QString& shown, double room) {
  constexpr qsizetype kFollowing = 6;
  const qsizetype kept = KeptOf(text, shown);
  if (kept + kFollowing < text.size()) {
    const QString part = text.left(kept + kFollowing);
    QString again = fm.elidedText(part, Qt::ElideRight, room);
    if (again != part) return again;
  }
  return fm.elidedText(text, Qt::ElideRight, room);
}

// `layout`'s text laid out on one line as QPainter::drawText lays it out (the painter's font and
// direction, from the left end, nothing wrapped or aligned), so that what is measured is what is
// drawn, shaped once. Returns its width.
double LayOutOneLine(QTextLayout& layout) {
  layout.beginLayout();
  QTextLine line = layout.createLine();
  // Unbounded columns leave the line unaligned, as drawText starts it at its point.
  line.setNumColumns(static_cast<int>(layout.text().size()));
  layout.endLayout();
  return line.horizontalAdvance();
}

// Whether the toolkit's shortening keeps a character of the part it cuts off (the marks that steer
// direction or joining).
bool KeptWhenCut(char16_t c) {
  return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Whether the letter at `pos` joins the one before it: the toolkit then ends a text cut there with
// a joiner before its ellipsis, so the last letter kept keeps its joined form.
bool JoinsAt(const QString& text, qsizetype pos) {
  while (pos < text.size() && text[pos].category() == QChar::Mark_NonSpacing) ++pos;
  if (pos == text.size()) return false;
  const QChar::JoiningType joining = text[pos].joiningType();
  return joining != QChar::Joining_None && joining != QChar::Joining_Transparent;
}

// `shown`, the toolkit's shortening of `text` laid out in `layout` `width` wide, cut a letter
// shorter at a time, as the toolkit cuts, until it fits `room` or nothing is left of it. Laid out
// again, each try is measured as it is drawn; where a ligature spanned the cut (the toolkit counts
// its whole width to its first letter) one letter is usually enough. Returns false, changing
// nothing, for a text the toolkit's shortening may have kept marks of.
bool CutShorter(QTextLayout& layout, const QString& text, QString& shown, double room, double& width) {
  const QChar ellipsis(0x2026), joiner(0x200D);
  const qsizetype kept = KeptOf(text, shown);
  const QStringView tail = QStringView(shown).mid(kept);
  const bool plainEnd =
      tail == QStringView(&ellipsis, 1) || (tail.size() == 2 && tail[0] == joiner && tail[1] == ellipsis);
  if (!plainEnd) return false;
  for (qsizetype i = 0; i < text.size(); ++i)
    if (KeptWhenCut(text[i].unicode())) return false;
  for (qsizetype cut = kept; width > room;) {
    if (cut == 0) {
      shown.clear();
      width = 0;
      return true;
    }
    cut = layout.previousCursorPosition(static_cast<int>(cut));
    shown = text.left(cut);
    if (JoinsAt(text, cut)) shown += joiner;
    shown += ellipsis;
    layout.setText(shown);
    width = LayOutOneLine(layout);
  }
  return true;
}

bool IsBreakOrTab(char16_t c) {
  return c == u'\r' || c == u'\n' || c == u'\t' || c == u'\v' || c == u'\f' || c == u'\u0085' || c == u'\u2028' ||
         c == u'\u2029';
}

// Each line break (CR LF as one) and tab as a blank, in one pass that copies nothing for the many
// texts that hold none.
void BlankBreaks(QString& s) {
  const QChar* d = s.constData();
  const qsizetype n = s.size();
  qsizetype i = 0;
  while (i < n && !IsBreakOrTab(d[i].unicode())) ++i;
  if (i == n) return;
  QString blanked;
  blanked.reserve(n);
  blanked.append(d, i);
  for (; i < n; ++i) {
    if (!IsBreakOrTab(d[i].unicode())) {
      blanked.append(d[i]);
      continue;
    }
    if (d[i] == u'\r' && i + 1 < n && d[i + 1] == u'\n') ++i;
    blanked.append(QLatin1Char(' '));
  }
  s = std::move(blanked);
}
}  // namespace

Graphics::Graphics(QPainter* borrowed, int width, int height)
    : borrowed_(borrowed), width_(width), height_(height) {}

Graphics::Graphics(QPaintDevice* device, int width, int height)
    : device_(device), width_(width), height_(height) {}

Graphics::~Graphics() = default;

std::string Graphics::SystemFontFamily() {
  static std::string family = [] {
    // The windows are laid out for a compact sans-serif face; a wide desktop default would cut off
    // captions, so a face with the classic compact metrics comes first when it is installed.
    for (const char* compact : {"Liberation Sans", "Nimbus Sans", "Arial"})
      if (QFontDatabase::hasFamily(QString::fromLatin1(compact))) return std::string(compact);
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    return f.family().toStdString();
  }();
  return family;
}

QFont Graphics::CurrentFont() const {
  QFont f;
  if (textFont_.empty() || textFont_ == "System" || textFont_ == "SmallSystem")
    f.setFamily(QString::fromStdString(SystemFontFamily()));
  else
    f.setFamily(QString::fromStdString(textFont_));
  double size = textSize_ > 0 ? textSize_ : (textFont_ == "SmallSystem" ? 11 : kSystemTextSize);
  f.setPixelSize(std::max(1, static_cast<int>(size + 0.5)));
  f.setBold(bold_);
  f.setItalic(italic_);
  f.setUnderline(underline_);
  return f;
}

QPainter* Graphics::Begin() {
  BeforeDrawing();
  if (borrowed_) {
    if (!borrowed_->isActive()) return nullptr;
    borrowed_->save();
    return borrowed_;
  }
  if (!device_) return nullptr;
  auto* p = new QPainter(device_);
  return p->isActive() ? p : (delete p, nullptr);
}

void Graphics::End(QPainter* p) {
  if (!p) return;
  if (p == borrowed_)
    p->restore();
  else
    delete p;
}

void Graphics::Prepare(QPainter* p, bool fill) const {
  p->setRenderHint(QPainter::Antialiasing, false);
  if (fill) {
    p->setPen(Qt::NoPen);
    p->setBrush(Q(foreColor_));
  } else {
    QPen pen(Q(foreColor_));
    pen.setWidth(std::max(penWidth_, penHeight_));
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
  }
  p->setFont(CurrentFont());
}

void Graphics::DrawLine(int x1, int y1, int x2, int y2) {
  QPainter* p = Begin();
  if (!p) return;
  Prepare(p, false);
  if (x1 == x2 && y1 == y2)
    p->drawPoint(x1, y1);
  else
    p->drawLine(x1, y1, x2, y2);
  End(p);
}

void Graphics::DrawRect(int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  QPainter* p = Begin();
  if (!p) return;
  Prepare(p, false);
  QPen pen = p->pen();
  pen.setWidth(1);
  p->setPen(pen);
  p->drawRect(x, y, w - 1, h - 1);
  End(p);
}

void Graphics::FillRect(int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  QPainter* p = Begin();
  if (!p) return;
  p->fillRect(x, y, w, h, Q(foreColor_));
  End(p);
}

void Graphics::ClearRect(int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  QPainter* p = Begin();
  if (!p) return;
  p->fillRect(x, y, w, h, Qt::white);
  End(p);
}

void Graphics::DrawRoundRect(int x, int y, int w, int h, int ow, int oh) {
  if (w <= 0 || h <= 0) return;
  QPainter* p = Begin();
  if (!p) return;
  Prepare(p, false);
  p->setRenderHint(QPainter::Antialiasing, true);
  p->drawRoundedRect(QRectF(x + 0.5, y + 0.5, w - 1, h - 1), ow / 2.0, oh / 2.0);
  End(p);
}

void Graphics::FillRoundRect(int x, int y, int w, int h, int ow, int oh) {
  if (w <= 0 || h <= 0) return;
  QPainter* p = Begin();
  if (!p) return;
  Prepare(p, true);
  p->setRenderHint(QPainter::Antialiasing, true);
  p->drawRoundedRect(QRectF(x, y, w, h), ow / 2.0, oh / 2.0);
  End(p);
}

void Graphics::DrawOval(int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  QPainter* p = Begin();
  if (!p) return;
  Prepare(p, false);
  p->setRenderHint(QPainter::Antialiasing, true);
  p->drawEllipse(QRectF(x + 0.5, y + 0.5, w - 1, h - 1));
  End(p);
}

void Graphics::FillOval(int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  QPainter* p = Begin();
  if (!p) return;
  Prepare(p, true);
  p->setRenderHint(QPainter::Antialiasing, true);
  p->drawEllipse(QRectF(x, y, w, h));
  End(p);
}

void Graphics::DrawString(const std::string& text, int x, int y, int wrapWidth, bool condense) {
  // A shortened text has the room it is given and no more: with none, nothing of it shows.
  if (condense && wrapWidth <= 0) return;
  QPainter* p = Begin();
  if (!p) return;
  Prepare(p, false);
  QString s = QString::fromStdString(text);
  QFontMetricsF fm(p->font());
  // A text drawn on one line shows each of its line breaks (CR LF, CR or LF) as a blank, so that
  // the lines of a value read apart instead of running together. A tab is a blank too: shortening
  // measures one as reaching the next tab stop, far past its column, and cut the text there.
  if (wrapWidth <= 0 || condense) BlankBreaks(s);
  if (condense) {
    QString shown = fm.elidedText(s, Qt::ElideRight, wrapWidth);
    // The toolkit hands a text back whole only when its shaped run fits the room (or when it is a
    // single character, fitting or not): such a text is drawn as it is, measured once. Only a
    // shortened text, or that one character, is measured again and kept to its room.
    if (shown.size() == 1 || shown != s) {
      // Laid out once, it is measured and drawn from the same shaped glyphs.
      QTextLayout layout(shown, p->font());
      QTextOption option;
      option.setTextDirection(p->layoutDirection());
      option.setWrapMode(QTextOption::NoWrap);
      layout.setTextOption(option);
      // Kept shaped once laid out: drawing it shapes nothing again.
      layout.setCacheEnabled(true);
      double width = LayOutOneLine(layout);
      // Shaping the shortened text can make it wider than its parts were measured (a ligature across
      // the cut, cut right-to-left letters that take other forms): it is cut shorter. Where the
      // toolkit kept marks of what it cut off, it is shortened again by the toolkit to the room less
      // what it overshot, which takes off what made it too wide at once; each step takes off a
      // point at least.
      if (width > wrapWidth && s.size() > 1) CutShorter(layout, s, shown, wrapWidth, width);
      for (double room = wrapWidth; width > wrapWidth;) {
        room -= std::ceil(width - wrapWidth);
        if (room <= 0 || s.size() == 1) {
          shown.clear();
          break;
        }
        shown = ShortenedAgain(fm, s, shown, room);
        layout.setText(shown);
        width = LayOutOneLine(layout);
      }
      if (!shown.isEmpty()) {
        if (MayInkPast(p, fm, shown, width, wrapWidth)) {
          const double line = fm.height();
          p->setClipRect(QRectF(x, y - 3 * line, wrapWidth, 6 * line), Qt::IntersectClip);
        }
        // On the baseline drawText puts it on, whatever the faces the line took its height from.
        const QTextLine line = layout.lineAt(0);
        line.draw(p, QPointF(x, y - line.ascent()));
      }
    } else {
      p->drawText(QPointF(x, y), shown);
    }
  } else if (wrapWidth > 0) {
    // Word-wrapped lines from the baseline y downward.
    QTextLayout layout(s, p->font());
    layout.beginLayout();
    double lineY = y - fm.ascent();
    while (true) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(wrapWidth);
      line.setPosition(QPointF(0, 0));
      line.draw(p, QPointF(x, lineY));
      lineY += fm.height();
    }
    layout.endLayout();
  } else {
    p->drawText(QPointF(x, y), s);
  }
  End(p);
}

double Graphics::StringWidth(const std::string& text) const {
  QFontMetricsF fm(CurrentFont());
  return fm.horizontalAdvance(QString::fromStdString(text));
}

int Graphics::TextHeight() const { return static_cast<int>(QFontMetricsF(CurrentFont()).height() + 0.5); }
int Graphics::TextAscent() const { return static_cast<int>(QFontMetricsF(CurrentFont()).ascent() + 0.5); }

void Graphics::DrawPicture(const Picture* pic, int x, int y) {
  if (!pic) return;
  DrawPicture(pic, x, y, pic->Width(), pic->Height(), 0, 0, pic->Width(), pic->Height());
}

void Graphics::DrawPicture(const Picture* pic, int x, int y, int dw, int dh, int sx, int sy, int sw, int sh) {
  if (!pic || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  QPainter* p = Begin();
  if (!p) return;
  p->setRenderHint(QPainter::SmoothPixmapTransform, true);
  p->drawImage(QRect(x, y, dw, dh), pic->Composited(), QRect(sx, sy, sw, sh));
  End(p);
}

Color Graphics::Pixel(int x, int y) const {
  auto* img = dynamic_cast<QImage*>(device_);
  if (!img || x < 0 || y < 0 || x >= img->width() || y >= img->height()) return Colors::Black;
  QColor c = img->pixelColor(x, y);
  return Color(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue()),
               static_cast<uint8_t>(255 - c.alpha()));
}

void Graphics::Pixel(int x, int y, Color c) {
  QPainter* p = Begin();
  if (!p) return;
  p->setPen(Q(c));
  p->drawPoint(x, y);
  End(p);
}

}  // namespace fw
