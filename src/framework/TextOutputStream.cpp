/*
 * Writes through an AtomicFile, gathering text in buffer_ until a 64 KiB block is reached. Flush
 * hands the block on, and once a write fails, failed_ stops all further writing. Close flushes
 * what is left and either commits the file or discards it, and it remembers its result. A test
 * hook arms a one-time failure that the next stream created takes over.
 */
#include "framework/TextOutputStream.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "framework/AtomicFile.h"
#include "framework/Text.h"

namespace fw {

namespace {
int64_t& ArmedFailure() {
  // -1 means disarmed; Create takes the value and disarms it, so only one stream fails.
  static int64_t bytes = -1;
  return bytes;
}

// Text is handed to the kernel in blocks of this size, not line by line.
constexpr size_t kBlock = 64 * 1024;
}  // namespace

void testing::FailNextStreamAfter(int64_t bytes) { ArmedFailure() = bytes; }

TextOutputStream::TextOutputStream() = default;

TextOutputStream::~TextOutputStream() { Close(); }

TextOutputStreamPtr TextOutputStream::Create(const FolderItem& file, std::string* why) {
  std::string reason;
  // Without a caller's string, the reason goes to a local that is dropped.
  if (!why) why = &reason;
  if (file.AbsolutePath().empty()) {
    *why = fw::SystemErrorText(ENOENT);
    return nullptr;
  }
  if (file.Directory()) {
    *why = fw::SystemErrorText(EISDIR);
    return nullptr;
  }
  TextOutputStreamPtr s(new TextOutputStream());
  s->file_ = std::make_unique<AtomicFile>(file.AbsolutePath());
  if (!s->file_->IsOpen()) {
    *why = s->file_->Why();
    return nullptr;
  }
  s->failAfter_ = ArmedFailure();
  ArmedFailure() = -1;
  return s;
}

TextOutputStreamPtr TextOutputStream::Append(const FolderItem& file) {
  // Created first, so that what is not a regular file is refused before anything reads it (reading
  // a named pipe would wait for a writer).
  TextOutputStreamPtr s = Create(file);
  if (!s) return nullptr;
  std::string old;
  if (file.Exists()) {
    std::ifstream in(file.AbsolutePath(), std::ios::binary);
    if (in) old.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in) {
      s->Abandon();
      return nullptr;
    }
  }
  // The old text goes through Write with the armed failure suspended, and written_ is then reset,
  // so the armed byte count covers only new text.
  if (!old.empty()) {
    int64_t armed = s->failAfter_;
    s->failAfter_ = -1;
    s->Write(old);
    s->written_ = 0;
    s->failAfter_ = armed;
  }
  return s;
}

void TextOutputStream::Abandon() {
  file_->Discard();
  closed_ = true;
}

void TextOutputStream::Flush() {
  if (!buffer_.empty() && !file_->Write(buffer_)) failed_ = true;
  buffer_.clear();
}

void TextOutputStream::Write(std::string_view text) {
  if (closed_ || failed_ || !file_) return;
  // With failAfter_ 10, written_ 8 and a 5-byte text, room is 2: two bytes are buffered and
  // flushed, then the stream fails.
  if (failAfter_ >= 0 && written_ + static_cast<int64_t>(text.size()) > failAfter_) {
    int64_t room = failAfter_ - written_;
    if (room > 0) buffer_.append(text.substr(0, static_cast<size_t>(room)));
    Flush();
    failed_ = true;
    armedFailureMet_ = true;
    return;
  }
  written_ += static_cast<int64_t>(text.size());
  // 60 KiB buffered plus 4 KiB of text reaches 64 KiB, so the buffer is flushed rather than grown.
  if (buffer_.size() + text.size() < kBlock) {
    buffer_.append(text);
    return;
  }
  Flush();
  if (failed_) return;
  // A text of a block or more is written directly instead of being copied into the buffer.
  if (text.size() >= kBlock) {
    if (!file_->Write(text)) failed_ = true;
  } else {
    buffer_.append(text);
  }
}

void TextOutputStream::WriteLine(std::string_view text) {
  Write(text);
  Write(EndOfLine);
}

std::string TextOutputStream::Why() const {
  if (!file_) return "";
  std::string why = file_->Why();
  // The failure a test arms stands for a full disk.
  if (why.empty() && armedFailureMet_) why = fw::SystemErrorText(ENOSPC);
  return why;
}

bool TextOutputStream::Close() {
  if (closed_) return result_;
  closed_ = true;
  if (!file_) return result_ = false;
  // A failed Flush sets failed_, so the temporary file is then discarded and not committed.
  if (!failed_) Flush();
  if (failed_) {
    file_->Discard();
    return result_ = false;
  }
  result_ = file_->Commit();
  return result_;
}

}  // namespace fw
