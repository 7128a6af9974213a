// Test stand-ins for the playback model: the recording prompter and a playlist of entry texts.
#pragma once

#include "RecordingPrompter.h"
#include "PlatformMciSink.h"
#include "PlaylistPort.h"

#include <QStringList>

#include <optional>

class FakeList : public PlaylistPort
{
public:
    QStringList entries;
    int selected = 0;
    int mode = 0;
    int randomPick = 0;
    std::optional<ButtonState> stopCurrent, stopAll;   // unset until the stop buttons are set

    int count() const override { return int(entries.size()); }
    int selectedIndex() const override { return selected; }
    void select(int index) override { selected = index; }
    int selectRandom() override { return selected = randomPick; }
    QString selectedEntry() const override { return entries.value(selected); }
    int playMode() const override { return mode; }
    void setPlayMode(int m) override { mode = m; }
    void setStopButtons(ButtonState current, ButtonState all) override { stopCurrent = current; stopAll = all; }
};

// The real device layer with every command string logged.
class RecordingSink : public PlatformMciSink
{
public:
    QStringList log;
    int sendString(const QString &command, QString *reply) override
    {
        log << command;
        return PlatformMciSink::shared().sendString(command, reply);
    }
    // The number after "from" in the last "play <alias> from" command; -1 when none.
    int lastPlayFrom() const
    {
        for (qsizetype i = log.size() - 1; i >= 0; --i) {
            const QStringList words = log[i].split(QLatin1Char(' '));
            if (words.size() >= 4 && words[0] == QLatin1String("play") && words[2] == QLatin1String("from"))
                return words[3].toInt();
        }
        return -1;
    }
};
