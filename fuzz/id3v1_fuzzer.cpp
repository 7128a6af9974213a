// The ID3v1 record reader: a record given as bytes, and the record at the end of a file. A
// record that reads is built again as the 128 bytes the writer puts into files, and those read.
#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QString>

#include "fuzz_files.h"
#include "process/Id3v1.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<Mp3TagSet> record = Id3v1::parseRecord(bytes);
    FUZZ_CHECK(!record || size == std::size_t(Id3v1::RecordSize));

    // A file's record is its last 128 bytes, read as a record.
    fuzz::MemoryFile file(data, size);
    const std::optional<Mp3TagSet> fromFile = Id3v1::read(QString::fromStdString(file.path()));
    const std::optional<Mp3TagSet> last = size >= std::size_t(Id3v1::RecordSize)
        ? Id3v1::parseRecord(bytes.right(Id3v1::RecordSize))
        : std::nullopt;
    FUZZ_CHECK(fromFile == last);

    if (last) {
        const QByteArray rebuilt = Id3v1::buildRecord(*last);
        FUZZ_CHECK(rebuilt.size() == Id3v1::RecordSize);
        const std::optional<Mp3TagSet> again = Id3v1::parseRecord(rebuilt);
        FUZZ_CHECK(again.has_value());
        FUZZ_CHECK(again->genre == last->genre);
    }
    return 0;
}
