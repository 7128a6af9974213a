// SettingsFile: reading and writing Trimvale.ini.
#pragma once

#include "core/Settings.h"

#include <QString>
#include <QStringList>

class FileObject;

class SettingsFile
{
public:
    // Applies the file's lines over the values already in settings (defaults for a fresh
    // object). False when the file does not exist or cannot be read; settings stay unchanged.
    static bool load(const QString &path, Settings &settings, const FileObject &files);
    // Applies lines as load does; files decides whether a ListDir folder exists.
    static void applyLines(const QStringList &lines, Settings &settings, const FileObject &files);
    // The lines in their written order.
    static QStringList lines(const Settings &settings);
    // Replaces the file with those lines. False on any error.
    static bool save(const QString &path, const Settings &settings);
};
