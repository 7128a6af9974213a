// PrivateTempFolder: the shared private-folder rules, for Qt paths.
#include "cut/PrivateTempFolder.h"

#include "PrivateFolder.h"

#include <QFile>

bool PrivateTempFolder::ensure(const QString &folder)
{
    return process::ensurePrivate(QFile::encodeName(folder).toStdString());
}

QString PrivateTempFolder::settle()
{
    return QFile::decodeName(QByteArray::fromStdString(process::privateFolder()));
}
