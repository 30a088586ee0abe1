#include "framework/TextOutputStream.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

#include "framework/Text.h"

namespace fw {

namespace {
int64_t& ArmedFailure() {
  static int64_t bytes = -1;
  return bytes;
}
}  // namespace

void testing::FailNextStreamAfter(int64_t bytes) { ArmedFailure() = bytes; }

TextOutputStream::TextOutputStream() = default;

TextOutputStream::~TextOutputStream() { Close(); }

TextOutputStreamPtr TextOutputStream::Create(const FolderItem& file) {
  if (file.AbsolutePath().empty() || file.Directory()) return nullptr;
  TextOutputStreamPtr s(new TextOutputStream());
  s->file_ = std::make_unique<QSaveFile>(QString::fromStdString(file.AbsolutePath()));
  // Writing straight into the target is what we are avoiding; never fall back to it.
  s->file_->setDirectWriteFallback(false);
  if (!s->file_->open(QIODevice::WriteOnly)) return nullptr;
  s->failAfter_ = ArmedFailure();
  ArmedFailure() = -1;
  return s;
}

TextOutputStreamPtr TextOutputStream::Append(const FolderItem& file) {
  std::string old;
  if (file.Exists()) {
    QFile in(QString::fromStdString(file.AbsolutePath()));
    if (!in.open(QIODevice::ReadOnly)) return nullptr;
    QByteArray bytes = in.readAll();
    old.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
  }
  TextOutputStreamPtr s = Create(file);
  if (s && !old.empty()) {
    int64_t armed = s->failAfter_;
    s->failAfter_ = -1;
    s->Write(old);
    s->written_ = 0;
    s->failAfter_ = armed;
  }
  return s;
}

void TextOutputStream::Write(std::string_view text) {
  if (closed_ || failed_ || !file_) return;
  if (failAfter_ >= 0 && written_ + static_cast<int64_t>(text.size()) > failAfter_) {
    int64_t room = failAfter_ - written_;
    if (room > 0) file_->write(text.data(), room);
    failed_ = true;
    return;
  }
  qint64 n = file_->write(text.data(), static_cast<qint64>(text.size()));
  if (n != static_cast<qint64>(text.size())) failed_ = true;
  written_ += static_cast<int64_t>(text.size());
}

void TextOutputStream::WriteLine(std::string_view text) {
  Write(text);
  Write(EndOfLine);
}

bool TextOutputStream::Close() {
  if (closed_) return result_;
  closed_ = true;
  if (!file_) return result_ = false;
  if (failed_) {
    file_->cancelWriting();
    file_->commit();  // discards the temporary file
    return result_ = false;
  }
  result_ = file_->commit();
  return result_;
}

}  // namespace fw
