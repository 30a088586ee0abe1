#include "framework/Graphics.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include "framework/Picture.h"

namespace fw {

namespace {
QColor Q(Color c) { return QColor(c.Red, c.Green, c.Blue, 255 - c.Alpha); }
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
  if (wrapWidth <= 0 || condense) {
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (char16_t breakOrTab : {u'\r', u'\n', u'\t', u'\v', u'\f', u'\u0085', u'\u2028', u'\u2029'})
      s.replace(QChar(breakOrTab), QLatin1Char(' '));
  }
  if (condense) {
    // Shaping the shortened text can make it wider than its parts were measured (cut right-to-left
    // letters take other forms), so it is shortened until the whole of it fits; the clip keeps
    // whatever the font draws past its advance inside the room too.
    QString shown = fm.elidedText(s, Qt::ElideRight, wrapWidth);
    for (double room = wrapWidth - 1; room > 0 && fm.horizontalAdvance(shown) > wrapWidth; room -= 1)
      shown = fm.elidedText(s, Qt::ElideRight, room);
    if (fm.horizontalAdvance(shown) > wrapWidth) shown.clear();
    const double line = fm.height();
    p->setClipRect(QRectF(x, y - 3 * line, wrapWidth, 6 * line), Qt::IntersectClip);
    p->drawText(QPointF(x, y), shown);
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
