#pragma once
// The export formats: the rows of a table that match a search, selected again from the database in
// the grid's order, as an HTML table or as delimited text. The whole text is built in memory and
// delivered in one piece, to a file (replaced atomically) or to the clipboard.
#include <string>

#include "framework/FolderItem.h"

namespace ExportWriter {

// "select * from <table>[ where <condition>][ order by <sort>]": the table name goes in as a quoted
// identifier; the condition and the sort arrive as SQL text already built in the safe form.
std::string Query(const std::string& table, const std::string& condition, const std::string& sort);

// `&`, `<`, `>` and `"` as HTML entities, so that a value never turns into markup.
std::string EscapeHTML(const std::string& text);
// The value in double quotes, its own quotes doubled.
std::string QuoteValue(const std::string& value);

// Build the export text of the query's rows, each under its column's name as the list holds it
// when the rows are read (the row id and the store's own columns left out). False (after the
// store's error message) when the query fails or a row of it cannot be read; `text` is then unused.
// The message says that the list could not be read when the file could not be; a statement the
// engine refused has the query as its explanation.
bool BuildHTML(const std::string& query, std::string& text);
bool BuildDelimited(const std::string& query, bool header, const std::string& delimiter, std::string& text);

// Writes the text to the file (replacing it only once the whole text is written), or puts it on
// the clipboard when there is no file. A file that cannot be written is reported; false then.
bool Deliver(const fw::FolderItemPtr& file, const std::string& text);

}  // namespace ExportWriter
