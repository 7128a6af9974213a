// FakePlayer: a player whose position, state and file the test sets, counting what it is asked.
#pragma once

#include "core/PlayerPort.h"

class FakePlayer : public PlayerPort
{
public:
    QString file;
    qint32 position = 0;
    bool playing = false;
    int rangeCancels = 0;
    int pauses = 0;
    int stops = 0;

    QString currentFile() const override { return file; }
    qint32 currentPosition() const override { return position; }
    bool isPlaying() const override { return playing; }
    void cancelRange() override { ++rangeCancels; }
    void pause() override { ++pauses; playing = false; }
    void stop() override { ++stops; playing = false; }
};
