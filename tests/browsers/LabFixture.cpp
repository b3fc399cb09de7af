/*
 * Guards, fills and checks the ssh set-up that the lab tests work on. InLab must have returned
 * true before WriteAdministratorFiles is called, because that function writes into the real paths
 * of the home and /etc/ssh and uses TESSALINE_LAB without testing it again. ExpectedRows holds by
 * hand what those files and the lab's network should give, and RowsBySource brings a browser's
 * list text into the same sorted shape, so that a test can compare the two directly.
 */
#include "LabFixture.h"

#include "PasswdHome.h"
#include "TestFolder.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <linux/magic.h>
#include <sys/vfs.h>

namespace lab {

namespace {

// A path that cannot be examined counts as not tmpfs, so a failed call leads to a refusal and
// never to writing.
bool IsTmpfs(const std::string& Path)
{
    struct statfs fs {};
    return ::statfs(Path.c_str(), &fs) == 0 && fs.f_type == TMPFS_MAGIC;
}

} // namespace

// Why is set only when the answer is false, and names the first check that failed.
bool InLab(std::string& Why)
{
    const char* state = std::getenv("TESSALINE_LAB");
    const std::string sHome = browser::PasswdHome();
    // An empty variable counts as unset.
    if (!state || !*state)
        Why = "not run by tests/browsers/lab.sh";
    else if (sHome.empty() || !IsTmpfs(sHome) || !IsTmpfs("/etc/ssh"))
        Why = "the home and /etc/ssh are not the lab's own";
    else
        return true;
    return false;
}

void WriteAdministratorFiles()
{
    const std::string sHome = browser::PasswdHome();
    // web1 and web2 share one address, and db gets its own through the name db.lab.test in the
    // hosts file. The pattern and Match blocks must add no row. The Include is relative to the
    // .ssh folder and brings in backup, which has no HostName and is looked up by its own name.
    TTestFolder::WriteFile(sHome + "/.ssh/config", "# The lab administrator's servers.\n"
                                                   "Host web1 web2\n"
                                                   "    HostName 192.0.2.10\n"
                                                   "Host db\n"
                                                   "    HostName db.lab.test\n"
                                                   "Host *.lab.test !gate.lab.test\n"
                                                   "    User admin\n"
                                                   "Include config.d/*.conf\n"
                                                   "Match host none exec \"false\"\n"
                                                   "    HostName 192.0.2.99\n");
    TTestFolder::WriteFile(sHome + "/.ssh/config.d/backup.conf", "Host backup\r\n");
    TTestFolder::WriteFile("/etc/ssh/ssh_config", "Include /etc/ssh/ssh_config.d/*.conf\n"
                                                  "Host *\n"
                                                  "    SendEnv LANG LC_*\n"
                                                  "Host jump\n"
                                                  "    HostName 192.0.2.13\n");
    TTestFolder::WriteFile(sHome + "/.ssh/known_hosts",
                           "web1,192.0.2.10 ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIA\n"
                           "|1|c2FsdHNhbHRzYWx0c2FsdA==|aGFzaGhhc2hoYXNoaGFzaA== ssh-ed25519 AAAA\n"
                           "[gate.lab.test]:2222 ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIB\n");
    TTestFolder::WriteFile("/etc/ssh/ssh_known_hosts",
                           "@cert-authority *.lab.test ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIC\n"
                           "files.lab.test ssh-rsa AAAAB3NzaC1yc2EAAAADAQABAAABAQ\n");
    // The lab's copy of /etc/hosts, seen there by this process alone.
    std::ofstream(std::string(std::getenv("TESSALINE_LAB")) + "/hosts", std::ios::app)
        << "192.0.2.11 db.lab.test\n192.0.2.12 backup\n";
}

// Change this together with WriteAdministratorFiles: another hashed line, for example, changes the
// key of the known-hosts rows, not just their number.
std::map<std::string, std::vector<std::string>> ExpectedRows()
{
    return {
        {"SSH configuration",
         {"backup,192.0.2.12", "db,192.0.2.11", "jump,192.0.2.13", "web1,192.0.2.10",
          "web2,192.0.2.10"}},
        {"Known hosts (1 hashed entry not shown)",
         {"files.lab.test", "ssh://gate.lab.test:2222", "web1,192.0.2.10"}},
        {"Local network", {"ssh://tslab-pub.local:2222,192.0.2.1", "tslab-pub.local,192.0.2.1"}},
    };
}

std::map<std::string, std::vector<std::string>> RowsBySource(const std::string& List)
{
    std::map<std::string, std::vector<std::string>> rows;
    size_t start = 0;
    while (start < List.size()) {
        size_t end = List.find("\r\n", start);
        // A last row without CR LF is still taken, up to the end of the text; start then lands
        // past the end and the loop stops.
        if (end == std::string::npos)
            end = List.size();
        const std::string sRow = List.substr(start, end - start);
        const size_t comma = sRow.find(',');
        rows[sRow.substr(0, comma)].push_back(comma == std::string::npos ? ""
                                                                         : sRow.substr(comma + 1));
        start = end + 2;
    }
    // Sorting makes the comparison independent of the order of answers. Duplicates stay, so a row
    // listed twice is still noticed.
    for (auto& [sSource, lines] : rows)
        std::sort(lines.begin(), lines.end());
    return rows;
}

} // namespace lab
