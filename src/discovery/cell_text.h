// What a cell of the camera list, or of the printed record, shows.
// The list keeps the wizard's English words (the code decides by them and the record writes
// them); the installer reads them in his language.
#pragma once

#include <string>

// The status, mode or firmware word in the installer's language; any other text (a firmware
// version a camera named) as it is.
std::string cellText(const std::string& kept);

// The record's Password word ("own", "factory", "not set", "unknown") in the reader's language.
std::string passwordCellText(const std::string& kept);
