// SPDX-License-Identifier: MIT
// A folder of this user's own for a desktop or a session: made new, private,
// and removed with all it holds when its owner goes.
#pragma once

#include <filesystem>
#include <string>

namespace xprobe {

// A new directory of this user's own (mode 0700, as mkdtemp makes it) in the
// temporary one, named after what it is for. It goes, with all it holds,
// when its owner goes, however that goes: a desktop that fails to come up too.
class PrivateDirectory {
public:
    explicit PrivateDirectory(const std::string& purpose);
    ~PrivateDirectory();
    PrivateDirectory(const PrivateDirectory&) = delete;
    PrivateDirectory& operator=(const PrivateDirectory&) = delete;
    PrivateDirectory(PrivateDirectory&&) = delete;
    PrivateDirectory& operator=(PrivateDirectory&&) = delete;

    [[nodiscard]] std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }
    [[nodiscard]] std::string string() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

}  // namespace xprobe
