/*
 * Lays a report out on a worker thread and passes its pages to the window through m_waiting,
 * guarded by m_pagesMutex. run copies finished pages in through handOver and, after the first,
 * sleeps until takePages has fetched it or the job is cancelled. takePages moves the pages out and
 * wakes the worker.
 */
#include "reports/reportjob.h"

#include "data/connection.h"
#include "reports/reportstream.h"

#include <QSqlDatabase>

#include <atomic>

namespace zazo::reports {

namespace {

// Qt finds database connections by name, so jobs running side by side each need their own; the
// atomic counter keeps the names distinct across threads.
QString workerConnectionName()
{
    static std::atomic<int> count = 0;
    return u"zazo_report_" + QString::number(++count);
}

} // namespace

// The entry is kept by reference and must outlive the job. The caption comes from a layout made
// without a caller, so it is known before the thread starts.
ReportJob::ReportJob(const CatalogueEntry &entry, const QDate &from, const QDate &to,
                     QHash<QString, QString> callerTexts, ConnectionSettings connection,
                     QObject *parent)
    : BackgroundWork(parent)
    , m_entry(entry)
    , m_caption(entry.layout({}).caption())
    , m_from(from)
    , m_to(to)
    , m_callerTexts(std::move(callerTexts))
    , m_connection(std::move(connection))
{}

// Cancelling comes first: a worker still waiting for page 1 to be taken would otherwise keep wait
// from returning.
ReportJob::~ReportJob()
{
    cancel();
    wait();
}

void ReportJob::cancel()
{
    BackgroundWork::cancel();
    // Taking the mutex before notifying means the worker has either not yet tested its condition,
    // and will see the cancellation, or is already asleep and gets woken.
    const std::lock_guard lock(m_pagesMutex);
    m_firstPageTaken.notify_all();
}

void ReportJob::start()
{
    BackgroundWork::start([this](BackgroundWork &) { run(); });
}

void ReportJob::run()
{
    const QString name = workerConnectionName();
    {
        const QSqlDatabase db = Connection::openAlongside(m_connection, name);
        const auto caller = [texts = m_callerTexts](const QString &control) {
            return texts.value(control);
        };
        int handed = 0;
        // The layout that gave page 1; another one that lays it out again follows it.
        const ReportLayout *firstPageFrom = nullptr;
        bool firstPageAgain = false;
        const auto handOver = [&](const ReportLayout &layout, double done) {
            const PageModel &model = layout.model();
            const bool firstPage = handed == 0 && layout.finishedPages() > 0;
            {
                std::unique_lock lock(m_pagesMutex);
                if (m_waiting.sections.empty()) {
                    m_waiting.caption = model.caption;
                    m_waiting.leftMargin = model.leftMargin;
                    m_waiting.sections = model.sections;
                }
                if (firstPage) {
                    firstPageFrom = &layout;
                } else if (!firstPageAgain && &layout != firstPageFrom &&
                           layout.finishedPages() > 0) {
                    firstPageAgain = true;
                    m_firstPageAgain = model.pages.front();
                }
                // The count runs on across layouts. If the first gave page 1 and the second has
                // three pages finished, indexes 1 and 2 are added here, while its page 1 went to
                // m_firstPageAgain.
                for (; handed < layout.finishedPages(); ++handed)
                    m_waiting.pages.push_back(model.pages[static_cast<size_t>(handed)]);
                if (firstPage) {
                    // Reported before the wait, since the worker says nothing more until page 1 is
                    // taken. The wait releases the mutex, which lets takePages in.
                    progress(qRound(done * 1000), 1000);
                    m_firstPageTaken.wait(lock, [this] { return m_anyTaken || isCancelled(); });
                }
            }
            progress(qRound(done * 1000), 1000);
            return !isCancelled();
        };
        try {
            if (layOutReport(db, m_entry, m_from, m_to, caller, handOver)) {
                const std::lock_guard lock(m_pagesMutex);
                m_complete = true;
            }
        } catch (...) {
            Connection::close(name);
            throw;
        }
    }
    // The block has ended and db with it; Qt expects no handle to be in use when a connection is
    // removed.
    Connection::close(name);
}

bool ReportJob::takePages(PageModel &into)
{
    const std::lock_guard lock(m_pagesMutex);
    if (m_waiting.sections.empty())
        return false;
    if (into.sections.empty()) {
        into.caption = m_waiting.caption;
        into.leftMargin = m_waiting.leftMargin;
        into.sections = m_waiting.sections;
    }
    for (auto &page : m_waiting.pages)
        into.pages.push_back(std::move(page));
    if (!m_waiting.pages.empty()) {
        m_anyTaken = true;
        m_firstPageTaken.notify_all();
    }
    m_waiting.pages.clear();
    // A replacement that arrives before the model has a page 1 is kept for a later call.
    if (!m_firstPageAgain || into.pages.empty())
        return false;
    into.pages.front() = std::move(*m_firstPageAgain);
    m_firstPageAgain.reset();
    return true;
}

bool ReportJob::isComplete() const
{
    const std::lock_guard lock(m_pagesMutex);
    return m_complete;
}

} // namespace zazo::reports
