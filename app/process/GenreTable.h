// GenreTable: the 148 ID3v1 genre names; a genre's index is its byte in the record.
#pragma once

#include <QStringList>

class GenreTable
{
public:
    static constexpr int Count = 148;
    // The names in index order.
    static const QStringList &names();
};
