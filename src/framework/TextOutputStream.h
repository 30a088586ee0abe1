#pragma once
// Writing a text file. Nothing reaches the target until Close: the text goes to a temporary
// file in the same folder (fw::AtomicFile), every write checked, which Close syncs and renames over
// the target, so a refused write (a full disk) or a program that stops midway never leaves a
// truncated or emptied file behind.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "framework/FolderItem.h"

namespace fw {

class AtomicFile;

class TextOutputStream;
using TextOutputStreamPtr = std::shared_ptr<TextOutputStream>;

class TextOutputStream {
 public:
  // A stream that replaces the file on Close; nullptr when the folder cannot take the file, and
  // then `why` (when given) says why in the system's words.
  static TextOutputStreamPtr Create(const FolderItem& file, std::string* why = nullptr);
  static TextOutputStreamPtr Create(const FolderItemPtr& file, std::string* why = nullptr) {
    return file ? Create(*file, why) : nullptr;
  }
  // A stream that adds to the end of the file's current text (creating it when missing).
  static TextOutputStreamPtr Append(const FolderItem& file);
  static TextOutputStreamPtr Append(const FolderItemPtr& file) { return file ? Append(*file) : nullptr; }
  // Closes (and so commits) the file when Close was not called.
  ~TextOutputStream();
  TextOutputStream(const TextOutputStream&) = delete;
  TextOutputStream& operator=(const TextOutputStream&) = delete;

  void Write(std::string_view text);
  // The text followed by the platform's line end.
  void WriteLine(std::string_view text);
  // Puts the written text in the target's place. False (and the target untouched) when any write
  // failed or the rename did; a second Close does nothing and returns the first result.
  bool Close();
  // True once a write failed (the text is handed to the kernel in blocks, so a refusal shows
  // here by the next block at the latest, and always in Close's result).
  bool WriteError() const { return failed_; }
  // Why a write or the Close failed, in the system's words; "" while nothing failed.
  std::string Why() const;

 private:
  TextOutputStream();
  // Drops the temporary file unwritten: Close then reports failure and the target stays.
  void Abandon();
  void Flush();
  std::unique_ptr<AtomicFile> file_;
  std::string buffer_;
  bool failed_ = false;
  bool armedFailureMet_ = false;
  bool closed_ = false;
  bool result_ = false;
  int64_t written_ = 0;
  int64_t failAfter_ = -1;
};

namespace testing {
// Makes the next stream created fail its writes once `bytes` bytes are written (a full disk),
// so tests can show that the old file survives. -1 disarms.
void FailNextStreamAfter(int64_t bytes);
}  // namespace testing

}  // namespace fw
