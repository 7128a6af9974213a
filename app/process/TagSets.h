// TagSets: the MP3, RealMedia and Windows Media tag values, their stored defaults, and the tag
// texts handed to rmeditor and asfcut.
#pragma once

#include "process/TagCodePage.h"

#include <QString>
#include <QStringList>

// Indexes are -1 when nothing is chosen.
struct Mp3TagSet
{
    QString title, artist, album, year, comment;
    int genre = -1;   // index into GenreTable
    QString track;    // the track number as read ("3"); empty when none

    bool isEmpty() const;
    bool operator==(const Mp3TagSet &) const = default;
};

struct RmTagSet
{
    QString title, author, copyright, description, comment;
    int rating = -1;  // index into TagSets::rmRatings()

    bool operator==(const RmTagSet &) const = default;
};

struct WmvTagSet
{
    QString title, author, copyright, description, rating;

    bool operator==(const WmvTagSet &) const = default;
};

enum class TagFamily { Mp3, RealMedia, WindowsMedia };

class TagSets
{
public:
    Mp3TagSet mp3, mp3Default;
    RmTagSet rm, rmDefault;
    WmvTagSet wmv, wmvDefault;
    // How MP3 tag texts without an encoding of their own (ID3v1) are read and written.
    TagCodePage codePage = TagCodePage::Auto;

    // "1 - All Ages" … "6 - Adults Only!".
    static const QStringList &rmRatings();

    // Copies the stored defaults into the current values (the tag pages when they load).
    void restoreDefaults();
    // The same for one family ("回復到預設標籤" on its page).
    void restoreDefaults(TagFamily family);

    // Text appended to an rmeditor command line: " -t "title" -a "author" … -R n". Values are
    // not escaped. With noTags every value is empty and the rating is 1.
    QString getRmTagsPara(bool noTags) const;
    // The same values as separate arguments for a command run without a shell.
    QStringList rmTagsArguments(bool noTags) const;
    // The five CR LF separated lines of the asfcut tag file ("Title=" … "Rating=").
    QString getWmvTagsPara(bool noTags) const;
};
