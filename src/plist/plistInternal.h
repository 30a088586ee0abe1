#pragma once
// Helpers shared by the property-list sources (not part of the classes' interface).
#include <string>

#include "framework/Date.h"

// The stored text of a date: year-MM-DDTHH:MM:SSZ from the date's own clock fields.
std::string plistDateText(const fw::Date& d);
// Shows a node's failure while the document's debug flag is set.
void plistMessage(const std::string& text);
