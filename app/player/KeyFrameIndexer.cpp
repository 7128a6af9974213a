// KeyFrameIndexer: one reading at a time on its own worker, results cached by path, size and time.
#include "KeyFrameIndexer.h"

#include <QFileInfo>
#include <QPromise>

namespace {

constexpr int kCacheSize = 32;

} // namespace

KeyFrameIndexer::KeyFrameIndexer(QObject *parent) : QObject(parent)
{
    // One worker thread means readings run one at a time; a new request queues behind a running
    // one, which the raised cancel flag ends early.
    m_pool.setMaxThreadCount(1);
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &KeyFrameIndexer::finished);
}

KeyFrameIndexer::~KeyFrameIndexer()
{
    if (m_cancel)
        m_cancel->store(true);
    m_watcher.disconnect(this);
    m_pool.waitForDone();
}

void KeyFrameIndexer::request(const QString &path)
{
    if (m_cancel)
        m_cancel->store(true);
    m_path = path;
    // current() stays empty from here until ready(), also for an empty path or a path that is not
    // a regular file.
    m_current.reset();
    if (path.isEmpty()) {
        emit ready();
        return;
    }
    const QFileInfo info(path);
    if (!info.isFile()) {
        emit ready();
        return;
    }
    Entry entry;
    entry.size = info.size();
    entry.modified = info.lastModified();
    const auto cached = m_cache.constFind(path);
    // A cached entry counts only when size and modification time both still match; a file
    // rewritten at the same size but a new time is read again.
    if (cached != m_cache.cend() && cached->size == entry.size && cached->modified == entry.modified) {
        m_current = cached->times;
        emit ready();
        return;
    }
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    m_readingPath = path;
    m_reading = entry;
    auto promise = std::make_shared<QPromise<std::optional<KeyFrameTimes>>>();
    QFuture<std::optional<KeyFrameTimes>> future = promise->future();
    promise->start();
    // The worker holds its own copies of the promise, the path and the cancel flag, so it touches
    // no member of the indexer.
    m_pool.start([promise, path, cancel = m_cancel] {
        promise->addResult(KeyFrameTimes::read(path, cancel.get()));
        promise->finish();
    });
    m_watcher.setFuture(future);
}

void KeyFrameIndexer::waitForReading()
{
    m_pool.waitForDone();
    m_watcher.waitForFinished();
    // Calling finished() here delivers the result without an event loop; when the watcher's signal
    // arrives later, the cleared m_readingPath makes that call return at once.
    if (!m_readingPath.isEmpty())
        finished();
}

void KeyFrameIndexer::finished()
{
    const QFuture<std::optional<KeyFrameTimes>> future = m_watcher.future();
    if (future.resultCount() < 1 || m_readingPath.isEmpty())
        return;
    const QString path = m_readingPath;
    Entry entry = m_reading;
    entry.times = future.result();
    m_readingPath.clear();
    // A reading that was called off tells nothing about the file.
    if (m_cancel && m_cancel->load())
        return;
    // The cache is emptied whole rather than trimmed: with 32 entries stored, a new file leaves
    // just 1.
    if (m_cache.size() >= kCacheSize)
        m_cache.clear();
    m_cache.insert(path, entry);
    if (path != m_path)
        return;
    m_current = entry.times;
    emit ready();
}
