#pragma once
// Reads a delimited text file one record at a time, offering the members of a database record set
// so that the import walks a file the way it walks a query's result. Fields are the bytes the file
// holds: nothing is trimmed, typed or converted, and malformed input never stops the read. Quotes
// are read as spreadsheets and Python's csv module read them: only a quote that begins a field
// opens one, and a leading UTF-8 byte-order mark is not data.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/BinaryStream.h"
#include "framework/FolderItem.h"

// One field's text, as IdxField hands it out.
class CSVField {
 public:
  explicit CSVField(std::string text);
  std::string StringValue() const;
  void StringValue(const std::string& text);

 protected:
  std::string myValue;
};
using CSVFieldPtr = std::shared_ptr<CSVField>;

class CSVRecordSet {
 public:
  // The parser's states (3 and 4 are not used).
  enum State : int32_t { Closed = 0, FieldStart = 1, UnquotedField = 2, QuotedField = 5, QuoteInQuotedField = 6 };

  // Opens the file read-only and reads its first record at once; with no file, or one that cannot
  // be opened, the reader is at its end.
  CSVRecordSet(fw::FolderItemPtr file, const std::string& delimiter);

  // Whether the file could be opened for reading: false for no file, a missing one, or anything but
  // a regular file (a named pipe, a device, a folder), which the reader never waits on.
  bool IsOpen() const { return inputFile != nullptr; }
  bool BOF() const { return false; }
  // True without a stream, or at the stream's end with no current record. (EOF is the C macro.)
  bool Eof() const;
  int32_t FieldCount() const { return static_cast<int32_t>(currentRow.size()); }
  // The reader does not count records in advance.
  int32_t RecordCount() const { return -1; }
  void Close();
  void DeleteRecord() {}
  void Edit() {}
  // Fields of a delimited file have no names.
  CSVFieldPtr Field(const std::string& name) const { return nullptr; }
  // The current record's field at a 1-based index; nullptr out of range.
  CSVFieldPtr IdxField(int32_t index) const;
  void MoveFirst();
  void MoveLast() {}
  void MoveNext();
  void MovePrevious() {}
  void Update() {}

  std::vector<std::string> currentRow;
  fw::FolderItemPtr myFile;
  // Separates the fields, all of its bytes together; an empty one separates nothing.
  std::string delimiter;

  // The one thing the reader drops is a quoted field never closed, with the whole record it opened
  // in: the rest of the file is its text, so the reading ends before that record. The file's line,
  // from 1, where that quote opened; 0 when every byte was read (since the file was opened, or
  // since MoveFirst).
  int64_t UnclosedQuoteLine() const { return unclosedQuoteLine_; }

 protected:
  void newField(const std::string& text);

  fw::BinaryStreamPtr inputFile;
  std::string fieldBuffer;
  int32_t state = FieldStart;

 private:
  // Bytes come from the stream in blocks; stepping back one byte after a CR stays inside the block.
  bool AtEnd();
  uint8_t ReadByte();
  void StepBack();
  void Emit();
  void EndOfLine(uint8_t byte);
  bool AtDelimiter(uint8_t byte);
  void SkipByteOrderMark();
  void ResetPosition();
  std::string block_;
  size_t blockPos_ = 0;
  // Line counting: the line of the next byte, the line of the byte just read, where the current
  // field began, and what a StepBack restores. A CR LF pair is one line break.
  int64_t line_ = 1;
  int64_t byteLine_ = 1;
  int64_t fieldLine_ = 1;
  bool afterCR_ = false;
  int64_t lineBeforeRead_ = 1;
  bool afterCRBeforeRead_ = false;
  int64_t unclosedQuoteLine_ = 0;
};
