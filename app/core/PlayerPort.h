// PlayerPort: what the model reads from and asks of the main player.
#pragma once

#include <QString>
#include <QtGlobal>

// The main window's player behind a small interface, so the model can be driven headless.
// Positions are in the player's position units (frames, or milliseconds for a CD track).
class PlayerPort
{
public:
    virtual ~PlayerPort() = default;

    // Path of the open file; empty when no file is open.
    virtual QString currentFile() const = 0;
    virtual qint32 currentPosition() const = 0;
    virtual bool isPlaying() const = 0;

    // Cancels the play range (the file plays to its end again).
    virtual void cancelRange() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
};
