#pragma once

#include "data/backgroundwork.h"
#include "data/settings.h"
#include "reports/reportcatalogue.h"
#include "reports/reportengine.h"

#include <QDate>
#include <QHash>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace zazo::reports {

// A report laid out on a thread of its own, over a connection of its own, its pages handed
// over as they are finished. Page 1 comes first: the layout waits until the window has
// taken it before it goes on with the rest. The texts the heading takes from the report window are
// taken when the job is made, since the window's controls belong to the window's thread.
class ReportJob : public BackgroundWork
{
    Q_OBJECT

public:
    ReportJob(const CatalogueEntry &entry, const QDate &from, const QDate &to,
              QHash<QString, QString> callerTexts, ConnectionSettings connection,
              QObject *parent = nullptr);
    ~ReportJob() override;

    void start();
    void cancel() override;
    const QString &caption() const { return m_caption; }
    // Moves the pages finished since the last call into the model, with the report's
    // caption and sections the first time. Returns whether page 1 was laid out again: a
    // page 1 shown ahead from the report's totals is replaced by the one the lines give,
    // so that the pages printed are always those.
    bool takePages(PageModel &into);
    // Whether every page has been laid out (and taken or waiting to be).
    bool isComplete() const;

private:
    void run();

    const CatalogueEntry &m_entry;
    QString m_caption;
    QDate m_from;
    QDate m_to;
    QHash<QString, QString> m_callerTexts;
    ConnectionSettings m_connection;
    mutable std::mutex m_pagesMutex;
    std::condition_variable m_firstPageTaken;
    bool m_anyTaken = false;
    PageModel m_waiting; // caption and sections once known, and the pages not yet taken
    std::optional<Page> m_firstPageAgain;
    bool m_complete = false;
};

} // namespace zazo::reports
