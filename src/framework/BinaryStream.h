#pragma once
// Reading a file as bytes, with a movable position.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/FolderItem.h"

class QFile;

namespace fw {

class BinaryStream;
using BinaryStreamPtr = std::shared_ptr<BinaryStream>;

class BinaryStream {
 public:
  // nullptr when the file does not exist, cannot be read or is no regular file (a named pipe is
  // refused at once, never waited on).
  static BinaryStreamPtr Open(const FolderItem& file);
  static BinaryStreamPtr Open(const FolderItemPtr& file) { return file ? Open(*file) : nullptr; }
  ~BinaryStream();
  BinaryStream(const BinaryStream&) = delete;
  BinaryStream& operator=(const BinaryStream&) = delete;

  // The next byte; 0 at the end of the file.
  uint8_t ReadByte();
  // Up to n bytes (fewer at the end of the file).
  std::string Read(int64_t n);
  bool IsEOF() const;
  int64_t Position() const;
  // Clamped to 0..Length.
  void Position(int64_t p);
  int64_t Length() const;
  void Close();

 private:
  BinaryStream();
  std::unique_ptr<QFile> file_;
};

}  // namespace fw
