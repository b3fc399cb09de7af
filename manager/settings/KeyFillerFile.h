#pragma once

#include <string>

#include "PasswordUnit.h"

// The key filler setting: 64 hexadecimal digits; blanks, line breaks and
// lines starting with "#" are ignored.

std::string FormatKeyFiller(const TKeyFiller& Filler);
bool ParseKeyFiller(const std::string& sText, TKeyFiller& Filler);

// A missing file means the default filler. False when the file cannot be
// read or does not hold exactly 32 bytes.
bool ReadKeyFiller(const std::string& sPath, TKeyFiller& Filler);
