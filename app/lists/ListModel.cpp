// ListModel: adding, removing, moving, sorting and reformatting the lists.
#include "lists/ListModel.h"

#include "core/Prompter.h"
#include "core/TextFile.h"
#include "lists/LineFormat.h"

#include <QCollator>
#include <QLocale>
#include <QTime>

#include <algorithm>

// The seed comes from the milliseconds since midnight; setRandomSeed replaces it when shuffles
// must repeat.
ListModel::ListModel()
    : m_random(quint32(QTime::currentTime().msecsSinceStartOfDay()))
{
}

// Playlists 0-3 use their own number as their page code.
int ListModel::pageOfList(int list)
{
    if (list == MediaJoinList)
        return WorkPage::MediaJoin;
    if (list == FileJoinList)
        return WorkPage::FileJoin;
    return list;
}

int ListModel::formatOf(int list) const
{
    // Join lists have no format tag.
    if (!isPlaylist(list))
        return m_lineFormat;
    // A tag of -1 means the lines were never tagged and are read in the current format.
    const int tag = m_boxes[size_t(list)].formatTag;
    return tag == -1 ? m_lineFormat : tag;
}

void ListModel::setLineFormat(int format)
{
    // Only the last shown playlist is rewritten here. The other playlists keep their old tag and
    // are rewritten by showPage when they are next shown.
    m_lineFormat = format;
    reformatCurrentList();
}

void ListModel::showPage(int code)
{
    // The work area follows every code, but the target changes only for a playlist page or one of
    // the two join pages. Any other page leaves the target as it was.
    m_workArea = code;
    if (isPlaylist(code)) {
        m_lastShown = code;
        m_target = code;
        // Lines are rewritten lazily, only when a playlist shown in an older format is opened
        // again.
        if (formatOf(code) != m_lineFormat)
            reformatCurrentList();
    } else if (code == WorkPage::MediaJoin) {
        m_target = MediaJoinList;
    } else if (code == WorkPage::FileJoin) {
        m_target = FileJoinList;
    }
}

void ListModel::addToList(const QString &entry, bool insertAfterSelection, bool finishBatch)
{
    if (entry.isEmpty())
        return;
    const QString path = LineFormat::splitEntryText(entry).path;
    // The path is checked before any list is touched. A refused entry changes nothing, and it is
    // reported only when a notice has been set.
    if (path.contains(QLatin1Char('\t')) || path.contains(QLatin1Char('\r')) || path.contains(QLatin1Char('\n'))) {
        if (m_refusalNotice)
            m_refusalNotice(unlistableText(path));
        return;
    }
    ListBox &b = box(m_target);
    // A playlist stores the formatted display line; a join list keeps only the path, so any marks
    // are dropped.
    const QString line = isPlaylist(m_target)
        ? LineFormat::formatListLine(entry, m_lineFormat)
        : LineFormat::splitEntryText(entry).path;
    // An entry whose formatted line is empty is not added.
    if (line.isEmpty())
        return;
    int at = int(b.lines.size());
    // Insert after the selection: selection 2 inserts at 3, and no selection (-1) inserts at 0,
    // the top.
    if (insertAfterSelection)
        at = b.selected + 1;
    b.lines.insert(at, line);
    // The new line becomes selected, so repeated inserts after the selection keep the order in
    // which they were added.
    b.selected = at;
    // Callers that add many entries pass false and call setListColumns once afterwards. Then only
    // the last add measures the columns and scrolls to its line.
    if (finishBatch) {
        setListColumns(m_target);
        b.topIndex = at;
    }
}

QString ListModel::unlistableText(const QString &path)
{
    QString shown = path;
    // Tabs, carriage returns and line feeds are shown as the visible texts \t, \r and \n in the
    // message.
    shown.replace(QLatin1Char('\t'), QStringLiteral("\\t")).replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    shown.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return QStringLiteral("這個檔案的名稱含有定位字元或換行字元，無法存入清單：\r\n\r\n") + shown;
}

void ListModel::addAsUser(const QString &entry, bool finishBatch)
{
    // With add-at-end set, the entry is appended after the last line.
    addToList(entry, !addAtEnd, finishBatch);
}

void ListModel::mnToList(int list, const QString &entry)
{
    // The page is shown first so the target list is the one named. For a playlist it also becomes
    // the last shown playlist and may be reformatted.
    showPage(pageOfList(list));
    addAsUser(entry, true);
}

void ListModel::removeSelected()
{
    ListBox &b = box(m_target);
    // With no selection there is nothing to remove.
    if (b.selected < 0 || b.selected >= b.lines.size())
        return;
    b.lines.removeAt(b.selected);
    // The selection stays at the same index, which now holds the next line. Removing the last line
    // selects the new last line, and emptying the list gives -1.
    if (b.selected >= b.lines.size())
        b.selected = int(b.lines.size()) - 1;
    setListColumns(m_target);
}

bool ListModel::removeAll(Prompter &prompter)
{
    // Only an Ok answer clears the list; Cancel or any other answer leaves it unchanged.
    const Prompter::Answer answer = prompter.message(
        QStringLiteral("確定要移除這個清單的全部項目？"), QStringLiteral("注意事項"),
        Prompter::Buttons::OkCancel, Prompter::Icon::Question);
    if (answer != Prompter::Answer::Ok)
        return false;
    ListBox &b = box(m_target);
    b.lines.clear();
    b.selected = -1;
    b.topIndex = 0;
    setListColumns(m_target);
    return true;
}

