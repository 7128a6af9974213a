// TagsIniFile: writing and reading the default tag values.
#include "process/TagsIniFile.h"

#include "core/NumberText.h"
#include "core/TextFile.h"
#include "process/GenreTable.h"

namespace {

// Takes the number at the start of the value when it is -1 (nothing chosen) through count - 1 and
// leaves the target as it was otherwise; the callers here ignore the result, so an out-of-range
// index just keeps the earlier value.
bool applyIndex(const QString &value, int count, int &target)
{
    const int v = NumberText::leadingInt(value);
    if (v < -1 || v >= count)
        return false;
    target = v;
    return true;
}

} // namespace

QStringList TagsIniFile::lines(const TagSets &t)
{
    const Mp3TagSet &m = t.mp3Default;
    const RmTagSet &r = t.rmDefault;
    const WmvTagSet &w = t.wmvDefault;
    // Only the stored defaults are written, never the current values; genre and rating go out as
    // their indexes, -1 when nothing is chosen.
    return {
        QStringLiteral("MP3.Title=") + m.title,
        QStringLiteral("MP3.Album=") + m.album,
        QStringLiteral("MP3.Artist=") + m.artist,
        QStringLiteral("MP3.Comment=") + m.comment,
        QStringLiteral("MP3.Year=") + m.year,
        QStringLiteral("MP3.Genre=") + QString::number(m.genre),
        QStringLiteral("RM.Title=") + r.title,
        QStringLiteral("RM.Author=") + r.author,
        QStringLiteral("RM.Copyright=") + r.copyright,
        QStringLiteral("RM.Description=") + r.description,
        QStringLiteral("RM.Comment=") + r.comment,
        QStringLiteral("RM.Content Rating=") + QString::number(r.rating),
        QStringLiteral("Wmv.Title=") + w.title,
        QStringLiteral("Wmv.Author=") + w.author,
        QStringLiteral("Wmv.Copyright=") + w.copyright,
        QStringLiteral("Wmv.Description=") + w.description,
        QStringLiteral("Wmv.Rating=") + w.rating,
    };
}

bool TagsIniFile::write(const QString &path, TagSets &tags, TagFamily family)
{
    switch (family) {
    // The copy comes first so that lines() sees the new defaults; the other two families' stored
    // defaults are written back unchanged.
    case TagFamily::Mp3: tags.mp3Default = tags.mp3; break;
    case TagFamily::RealMedia: tags.rmDefault = tags.rm; break;
    case TagFamily::WindowsMedia: tags.wmvDefault = tags.wmv; break;
    }
    return TextFile::writeLines(path, lines(tags));
}

void TagsIniFile::applyLines(const QStringList &lines, TagSets &t)
{
    for (const QString &line : lines) {
        // Splitting at the first "=" lets a value contain "=" itself; a line without one is
        // skipped.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // Only the key is lowered, so "mp3.TITLE=x" matches while the value keeps its case and
        // spaces.
        const QString key = line.left(eq).toLower();
        const QString value = line.mid(eq + 1);
        // A key given more than once takes its last value; a key matching none of these is
        // ignored.
        if (key == QLatin1String("mp3.title")) t.mp3Default.title = value;
        else if (key == QLatin1String("mp3.album")) t.mp3Default.album = value;
        else if (key == QLatin1String("mp3.artist")) t.mp3Default.artist = value;
        else if (key == QLatin1String("mp3.comment")) t.mp3Default.comment = value;
        else if (key == QLatin1String("mp3.year")) t.mp3Default.year = value;
        else if (key == QLatin1String("mp3.genre")) applyIndex(value, GenreTable::Count, t.mp3Default.genre);
        else if (key == QLatin1String("rm.title")) t.rmDefault.title = value;
        else if (key == QLatin1String("rm.author")) t.rmDefault.author = value;
        else if (key == QLatin1String("rm.copyright")) t.rmDefault.copyright = value;
        else if (key == QLatin1String("rm.description")) t.rmDefault.description = value;
        else if (key == QLatin1String("rm.comment")) t.rmDefault.comment = value;
        else if (key == QLatin1String("rm.content rating")) applyIndex(value, int(TagSets::rmRatings().size()), t.rmDefault.rating);
        else if (key == QLatin1String("wmv.title")) t.wmvDefault.title = value;
        else if (key == QLatin1String("wmv.author")) t.wmvDefault.author = value;
        else if (key == QLatin1String("wmv.copyright")) t.wmvDefault.copyright = value;
        else if (key == QLatin1String("wmv.description")) t.wmvDefault.description = value;
        else if (key == QLatin1String("wmv.rating")) t.wmvDefault.rating = value;
    }
}

bool TagsIniFile::read(const QString &path, TagSets &tags)
{
    QStringList lines;
    // On a failed read the stored defaults are left as they were.
    if (!TextFile::readLines(path, lines))
        return false;
    // Keys missing from the file keep their earlier defaults.
    applyLines(lines, tags);
    return true;
}
