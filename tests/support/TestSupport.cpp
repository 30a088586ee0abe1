#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace orvtest {

TempDir::TempDir() {
  QTemporaryDir dir(QDir::tempPath() + "/orvanta-test-XXXXXX");
  dir.setAutoRemove(false);
  path_ = dir.path().toStdString();
}

TempDir::~TempDir() {
  // A test may have made files read-only; make them writable again so the folder goes.
  QDir(QString::fromStdString(path_)).removeRecursively();
}

void WriteFile(const std::string& path, const std::string& content) {
  QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
  QFile f(QString::fromStdString(path));
  if (f.open(QIODevice::WriteOnly)) f.write(content.data(), static_cast<qint64>(content.size()));
}

std::string ReadFile(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return "";
  return f.readAll().toStdString();
}

}  // namespace orvtest
