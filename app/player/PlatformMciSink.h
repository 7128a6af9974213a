// The MCI sink that plays for real: the command-string interpreter of platform/mci.
#pragma once

#include "MciSink.h"

class PlatformMciSink : public MciSink
{
public:
    // Replies are cut to what a 128-character reply buffer holds (127 characters).
    int sendString(const QString &command, QString *reply) override;
    QImage captureFrame(const QString &alias) override;

    // The one shared instance the MCI objects use by default.
    static PlatformMciSink &shared();
};
