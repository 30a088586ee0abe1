// Build-time tool: renders the Markdown user manual to a PDF file.
// Usage: orv_manualgen <manual.md> <manual.pdf>
#include <QFile>
#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <QTextStream>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <manual.md> <manual.pdf>\n", argv[0]);
    return 2;
  }
  QGuiApplication app(argc, argv);
  QFile in(QString::fromLocal8Bit(argv[1]));
  if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  QString markdown = QString::fromUtf8(in.readAll());

  // Written beside the target and renamed over it, so a failed run never leaves half a manual.
  QString target = QString::fromLocal8Bit(argv[2]);
  QString temp = target + ".part";
  {
    QPdfWriter pdf(temp);
    pdf.setTitle("Orvanta Manual");
    pdf.setCreator("Orvanta");
    pdf.setResolution(300);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                                  QPageLayout::Millimeter));
    QTextDocument doc;
    QFont font("Sans Serif");
    font.setPointSizeF(10.5);
    doc.setDefaultFont(font);
    doc.setMarkdown(markdown);
    doc.print(&pdf);
  }
  QFile::remove(target);
  if (!QFile::rename(temp, target)) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
