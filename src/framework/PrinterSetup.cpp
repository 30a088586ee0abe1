#include "framework/PrinterSetup.h"

#include <QIODevice>
#include <QLocale>
#include <QMainWindow>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageRanges>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>
#include <deque>

#include "framework/AtomicFile.h"
#include "framework/Text.h"
#include "framework/Window.h"

namespace fw {

namespace {

std::deque<std::function<bool(PrinterSetup&)>>& PageSetupHooks() {
  static std::deque<std::function<bool(PrinterSetup&)>> hooks;
  return hooks;
}

// What a test answers the print dialog: the PDF file to print to ("" cancels) and the pages
// chosen (0: every page).
struct PrintAnswer {
  std::string path;
  int fromPage = 0, toPage = 0;
};

std::deque<PrintAnswer>& PrintHooks() {
  static std::deque<PrintAnswer> hooks;
  return hooks;
}

QPageLayout DefaultLayout() {
  // The paper a new page setup starts with is the one used where the user lives (Letter in the
  // United States): the one setting that follows the desktop's language on purpose.
  bool letter = QLocale().measurementSystem() == QLocale::ImperialUSSystem;
  return QPageLayout(QPageSize(letter ? QPageSize::Letter : QPageSize::A4), QPageLayout::Portrait,
                     QMarginsF(36, 36, 36, 36), QPageLayout::Point);
}

std::string Num(double v) {
  // Points with at most two decimals keep the text short and exact enough to round-trip.
  std::string s = NumberText(v, 2);
  while (s.find('.') != std::string::npos && (s.back() == '0' || s.back() == '.')) s.pop_back();
  return s;
}

// A whole setting is one number and nothing else.
bool ParseSetting(const std::string& text, double& out) {
  return !text.empty() && ScanNumber(text, out) == text.size() && out >= 0 && out < 100000;
}

// The platform's dialogs open over the window they belong to, else over the window the user works
// in, as every other dialog of the program does; with no window they sit in the screen's middle.
QWidget* DialogOwner(Window* parent) {
  if (parent && parent->NativeWindow()) return parent->NativeWindow();
  return WorkingWindow();
}

}  // namespace

// A PDF printed to a file, written as an export is: to a temporary file beside the one chosen, put
// in its place only once every byte of it was taken, so a full disk or a size limit never leaves a
// cut PDF where the user's file was. The PDF writer hands over many small pieces and checks none,
// so they are gathered into blocks and the first refusal is kept for the end of the job.
class PrintFile : public QIODevice {
 public:
  explicit PrintFile(std::string path) : path_(std::move(path)) {}

  const std::string& Path() const { return path_; }
  std::string Why() const { return why_; }

  // Puts the file in place when `whole` and every write was taken; otherwise removes what was
  // written, and what was at the path stays. A job that wrote nothing makes no file.
  bool Commit(bool whole) {
    if (!file_) return whole;
    if (whole) Flush();
    if (!whole || failed_ || !file_->Commit()) {
      failed_ = true;
      if (why_.empty()) why_ = file_->Why();
      file_->Discard();
      return false;
    }
    return true;
  }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 len) override {
    if (failed_) return -1;
    if (!file_) {
      // Made with the first byte: a job that never draws leaves nothing beside the file.
      file_ = std::make_unique<AtomicFile>(path_);
      if (!file_->IsOpen()) return Fail();
    }
    pending_.append(data, static_cast<size_t>(len));
    if (pending_.size() >= kBlock && !Flush()) return -1;
    return len;
  }

 private:
  // The PDF is handed to the kernel in blocks of this size, not piece by piece.
  static constexpr size_t kBlock = 64 * 1024;

  bool Flush() {
    if (failed_) return false;
    if (!pending_.empty() && !file_->Write(pending_)) {
      Fail();
      return false;
    }
    pending_.clear();
    return true;
  }
  qint64 Fail() {
    failed_ = true;
    why_ = file_->Why();
    pending_.clear();
    return -1;
  }

  std::string path_;
  std::unique_ptr<AtomicFile> file_;
  std::string pending_;
  std::string why_;
  bool failed_ = false;
};

PrinterSetup::PrinterSetup() : layout_(std::make_unique<QPageLayout>(DefaultLayout())) {}
PrinterSetup::~PrinterSetup() = default;
PrinterSetup::PrinterSetup(const PrinterSetup& other) : layout_(std::make_unique<QPageLayout>(*other.layout_)) {}
PrinterSetup& PrinterSetup::operator=(const PrinterSetup& other) {
  if (this != &other) *layout_ = *other.layout_;
  return *this;
}

const QPageLayout& PrinterSetup::Layout() const { return *layout_; }
void PrinterSetup::Layout(const QPageLayout& layout) {
  if (layout.isValid()) *layout_ = layout;
}

