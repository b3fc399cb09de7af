#pragma once
// Run-time loading of shared libraries: the one place that calls dlopen.

#include <QString>

using TLibraryHandle = void*;

// Loads the library at sPath; null when it cannot be loaded.
TLibraryHandle LoadLibraryFile(const QString& sPath);
// The exported symbol sName, or null when the library lacks it.
void* LibrarySymbol(TLibraryHandle hLibrary, const char* sName);
// Releases a handle from LoadLibraryFile; null is ignored.
void FreeLibraryHandle(TLibraryHandle hLibrary);
