/*
 * Runs one function on a thread of its own and reports to the thread that owns the object.
 * progress stores the figures in atomics and queues one signal; when the thread ends, m_running is
 * cleared, the last figures are sent and then finished is emitted. A Failure passes through
 * m_failure under the mutex. Cancelling only raises a flag, so wait lasts until the work returns.
 */
#include "data/backgroundwork.h"

#include <QThread>

namespace zazo {

BackgroundWork::BackgroundWork(QObject *parent)
    : QObject(parent)
{}

BackgroundWork::~BackgroundWork()
{
    m_cancelled = true;
    wait();
}

void BackgroundWork::wait()
{
    if (m_thread)
        m_thread->wait();
}

void BackgroundWork::start(Work work)
{
    m_running = true;
    m_thread.reset(QThread::create([this, work = std::move(work)] {
        try {
            work(*this);
        } catch (const Failure &failure) {
            const std::lock_guard lock(m_mutex);
            m_failure = failure;
        }
    }));
    connect(m_thread.get(), &QThread::finished, this, [this] {
        m_thread->wait();
        m_running = false;
        reportProgress();
        Q_EMIT finished();
    });
    m_thread->start();
}

void BackgroundWork::cancel()
{
    m_cancelled = true;
}

void BackgroundWork::progress(int done, int total)
{
    m_done = done;
    m_total = total;
    // One signal on the way at a time: the window reads the latest figures when it comes.
    if (!m_progressPending.exchange(true))
        QMetaObject::invokeMethod(this, &BackgroundWork::reportProgress, Qt::QueuedConnection);
}

void BackgroundWork::reportProgress()
{
    // Cleared before the figures are read, so that progress() called in between queues another
    // signal.
    m_progressPending = false;
    Q_EMIT progressed(m_done, m_total);
}

std::optional<Failure> BackgroundWork::failure() const
{
    const std::lock_guard lock(m_mutex);
    return m_failure;
}

} // namespace zazo
