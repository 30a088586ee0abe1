#pragma once
// Reading a text file line by line. Lines end at LF, CR LF or a lone CR; the line end is not
// part of the line. Bytes are passed through unchanged (UTF-8 in, UTF-8 out).
#include <cstdio>
#include <memory>
#include <string>

#include "framework/FolderItem.h"

namespace fw {

class TextInputStream;
using TextInputStreamPtr = std::shared_ptr<TextInputStream>;

class TextInputStream {
 public:
  // nullptr when the file does not exist, cannot be read or is no regular file (a named pipe is
  // refused at once, never waited on).
  static TextInputStreamPtr Open(const FolderItem& file);
  static TextInputStreamPtr Open(const FolderItemPtr& file) { return file ? Open(*file) : nullptr; }
  ~TextInputStream();
  TextInputStream(const TextInputStream&) = delete;
  TextInputStream& operator=(const TextInputStream&) = delete;

  // The next line; "" at the end of the file.
  std::string ReadLine();
  // Everything from the current position to the end.
  std::string ReadAll();
  // True once nothing is left to read (the platform's EOF; the name EOF is taken by <cstdio>).
  bool IsEOF();
  void Close();

 private:
  explicit TextInputStream(std::FILE* f) : file_(f) {}
  bool Fill();  // false at the end of the file
  std::FILE* file_ = nullptr;
  std::string buf_;
  size_t pos_ = 0;
};

}  // namespace fw
