/*
 * Holds the three file types in module-level pointers: _Initialize builds them, the accessors hand
 * out those same objects, and _Finalize resets the pointers, after which the accessors return
 * nullptr.
 */
#include "app/FileTypes1.h"

namespace FileTypes1 {

namespace {
fw::FileTypePtr pHTML;
fw::FileTypePtr pCsv;
fw::FileTypePtr pText;

fw::FileTypePtr Make(const char* name, const char* extensions, const char* macType, const char* macCreator) {
  auto type = std::make_shared<fw::FileType>();
  type->Name(name);
  type->Extensions(extensions);
  type->MacType(macType);
  type->MacCreator(macCreator);
  return type;
}
}  // namespace

fw::FileTypePtr HTML() { return pHTML; }
fw::FileTypePtr Csv() { return pCsv; }
fw::FileTypePtr Text() { return pText; }

void _Initialize() {
  pHTML = Make("HTML", "htm", "????", "????");
  pCsv = Make("csv", "csv", "????", "????");
  // The text type also lists .csv, so csv files match it as well as the csv type.
  pText = Make("text/plain", ".asc;.ascii;.bas;.c;.class;.cp;.cpp;.h;.hp;.hpp;.i3;.java;.m2;.m3;.mak;.text;.txt;.csv",
               "TEXT", "????");
}

void _Finalize() {
  pHTML.reset();
  pCsv.reset();
  pText.reset();
}

}  // namespace FileTypes1
