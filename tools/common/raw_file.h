// A file descriptor owned by one object, with whole-buffer reads and writes that retry
// interrupted and partial transfers. The small tools move bytes through this and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

namespace smalltools {

// Which file a path or a descriptor reaches: the same for every spelling of a path, symbolic
// and hard links included, so an output can be told apart from the inputs it must not replace.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId&) const = default;
};

// The file `path` names now (links followed); nothing when it does not exist.
std::optional<FileId> fileIdOf(const std::string& path);

class RawFile {
public:
    RawFile() = default;
    explicit RawFile(int fd) : fd_(fd) {}
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;
    RawFile(RawFile&& other) noexcept : fd_(other.release()) {}
    RawFile& operator=(RawFile&& other) noexcept;
    ~RawFile() { close(); }

    // Opens for reading; false when the file cannot be opened or is a folder.
    bool openRead(const std::string& path);
    // Creates or truncates for writing, like fopen(path, "wb").
    bool createWrite(const std::string& path);

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    int release();
    // Closes once; false when the close reported an error (a late write failure).
    bool close();

    // Reads until `size` bytes or the end of the file; returns the count, -1 on a read error.
    std::int64_t readFull(void* buffer, std::size_t size);
    // Writes every byte or fails.
    bool writeAll(const void* buffer, std::size_t size);
    // Copies up to `size` bytes from this file's position to `out`'s position, advancing both,
    // inside the kernel where it can (copy_file_range) and through `buffer` where it cannot.
    // Fewer bytes are copied only at the end of this file; false on a read or write error.
    bool copyTo(RawFile& out, std::int64_t size, std::int64_t& copied, char* buffer,
                std::size_t bufferSize);
    bool seek(std::int64_t offset);
    // Cuts the file to `length` bytes; the position does not move.
    bool truncate(std::int64_t length);
    std::optional<FileId> id() const;
    // Length of the file, -1 when it cannot be told (a pipe).
    std::int64_t length() const;
    bool isRegularFile() const;

private:
    int fd_ = -1;
};

// Copy block size of the small tools: large enough that system calls cost nothing next to the
// bytes, small enough to stay far below their memory budget.
inline constexpr std::size_t kCopyBlock = 1 << 20;

// The output being written: removed when a hangup, interrupt, termination, broken pipe or
// file-size limit ends the program before it is complete (an ignored signal stays ignored).
// keepOnSignals() says it is complete, or no longer ours to remove.
void removeOnSignals(const char* path);
void keepOnSignals();

} // namespace smalltools
