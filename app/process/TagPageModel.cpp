// TagPageModel: the file of a tag page, its family's file types and the texts of reading tags.
#include "process/TagPageModel.h"

#include "core/FileObject.h"
#include "core/MediaCatalogue.h"
#include "process/GenreTable.h"
#include "process/SizeLine.h"

#include <QFileInfo>

void TagPageModel::setPath(const QString &path)
{
    // The path is kept as given, but the file is looked up with surrounding spaces trimmed;
    // anything that is not a regular file (missing, a folder) counts as absent with 0 bytes.
    m_path = path;
    const QFileInfo info(path.trimmed());
    m_exists = info.isFile();
    m_bytes = m_exists ? info.size() : 0;
}

QString TagPageModel::sizeLabel() const
{
    // An absent file gives the prefix followed by 未確認 rather than a size; e.g. 1,572,864 bytes
    // give "1536 KB = 1.500 MB".
    return kbMbSizeLine(QStringLiteral("指定檔案的大小："), m_bytes, m_exists);
}

QString TagPageModel::caption(TagFamily family)
{
    switch (family) {
    case TagFamily::Mp3: return QStringLiteral("MP2、MP3 標籤");
    case TagFamily::RealMedia: return QStringLiteral("RealMedia 標籤");
    // WindowsMedia breaks out to the return after the switch, which also covers any value outside
    // the three families.
    case TagFamily::WindowsMedia: break;
    }
    return QStringLiteral("WMV、WMA、ASF 標籤");
}

bool TagPageModel::isOfFamily(TagFamily family, const QString &path)
{
    switch (family) {
    case TagFamily::Mp3: return MediaCatalogue::isMp3Ext(path);
    case TagFamily::RealMedia: return MediaCatalogue::isRmExt(path);
    case TagFamily::WindowsMedia: break;
    }
    return MediaCatalogue::isWmvExt(path);
}

QString TagPageModel::fileFilter(TagFamily family)
{
    switch (family) {
    case TagFamily::Mp3: return QStringLiteral("MP2、MP3 檔案 (*.mp2;*.mp3)|*.mp2;*.mp3");
    case TagFamily::RealMedia: {
        QString patterns = MediaCatalogue::patternList(MediaCatalogue::rmList);
        patterns.chop(1);   // the list's closing ";"
        // The filter is the description with the patterns in brackets, then "|" and the same
        // patterns again.
        return QStringLiteral("RealMedia 檔案 (") + patterns + QStringLiteral(")|") + patterns;
    }
    case TagFamily::WindowsMedia: break;
    }
    return QStringLiteral("WMV、WMA、ASF 檔案 (*.wmv;*.wma;*.asf)|*.wmv;*.wma;*.asf");
}

QString TagPageModel::typeName(const QString &path)
{
    return FileObject().GetExtensionName(path).toUpper();
}

QString TagPageModel::noTagsText(TagFamily family, const QString &path)
{
    switch (family) {
    case TagFamily::Mp3:
        // Only the ID3v1 record is named here, with the type taken from the file's own extension.
        return QStringLiteral("這個 ") + typeName(path) + QStringLiteral(" 檔案並無 ID3 v1 標籤");
    case TagFamily::RealMedia: return QStringLiteral("這個 RealMedia 檔案並無標籤");
    case TagFamily::WindowsMedia: break;
    }
    return QStringLiteral("這個 ") + typeName(path) + QStringLiteral(" 檔案並無標籤");
}

bool TagPageModel::parseRmInfo(const QString &output, RmTagSet &tags)
{
    // Values are collected in a local set so `tags` changes only when at least one known line is
    // found; starting from a default set is what leaves the missing values empty and the rating at
    // -1.
    RmTagSet read;
    bool found = false;
    const QList<std::pair<QString, QString *>> fields = {
        {QStringLiteral("Title: "), &read.title},
        {QStringLiteral("Author: "), &read.author},
        {QStringLiteral("Copyright: "), &read.copyright},
        {QStringLiteral("Description: "), &read.description},
        {QStringLiteral("Comment: "), &read.comment},
    };
    const QString ratingKey = QStringLiteral("Content Rating: ");
    for (QString line : output.split(QLatin1Char('\n'))) {
        // Output with CR LF line ends would otherwise leave a trailing CR in each value.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // The rest of the line is kept untrimmed; a key repeated later in the output overrides the
        // earlier value.
        for (const auto &[key, value] : fields) {
            if (line.startsWith(key)) {
                *value = line.mid(key.size());
                found = true;
            }
        }
        // A rating line counts as found even when its number is unusable; e.g. "Content Rating: 3"
        // selects entry 2, while "7" or "x" leaves the rating at -1.
        if (line.startsWith(ratingKey)) {
            found = true;
            bool ok = false;
            const int rating = line.mid(ratingKey.size()).trimmed().toInt(&ok);
            if (ok && rating >= 1 && rating <= TagSets::rmRatings().size())
                read.rating = rating - 1;
        }
    }
    if (found)
        tags = read;
    return found;
}

namespace {

// Shared by the describe overloads: an empty value adds no line at all.
void addLine(QStringList &lines, const char *field, const QString &value)
{
    if (!value.isEmpty())
        lines << QLatin1String(field) + QStringLiteral(": ") + value;
}

} // namespace

QStringList TagPageModel::describe(const Mp3TagSet &tags)
{
    QStringList lines;
    addLine(lines, "Title", tags.title);
    addLine(lines, "Artist", tags.artist);
    addLine(lines, "Album", tags.album);
    addLine(lines, "Year", tags.year);
    addLine(lines, "Comment", tags.comment);
    // A genre of -1 or one past the table adds no Genre line.
    if (tags.genre >= 0 && tags.genre < GenreTable::Count)
        addLine(lines, "Genre", GenreTable::names().at(tags.genre));
    addLine(lines, "Track", tags.track);
    return lines;
}

QStringList TagPageModel::describe(const RmTagSet &tags)
{
    QStringList lines;
    addLine(lines, "Title", tags.title);
    addLine(lines, "Author", tags.author);
    addLine(lines, "Copyright", tags.copyright);
    addLine(lines, "Description", tags.description);
    addLine(lines, "Comment", tags.comment);
    // The stored index is shown 1-based, e.g. index 2 gives "Content Rating: 3", the same form
    // parseRmInfo reads back.
    if (tags.rating >= 0)
        addLine(lines, "Content Rating", QString::number(tags.rating + 1));
    return lines;
}

QStringList TagPageModel::describe(const WmvTagSet &tags)
{
    QStringList lines;
    addLine(lines, "Title", tags.title);
    addLine(lines, "Author", tags.author);
    addLine(lines, "Copyright", tags.copyright);
    addLine(lines, "Description", tags.description);
    addLine(lines, "Rating", tags.rating);
    return lines;
}
