// ListBox: one list of the playlist window, its lines being the data.
#pragma once

#include <QList>
#include <QStringList>

struct ListBox
{
    QStringList lines;     // display lines (playlists) or bare paths (join lists)
    int selected = -1;     // selected index, -1 for none
    int formatTag = 0;     // line format the lines are written in; -1 means the current one
    QList<int> tabStops;   // dialog units, one per column (playlists)
    int extent = 0;        // horizontal scroll extent in pixels
    int topIndex = 0;      // first line scrolled into view
};
