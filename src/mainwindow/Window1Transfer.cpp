// The import, export and print commands of the main window.
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/FileTypes1.h"
#include "framework/App.h"
#include "framework/FileDialogs.h"
#include "framework/PrinterSetup.h"
#include "framework/Text.h"
#include "framework/db/Database.h"
#include "mainwindow/Window1.h"
#include "store/DBModule.h"
#include "transfer/CSVRecordSet.h"
#include "transfer/ExportWriter.h"
#include "transfer/wExport.h"
#include "transfer/wImport.h"
#include "transfer/wPrintFIelds.h"

namespace {

std::vector<std::string> GridHeadings(const fw::Listbox& grid) {
  std::vector<std::string> headings;
  for (int i = 0; i < grid.ColumnCount(); ++i) headings.push_back(grid.Heading(i));
  return headings;
}

// What an import tells the user when a quote that is never closed ended the reading: how many
// records came in, and the line where that quote opened. Nothing else of a file is left out.
void ShowUnreadRest(int64_t unclosedQuoteLine, int64_t imported) {
  if (unclosedQuoteLine == 0) return;
  DBModule::ShowError("Imported " + fw::Str(imported) + (imported == 1 ? " record" : " records") +
                          ". Some of the file could not be read.",
                      "A quote opened on line " + fw::Str(unclosedQuoteLine) +
                          " is never closed, so the file was read no further.");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Import

bool Window1::_FileImport_Action() {
  // The blank heading of a list without columns names no column a field could go to.
  if (fw::Trim(lbItems->Heading(0)).empty()) {
    DBModule::ShowError("No columns in table.",
                        "You need to add at least one column before you can enter any data.");
    return true;
  }
  fw::FileTypePtr type = FileTypes1::Text();
  fw::FolderItemPtr file = fw::GetOpenFolderItem(type ? type->Filter() : std::string());
  if (!file) return true;

  // The file is read into the list while the dialog is up, so that a refusal for a data file
  // another program replaced keeps the dialog and its choices for the next "Import".
  const std::string table = stTable->Text();
  int64_t imported = 0, unclosedQuoteLine = 0;
  auto dialog = std::make_shared<wImport>();
  wImport* box = dialog.get();
  dialog->Write = [&, box] {
    const std::string delimiter = box->rbTabs->Value() ? std::string(1, '\t') : box->txtDelimiter->Text();
    return ImportRecords(file, delimiter, table, imported, unclosedQuoteLine);
  };
  dialog->Place = {table, GridHeadings(*lbItems)};
  dialog->ShowModalWithin(this);
  const bool done = dialog->result;
  dialog.reset();
  if (!done) return true;
  DBModule::LoadTable(table, *lbItems, WhereClause, SortClause);
  chkbuttons();
  ShowUnreadRest(unclosedQuoteLine, imported);
  return true;
}

// Every record of the file into the list in one transaction: True once committed. A failure is
// said and leaves the list as it was, as does a Cancel of the question about a wider file.
bool Window1::ImportRecords(const fw::FolderItemPtr& file, const std::string& delimiter, const std::string& table,
                            int64_t& imported, int64_t& unclosedQuoteLine) {
  if (!DBModule::db) return false;
  fw::SQLDatabase& db = *DBModule::db;
  // Whatever was pending belongs to another command: it must not fall with a failed import.
  db.Commit();
  bool widerAccepted = false;
  for (;;) {
    CSVRecordSet reader(file, delimiter);
    if (!reader.IsOpen()) {
      // Said like a failed insert, so a file that could not be read never passes for an empty one.
      DBModule::ShowError("Error importing file", file->AbsolutePath() + " could not be read.");
      return false;
    }
    fw::DatabaseRecord record;
    imported = 0;
    bool widerMet = false;
    while (!reader.Eof()) {
      if (!widerAccepted && lbItems->ColumnCount() < reader.FieldCount()) {
        widerMet = true;
        break;
      }
      record.Clear();
      const int fields = std::min(reader.FieldCount(), lbItems->ColumnCount());
      for (int i = 0; i < fields; ++i) {
        record.Column(lbItems->Heading(i), reader.currentRow[static_cast<size_t>(i)]);
        fw::Yield();
      }
      db.InsertRecord(table, record);
      if (db.Error()) {
        DBModule::ShowError("Error importing file", DBModule::RollBackFailure());
        return false;
      }
      ++imported;
      reader.MoveNext();
      fw::Yield();
    }
    if (widerMet) {
      // Asked once, at the first record with fields the list has no column for, wherever it
      // stands. The records already in are taken back first: no lock on the data file is held
      // while the question waits for the user, and Cancel leaves the list as it was. Continue
      // reads the file again from its start.
      db.Rollback();
      if (!DBModule::AreYouSure("The number of columns in the file is greater than the target table",
                                "Not all data will be imported", "Continue", "Cancel", this))
        return false;
      widerAccepted = true;
      continue;
    }
    db.Commit();
    if (db.Error()) {
      // Reported, never taken for success: none of the file's rows stay.
      DBModule::ShowError("Error importing file", DBModule::RollBackFailure());
      return false;
    }
    unclosedQuoteLine = reader.UnclosedQuoteLine();
    return true;
  }
}

// ---------------------------------------------------------------------------------------------
// Export

bool Window1::_FileExport_Action() {
  auto dialog = std::make_shared<wExport>(stTable->Text());
  dialog->ShowModal();
  std::string delimiter = dialog->txtDelimiter->Text();
  if (delimiter == "/t") delimiter = "\t";
  if (dialog->result != wExport::Cancelled) {
    switch (dialog->popExport->ListIndex()) {
      case 0:
        ExportHTML(dialog->ExportFile);
        break;
      case 1:
        ExportToCSV(dialog->ExportFile, true, delimiter);
        break;
      case 2:
        ExportToCSV(dialog->ExportFile, false, delimiter);
        break;
      default:
        break;
    }
  }
  dialog->Close();
  return true;
}

// The headings are the list's columns as the rows are read, not the grid's: another program may
// have changed the columns since the grid was loaded.
void Window1::ExportHTML(const fw::FolderItemPtr& file) {
  std::string text;
  if (ExportWriter::BuildHTML(ExportWriter::Query(stTable->Text(), WhereClause, SortClause), text))
    ExportWriter::Deliver(file, text);
}

void Window1::ExportToCSV(const fw::FolderItemPtr& file, bool header, const std::string& delimiter) {
  std::string text;
  if (ExportWriter::BuildDelimited(ExportWriter::Query(stTable->Text(), WhereClause, SortClause), header, delimiter,
                                   text))
    ExportWriter::Deliver(file, text);
}

// ---------------------------------------------------------------------------------------------
// Printing

namespace {

// Each column's share of `room`, in proportion to its grid width and never below `minimum`
// (there is room for every column's minimum). A column whose proportional share would be
// narrower gets the minimum, and the rest share what is left.
std::vector<double> ShareOfPage(const std::vector<double>& grid, double room, double minimum) {
  std::vector<bool> atMinimum(grid.size(), false);
  std::vector<double> shares(grid.size());
  for (bool settled = false; !settled;) {
    settled = true;
    double left = room, weight = 0;
    int sharing = 0;
    for (size_t i = 0; i < grid.size(); ++i) {
      if (atMinimum[i]) {
        left -= minimum;
      } else {
        weight += grid[i];
        ++sharing;
      }
    }
    for (size_t i = 0; i < grid.size(); ++i) {
      if (atMinimum[i]) continue;
      // Columns that all have no width in the grid share alike.
      shares[i] = weight > 0 ? left * grid[i] / weight : left / sharing;
      if (shares[i] < minimum) {
        shares[i] = minimum;
        atMinimum[i] = true;
        settled = false;
      }
    }
  }
  return shares;
}

}  // namespace

void Window1::PrintTable() {
  auto chooser = std::make_shared<wPrintFIelds>(*lbItems);
  chooser->ShowModalWithin(this);
  if (chooser->result != wPrintFIelds::PrintSelected && chooser->result != wPrintFIelds::PrintAll) return;
  const std::vector<std::string>& fields = chooser->SelectedFields;
  // No column chosen, or a list without columns (its grid's one blank heading is no column):
  // nothing to print, not even pages of rules.
  if (fields.empty() || fw::Trim(lbItems->Heading(0)).empty()) return;

  if (!printSetup) printSetup = std::make_shared<fw::PrinterSetup>();
  fw::PrinterGraphicsPtr g = fw::OpenPrinterDialog(printSetup.get());
  if (!g) return;

  // Checked on the page the print dialog gave, before anything is drawn: released untouched, the
  // job is never sent.
  const std::vector<int> edges = PrintedEdges(*g, fields);
  if (edges.empty()) {
    const int fitting = PrintableColumns(*g);
    // Turned, a page taller than wide is wider; a page as wide as tall or wider gains nothing.
    const std::string turned = g->PageHeight() > g->PageWidth() ? (g->Landscape() ? "portrait" : "landscape") : "";
    g.reset();
    ShowColumnsDoNotFit(fitting, static_cast<int>(fields.size()), turned);
    return;
  }
  int y = 20;
  PrintHeader(*g, fields, y);
  for (int row = 0; row <= lbItems->ListCount() - 1; ++row) {
    for (size_t i = 0; i < fields.size(); ++i)
      g->DrawString(GetColumnValue(row, fields[i]), edges[i], y, edges[i + 1] - edges[i] - kPrintGap, true);
    y += g->TextHeight();
    // A full page goes on to a new one only when another row follows: never a page of heading alone.
    if (y > g->Height() && row < lbItems->ListCount() - 1) {
      // Past the last page chosen in the print dialog nothing more is printed.
      if (g->LastChosenPage() > 0 && g->PageCount() >= g->LastChosenPage()) break;
      g->NextPage();
      y = 20;
      PrintHeader(*g, fields, y);
    }
    fw::Yield();
  }
  // Pages chosen past the last one leave nothing to send, which must not pass for a print.
  const int pages = g->PageCount(), first = g->FirstChosenPage(), last = g->LastChosenPage();
  const bool sent = g->End();
  const std::string file = g->OutputFile(), why = g->Why();
  g.reset();
  // As an export: the file that could not be written whole is named, with the system's reason.
  if (!sent)
    DBModule::ShowError(why.empty() ? "Error writing the print file" : "Error writing the print file: " + why, file);
  else if (first > pages) {
    const std::string has = pages == 1 ? "1 page" : fw::Str(pages) + " pages";
    const std::string chosen =
        first == last ? "page " + fw::Str(first) + " was" : "pages " + fw::Str(first) + " to " + fw::Str(last) + " were";
    DBModule::ShowError("Nothing was printed: the print has " + has + ", and " + chosen + " chosen.",
                        "Print again and choose " + (pages == 1 ? "page 1" : "pages from 1 to " + fw::Str(pages)) +
                            ", or all pages, in the print dialog.");
  }
  chooser->Close();
  chkbuttons();
}

int Window1::PrintHeader(fw::Graphics& g, const std::vector<std::string>& headings, int& y) {
  const std::vector<int> edges = PrintedEdges(g, headings);
  for (size_t i = 0; i + 1 < edges.size(); ++i) {
    g.DrawString(headings[i], edges[i], y, edges[i + 1] - edges[i] - kPrintGap, true);
    fw::Yield();
  }
  y += 5;
  g.DrawLine(0, y, g.Width(), y);
  y += g.TextHeight();
  return edges.empty() ? 20 : edges.back();
}

// The narrowest a printed column may be and still read: a few characters and the ellipsis of a
// shortened text, and the gap that keeps it apart from the next column.
int Window1::PrintMinimumWidth(const fw::Graphics& g) {
  return static_cast<int>(std::ceil(g.StringWidth("000\u2026"))) + kPrintGap;
}

int Window1::PrintableColumns(const fw::Graphics& g) {
  return std::max(g.Width() - 20, 0) / PrintMinimumWidth(g);
}

// The grid's widths print as they are while each is readable and together they fit between the
// left margin and the page's right edge. Otherwise the columns share that room in proportion to
// their grid widths, none narrower than readable: a column dragged to nothing in the grid, a
// maximised window's grid wider than any page and three columns of a list of hundreds all print
// readable, each in its own room. Empty when the columns cannot all be readable on this page.
std::vector<int> Window1::PrintedEdges(const fw::Graphics& g, const std::vector<std::string>& headings) {
  const int minimum = PrintMinimumWidth(g);
  const int room = g.Width() - 20;
  if (headings.empty()) return {20};
  if (static_cast<int>(headings.size()) > PrintableColumns(g)) return {};
  std::vector<double> widths;
  double total = 0;
  bool readable = true;
  for (const std::string& h : headings) {
    widths.push_back(std::max(GetColumnWidth(h), 0));
    total += widths.back();
    readable = readable && widths.back() >= minimum;
  }
  if (!readable || total > room) widths = ShareOfPage(widths, room, minimum);
  std::vector<int> edges{20};
  double sum = 0;
  for (double width : widths) {
    sum += width;
    edges.push_back(20 + fw::ToPixel(sum));
  }
  return edges;
}

// The advice is only what would help on this page: fewer columns while one fits at all, narrower
// margins when they leave room for none, and the page turned only where turning makes it wider.
void Window1::ShowColumnsDoNotFit(int fitting, int chosen, const std::string& turned) {
  const std::string of = " of the " + fw::Str(chosen) + " chosen columns ";
  std::string advice;
  if (fitting > 0)
    advice = turned.empty() ? "Choose fewer columns."
                            : "Choose fewer columns, or a " + turned + " page in Page Setup, which has room for more.";
  else
    advice = turned.empty() ? "The margins leave no room for a column: choose narrower margins in Page Setup."
                            : "The margins leave no room for a column: choose narrower margins, or a " + turned +
                                  " page, in Page Setup.";
  DBModule::ShowError(fitting == 0   ? "None" + of + "fits on this page."
                      : fitting == 1 ? "Only 1" + of + "fits on this page."
                                     : "Only " + fw::Str(fitting) + of + "fit on this page.",
                      "Nothing was printed. " + advice);
}

int Window1::GetColumnWidth(const std::string& heading) {
  for (int i = 0; i <= lbItems->ColumnCount() - 1; ++i)
    if (lbItems->Heading(i) == heading) return lbItems->Column(i).WidthActual();
  return -1;
}

std::string Window1::GetColumnValue(int row, const std::string& heading) {
  for (int i = 0; i <= lbItems->ColumnCount() - 1; ++i)
    if (lbItems->Heading(i) == heading) return lbItems->Cell(row, i);
  return "";
}
