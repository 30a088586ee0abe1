// Paints every picture the program loads into the folder given as the only argument.
// The pictures are drawn from simple shapes so they stay consistent with one another: a table
// glyph (blue heading row, grid) for the list icons, and round badges for the row buttons.
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// The palette the pictures share. kHeading, darkened, also frames each table, and kButtonBlue
// equals the darker stop of the logo's gradient.
const QColor kHeading(58, 111, 176);
const QColor kGrid(150, 160, 175);
const QColor kBody(255, 255, 255);
const QColor kHighlight(255, 214, 102);
const QColor kAdd(46, 160, 67);
const QColor kDelete(205, 50, 45);
const QColor kButtonBlue(28, 88, 174);

// Set once in main before any picture is made; Save puts it in front of every file name.
QString gFolder;
// Save counts each failed write here and main turns the count into the exit status, so one
// unwritable file fails the run without stopping the rest.
int gFailures = 0;

QImage Blank(int w, int h) {
  // Filled transparent so anything a drawing leaves untouched stays see-through.
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  return img;
}

void Save(const QImage& img, const char* name) {
  QString path = gFolder + "/" + QString::fromUtf8(name);
  if (!img.save(path, "PNG")) {
    std::fprintf(stderr, "artwork: cannot write %s\n", path.toUtf8().constData());
    ++gFailures;
  }
}

// A mask: black where the picture shows, white where it does not.
QImage Mask(int w, int h, const std::function<void(QPainter&)>& shape) {
  // No alpha channel: the mask means only black or white. It is filled white first, so only what
  // `shape` draws turns black.
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  // The pen and brush are set before `shape` runs, so a callback may just draw an outline, as the
  // `disc` lambda in RowButtons does.
  p.setBrush(Qt::black);
  shape(p);
  return img;
}

QImage Paint(int w, int h, const std::function<void(QPainter&)>& draw) {
  QImage img = Blank(w, h);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  draw(p);
  return img;
}

// A table: heading band, body, grid. `markRow`/`markColumn` highlight one body row or column.
void Table(QPainter& p, QRectF r, int columns, int rows, int markRow = -1, int markColumn = -1) {
  // The heading takes one row's share of the height, but at least 2 pixels. For the 16-pixel table
  // (height 12, 3 rows), head = 12/4 = 3, rowH = 3 and colW = 14/3. For the 32-pixel ones (height
  // 22, 4 rows), head = 4.4 and rowH = 4.4.
  const double head = std::max(2.0, r.height() / (rows + 1));
  const double rowH = (r.height() - head) / rows;
  const double colW = r.width() / columns;
  p.setPen(Qt::NoPen);
  p.setBrush(kBody);
  p.drawRect(r);
  // Highlights are painted before the heading and the grid, so both stay on top. markRow counts
  // body rows from 0: row 2 in the 32-pixel table starts at y = 4 + 4.4 + 2 × 4.4 = 17.2.
  if (markRow >= 0) {
    p.setBrush(kHighlight);
    p.drawRect(QRectF(r.left(), r.top() + head + markRow * rowH, r.width(), rowH));
  }
  if (markColumn >= 0) {
    p.setBrush(kHighlight);
    p.drawRect(QRectF(r.left() + markColumn * colW, r.top() + head, colW, r.height() - head));
  }
  p.setBrush(kHeading);
  p.drawRect(QRectF(r.left(), r.top(), r.width(), head));
  QPen grid(kGrid);
  // The 14-wide table gets 0.8-pixel lines and the 26-wide one gets 1.0.
  grid.setWidthF(r.width() > 20 ? 1.0 : 0.8);
  p.setPen(grid);
  // Both loops start at 1, so only the inner lines are drawn; the outer edge is left to the frame.
  for (int i = 1; i < rows; ++i) {
    double y = r.top() + head + i * rowH;
    p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
  }
  for (int i = 1; i < columns; ++i) {
    double x = r.left() + i * colW;
    p.drawLine(QPointF(x, r.top() + head), QPointF(x, r.bottom()));
  }
  QPen frame(kHeading.darker(130));
  frame.setWidthF(1.0);
  p.setPen(frame);
  p.setBrush(Qt::NoBrush);
  // Inset by half a pixel, so the 1-pixel frame falls on whole pixels inside r instead of
  // straddling its edge.
  p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
}

// A round badge with a plus or a minus, in the lower right corner of a 32-pixel icon.
void Badge(QPainter& p, bool plus, QColor color) {
  // The circle spans 17 to 31, centred on (24, 24). The bar runs from 20.5 to 27.5 through that
  // centre, and the plus adds the same length upright.
  QRectF c(17, 17, 14, 14);
  p.setPen(QPen(Qt::white, 1.5));
  p.setBrush(color);
  p.drawEllipse(c);
  QPen bar(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap);
  p.setPen(bar);
  p.drawLine(QPointF(20.5, 24), QPointF(27.5, 24));
  if (plus) p.drawLine(QPointF(24, 20.5), QPointF(24, 27.5));
}

