/*
 * Reads a regular file's bytes through a 64 KiB buffer (buf_, consumed up to pos_) that Fill
 * refills only once it is used up. ReadLine, ReadAll and IsEOF all read through that same buffer,
 * so they can be mixed in any order.
 */
#include "framework/TextInputStream.h"

#include <unistd.h>

namespace fw {

TextInputStreamPtr TextInputStream::Open(const FolderItem& file) {
  if (file.AbsolutePath().empty() || file.Directory()) return nullptr;
  int fd = OpenRegularFile(file.AbsolutePath());
  if (fd < 0) return nullptr;
  // When fdopen fails, no FILE owns the descriptor, so it is closed here.
  std::FILE* f = fdopen(fd, "rb");
  if (!f) {
    close(fd);
    return nullptr;
  }
  return TextInputStreamPtr(new TextInputStream(f));
}

TextInputStream::~TextInputStream() { Close(); }

void TextInputStream::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

bool TextInputStream::Fill() {
  if (pos_ < buf_.size()) return true;
  buf_.clear();
  pos_ = 0;
  if (!file_) return false;
  char chunk[65536];
  size_t n = std::fread(chunk, 1, sizeof chunk, file_);
  buf_.assign(chunk, n);
  return n > 0;
}

bool TextInputStream::IsEOF() { return !Fill(); }

std::string TextInputStream::ReadLine() {
  std::string line;
  while (Fill()) {
    size_t hit = buf_.find_first_of("\r\n", pos_);
    if (hit == std::string::npos) {
      line.append(buf_, pos_, std::string::npos);
      pos_ = buf_.size();
      continue;
    }
    line.append(buf_, pos_, hit - pos_);
    char c = buf_[hit];
    pos_ = hit + 1;
    // A CR LF pair is one line end, also when the pair straddles two reads.
    if (c == '\r' && Fill() && buf_[pos_] == '\n') ++pos_;
    return line;
  }
  // A last line with no line end is returned as it is; at the end of the file this is "".
  return line;
}

std::string TextInputStream::ReadAll() {
  std::string all;
  while (Fill()) {
    all.append(buf_, pos_, std::string::npos);
    pos_ = buf_.size();
  }
  return all;
}

}  // namespace fw
