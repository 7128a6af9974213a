// Mp3VolumeModel: the size line and the step line of the MP3 volume page.
#include "process/Mp3VolumeModel.h"

#include "process/SizeLine.h"

#include <QFileInfo>

void Mp3VolumeModel::setPath(const QString &path)
{
    m_path = path;
    const QFileInfo info(path.trimmed());
    m_exists = info.isFile();
    m_bytes = m_exists ? info.size() : 0;
}

QString Mp3VolumeModel::sizeLabel() const
{
    return kbMbSizeLine(QStringLiteral("指定 MP3 的大小："), m_bytes, m_exists);
}

QString Mp3VolumeModel::stepLabel() const
{
    return QStringLiteral("音量調整的最小單位是 1.5 分貝，目前的調整值是 ") + QString::number(m_steps * 1.5)
        + QStringLiteral(" 分貝");
}