void ListModel::moveUp()
{
    ListBox &b = box(m_target);
    // The first line, or no selection, cannot move up.
    if (b.selected < 1 || b.selected >= b.lines.size())
        return;
    b.lines.swapItemsAt(b.selected, b.selected - 1);
    --b.selected;
}

void ListModel::moveDown()
{
    ListBox &b = box(m_target);
    // For an empty list the bound is -1; the first test already catches that case, because the
    // selection is then below 0.
    if (b.selected < 0 || b.selected >= b.lines.size() - 1)
        return;
    b.lines.swapItemsAt(b.selected, b.selected + 1);
    ++b.selected;
}

namespace {

// Partition sort with the middle element as pivot, as the lists have always been sorted.
void partitionSort(QStringList &lines, qsizetype lo, qsizetype hi, const QCollator &collator)
{
    qsizetype i = lo;
    qsizetype j = hi;
    // The pivot is copied because the swaps below move the element it came from.
    const QString pivot = lines.at((lo + hi) / 2);
    while (i <= j) {
        // Both scans stop at an element equal to the pivot, which keeps i and j inside lo..hi.
        while (collator.compare(lines.at(i), pivot) < 0)
            ++i;
        while (collator.compare(lines.at(j), pivot) > 0)
            --j;
        if (i <= j) {
            lines.swapItemsAt(i, j);
            ++i;
            --j;
        }
    }
    // When i and j have crossed, lo..j and i..hi are sorted separately.
    if (lo < j)
        partitionSort(lines, lo, j, collator);
    if (i < hi)
        partitionSort(lines, i, hi, collator);
}

} // namespace

void ListModel::sortItems()
{
    ListBox &b = box(m_target);
    if (b.lines.size() < 2)
        return;
    // The comparison uses the system locale and ignores case, so "apple" and "Apple" are equal.
    // The display lines are compared as they are shown.
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The selected index is not moved, so after sorting it names whatever line landed at that
    // index.
    partitionSort(b.lines, 0, b.lines.size() - 1, collator);
}

void ListModel::reverseItems()
{
    ListBox &b = box(m_target);
    std::reverse(b.lines.begin(), b.lines.end());
}

void ListModel::shuffleItems()
{
    ListBox &b = box(m_target);
    const qsizetype n = b.lines.size();
    // Each position is swapped with a random index anywhere in the list, 0 to n-1. The loop does
    // not run for an empty list.
    for (qsizetype i = 0; i < n; ++i)
        b.lines.swapItemsAt(i, qsizetype(m_random.bounded(quint32(n))));
}

void ListModel::reformatCurrentList()
{
    // The last shown playlist is rewritten, not the target, so this still works while a join page
    // is shown.
    const int list = m_lastShown;
    if (!isPlaylist(list))
        return;
    ListBox &b = box(list);
    for (qsizetype i = 0; i < b.lines.size(); ++i)
        b.lines[i] = LineFormat::formatListLine(entryTextOfLine(list, int(i)), m_lineFormat);
    b.formatTag = m_lineFormat;
    setListColumns(list);
}

const QString *ListModel::lineAt(int &list, int index) const
{
    // list is a reference so callers learn which list -1 resolved to.
    if (list == -1)
        list = m_lastShown;
    // Join lists are accepted here; only numbers outside 0-5 give no line.
    if (list < 0 || list >= ListCount)
        return nullptr;
    const ListBox &b = box(list);
    if (index == -1)
        index = b.selected;
    if (index < 0 || index >= b.lines.size())
        return nullptr;
    return &b.lines.at(index);
}

QString ListModel::entryTextOfLine(int list, int index) const
{
    const QString *line = lineAt(list, index);
    if (!line)
        return {};
    // Join-list lines are paths already.
    if (!isPlaylist(list))
        return *line;
    return LineFormat::entryTextOfLine(*line, formatOf(list));
}

QString ListModel::pathOfLine(int list, int index, QString *marks, bool withMarks) const
{
    if (marks)
        marks->clear();
    const QString *line = lineAt(list, index);
    if (!line)
        return {};
    if (!isPlaylist(list))
        return *line;
    return LineFormat::pathOfLine(*line, formatOf(list), marks, withMarks);
}

QStringList ListModel::entryTexts(int list) const
{
    QStringList texts;
    for (int i = 0; i < box(list).lines.size(); ++i)
        texts << entryTextOfLine(list, i);
    return texts;
}

QList<LineFormat::EntryParts> ListModel::markedEntries(int list) const
{
    QList<LineFormat::EntryParts> marked;
    if (!isPlaylist(list))
        return marked;
    for (int i = 0; i < box(list).lines.size(); ++i) {
        LineFormat::EntryParts entry;
        entry.path = pathOfLine(list, i, &entry.marks);
        // Only entries that have both a path and marks are returned.
        if (!entry.path.isEmpty() && !entry.marks.isEmpty())
            marked << entry;
    }
    return marked;
}

void ListModel::setListColumns(int list)
{
    if (list == -1)
        list = m_target;
    if (list < 0 || list >= ListCount)
        return;
    ListBox &b = box(list);
    if (isPlaylist(list)) {
        // Tab stops are measured over all lines with the column count of the list's format. The
        // extent comes from the last tab stop, and is 0 when there is none.
        b.tabStops = LineFormat::measureListColumns(
            b.lines, LineFormat::lineColumnCount(formatOf(list)));
        b.extent = LineFormat::playlistExtent(b.tabStops.isEmpty() ? 0 : b.tabStops.last());
        return;
    }
    int widest = 0;
    for (const QString &line : b.lines)
        widest = std::max(widest, m_measure ? m_measure(line) : 6 * TextFile::legacyByteWidth(line));
    b.tabStops.clear();
    b.extent = widest + 10;
}