void Pencil(QPainter& p) {
  // save and restore keep the translate and rotate from reaching later drawing on the same
  // painter. The pencil is laid out upright around (23, 23), then turned 45 degrees.
  p.save();
  p.translate(23, 23);
  p.rotate(45);
  p.setPen(QPen(QColor(60, 60, 60), 1));
  p.setBrush(QColor(245, 190, 60));
  p.drawRect(QRectF(-2.5, -11, 5, 15));
  p.setBrush(QColor(230, 120, 120));
  p.drawRect(QRectF(-2.5, -13, 5, 3));
  QPainterPath tip;
  tip.moveTo(-2.5, 4);
  tip.lineTo(2.5, 4);
  tip.lineTo(0, 9);
  tip.closeSubpath();
  p.setBrush(QColor(240, 220, 180));
  p.drawPath(tip);
  p.restore();
}

void Printer(QPainter& p) {
  p.setPen(QPen(QColor(70, 70, 70), 1));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(9.5, 3.5, 13, 10));  // paper going in
  QLinearGradient body(0, 12, 0, 24);
  body.setColorAt(0, QColor(200, 205, 212));
  body.setColorAt(1, QColor(130, 138, 150));
  p.setBrush(body);
  p.drawRoundedRect(QRectF(3.5, 11.5, 25, 12), 2.5, 2.5);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(8.5, 19.5, 15, 10));  // the printed page
  p.setPen(QPen(kGrid, 1));
  // y takes 22, 24 and 26, so the page gets three lines, each offset half a pixel onto whole
  // pixels.
  for (int y = 22; y <= 27; y += 2) p.drawLine(QPointF(10.5, y + 0.5), QPointF(21.5, y + 0.5));
  p.setPen(Qt::NoPen);
  p.setBrush(kAdd);
  p.drawEllipse(QRectF(23, 14, 3, 3));
}

// Row button glyphs, drawn in a 16-pixel box.
void EjectGlyph(QPainter& p, QColor c, double inset) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  QPainterPath tri;
  // `inset` pulls the triangle and bar toward the middle. At 2 the triangle runs from (8, 4) down
  // to (4, 9) and (12, 9), and the bar from x 4 to 12, which leaves room inside the 15-pixel disc.
  tri.moveTo(8, 2 + inset);
  tri.lineTo(14 - inset, 9);
  tri.lineTo(2 + inset, 9);
  tri.closeSubpath();
  p.drawPath(tri);
  p.drawRect(QRectF(2 + inset, 11, 12 - 2 * inset, 2.5));
}

