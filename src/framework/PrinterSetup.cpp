#include "framework/PrinterSetup.h"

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
  std::unique_ptr<QPagedPaintDevice> device;
  QPainter painter;
  QPageRanges printed;  // the pages the print dialog chose; empty for every page
  bool opened = false;
  int devicePage = 0;  // the laid-out page that the device's current page shows
};

PrinterGraphics::PrinterGraphics(std::unique_ptr<Job> job, int width, int height)
    : Graphics(&job->painter, width, height), job_(std::move(job)) {}

PrinterGraphics::~PrinterGraphics() {
  if (job_ && job_->painter.isActive()) job_->painter.end();
}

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

PrinterGraphicsPtr OpenPrinterDialog(PrinterSetup* setup) {
  PrinterSetup fallback;
  const QPageLayout& layout = setup ? setup->Layout() : fallback.Layout();
  if (!PrintHooks().empty()) {
    const PrintAnswer answer = PrintHooks().front();
    PrintHooks().pop_front();
    if (answer.path.empty()) return nullptr;
    auto pdf = std::make_unique<QPdfWriter>(QString::fromStdString(answer.path));
    pdf->setResolution(300);
    pdf->setPageLayout(layout);
    // Set on the device as the print dialog sets the range it offers on its printer.
    if (answer.fromPage > 0) {
      QPageRanges pages;
      pages.addRange(answer.fromPage, std::max(answer.fromPage, answer.toPage));
      pdf->setPageRanges(pages);
    }
    return PrinterGraphics::Start(std::move(pdf));
  }
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setPageLayout(layout);
  QPrintDialog dialog(printer.get(), DialogOwner(nullptr));
  // The pages chosen here are the only ones the job draws (Start reads them from the printer).
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  if (dialog.exec() != QDialog::Accepted) return nullptr;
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
