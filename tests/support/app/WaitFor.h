// waitFor: lets window events and timers run until a condition holds, within a bound.
#pragma once

#include <QElapsedTimer>
#include <QTest>

#include <functional>

// Polls `done` every 10 ms while events run, for at most `ms`; whether it held in the end.
inline bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return done();
        QTest::qWait(10);
    }
    return true;
}
