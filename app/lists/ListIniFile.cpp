// ListIniFile: writing and reading the playlists' headers and entry texts.
#include "lists/ListIniFile.h"

#include "core/NumberText.h"
#include "core/TextFile.h"
#include "lists/LineFormat.h"
#include "lists/ListModel.h"

namespace {

// Written as the second header field; applyLines never reads that field, it only needs at least
// four fields on the line.
const QString kHeaderTag = QStringLiteral("清單編號");

} // namespace

QStringList ListIniFile::lines(const ListModel &model)
{
    const QChar sep = LineFormat::separator();
    QStringList out;
    // The first line holds the last shown playlist number alone.
    out << QString::number(model.lastShownPlaylist());
    for (int i = 0; i < ListModel::PlaylistCount; ++i) {
        const QStringList entries = model.entryTexts(i);
        // The header carries the entry count and the selected index. For example, playlist 2 with
        // three entries and the second selected gives "2", tag, "3", "1", joined by the separator.
        out << QString::number(i) + sep + kHeaderTag + sep + QString::number(entries.size()) + sep
                + QString::number(model.box(i).selected);
        out << entries;
    }
    return out;
}

bool ListIniFile::write(const QString &path, const ListModel &model)
{
    return TextFile::writeLines(path, lines(model));
}

void ListIniFile::applyLines(const QStringList &lines, ListModel &model)
{
    if (lines.isEmpty())
        return;
    // A number outside 0-3 leaves the last shown playlist as it was.
    const int last = NumberText::leadingInt(lines.first());
    if (ListModel::isPlaylist(last))
        model.setLastShownPlaylist(last);
    qsizetype i = 1;
    while (i < lines.size()) {
        const QStringList fields = lines.at(i++).split(LineFormat::separator());
        // A line that is not a header is skipped; reading stops at the end of the file.
        if (fields.size() < 4)
            continue;
        const int list = NumberText::leadingInt(fields.at(0));
        const int count = NumberText::leadingInt(fields.at(2));
        const int selected = NumberText::leadingInt(fields.at(3));
        const bool known = ListModel::isPlaylist(list);
        // The count lines are used up even for an unknown list number, so its entries are never
        // taken as headers. A count larger than the lines left stops at the file's end.
        for (int k = 0; k < count && i < lines.size(); ++k, ++i) {
            if (!known)
                continue;
            // Entry texts are rewritten into the current line format, and lines that come out
            // empty are dropped.
            const QString line = LineFormat::formatListLine(lines.at(i), model.lineFormat());
            if (!line.isEmpty())
                model.box(list).lines << line;
        }
        if (!known)
            continue;
        ListBox &box = model.box(list);
        // The box's lines are now all in the current format, so its tag is set to that format.
        box.formatTag = model.lineFormat();
        // The saved index counts from the box's first line, and the entries were appended after
        // any lines already there. An index outside the lines becomes -1: selected 5 with 3 lines
        // gives no selection.
        box.selected = (selected >= 0 && selected < box.lines.size()) ? selected : -1;
        model.setListColumns(list);
    }
}

bool ListIniFile::read(const QString &path, ListModel &model)
{
    QStringList lines;
    if (!TextFile::readLines(path, lines))
        return false;
    applyLines(lines, model);
    return true;
}
