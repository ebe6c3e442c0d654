// SPDX-License-Identifier: MIT
#include "private_directory.hpp"

#include <cstdlib>

#include <stdexcept>
#include <system_error>

namespace xprobe {

// Makes a uniquely named temporary directory on construction and deletes its whole tree on
// destruction.
PrivateDirectory::PrivateDirectory(const std::string& purpose)
{
    std::string directory =
        (std::filesystem::temp_directory_path() / ("hello-world-" + purpose + "-XXXXXX")).string();
    // mkdtemp writes the final name over the Xs in this very string.
    if (::mkdtemp(directory.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed for a directory for " + purpose);
    }
    path_ = directory;
}

PrivateDirectory::~PrivateDirectory()
{
    // With an error_code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace xprobe
