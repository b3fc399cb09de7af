/*
 * Remembers a variable's old value on construction and puts it back on destruction, so objects for
 * the same variable must end in reverse order of creation.
 */
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

// Sets or unsets an environment variable for the life of the object.
class TScopedVariable {
public:
    TScopedVariable(const char* sName, const std::optional<std::string>& sValue) : sName(sName)
    {
        // Copied, as the pointer from getenv may not survive the setenv below. No value means the
        // variable was unset, which differs from empty.
        if (const char* sOld = std::getenv(sName))
            sSaved = sOld;
        if (sValue)
            setenv(sName, sValue->c_str(), 1);
        else
            unsetenv(sName);
    }
    ~TScopedVariable()
    {
        if (sSaved)
            setenv(sName, sSaved->c_str(), 1);
        else
            unsetenv(sName);
    }
    TScopedVariable(const TScopedVariable&) = delete;
    TScopedVariable& operator=(const TScopedVariable&) = delete;

private:
    // Not copied: the name must outlive the object, as a literal does.
    const char* sName;
    std::optional<std::string> sSaved;
};
