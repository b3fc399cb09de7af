#pragma once

#include <string>

#include "PasswordUnit.h"

// The key filler setting: 64 hexadecimal digits; blanks, line breaks and
// lines starting with "#" are ignored.

std::string FormatKeyFiller(const TKeyFiller& Filler);
bool ParseKeyFiller(const std::string& sText, TKeyFiller& Filler);

// A file that is missing, or that a user other than root or the running one
// could have planted (see ReadCheckedFile), means the default filler. False
// when a trusted file does not hold exactly 32 bytes.
bool ReadKeyFiller(const std::string& sPath, TKeyFiller& Filler);