bool PrinterSetup::PageSetupDialog(Window* parent) {
  if (!PageSetupHooks().empty()) {
    auto hook = std::move(PageSetupHooks().front());
    PageSetupHooks().pop_front();
    // The hook works on a copy, so a cancelled dialog leaves the set-up exactly as it was.
    PrinterSetup edited(*this);
    if (!hook(edited)) return false;
    *this = edited;
    return true;
  }
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageLayout(*layout_);
  QPageSetupDialog dialog(&printer, DialogOwner(parent));
  if (dialog.exec() != QDialog::Accepted) return false;
  Layout(printer.pageLayout());
  return true;
}

std::string PrinterSetup::SetupString() const {
  QPageLayout l = *layout_;
  QSizeF size = l.pageSize().size(QPageSize::Point);
  QMarginsF m = l.margins(QPageLayout::Point);
  return "orvpage/1;size=" + l.pageSize().key().toStdString() + ";w=" + Num(size.width()) +
         ";h=" + Num(size.height()) + ";orient=" + (l.orientation() == QPageLayout::Landscape ? "L" : "P") +
         ";margins=" + Num(m.left()) + "," + Num(m.top()) + "," + Num(m.right()) + "," + Num(m.bottom());
}

void PrinterSetup::SetupString(const std::string& s) {
  std::vector<std::string> parts = Split(s, ";");
  if (parts.empty() || parts[0] != "orvpage/1") return;
  double w = -1, h = -1;
  std::vector<double> margins;
  QPageLayout::Orientation orient = QPageLayout::Portrait;
  for (size_t i = 1; i < parts.size(); ++i) {
    auto eq = parts[i].find('=');
    if (eq == std::string::npos) return;
    std::string key = parts[i].substr(0, eq), value = parts[i].substr(eq + 1);
    if (key == "w" && !ParseSetting(value, w)) return;
    if (key == "h" && !ParseSetting(value, h)) return;
    if (key == "orient") orient = value == "L" ? QPageLayout::Landscape : QPageLayout::Portrait;
    if (key == "margins") {
      for (auto& m : Split(value, ",")) {
        double v;
        if (!ParseSetting(m, v)) return;
        margins.push_back(v);
      }
    }
  }
  if (w <= 0 || h <= 0 || margins.size() != 4) return;
  QPageSize size(QSizeF(w, h), QPageSize::Point, QString(), QPageSize::FuzzyMatch);
  QPageLayout layout(size, orient, QMarginsF(margins[0], margins[1], margins[2], margins[3]), QPageLayout::Point);
  Layout(layout);
}

int PrinterSetup::PageWidth() const { return ToPixel(layout_->fullRect(QPageLayout::Point).width()); }
int PrinterSetup::PageHeight() const { return ToPixel(layout_->fullRect(QPageLayout::Point).height()); }
int PrinterSetup::Width() const { return ToPixel(layout_->paintRect(QPageLayout::Point).width()); }
int PrinterSetup::Height() const { return ToPixel(layout_->paintRect(QPageLayout::Point).height()); }
int PrinterSetup::PageLeft() const { return -ToPixel(layout_->margins(QPageLayout::Point).left()); }
int PrinterSetup::PageTop() const { return -ToPixel(layout_->margins(QPageLayout::Point).top()); }
bool PrinterSetup::Landscape() const { return layout_->orientation() == QPageLayout::Landscape; }
void PrinterSetup::Landscape(bool v) {
  layout_->setOrientation(v ? QPageLayout::Landscape : QPageLayout::Portrait);
}

// ---------------------------------------------------------------------------------------------

struct PrinterGraphics::Job {
  std::unique_ptr<PrintFile> file;  // a print to a file: where the device's bytes go; outlives it
  std::unique_ptr<QPagedPaintDevice> device;
  QPainter painter;
  QPageRanges printed;  // the pages the print dialog chose; empty for every page
  bool opened = false;
  bool ended = false;
  bool sent = true;
  int devicePage = 0;  // the laid-out page that the device's current page shows
};

PrinterGraphics::PrinterGraphics(std::unique_ptr<Job> job, int width, int height)
    : Graphics(&job->painter, width, height), job_(std::move(job)) {}

PrinterGraphics::~PrinterGraphics() { End(); }

bool PrinterGraphics::End() {
  if (!job_ || job_->ended) return !job_ || job_->sent;
  job_->ended = true;
  const bool ended = job_->painter.isActive() && job_->painter.end();
  // A printer's own refusals are the print system's to tell, as they always were; a job that never
  // opened sent nothing and made no file.
  if (job_->file && job_->opened) job_->sent = job_->file->Commit(ended);
  return job_->sent;
}

std::string PrinterGraphics::OutputFile() const { return job_ && job_->file ? job_->file->Path() : ""; }

std::string PrinterGraphics::Why() const { return job_ && job_->file ? job_->file->Why() : ""; }

bool PrinterGraphics::Printed(int page) const {
  return job_ && (job_->printed.isEmpty() || job_->printed.contains(page));
}

int PrinterGraphics::FirstChosenPage() const {
  return job_ && !job_->printed.isEmpty() ? job_->printed.firstPage() : 0;
}

int PrinterGraphics::LastChosenPage() const {
  return job_ && !job_->printed.isEmpty() ? job_->printed.lastPage() : 0;
}

