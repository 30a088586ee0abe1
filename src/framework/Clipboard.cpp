/*
 * Reads the clipboard's text once, when constructed, and writes it back only when Text was set
 * since the last Close.
 */
#include "framework/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace fw {

Clipboard::Clipboard() {
  if (QClipboard* cb = QGuiApplication::clipboard()) text_ = cb->text().toStdString();
}

Clipboard::~Clipboard() { Close(); }

void Clipboard::Text(const std::string& t) {
  text_ = t;
  changed_ = true;
}

void Clipboard::Close() {
  if (!changed_) return;
  changed_ = false;
  if (QClipboard* cb = QGuiApplication::clipboard()) cb->setText(QString::fromStdString(text_));
}

}  // namespace fw
