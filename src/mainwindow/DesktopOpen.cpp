/*
 * Wraps each desktop open in OpenOrSay, which hands the opener a callback that shows an error
 * dialog through DBModule, and shows that same error itself when the opener reports at once that
 * nothing could start.
 */
#include "mainwindow/DesktopOpen.h"

#include "store/DBModule.h"

namespace desktop {

void OpenOrSay(const std::function<bool(const std::function<void()>& failed)>& open, const std::string& message,
               const std::string& explanation) {
  // The desktop's opener fails quietly: without this the person waits for a window that never
  // comes.
  auto say = [message, explanation] { DBModule::ShowError(message, explanation); };
  // The one callback serves both the immediate failure and a later one reported by the opener, so
  // both show the same words.
  if (!open(say)) say();
}

void OpenAddress(const std::string& url, const std::string& message) {
  OpenOrSay([&url](const std::function<void()>& failed) { return fw::ShowURL(url, failed); }, message,
            "No web browser is installed, or it could not open \"" + url + "\".");
}

void OpenFile(const fw::FolderItemPtr& file, const std::string& shown, const std::string& message,
              const std::string& program) {
  OpenOrSay([&file](const std::function<void()>& failed) { return file && file->Launch(failed); }, message,
            "The file \"" + shown + "\" is missing, or no program to " + program + " is installed.");
}

}  // namespace desktop
