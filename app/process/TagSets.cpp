// TagSets: tag values and the RealMedia and Windows Media tag texts.
#include "process/TagSets.h"

bool Mp3TagSet::isEmpty() const
{
    // A genre of -1 counts as empty, any other index as a value.
    return title.isEmpty() && artist.isEmpty() && album.isEmpty() && year.isEmpty()
        && comment.isEmpty() && genre < 0 && track.isEmpty();
}

const QStringList &TagSets::rmRatings()
{
    // Built once on first use; its size is the rating range checked by parseRmInfo and
    // TagsIniFile.
    static const QStringList ratings{
        QStringLiteral("1 - All Ages"),
        QStringLiteral("2 - Older Children"),
        QStringLiteral("3 - Younger Teens"),
        QStringLiteral("4 - Older Teens!"),
        QStringLiteral("5 - Adult Supervision Recommended"),
        QStringLiteral("6 - Adults Only!"),
    };
    return ratings;
}

void TagSets::restoreDefaults()
{
    mp3 = mp3Default;
    rm = rmDefault;
    wmv = wmvDefault;
}

void TagSets::restoreDefaults(TagFamily family)
{
    switch (family) {
    case TagFamily::Mp3: mp3 = mp3Default; break;
    case TagFamily::RealMedia: rm = rmDefault; break;
    case TagFamily::WindowsMedia: wmv = wmvDefault; break;
    }
}

QStringList TagSets::rmTagsArguments(bool noTags) const
{
    // With noTags a default-made set is used, so every value is empty and its rating of -1 becomes
    // 1, as any unchosen rating does; a chosen index 5 gives 6.
    const RmTagSet none;
    const RmTagSet &t = noTags ? none : rm;
    const int rating = t.rating >= 0 ? t.rating + 1 : 1;
    return {QStringLiteral("-t"), t.title,       QStringLiteral("-a"), t.author,
            QStringLiteral("-c"), t.copyright,   QStringLiteral("-q"), t.description,
            QStringLiteral("-C"), t.comment,     QStringLiteral("-R"), QString::number(rating)};
}

QString TagSets::getRmTagsPara(bool noTags) const
{
    const QStringList args = rmTagsArguments(noTags);
    const QChar q = QLatin1Char('"');
    QString text;
    // The 12 arguments hold six flag/value pairs; i + 1 < 10 takes the pairs at i = 0, 2, 4, 6 and
    // 8, the five quoted text values, and -R is added after them without quotes.
    for (qsizetype i = 0; i + 1 < args.size() - 2; i += 2)
        text += QLatin1Char(' ') + args[i] + QLatin1Char(' ') + q + args[i + 1] + q;
    text += QStringLiteral(" -R ") + args.last();
    return text;
}

QString TagSets::getWmvTagsPara(bool noTags) const
{
    const WmvTagSet none;
    const WmvTagSet &t = noTags ? none : wmv;
    return QStringLiteral("Title=") + t.title + QStringLiteral("\r\nCopyright= ") + t.copyright
        + QStringLiteral("\r\nAuthor=") + t.author + QStringLiteral("\r\nDescription=")
        + t.description + QStringLiteral("\r\nRating=") + t.rating;
}
