#pragma once

#include "data/failure.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QThread;

namespace zazo {

// Runs one long piece of work on a thread of its own, so that the window stays answering.
// The work looks at isCancelled() between its steps and tells how far it is with
// progress(); the window hears of both through the signals, on its own thread. A Failure
// the work throws ends it and is kept for failure().
class BackgroundWork : public QObject
{
    Q_OBJECT

public:
    using Work = std::function<void(BackgroundWork &work)>;

    explicit BackgroundWork(QObject *parent = nullptr);
    // Cancels the work and waits for its thread.
    ~BackgroundWork() override;

    void start(Work work);
    virtual void cancel();
    bool isCancelled() const { return m_cancelled.load(); }
    bool isRunning() const { return m_running; }
    // Called by the work, on its thread: done of total steps.
    void progress(int done, int total);
    // Once finished: the failure that ended the work, if one did.
    std::optional<Failure> failure() const;

Q_SIGNALS:
    // The latest figures; several calls of progress() may come as one signal.
    void progressed(int done, int total);
    // The work has ended, done, cancelled or failed; its thread is gone.
    void finished();

protected:
    // Waits for the work's thread; a derived class whose members the work uses waits in its
    // own destructor.
    void wait();

private:
    void reportProgress();

    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_cancelled = false;
    std::atomic<bool> m_progressPending = false;
    std::atomic<int> m_done = 0;
    std::atomic<int> m_total = 0;
    bool m_running = false;
    mutable std::mutex m_mutex;
    std::optional<Failure> m_failure;
};

} // namespace zazo
