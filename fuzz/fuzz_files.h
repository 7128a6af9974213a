// Fuzz inputs handed to the readers as files, so that each reader's own file code runs: an
// anonymous memory file reached through its /proc/self/fd path, or a named file in a private
// scratch folder for readers that go by the file's extension. And the check that turns a
// broken promise of the code under test into a finding.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzz {

// Reports what the code under test got wrong and ends the run, so libFuzzer keeps the input.
[[noreturn]] inline void finding(const char* what) {
    std::fprintf(stderr, "FINDING: %s\n", what);
    std::abort();
}

#define FUZZ_CHECK(condition)                                                              \
    do {                                                                                   \
        if (!(condition))                                                                  \
            ::fuzz::finding(#condition " (" __FILE__ ":" FUZZ_STRINGIFY(__LINE__) ")");    \
    } while (false)
#define FUZZ_STRINGIFY(x) FUZZ_STRINGIFY2(x)
#define FUZZ_STRINGIFY2(x) #x

inline bool writeAll(int fd, const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n <= 0)
            return false;
        p += n;
        size -= std::size_t(n);
    }
    return true;
}

// The bytes as a file without a name on any disk. Every object is a new file (a new inode), so
// readers that remember the last file they measured never mistake one input for another.
class MemoryFile {
public:
    MemoryFile(const std::uint8_t* data, std::size_t size) {
        fd_ = ::memfd_create("fuzz-input", MFD_CLOEXEC);
        if (fd_ < 0 || !writeAll(fd_, data, size)) {
            std::perror("fuzz: memory file");
            std::abort();
        }
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    ~MemoryFile() { ::close(fd_); }

    // Opening this path opens the file afresh, at offset 0.
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_ = -1;
};

// A folder of this process under the temporary folder, removed with its files at exit.
class ScratchFolder {
public:
    ScratchFolder() {
        std::error_code ec;
        std::string pattern =
            (std::filesystem::temp_directory_path(ec) / "trimvale-fuzz-XXXXXX").string();
        if (ec || !::mkdtemp(pattern.data())) {
            std::perror("fuzz: scratch folder");
            std::abort();
        }
        path_ = pattern;
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }

    std::string file(const std::string& name) const { return (path_ / name).string(); }

    // Replaces the named file with the bytes.
    std::string write(const std::string& name, const std::uint8_t* data, std::size_t size) const {
        const std::string p = file(name);
        std::FILE* f = std::fopen(p.c_str(), "wb");
        if (!f || (size > 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
            std::perror("fuzz: scratch file");
            std::abort();
        }
        return p;
    }

private:
    std::filesystem::path path_;
};

} // namespace fuzz
