/*
 * Runs a command line through /bin/sh, with the program's bin folder first on the PATH, and blocks
 * until it ends. The merged output and the exit code are kept for ErrorCode and Result.
 */
#include "framework/Shell.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "framework/App.h"

namespace fw {

void Shell::Execute(const std::string& commandLine) {
  result_.clear();
  // The code stays −1 unless the process exits normally, as when it fails to start or crashes.
  errorCode_ = -1;
  QProcess proc;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (App* app = App::Current()) {
    if (FolderItemPtr bin = app->BinFolder()) {
      QString path = env.value("PATH");
      QString own = QString::fromStdString(bin->AbsolutePath());
      // Prepended with a ":" separator; an empty PATH becomes the bin folder alone.
      env.insert("PATH", path.isEmpty() ? own : own + ":" + path);
    }
  }
  proc.setProcessEnvironment(env);
  proc.setProcessChannelMode(QProcess::MergedChannels);
  proc.start("/bin/sh", {"-c", QString::fromStdString(commandLine)});
  if (!proc.waitForStarted(-1)) return;
  // Closing stdin means a command that reads input sees end-of-file instead of waiting forever.
  proc.closeWriteChannel();
  proc.waitForFinished(-1);
  QByteArray out = proc.readAll();
  result_.assign(out.constData(), static_cast<size_t>(out.size()));
  if (proc.exitStatus() == QProcess::NormalExit) errorCode_ = proc.exitCode();
}

}  // namespace fw
