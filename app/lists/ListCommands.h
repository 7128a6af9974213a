// ListCommands: the list operations that involve the person, the player or the file system.
#pragma once

#include <QString>
#include <QStringList>

class FileObject;
class ListModel;
class PlayerPort;
class Prompter;
class RangeList;

class ListCommands
{
public:
    // The entry text of the player's open file: the bare path without a file, without closed
    // segments or with noMarks; otherwise (after pausing) path "∥" marks, asking first unless
    // attach-marks is set. Yes attaches, No gives the path, Cancel gives an empty text.
    static QString currentFileEntry(bool noMarks, PlayerPort &player, const RangeList &ranges,
                                    const ListModel &model, Prompter &prompter);
    // Main window menu "加入目前檔案到" item 0-5 (items 4 and 5 never carry marks).
    static void addCurrentFile(int list, ListModel &model, PlayerPort &player,
                               const RangeList &ranges, Prompter &prompter);
    // Playlist window menu "加入項目到" item 0-5: copies the selected entry of the page shown
    // (browserFile when the file list page is shown) to the list.
    static void copySelectedTo(int list, ListModel &model, const QString &browserFile);

    // "加入檔案 ( 可複選 )": a multi-select open dialog; the chosen files are added from the
    // last to the first. Returns the number added.
    static int addFilesWithDialog(ListModel &model, PlayerPort &player, Prompter &prompter);
    // "加入清單檔案": a single-select dialog for a list file, read as plain lines.
    static int addListFileWithDialog(ListModel &model, PlayerPort &player, Prompter &prompter);
    // Files dropped on a list, from the last to the first; doubled separators are made single
    // and files that do not exist are skipped.
    static int addDroppedFiles(const QStringList &files, ListModel &model, const FileObject &fo);
    // Text dropped on a list: each line (last to first), trimmed, when it names a file.
    static int addDroppedText(const QString &text, ListModel &model, const FileObject &fo);
};
