// KeyFrameIndexer: the key frames of the open file, read on a worker thread so the window keeps
// responding on long files, and kept per file while the file is unchanged.
#pragma once

#include "cut/KeyFrames.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QHash>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <optional>

class KeyFrameIndexer : public QObject
{
    Q_OBJECT
public:
    explicit KeyFrameIndexer(QObject *parent = nullptr);
    // Stops a reading under way; the worker ends at its next packet.
    ~KeyFrameIndexer() override;

    // The file now open (empty: none). A file read before and not changed since is ready at once;
    // otherwise the reading starts and ready() follows. The previous file's reading is dropped.
    void request(const QString &path);
    // The open file's key frames; none while reading, for a file without video, or unreadable.
    const std::optional<KeyFrameTimes> &current() const { return m_current; }
    bool isReading() const { return m_watcher.isRunning(); }
    // Waits for the reading under way (tests and the headless cutter have no event loop to wait in).
    void waitForReading();

signals:
    // The open file's key frames are known (or known to be none).
    void ready();

private:
    struct Entry
    {
        qint64 size = -1;
        QDateTime modified;
        std::optional<KeyFrameTimes> times;
    };
    void finished();

    QThreadPool m_pool;
    QFutureWatcher<std::optional<KeyFrameTimes>> m_watcher;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    QString m_path;          // the file asked for last
    QString m_readingPath;   // the file the worker reads
    Entry m_reading;         // its size and time when the reading began
    std::optional<KeyFrameTimes> m_current;
    QHash<QString, Entry> m_cache;
};
