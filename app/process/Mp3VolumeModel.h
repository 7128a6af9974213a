// Mp3VolumeModel: the inputs of the page "MP3 音量調整": the file, the gain in steps of 1.5 dB
// (-10 to +10) and the texts that follow them. QtCore only; the page shows it.
#pragma once

#include <QString>

class Mp3VolumeModel
{
public:
    static constexpr int MinSteps = -10;
    static constexpr int MaxSteps = 10;

    void setPath(const QString &path);
    QString path() const { return m_path; }
    bool fileExists() const { return m_exists; }
    void setSteps(int steps) { m_steps = steps < MinSteps ? MinSteps : steps > MaxSteps ? MaxSteps : steps; }
    int steps() const { return m_steps; }
    // The run command may be used: the file exists and the gain is not 0.
    bool canRun() const { return m_exists && m_steps != 0; }

    // lblMp3Vol.
    QString sizeLabel() const;
    // lblHsbMp3Vol.
    QString stepLabel() const;

private:
    QString m_path;
    qint64 m_bytes = 0;
    bool m_exists = false;
    int m_steps = 0;
};
