#pragma once
// Page layout, the page-setup dialog and print jobs. Printed pages are measured at 72 units per inch,
// so a layout drawn for the screen's 72-dpi points fits the paper unchanged.
#include <functional>
#include <memory>
#include <string>

#include "framework/Graphics.h"

class QPageLayout;
class QPagedPaintDevice;
class QPdfWriter;

namespace fw {

class Window;

class PrinterSetup {
 public:
  // The platform's default page: A4 or Letter by locale, portrait, default margins.
  PrinterSetup();
  ~PrinterSetup();
  PrinterSetup(const PrinterSetup& other);
  PrinterSetup& operator=(const PrinterSetup& other);

  // Shows the page-setup dialog (application-modal without a parent, a sheet with one).
  // True when the user accepted it; the accepted settings replace the current ones.
  bool PageSetupDialog(Window* parent = nullptr);

  // Our own text form of the layout: "orvpage/1;size=<id>;w=<pt>;h=<pt>;orient=<P|L>;
  // margins=<l>,<t>,<r>,<b>" (points). Setting an unreadable text leaves the layout unchanged.
  std::string SetupString() const;
  void SetupString(const std::string& s);

  // Metrics in 72-per-inch units: the whole paper, and the printable area with its offset
  // (the offset is negative: the paper's corner lies outside the printable area).
  int PageWidth() const;
  int PageHeight() const;
  int Width() const;
  int Height() const;
  int PageLeft() const;
  int PageTop() const;
  bool Landscape() const;
  void Landscape(bool v);
  int HorizontalResolution() const { return 72; }
  int VerticalResolution() const { return 72; }

  // Framework use.
  const QPageLayout& Layout() const;
  void Layout(const QPageLayout& layout);

 private:
  std::unique_ptr<QPageLayout> layout_;
};

using PrinterSetupPtr = std::shared_ptr<PrinterSetup>;

// Graphics on a printed page. Drawing is in 72-per-inch units, (0, 0) at the printable area's
// corner; Width and Height are the printable area. The job opens with the first drawing (or page
// break), and End or releasing the object ends it (sends it): a job nothing was drawn in is never
// sent, and a print to a file then makes no file. A print to a file is put at its path only when
// the whole file was written; otherwise what was at the path stays, and nothing is left beside it.
// When the print dialog chose a range of pages, every page is still laid out and counted, but only
// the pages in the range are drawn and sent; drawing on another page does nothing.
class PrinterGraphics : public Graphics {
 public:
  ~PrinterGraphics() override;
  // Ends the job, as releasing the object does. False when a print to a file could not be written
  // whole (the disk full, a size limit, a folder that refuses it): OutputFile and Why then say which
  // file and the system's reason. A printer's refusals are left to the print system, as ever.
  bool End();
  // The file a print to a file goes to; "" for a printer.
  std::string OutputFile() const;
  // Why the print to a file failed, in the system's words ("No space left on device"); "" if not.
  std::string Why() const;
  // Starts a new page; false when the printer refused it.
  bool NextPage();
  // The pages laid out so far, the current one included, whether in the range or not.
  int PageCount() const { return pages_; }
  // The first and last page the print dialog chose; 0 when it chose every page.
  int FirstChosenPage() const;
  int LastChosenPage() const;
  // Whether the page is turned to landscape (as Page Setup or the print dialog left it).
  bool Landscape() const;
  // The whole paper as it is turned, in 72-per-inch units.
  int PageWidth() const;
  int PageHeight() const;

  // Framework use: a job on a device that is already set up.
  static std::shared_ptr<PrinterGraphics> Start(std::unique_ptr<QPagedPaintDevice> device);
  // Framework use: a job that prints a PDF to the file at `path`, the writer set up by `setUp`.
  static std::shared_ptr<PrinterGraphics> StartFile(const std::string& path,
                                                    const std::function<void(QPdfWriter&)>& setUp);

 protected:
  void BeforeDrawing() override;

 private:
  struct Job;
  PrinterGraphics(std::unique_ptr<Job> job, int width, int height);
  bool Printed(int page) const;
  bool OnDevicePage();
  std::unique_ptr<Job> job_;
  int pages_ = 1;
};

using PrinterGraphicsPtr = std::shared_ptr<PrinterGraphics>;

// Shows the print dialog for the set-up (application-modal, no parent) and returns the first
// page of a new job, or nullptr when the user cancelled. A job the printer refuses when it opens
// (with the first drawing) draws nothing, as one refused at a page break does.
PrinterGraphicsPtr OpenPrinterDialog(PrinterSetup* setup);

namespace testing {
// Answers the next page-setup dialog instead of showing it: the hook may change the set-up
// (SetupString, Landscape) and returns whether the user accepted.
void OnNextPageSetup(std::function<bool(PrinterSetup&)> hook);
// Answers the next print dialog: print the job to a PDF file at pdfPath ("" cancels the dialog),
// with "Pages from fromPage to toPage" chosen in it when fromPage is above 0 (else every page).
void OnNextPrintDialog(const std::string& pdfPath, int fromPage = 0, int toPage = 0);
int PendingPrintHooks();
void ClearPrintHooks();
}  // namespace testing

}  // namespace fw
