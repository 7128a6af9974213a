// Tests of List.ini, .plt files, list-file reading and the combined settings save.
#include "core/AppPaths.h"
#include "core/FileObject.h"
#include "core/Settings.h"
#include "core/TextFile.h"
#include "lists/ListFile.h"
#include "lists/ListIniFile.h"
#include "lists/ListModel.h"
#include "lists/SettingsStore.h"

#include "RecordingPrompter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds each QString from a UTF-8 literal, since list headers and entries hold Chinese text and
// "∥".
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Shows the page first so that addAsUser fills that list, appends to keep the given order, then
// sets the selection directly.
void fillList(ListModel &model, int list, const QStringList &entries, int selected)
{
    model.showPage(list);
    model.addAtEnd = true;
    for (const QString &e : entries)
        model.addAsUser(e, false);
    model.box(list).selected = selected;
}

// Returns an empty array when the file cannot be opened, so the expectations on its contents fail
// instead of the test stopping.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(ListIniFile, RoundTripAcrossLineFormats)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u("List.ini"));
    ListModel saved;
    fillList(saved, 0, {u("/m/a.mpg∥120-480 900-1300"), u("/m/b.mp3")}, -1);
    fillList(saved, 2, {u("/m/c.ogm"), u("/影片/d∥e.wmv∥0-25"), u("/m/e.wav∥5-9")}, 1);
    fillList(saved, 3, {u("/m/f.mid")}, 0);
    saved.showPage(2);
    ASSERT_TRUE(ListIniFile::write(path, saved));
    // The file starts with the shown playlist number. Each list then has a header of index,
    // "清單編號", entry count and selected index, followed by its entries.
    EXPECT_TRUE(readBytes(path).startsWith(u("2\r\n0∥清單編號∥2∥-1\r\n/m/a.mpg∥120-480 900-1300\r\n")
                                               .toUtf8()));
    EXPECT_TRUE(readBytes(path).contains(u("\r\n1∥清單編號∥0∥-1\r\n2∥清單編號∥3∥1\r\n").toUtf8()));

    ListModel loaded;
    // The line format is set before reading, so every loaded list is built in format 1 with its
    // tab stops measured.
    loaded.setLineFormatValue(1);
    ASSERT_TRUE(ListIniFile::read(path, loaded));
    EXPECT_EQ(loaded.lastShownPlaylist(), 2);
    for (int list = 0; list < ListModel::PlaylistCount; ++list) {
        SCOPED_TRACE(list);
        EXPECT_EQ(loaded.entryTexts(list), saved.entryTexts(list));
        EXPECT_EQ(loaded.box(list).selected, saved.box(list).selected);
        EXPECT_EQ(loaded.box(list).formatTag, 1);
    }
    EXPECT_EQ(loaded.box(0).lines[1], u("b.mp3\t/m/\t無標記"));
    EXPECT_FALSE(loaded.box(0).tabStops.isEmpty());
    // The media-join list is not loaded from List.ini, so it stays empty.
    EXPECT_TRUE(loaded.box(ListModel::MediaJoinList).lines.isEmpty());
}

TEST(ListIniFile, ReadsAFileWrittenInBig5)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u("List.ini"));
    const QString text = u("1\r\n0∥清單編號∥0∥-1\r\n1∥清單編號∥2∥1\r\n"
                           "D:\\音樂\\歌曲.mp3∥25-75\r\nD:\\影片\\片段.mpg\r\n"
                           "2∥清單編號∥0∥-1\r\n3∥清單編號∥0∥-1\r\n");
    const QByteArray big5 = TextFile::encodeLegacy(text);
    // The bytes must differ from UTF-8, otherwise reading would not exercise the legacy decoding.
    ASSERT_NE(big5, text.toUtf8());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(big5);
    f.close();
    ListModel model;
    ASSERT_TRUE(ListIniFile::read(path, model));
    EXPECT_EQ(model.lastShownPlaylist(), 1);
    EXPECT_EQ(model.entryTexts(1), (QStringList{u("D:\\音樂\\歌曲.mp3∥25-75"), u("D:\\影片\\片段.mpg")}));
    EXPECT_EQ(model.box(1).selected, 1);
}

TEST(ListIniFile, ShortOrMissingFiles)
{
    ListModel model;
    // The header claims three entries but only one line follows. The saved selection, 2, is past
    // that entry, so no line is selected.
    ListIniFile::applyLines({u("0"), u("0∥清單編號∥3∥2"), u("/m/a.mp3")}, model);
    EXPECT_EQ(model.entryTexts(0), (QStringList{u("/m/a.mp3")}));
    EXPECT_EQ(model.box(0).selected, -1);  // index 2 is past the entries that were there
    // Lines that are not a valid header are skipped, and so is list 9 with the entry that follows
    // it. Reading resumes at the next valid header.
    ListIniFile::applyLines({u("0"), u("garbage"), u("9∥清單編號∥1∥0"), u("/x.mp3"),
                             u("3∥清單編號∥1∥0"), u("/y.mp3")},
                            model);
    EXPECT_EQ(model.entryTexts(3), (QStringList{u("/y.mp3")}));
    QTemporaryDir dir;
    // A missing file makes read fail and leaves the model as it was.
    EXPECT_FALSE(ListIniFile::read(dir.filePath(u("List.ini")), model));
    EXPECT_EQ(model.entryTexts(0).size(), 1);
}

