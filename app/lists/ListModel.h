// ListModel: the four playlists and two join lists, and every operation that changes them.
#pragma once

#include "lists/LineFormat.h"
#include "lists/ListBox.h"
#include "lists/WorkPage.h"

#include <QRandomGenerator>
#include <QString>

#include <array>
#include <functional>

class Prompter;

// Lists are numbered 0-3 (playlists "播放清單一" … "播放清單四"), 4 the media join list and 5
// the file join list. Playlists hold display lines in a line format; join lists hold paths.
// Operations act on the target list: the current playlist, or the join list whose page is
// shown.
class ListModel
{
public:
    static constexpr int PlaylistCount = 4;
    static constexpr int MediaJoinList = 4;
    static constexpr int FileJoinList = 5;
    static constexpr int ListCount = 6;

    ListModel();

    ListBox &box(int list) { return m_boxes[size_t(list)]; }
    const ListBox &box(int list) const { return m_boxes[size_t(list)]; }
    static bool isPlaylist(int list) { return list >= 0 && list < PlaylistCount; }
    // The work-area code of a list's page: 0-3 for the playlists, 10 and 12 for the join lists.
    static int pageOfList(int list);

    int lineFormat() const { return m_lineFormat; }
    // Sets the current format without touching any list (settings loading).
    void setLineFormatValue(int format) { m_lineFormat = format; }
    // The "清單顯示模式" menu: sets the format and rewrites the current playlist.
    void setLineFormat(int format);
    // The format a list's lines are written in (its tag; -1 and the join lists resolve to
    // the current format).
    int formatOf(int list) const;

    int workArea() const { return m_workArea; }
    int lastShownPlaylist() const { return m_lastShown; }
    void setLastShownPlaylist(int list) { m_lastShown = list; }
    int targetList() const { return m_target; }
    // Shows a page: a playlist page makes that list current and target (rewriting its lines
    // when its tag differs from the current format); a join-list page makes it the target.
    void showPage(int workAreaCode);

    bool addAtEnd = true;       // "總是加到清單末尾"
    bool attachMarks = false;   // "總是自動附加標記"
    int playMode = 0;           // 0 single, 1 repeat file, 2 repeat list, 3 random
    void mnuPlaySetting_Click(int index) { playMode = index; }

    // Adds one entry to the target list (marks dropped for a join list), after the selection
    // or at the end; the new line is selected. A path holding a tab or a line break cannot be
    // one line of a list file: it is not added, and the refusal notice gets the message.
    void addToList(const QString &entry, bool insertAfterSelection, bool finishBatch);
    // addToList as a person adds: after the selection unless add-at-end is set.
    void addAsUser(const QString &entry, bool finishBatch);
    // Shows the list's page and adds the entry as the user, finishing the batch.
    void mnToList(int list, const QString &entry);

    // Where refusals of entries are told (the window shows them as a message).
    void setRefusalNotice(std::function<void(const QString &)> notice) { m_refusalNotice = std::move(notice); }
    // The message of an entry whose path cannot stand in a list file.
    static QString unlistableText(const QString &path);

    void removeSelected();
    // Asks first; true when the list was cleared.
    bool removeAll(Prompter &prompter);
    void moveUp();
    void moveDown();
    // Sort, reverse and shuffle rewrite the lines in place; the selected index stays.
    void sortItems();
    void reverseItems();
    void shuffleItems();
    void setRandomSeed(quint32 seed) { m_random.seed(seed); }

    // Rewrites the current playlist's lines in the current format.
    void reformatCurrentList();
    // Entry text / path of a line; list -1 is the last shown playlist, index -1 its selection.
    QString entryTextOfLine(int list = -1, int index = -1) const;
    QString pathOfLine(int list = -1, int index = -1, QString *marks = nullptr,
                       bool withMarks = false) const;
    // Entry texts of a playlist, or the paths of a join list, in list order.
    QStringList entryTexts(int list) const;
    // The entries of a playlist that carry marks, path and marks text as pathOfLine gives them,
    // in list order.
    QList<LineFormat::EntryParts> markedEntries(int list) const;
    // Recomputes tab stops and extent of a list (-1: the target list).
    void setListColumns(int list = -1);
    // Width in pixels of a join-list line, for its scroll extent; the window supplies its font's
    // measure, the default counts 6 pixels per byte of the legacy code page.
    void setTextMeasure(std::function<int(const QString &)> measure) { m_measure = std::move(measure); }

private:
    // The line a lookup names (list -1: the last shown playlist; index -1: its selection), with
    // the list it resolved to; null when there is no such line.
    const QString *lineAt(int &list, int index) const;

    std::array<ListBox, ListCount> m_boxes;
    int m_lineFormat = 0;
    int m_workArea = 0;
    int m_lastShown = 0;
    int m_target = 0;
    QRandomGenerator m_random;
    std::function<int(const QString &)> m_measure;
    std::function<void(const QString &)> m_refusalNotice;
};
