// The program's line-based text files, each read by its own reader from a file, so that the
// decoding (UTF-8 or Big5, byte order mark, CR LF / LF / CR line ends) runs too: Trimvale.ini,
// List.ini, Tags.ini and the list files (.plt, .m3u, .pls, .asx). Every input is read by all of
// them; what the program writes back at exit is built from what was read.
#include <array>
#include <cstdint>

#include <QString>
#include <QStringList>

#include "core/FileObject.h"
#include "core/Settings.h"
#include "core/SettingsFile.h"
#include "fuzz_files.h"
#include "lists/ListFile.h"
#include "lists/ListIniFile.h"
#include "lists/ListModel.h"
#include "process/TagSets.h"
#include "process/TagsIniFile.h"

namespace {

const fuzz::ScratchFolder& folder() {
    static const fuzz::ScratchFolder scratch;
    return scratch;
}

// The list-file names: one file under every extension the reader accepts, and one it ignores.
const std::array<const char*, 5> kListNames = {"list.plt", "list.m3u", "list.PLS", "list.asx",
                                               "list.txt"};

void makeListNames() {
    for (const char* name : kListNames) {
        const std::string link = folder().file(name);
        if (std::string(name) != "list.plt" && ::symlink("list.plt", link.c_str()) != 0) {
            std::perror("fuzz: list name");
            std::abort();
        }
    }
}

void readSettings(const QString& path) {
    Settings settings;
    if (!SettingsFile::load(path, settings, FileObject()))
        fuzz::finding("Trimvale.ini cannot be read");
    (void)SettingsFile::lines(settings);
}

void readListIni(const QString& path, int lineFormat) {
    ListModel model;
    model.setLineFormatValue(lineFormat);
    if (!ListIniFile::read(path, model))
        fuzz::finding("List.ini cannot be read");
    for (int list = 0; list < ListModel::PlaylistCount; ++list) {
        const ListBox& box = model.box(list);
        FUZZ_CHECK(box.selected >= -1 && box.selected < box.lines.size());
    }
    (void)ListIniFile::lines(model);
}

// Stored tag defaults written as Tags.ini lines read back the same.
void readTagsIni(const QString& path) {
    TagSets tags;
    if (!TagsIniFile::read(path, tags))
        fuzz::finding("Tags.ini cannot be read");
    TagSets back;
    TagsIniFile::applyLines(TagsIniFile::lines(tags), back);
    FUZZ_CHECK(back.mp3Default == tags.mp3Default);
    FUZZ_CHECK(back.rmDefault == tags.rmDefault);
    FUZZ_CHECK(back.wmvDefault == tags.wmvDefault);
}

// Each name read into another list (playlists and both join lists); every accepted extension
// adds the same lines, the ignored one none.
void readListFiles(int lineFormat) {
    const std::array<int, 5> pages = {0, 10, 12, 3, 1};
    int first = -1;
    for (std::size_t k = 0; k < kListNames.size(); ++k) {
        ListModel model;
        model.setLineFormatValue(lineFormat);
        model.showPage(pages[k]);
        model.addAtEnd = k % 2 == 0;
        const int added =
            ListFile::readListFile(QString::fromStdString(folder().file(kListNames[k])), model);
        const ListBox& box = model.box(model.targetList());
        FUZZ_CHECK(added >= 0 && box.lines.size() <= added);
        if (k + 1 == kListNames.size()) {
            FUZZ_CHECK(added == 0);
        } else if (first < 0) {
            first = added;
        } else {
            FUZZ_CHECK(added == first);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    makeListNames();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = QString::fromStdString(folder().write("list.plt", data, size));
    const int lineFormat = int(size % 3);
    readSettings(path);
    readListIni(path, lineFormat);
    readTagsIni(path);
    readListFiles(lineFormat);
    return 0;
}