void LinkGlyph(QPainter& p, QColor c) {
  p.setPen(QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawLine(QPointF(4.5, 8), QPointF(11, 8));
  p.drawLine(QPointF(8, 5), QPointF(11, 8));
  p.drawLine(QPointF(8, 11), QPointF(11, 8));
}

void UpdateGlyph(QPainter& p, QColor c) {
  p.setPen(QPen(c, 1.8, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  // Angles are in sixteenths of a degree. The arc starts at 60 degrees and sweeps 280, leaving an
  // 80-degree gap near the top right where the arrow head is drawn.
  p.drawArc(QRectF(4, 4, 8, 8), 60 * 16, 280 * 16);
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  QPainterPath head;
  head.moveTo(9.5, 1.8);
  head.lineTo(13, 4.6);
  head.lineTo(9.2, 6.6);
  head.closeSubpath();
  p.drawPath(head);
}

void Disc(QPainter& p, QColor c) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
}

void RowButtons() {
  const int s = 16;
  // Draws with whatever pen and brush are set, so it only works inside Mask, which has set no pen
  // and a black brush.
  auto disc = [](QPainter& p) { p.drawEllipse(QRectF(0.5, 0.5, 15, 15)); };
  // Eject, plain: the glyph alone; the shared mask is the glyph's shape.
  Save(Mask(s, s, [](QPainter& p) { EjectGlyph(p, Qt::black, 0); }), "button_eject_mask.png");
  // Solid squares: the eject glyph's shape comes only from the mask saved above.
  Save(Paint(s, s, [](QPainter& p) { p.fillRect(0, 0, 16, 16, Qt::white); }), "button_eject_selected.png");
  Save(Paint(s, s, [](QPainter& p) { p.fillRect(0, 0, 16, 16, QColor(96, 108, 128)); }),
       "button_eject_unselected.png");
  // Eject under the pointer: a disc with the glyph cut in contrast.
  Save(Mask(s, s, disc), "button_eject_rounded_mask.png");
  // The same disc mask, saved again under a second file name.
  Save(Mask(s, s, disc), "button_eject_rounded#1CE6E7.png");
  Save(Paint(s, s,
             [](QPainter& p) {
               Disc(p, Qt::white);
               EjectGlyph(p, kButtonBlue, 2);
             }),
       "button_eject_rounded#1CE6E6.png");
  Save(Paint(s, s,
             [](QPainter& p) {
               Disc(p, QColor(96, 108, 128));
               EjectGlyph(p, Qt::white, 2);
             }),
       "button_eject_rounded#1CE6E8.png");
  Save(Mask(s, s, disc), "button_link_mask.png");
  Save(Paint(s, s,
             [](QPainter& p) {
               Disc(p, Qt::white);
               LinkGlyph(p, kButtonBlue);
             }),
       "button_link.png");
  Save(Mask(s, s, disc), "button_update_mask.png");
  Save(Paint(s, s,
             [](QPainter& p) {
               Disc(p, Qt::white);
               UpdateGlyph(p, kButtonBlue);
             }),
       "button_update_selected.png");
  Save(Paint(s, s,
             [](QPainter& p) {
               Disc(p, QColor(69, 128, 200));
               UpdateGlyph(p, Qt::white);
             }),
       "button_update_unselected.png");
}

void Icons() {
  Save(Paint(16, 16, [](QPainter& p) { Table(p, QRectF(1, 2, 14, 12), 3, 3); }), "table_16.png");
  // All 32-pixel icons use this rectangle. It reaches to 28 while the badge spans 17 to 31, so the
  // badge overlaps the table's lower right corner.
  const QRectF big(2, 4, 26, 22);
  Save(Paint(32, 32,
             [&](QPainter& p) {
               Table(p, big, 3, 4);
               Badge(p, true, kAdd);
             }),
       "table_add_32.png");
  Save(Paint(32, 32,
             [&](QPainter& p) {
               Table(p, big, 3, 4);
               Badge(p, false, kDelete);
             }),
       "table_delete_32.png");
  Save(Paint(32, 32,
             [&](QPainter& p) {
               Table(p, big, 3, 4, 2);
               Badge(p, true, kAdd);
             }),
       "row_add_32.png");
  Save(Paint(32, 32,
             [&](QPainter& p) {
               Table(p, big, 3, 4, 2);
               Badge(p, false, kDelete);
             }),
       "row_delete_32.png");
  Save(Paint(32, 32,
             [&](QPainter& p) {
               Table(p, big, 3, 4, -1, 1);
               Badge(p, true, kAdd);
             }),
       "column_add_32.png");
  Save(Paint(32, 32,
             [&](QPainter& p) {
               Table(p, big, 3, 4, -1, 1);
               Badge(p, false, kDelete);
             }),
       "column_delete_32.png");
  Save(Paint(32, 32,
             [&](QPainter& p) {
               // The table with body row 1 marked, under the pencil, saved under the name as it
               // stands.
               Table(p, big, 3, 4, 1);
               Pencil(p);
             }),
       "13.png");
  Save(Paint(32, 32, [](QPainter& p) { Printer(p); }), "print.png");
}

void Logo() {
  // The logo and its mask draw this same rounded rectangle, so the mask's edge matches the tile.
  const QRectF tile(6, 6, 116, 116);
  Save(Paint(128, 128,
             [&](QPainter& p) {
               QLinearGradient bg(0, 6, 0, 122);
               bg.setColorAt(0, QColor(91, 146, 213));
               bg.setColorAt(1, QColor(28, 88, 174));
               p.setPen(Qt::NoPen);
               p.setBrush(bg);
               p.drawRoundedRect(tile, 24, 24);
               // Translucent white over the top 50 pixels, its corners rounded like the tile's,
               // lightens the upper part of the gradient.
               p.setBrush(QColor(255, 255, 255, 40));
               p.drawRoundedRect(QRectF(6, 6, 116, 50), 24, 24);
               Table(p, QRectF(26, 30, 76, 66), 3, 4, 1);
             }),
       "orvanta_128.png");
  Save(Mask(128, 128, [&](QPainter& p) { p.drawRoundedRect(tile, 24, 24); }), "orvanta_128Mask.png");
}

}  // namespace

int main(int argc, char** argv) {
  // A wrong argument count exits with 2, apart from the 1 that main returns when a picture could
  // not be written.
  if (argc != 2) {
    std::fprintf(stderr, "usage: orv_artwork <resources folder>\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  gFolder = QString::fromLocal8Bit(argv[1]);
  RowButtons();
  Icons();
  Logo();
  // Every picture is still attempted after a failed write; only the exit status reports it.
  return gFailures == 0 ? 0 : 1;
}