bool PrinterGraphics::Landscape() const {
  return job_ && job_->device->pageLayout().orientation() == QPageLayout::Landscape;
}

int PrinterGraphics::PageWidth() const {
  return job_ ? ToPixel(job_->device->pageLayout().fullRect(QPageLayout::Point).width()) : 0;
}

int PrinterGraphics::PageHeight() const {
  return job_ ? ToPixel(job_->device->pageLayout().fullRect(QPageLayout::Point).height()) : 0;
}

// Brings the device to the current laid-out page, opening the job on the first page printed:
// false when this page is not printed or the printer refused.
bool PrinterGraphics::OnDevicePage() {
  if (!Printed(pages_)) return false;
  if (!job_->opened) {
    job_->opened = true;
    if (!job_->painter.begin(job_->device.get())) return false;
    // Our drawing is in points; the device counts in its own dots.
    job_->painter.scale(job_->device->logicalDpiX() / 72.0, job_->device->logicalDpiY() / 72.0);
    job_->devicePage = pages_;
  }
  if (!job_->painter.isActive()) return false;
  if (job_->devicePage != pages_) {
    if (!job_->device->newPage()) return false;
    job_->devicePage = pages_;
  }
  return true;
}

void PrinterGraphics::BeforeDrawing() {
  // A page outside the chosen range has no painter: what is drawn on it is laid out for nothing.
  borrowed_ = OnDevicePage() ? &job_->painter : nullptr;
}

bool PrinterGraphics::NextPage() {
  // The page left is sent even when nothing was drawn on it, and so is the next one printed.
  if (Printed(pages_) && !OnDevicePage()) return false;
  ++pages_;
  return !(job_->opened && Printed(pages_)) || OnDevicePage();
}

std::shared_ptr<PrinterGraphics> PrinterGraphics::Start(std::unique_ptr<QPagedPaintDevice> device) {
  if (!device) return nullptr;
  auto job = std::make_unique<Job>();
  job->device = std::move(device);
  job->printed = job->device->pageRanges();
  QRectF area = job->device->pageLayout().paintRect(QPageLayout::Point);
  int w = ToPixel(area.width()), h = ToPixel(area.height());
  return std::shared_ptr<PrinterGraphics>(new PrinterGraphics(std::move(job), w, h));
}

std::shared_ptr<PrinterGraphics> PrinterGraphics::StartFile(const std::string& path,
                                                            const std::function<void(QPdfWriter&)>& setUp) {
  auto file = std::make_unique<PrintFile>(path);
  file->open(QIODevice::WriteOnly);
  auto pdf = std::make_unique<QPdfWriter>(file.get());
  setUp(*pdf);
  auto g = Start(std::move(pdf));
  g->job_->file = std::move(file);
  return g;
}

PrinterGraphicsPtr OpenPrinterDialog(PrinterSetup* setup) {
  PrinterSetup fallback;
  const QPageLayout& layout = setup ? setup->Layout() : fallback.Layout();
  if (!PrintHooks().empty()) {
    const PrintAnswer answer = PrintHooks().front();
    PrintHooks().pop_front();
    if (answer.path.empty()) return nullptr;
    return PrinterGraphics::StartFile(answer.path, [&](QPdfWriter& pdf) {
      pdf.setResolution(300);
      pdf.setPageLayout(layout);
      // Set on the device as the print dialog sets the range it offers on its printer.
      if (answer.fromPage > 0) {
        QPageRanges pages;
        pages.addRange(answer.fromPage, std::max(answer.fromPage, answer.toPage));
        pdf.setPageRanges(pages);
      }
    });
  }
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setPageLayout(layout);
  QPrintDialog dialog(printer.get(), DialogOwner(nullptr));
  // The pages chosen here are the only ones the job draws (Start reads them from the printer).
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  if (dialog.exec() != QDialog::Accepted) return nullptr;
  if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty()) {
    // A print to a file is written whole or not at all, with what the dialog set on its printer.
    return PrinterGraphics::StartFile(printer->outputFileName().toStdString(), [&](QPdfWriter& pdf) {
      pdf.setResolution(printer->resolution());
      pdf.setPageLayout(printer->pageLayout());
      pdf.setPageRanges(printer->pageRanges());
      pdf.setTitle(printer->docName());
      pdf.setCreator(printer->creator());
      pdf.setPdfVersion(printer->pdfVersion());
    });
  }
  return PrinterGraphics::Start(std::move(printer));
}

namespace testing {
void OnNextPageSetup(std::function<bool(PrinterSetup&)> hook) { PageSetupHooks().push_back(std::move(hook)); }
void OnNextPrintDialog(const std::string& pdfPath, int fromPage, int toPage) {
  PrintHooks().push_back({pdfPath, fromPage, toPage});
}
int PendingPrintHooks() { return static_cast<int>(PageSetupHooks().size() + PrintHooks().size()); }
void ClearPrintHooks() {
  PageSetupHooks().clear();
  PrintHooks().clear();
}
}  // namespace testing

}  // namespace fw
