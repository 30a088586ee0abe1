/*
 * Reads a regular file byte by byte or in runs through a QFile that takes over the descriptor
 * OpenRegularFile returns; every reader checks that the file is open, so a closed stream reads as
 * empty, at position 0, with length 0.
 */
#include "framework/BinaryStream.h"

#include <QFile>
#include <QString>
#include <unistd.h>

#include <algorithm>

namespace fw {

BinaryStream::BinaryStream() = default;
BinaryStream::~BinaryStream() { Close(); }

BinaryStreamPtr BinaryStream::Open(const FolderItem& file) {
  if (file.AbsolutePath().empty() || file.Directory()) return nullptr;
  int fd = OpenRegularFile(file.AbsolutePath());
  if (fd < 0) return nullptr;
  BinaryStreamPtr s(new BinaryStream());
  s->file_ = std::make_unique<QFile>();
  // With AutoCloseHandle the QFile closes the descriptor on Close; when open fails the QFile has
  // not taken it, so it is closed here.
  if (!s->file_->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    close(fd);
    return nullptr;
  }
  return s;
}

uint8_t BinaryStream::ReadByte() {
  char c = 0;
  if (!file_ || !file_->isOpen() || !file_->getChar(&c)) return 0;
  return static_cast<uint8_t>(c);
}

std::string BinaryStream::Read(int64_t n) {
  if (!file_ || !file_->isOpen() || n <= 0) return {};
  // Asks for no more than the bytes left: n = 1000 at position 90 of a 100-byte file reads 10.
  QByteArray b = file_->read(std::min<int64_t>(n, Length() - Position()));
  return std::string(b.constData(), static_cast<size_t>(b.size()));
}

bool BinaryStream::IsEOF() const { return !file_ || !file_->isOpen() || file_->atEnd(); }
int64_t BinaryStream::Position() const { return file_ && file_->isOpen() ? file_->pos() : 0; }
void BinaryStream::Position(int64_t p) {
  if (file_ && file_->isOpen()) file_->seek(std::clamp<int64_t>(p, 0, Length()));
}
int64_t BinaryStream::Length() const { return file_ && file_->isOpen() ? file_->size() : 0; }
void BinaryStream::Close() {
  if (file_) file_->close();
}

}  // namespace fw
