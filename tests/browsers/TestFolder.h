/*
 * Makes a folder with a unique name under the system's temporary path and deletes its tree with
 * the object. Its root stays empty when that fails, so Valid has to be asked before Path or Write
 * is used.
 */
#pragma once
// A folder of the test's own, removed with everything in it at the end.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

class TTestFolder {
public:
    TTestFolder()
    {
        std::string sTemplate =
            (std::filesystem::temp_directory_path() / "tessaline-browsers.XXXXXX").string();
        // mkdtemp writes the unique ending over the six X's in place, so it needs the string's own
        // buffer.
        if (::mkdtemp(sTemplate.data()))
            sRoot = sTemplate;
    }
    ~TTestFolder()
    {
        // Taking an error code keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        if (!sRoot.empty())
            std::filesystem::remove_all(sRoot, ignored);
    }
    TTestFolder(const TTestFolder&) = delete;
    TTestFolder& operator=(const TTestFolder&) = delete;

    bool Valid() const { return !sRoot.empty(); }
    std::string Path(const std::string& Relative = "") const
    {
        return Relative.empty() ? sRoot : sRoot + "/" + Relative;
    }

    // Writes Text to the file at Relative, making its folders.
    std::string Write(const std::string& Relative, const std::string& Text) const
    {
        return WriteFile(Path(Relative), Text);
    }

    static std::string WriteFile(const std::string& sPath, const std::string& Text)
    {
        std::filesystem::create_directories(std::filesystem::path(sPath).parent_path());
        std::ofstream(sPath, std::ios::binary | std::ios::trunc) << Text;
        return sPath;
    }

private:
    std::string sRoot;
};
