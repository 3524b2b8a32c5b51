#include "scenarios.h"

#include "data/connection.h"
#include "data/recordset.h"
#include "data/regional.h"
#include "reports/reportcatalogue.h"
#include "reports/reportjob.h"
#include "reports/reportpainter.h"
#include "reports/reportpreview.h"
#include "reports/reportstream.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QImage>
#include <QPainter>

#include <memory>

using namespace Qt::StringLiterals;

namespace zazo::bench {

namespace {

struct ReportCase
{
    QString name;
    QString layout;
};

QList<ReportCase> reportCases()
{
    return {
        {u"payment methods"_s, u"ActiveReport1"_s}, {u"operators"_s, u"ReportDokument1"_s},
        {u"days"_s, u"ReportDokument"_s},           {u"receipts"_s, u"ReportKomplet"_s},
        {u"articles"_s, u"ReportArtikal"_s},        {u"stock"_s, u"ReportZalihe"_s},
        {u"inventory"_s, u"ReportInventura"_s},     {u"article list"_s, u"ReportSpisak"_s},
    };
}

// One year up to today: about 365 of the generated daily documents.
QDate yearStart()
{
    return QDate::currentDate().addYears(-1).addDays(1);
}

QString dateText(const QString &control)
{
    return regional::dateText(control == u"DatOd" ? yearStart() : QDate::currentDate());
}

// The report as the report window lays it out, read piece by piece; stops after the first
// finished page when asked to.
int layOut(const ReportCase &report, bool firstPageOnly)
{
    int pages = 0;
    reports::layOutReport(prepareConnection(), reports::catalogueEntry(report.layout), yearStart(),
                          QDate::currentDate(), dateText,
                          [&](const reports::ReportLayout &layout, double) {
                              pages = layout.finishedPages();
                              return !firstPageOnly || pages == 0;
                          });
    return pages;
}

QString floorName(const ReportCase &report)
{
    return u"floor: bare query of report " + report.name;
}

void registerReport(BenchEngine engine, ShopSize size, const ReportCase &report)
{
    addScenario({floorName(report), {}, u"the yardstick of this report"_s, 3}, engine, size,
                nullptr, [report] {
                    const reports::ReportQuery query =
                        reports::catalogueEntry(report.layout).query();
                    RecordSet set = RecordSet::open(prepareConnection(),
                                                    query.text(yearStart(), QDate::currentDate()));
                    int rows = 0;
                    for (; !set.eof(); set.moveNext())
                        ++rows;
                    benchmark::DoNotOptimize(rows);
                });
    addScenario({u"report " + report.name + u": first page laid out", {}, u"≤ 100 ms"_s, 20},
                engine, size, nullptr,
                [report] { benchmark::DoNotOptimize(layOut(report, true)); });
    addScenario({u"report " + report.name + u": whole report laid out", floorName(report),
                 u"≤ 2× the bare query"_s, 3},
                engine, size, nullptr,
                [report] { benchmark::DoNotOptimize(layOut(report, false)); });
    addScenario({u"report " + report.name + u": first preview page shown", {}, u"≤ 100 ms"_s, 20},
                engine, size, nullptr, [report] {
                    // The preview as the report window opens it, its layout on a thread of its
                    // own; done when page 1 is painted.
                    auto job = std::make_unique<reports::ReportJob>(
                        reports::catalogueEntry(report.layout), yearStart(), QDate::currentDate(),
                        QHash<QString, QString>{{u"DatOd"_s, dateText(u"DatOd"_s)},
                                                {u"DatDo"_s, dateText(u"DatDo"_s)}},
                        Connection::settingsOf(prepareConnection()));
                    ReportPreview preview(std::move(job));
                    preview.show();
                    QEventLoop wait;
                    QObject::connect(&preview, &ReportPreview::pagesArrived, &wait,
                                     &QEventLoop::quit);
                    if (preview.model().pageCount() == 0)
                        wait.exec();
                    preview.repaint();
                });
}

// Paints page after page of the longest report; the resident memory after the first
// pages and after all of them shows whether painting keeps anything per page.
void registerPagePainting(BenchEngine engine, ShopSize size)
{
    auto model = std::make_shared<reports::PageModel>();
    auto painted = std::make_shared<int>(0);
    auto residentAfterWarmUp = std::make_shared<double>(0.0);
    const Scenario scenario{u"report receipts: paint one preview page"_s,
                            {},
                            u"memory does not grow per page (figure below)"_s,
                            200};
    const int repetitions = repetitionsOf(scenario);
    const int warmUp = std::min(10, repetitions - 1);
    addScenario(
        scenario, engine, size,
        [model] {
            if (model->pages.empty())
                *model = *reports::layOutReport(
                    prepareConnection(), reports::catalogueEntry(reportCases().at(3).layout),
                    yearStart(), QDate::currentDate(), dateText,
                    [](const reports::ReportLayout &, double) { return true; });
        },
        [model, painted, residentAfterWarmUp, repetitions, warmUp, engine, size] {
            QImage page(816, 1056, QImage::Format_RGB32);
            page.fill(Qt::white);
            QPainter painter(&page);
            reports::paintPage(painter, *model, *painted % model->pageCount(), page.size());
            painter.end();
            ++*painted;
            if (*painted == warmUp)
                *residentAfterWarmUp = residentMegabytes(false);
            if (*painted == repetitions) {
                const double growth = residentMegabytes(false) - *residentAfterWarmUp;
                addFigure(u"resident memory growth over " + QString::number(repetitions - warmUp) +
                              u" painted pages of " + QString::number(model->pageCount()) +
                              u" (MB)",
                          engine, size, QString::number(growth, 'f', 1), u"≈ 0"_s);
                *model = {};
            }
        });
}

} // namespace

void registerReportScenarios(BenchEngine engine)
{
    for (const ReportCase &report : reportCases())
        registerReport(engine, referenceSize(), report);
    registerPagePainting(engine, referenceSize());
}

} // namespace zazo::bench
