#pragma once
// Opening a file or a web address through the desktop, saying so when it cannot be opened.
#include <functional>
#include <string>

#include "framework/FolderItem.h"

namespace desktop {

// Starts `open` with the report to make if it fails later. When `open` says at once that nothing
// could start, or the desktop's opener ends having found nothing to open the target with (which may
// be seconds later, while the program waits for input), a message says so in these words.
void OpenOrSay(const std::function<bool(const std::function<void()>& failed)>& open, const std::string& message,
               const std::string& explanation);

// Opens a web address in the browser; `message` says what could not be opened ("The home page
// could not be opened."), and the explanation names the address.
void OpenAddress(const std::string& url, const std::string& message);

// Opens a file with its application. `shown` is the file's name in the message (the file's path,
// or what named it when no file could be made of it); `program` what a program must do to open it
// ("show PDF files").
void OpenFile(const fw::FolderItemPtr& file, const std::string& shown, const std::string& message,
              const std::string& program);

}  // namespace desktop
