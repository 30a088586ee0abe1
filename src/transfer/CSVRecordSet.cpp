#include "transfer/CSVRecordSet.h"

#include "framework/App.h"

namespace {
constexpr uint8_t kQuote = 34;
constexpr uint8_t kLF = 10;
constexpr uint8_t kCR = 13;
constexpr int64_t kBlock = 64 * 1024;
// What spreadsheets put before the text of a file saved as "CSV UTF-8".
const std::string kByteOrderMark = "\xEF\xBB\xBF";
}  // namespace

CSVField::CSVField(std::string text) : myValue(std::move(text)) {}
std::string CSVField::StringValue() const { return myValue; }
void CSVField::StringValue(const std::string& text) { myValue = text; }

CSVRecordSet::CSVRecordSet(fw::FolderItemPtr file, const std::string& delim) {
  if (!file) return;
  myFile = std::move(file);
  inputFile = fw::BinaryStream::Open(myFile);
  delimiter = delim;
  SkipByteOrderMark();
  MoveNext();
}

bool CSVRecordSet::Eof() const {
  if (!inputFile) return true;
  return blockPos_ >= block_.size() && inputFile->IsEOF() && currentRow.empty();
}

void CSVRecordSet::Close() {
  if (inputFile) inputFile->Close();
  inputFile.reset();
  block_.clear();
  blockPos_ = 0;
  currentRow.clear();
  fieldBuffer.clear();
  state = Closed;
}

CSVFieldPtr CSVRecordSet::IdxField(int32_t index) const {
  if (index < 1 || index > FieldCount()) return nullptr;
  return std::make_shared<CSVField>(currentRow[static_cast<size_t>(index - 1)]);
}

void CSVRecordSet::MoveFirst() {
  if (!inputFile) inputFile = fw::BinaryStream::Open(myFile);
  if (!inputFile) return;
  inputFile->Position(0);
  ResetPosition();
  SkipByteOrderMark();
  MoveNext();
}

void CSVRecordSet::ResetPosition() {
  block_.clear();
  blockPos_ = 0;
  line_ = byteLine_ = fieldLine_ = lineBeforeRead_ = 1;
  afterCR_ = afterCRBeforeRead_ = false;
  unclosedQuoteLine_ = 0;
}

// Only at the very start of the file: the same three bytes anywhere else are data.
void CSVRecordSet::SkipByteOrderMark() {
  if (!inputFile || AtEnd()) return;
  if (block_.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0) blockPos_ = kByteOrderMark.size();
}

void CSVRecordSet::newField(const std::string& text) { currentRow.push_back(text); }

bool CSVRecordSet::AtEnd() {
  if (blockPos_ < block_.size()) return false;
  block_ = inputFile->Read(kBlock);
  blockPos_ = 0;
  return block_.empty();
}

// Only called after AtEnd said a byte is there.
uint8_t CSVRecordSet::ReadByte() {
  const uint8_t byte = static_cast<uint8_t>(block_[blockPos_++]);
  lineBeforeRead_ = line_;
  afterCRBeforeRead_ = afterCR_;
  byteLine_ = line_;
  if (byte == kCR || (byte == kLF && !afterCR_)) ++line_;
  afterCR_ = byte == kCR;
  return byte;
}

void CSVRecordSet::StepBack() {
  if (blockPos_ == 0) return;
  --blockPos_;
  line_ = lineBeforeRead_;
  afterCR_ = afterCRBeforeRead_;
}

void CSVRecordSet::Emit() {
  newField(fieldBuffer);
  fieldBuffer.clear();
}

// The delimiter is the whole text given: a character the user typed can take several bytes, and a
// value may hold another character that begins with the same byte ("§" is C2 A7, "©" is C2 A9).
// The byte just read is its first byte; the others are taken only when all of them follow.
bool CSVRecordSet::AtDelimiter(uint8_t byte) {
  if (delimiter.empty() || byte != static_cast<uint8_t>(delimiter[0])) return false;
  const size_t rest = delimiter.size() - 1;
  if (rest == 0) return true;
  if (block_.size() - blockPos_ < rest) {
    // The rest may lie in the next block: keep the unread bytes and add the next block to them.
    block_.erase(0, blockPos_);
    blockPos_ = 0;
    while (block_.size() < rest) {
      std::string more = inputFile->Read(kBlock);
      if (more.empty()) break;
      block_ += more;
    }
  }
  if (block_.compare(blockPos_, rest, delimiter, 1, rest) != 0) return false;
  for (size_t i = 0; i < rest; ++i) ReadByte();
  return true;
}

// A record ends at the line break; a CR takes a directly following LF along with it.
void CSVRecordSet::EndOfLine(uint8_t byte) {
  if (byte == kCR && !AtEnd() && ReadByte() != kLF) StepBack();
}

void CSVRecordSet::MoveNext() {
  currentRow.clear();
  fieldBuffer.clear();
  state = FieldStart;
  if (!inputFile) return;
  while (!AtEnd()) {
    const uint8_t byte = ReadByte();
    const bool lineBreak = byte == kLF || byte == kCR;
    switch (state) {
      case FieldStart:
        fieldLine_ = byteLine_;
        if (AtDelimiter(byte)) {
          Emit();
        } else if (byte == kQuote) {
          state = QuotedField;
        } else if (lineBreak) {
          Emit();
          EndOfLine(byte);
          return;
        } else {
          fieldBuffer.push_back(static_cast<char>(byte));
          state = UnquotedField;
        }
        break;
      case UnquotedField:
        // A quote that did not open the field is a byte of it like any other, as spreadsheets
        // read it: the field still ends at the delimiter or the line break.
        if (AtDelimiter(byte)) {
          Emit();
          state = FieldStart;
        } else if (lineBreak) {
          Emit();
          EndOfLine(byte);
          return;
        } else {
          fieldBuffer.push_back(static_cast<char>(byte));
        }
        break;
      case QuotedField:
        if (byte == kQuote)
          state = QuoteInQuotedField;
        else
          fieldBuffer.push_back(static_cast<char>(byte));
        break;
      case QuoteInQuotedField:
        if (byte == kQuote) {
          fieldBuffer.push_back('"');
          state = QuotedField;
        } else if (AtDelimiter(byte)) {
          Emit();
          state = FieldStart;
        } else if (lineBreak) {
          Emit();
          EndOfLine(byte);
          return;
        } else {
          // Text after the closing quote belongs to the same field as plain text, up to the
          // delimiter or the line break; it does not open the quotes again.
          fieldBuffer.push_back(static_cast<char>(byte));
          state = UnquotedField;
        }
        break;
      default:
        return;
    }
    fw::Yield();
  }
  // End of input: a quoted field never closed took the rest of the file, so its record is cut short
  // and dropped whole, with the line noted; an empty trailing field is not a field.
  if (state == QuotedField) {
    unclosedQuoteLine_ = fieldLine_;
    currentRow.clear();
    fieldBuffer.clear();
  } else if (!fieldBuffer.empty()) {
    Emit();
  }
}
