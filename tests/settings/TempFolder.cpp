/*
 * Makes a uniquely named folder under /tmp on construction and deletes the whole tree on
 * destruction, next to helpers that read and write files byte for byte.
 */
#include "TempFolder.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <stdlib.h>

TTempFolder::TTempFolder()
{
    char sTemplate[] = "/tmp/tessaline-settings-test-XXXXXX";
    if (!mkdtemp(sTemplate))
        throw std::runtime_error("mkdtemp failed");
    sPath = sTemplate;
}

TTempFolder::~TTempFolder()
{
    // Removal errors land here, so the destructor does not throw on them.
    std::error_code ignored;
    std::filesystem::remove_all(sPath, ignored);
}

std::string ReadWholeFile(const std::string& sPath)
{
    std::ifstream file(sPath, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

void WriteWholeFile(const std::string& sPath, const std::string& sContent)
{
    std::ofstream file(sPath, std::ios::binary | std::ios::trunc);
    file << sContent;
}
