#pragma once
// The three file types the file dialogs offer: HTML and csv for the export, plain text for the import.
#include "framework/FileDialogs.h"

namespace FileTypes1 {

// The same object on every call; nullptr before start-up and after finalisation.
fw::FileTypePtr HTML();
fw::FileTypePtr Csv();
fw::FileTypePtr Text();

// Creates and fills the three types (start-up), and lets them go (finalisation).
void _Initialize();
void _Finalize();

}  // namespace FileTypes1
