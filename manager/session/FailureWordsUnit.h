#pragma once
// Plain words for the plug-in's failures, which the status log shows below
// the failure text itself: one table keyed by the failure and its
// errno-style code, the code being what the plug-in's failure text ends with.
#include <QString>
#include <cstdint>
#include <span>

struct TFailureWords {
    const char* sFailure; // the failure it applies to (VANTOR_FAILURE_...); null: any
    uint32_t iCode;
    const char* sWords;
};

// The table, first match first: rows for one failure stand before rows for any.
std::span<const TFailureWords> FailureWordsTable();

// The code a failure text ends with ("... (126)"); false when it ends in none.
bool FailureCode(const QString& sFailureText, uint32_t& iCode);

// The words for a failure text as the plug-in writes it, e.g. "SRV1 -  Could
// not open connection to server (6)"; the system's own words for a code the
// table lacks; empty when the text ends in no code.
QString FailureWords(const QString& sFailureText);
