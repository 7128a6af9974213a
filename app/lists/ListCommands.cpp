// ListCommands: adding the current file, copying between lists, dialogs and drops.
#include "lists/ListCommands.h"

#include <QCollator>

#include <algorithm>

#include "core/FileObject.h"
#include "core/MediaCatalogue.h"
#include "core/PathHelpers.h"
#include "core/PlayerPort.h"
#include "core/Prompter.h"
#include "core/TextFile.h"
#include "cut/RangeList.h"
#include "lists/LineFormat.h"
#include "lists/ListFile.h"
#include "lists/ListModel.h"

// The result is the bare path, the path with its marks, or empty when the user cancels.
QString ListCommands::currentFileEntry(bool noMarks, PlayerPort &player, const RangeList &ranges,
                                       const ListModel &model, Prompter &prompter)
{
    const QString path = player.currentFile();
    const QString marks = ranges.marksText();
    // With no file, no marks or noMarks set, the bare path is returned without pausing or asking.
    if (path.isEmpty() || marks.isEmpty() || noMarks)
        return path;
    // Playback is paused before the question is shown.
    player.pause();
    // When attachMarks is set the question is skipped and the marks are always attached.
    if (!model.attachMarks) {
        const QString crlf = QStringLiteral("\r\n");
        const QString text = QStringLiteral("你選擇把目前的檔案加入到指定清單") + crlf
            + QStringLiteral("是否要附加標記，被標記的影格如下：") + crlf + crlf
            + marks.split(QLatin1Char(' ')).join(crlf);
        const Prompter::Answer answer = prompter.message(
            text, QStringLiteral("注意事項"), Prompter::Buttons::YesNoCancel,
            Prompter::Icon::Question);
        // Cancel returns empty, so addCurrentFile adds nothing.
        if (answer == Prompter::Answer::Cancel)
            return {};
        if (answer == Prompter::Answer::No)
            return path;
    }
    return LineFormat::entryText(path, marks);
}

void ListCommands::addCurrentFile(int list, ListModel &model, PlayerPort &player,
                                  const RangeList &ranges, Prompter &prompter)
{
    // The two join lists always get the bare path, without marks or a question.
    const bool noMarks = list == ListModel::MediaJoinList || list == ListModel::FileJoinList;
    const QString entry = currentFileEntry(noMarks, player, ranges, model, prompter);
    if (!entry.isEmpty())
        model.mnToList(list, entry);
}

void ListCommands::copySelectedTo(int list, ListModel &model, const QString &browserFile)
{
    QString source;
    const int shown = model.workArea();
    // The source depends on the page shown: the browser's file, the selected line of the target
    // join list, the current line's entry text when the target is a playlist, or else the current
    // line's path alone.
    if (shown == WorkPage::FileBrowser) {
        source = browserFile;
    } else if (WorkPage::isJoinListPage(shown)) {
        source = model.entryTextOfLine(model.targetList(), -1);
    } else if (ListModel::isPlaylist(list)) {
        source = model.entryTextOfLine();
    } else {
        source = model.pathOfLine();
    }
    // An empty source adds nothing.
    if (!source.isEmpty())
        model.mnToList(list, source);
}

int ListCommands::addFilesWithDialog(ListModel &model, PlayerPort &player, Prompter &prompter)
{
    player.pause();
    Prompter::FileRequest request;
    request.filter = MediaCatalogue::openFilter();
    // The file join list starts the dialog on a different filter entry from the other lists.
    request.filterIndex = model.targetList() == ListModel::FileJoinList ? 4 : 1;
    request.multiSelect = true;
    // Files chosen together keep the order the dialog shows them in (by name, numbers by
    // value, letters of either case alike). Each is added after the one before it, so the order holds whichever end of the
    // list they go to.
    QStringList files = prompter.openFiles(request);
    // Numeric mode puts "track2" before "track10"; stable_sort keeps names that compare equal in
    // the order the dialog returned them.
    QCollator byName;
    byName.setNumericMode(true);
    byName.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(files.begin(), files.end(),
                     [&byName](const QString &a, const QString &b) { return byName.compare(a, b) < 0; });
    for (const QString &file : files)
        model.addAsUser(file, false);
    // Columns are measured once, after all files are in.
    model.setListColumns();
    return int(files.size());
}

int ListCommands::addListFileWithDialog(ListModel &model, PlayerPort &player, Prompter &prompter)
{
    player.pause();
    Prompter::FileRequest request;
    request.filter = QStringLiteral("支援的清單檔 (*.plt;*.pls;*.m3u;*.asx)|")
        + MediaCatalogue::listPatterns();
    request.filterIndex = 1;
    const QStringList files = prompter.openFiles(request);
    // Only the first chosen file is read; a cancelled dialog adds 0.
    const int added = files.isEmpty() ? 0 : ListFile::readListFile(files.first(), model);
    model.setListColumns();
    return added;
}

int ListCommands::addDroppedFiles(const QStringList &files, ListModel &model, const FileObject &fo)
{
    const QString sep = QString(folderSeparator(fo.style()));
    int added = 0;
    // In the order given, each after the one before it.
    for (const QString &file : files) {
        QString path = file;
        // Each doubled separator becomes a single one, and the drive letter is upper-cased before
        // the existence check.
        path.replace(sep + sep, sep);
        path = PathHelpers::upperDrive(path);
        // Files that do not exist are skipped and not counted.
        if (!fo.FileExists(path))
            continue;
        model.addAsUser(path, false);
        ++added;
    }
    model.setListColumns();
    return added;
}

int ListCommands::addDroppedText(const QString &text, ListModel &model, const FileObject &fo)
{
    const QStringList lines = TextFile::splitLines(text);
    int added = 0;
    for (const QString &line : lines) {
        // Each line is trimmed, and lines that do not name an existing file are skipped; unlike
        // dropped files, separators and drive letters are left as they are.
        const QString path = line.trimmed();
        if (!fo.FileExists(path))
            continue;
        model.addAsUser(path, false);
        ++added;
    }
    // The columns are measured again even when nothing was added.
    model.setListColumns();
    return added;
}
