#pragma once

#include "VeltoDevice/Runner/JobFile.hpp"

#include <filesystem>
#include <utility>

namespace velto {

/// A job file that is removed when dropped unless released: a start given up after the file was
/// written (the runner cannot start, the application quits while the start waits on the pool) leaves
/// no document behind.
class OwnedJobFile {
public:
    explicit OwnedJobFile(std::filesystem::path path) : path_(std::move(path)) {}
    ~OwnedJobFile() {
        if (!path_.empty())
            JobFile::remove(path_);
    }

    OwnedJobFile(OwnedJobFile&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    OwnedJobFile& operator=(OwnedJobFile&&) = delete;
    OwnedJobFile(const OwnedJobFile&) = delete;
    OwnedJobFile& operator=(const OwnedJobFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    /// Hands the file on: it is no longer removed here.
    std::filesystem::path release() { return std::exchange(path_, {}); }

private:
    std::filesystem::path path_;
};

} // namespace velto