TEST(ListFile, PltRoundTripAndPlainLineReading)
{
    QTemporaryDir dir;
    ListModel model;
    fillList(model, 0, {u("/m/a.mpg∥1-2 3-4"), u("/m/b.mp3")}, 0);
    model.setLineFormat(2);
    const QString plt = dir.filePath(u("~tmpS.plt"));
    ASSERT_TRUE(ListFile::writePlt(plt, model, 0));
    // The .plt file holds entry texts joined by CR LF, not display lines, even while the list
    // shows format 2.
    EXPECT_EQ(readBytes(plt), u("/m/a.mpg∥1-2 3-4\r\n/m/b.mp3\r\n").toUtf8());

    model.showPage(1);
    EXPECT_EQ(ListFile::readListFile(plt, model), 2);
    EXPECT_EQ(model.entryTexts(1), model.entryTexts(0));

    const QString m3u = dir.filePath(u("list.M3U"));
    ASSERT_TRUE(TextFile::writeLines(m3u, {u("#EXTM3U"), QString(), u("  /m/c.mp3  ")}));
    model.showPage(2);
    // The extension is matched regardless of case. Blank lines are skipped and spaces are trimmed,
    // but the "#EXTM3U" line is kept as an entry.
    EXPECT_EQ(ListFile::readListFile(m3u, model), 2);
    EXPECT_EQ(model.entryTexts(2), (QStringList{u("#EXTM3U"), u("/m/c.mp3")}));

    const QString txt = dir.filePath(u("list.txt"));
    ASSERT_TRUE(TextFile::writeLines(txt, {u("/m/d.mp3")}));
    // A .txt file is not read as a list, so no entries are added.
    EXPECT_EQ(ListFile::readListFile(txt, model), 0);

    model.mnToList(ListModel::FileJoinList, u("/m/e.bin∥1-2"));
    ASSERT_TRUE(ListFile::writePlt(plt, model, ListModel::FileJoinList));
    // A join list writes its paths only, since its lines carry no marks.
    EXPECT_EQ(readBytes(plt), QByteArray("/m/e.bin\r\n"));
}

TEST(SettingsStore, SaveThenLoadKeepsOptionsAndPlaylists)
{
    QTemporaryDir dir;
    AppPaths paths;
    // Settings and lists are written under appPath, so the temporary directory keeps the test away
    // from real files.
    paths.appPath = dir.path() + u("/");
    ListModel model;
    fillList(model, 0, {u("/m/a.mpg∥1-2")}, 0);
    model.setLineFormat(1);
    model.playMode = 2;
    model.addAtEnd = false;
    model.attachMarks = true;
    Settings settings;
    settings.mainRect = QRect(1, 2, 3, 4);
    RecordingPrompter prompter;
    ASSERT_TRUE(SettingsStore::saveSettings(paths, settings, model, prompter));
    // A successful save shows no message.
    EXPECT_TRUE(prompter.shown.isEmpty());

    Settings loadedSettings;
    ListModel loaded;
    // Loading restores the window settings as well as the list options and playlist entries saved
    // in the same step.
    ASSERT_TRUE(SettingsStore::loadSettings(paths, loadedSettings, loaded, FileObject()));
    EXPECT_EQ(loadedSettings, settings);
    EXPECT_EQ(loaded.lineFormat(), 1);
    EXPECT_EQ(loaded.playMode, 2);
    EXPECT_FALSE(loaded.addAtEnd);
    EXPECT_TRUE(loaded.attachMarks);
    EXPECT_EQ(loaded.entryTexts(0), model.entryTexts(0));
}

TEST(SettingsStore, SaveFailureIsReported)
{
    QTemporaryDir dir;
    AppPaths paths;
    // appPath points into a folder that does not exist, so writing the settings cannot succeed.
    paths.appPath = dir.filePath(u("missing/"));
    ListModel model;
    Settings settings;
    RecordingPrompter prompter;
    EXPECT_FALSE(SettingsStore::saveSettings(paths, settings, model, prompter));
    ASSERT_EQ(prompter.shown.size(), 1);
    // The error message names the ini path that could not be written.
    EXPECT_EQ(prompter.shown[0].text,
              u("無法儲存設定到 Trimvale 的組態檔案\r\n\r\n") + paths.iniPath());
    EXPECT_EQ(prompter.shown[0].title, u("錯誤訊息"));

    Settings fresh;
    ListModel empty;
    // Loading from the missing folder fails and leaves the Settings at their defaults.
    EXPECT_FALSE(SettingsStore::loadSettings(paths, fresh, empty, FileObject()));
    EXPECT_EQ(fresh, Settings{});
}
