#include "scenarios.h"

#include "data/connection.h"
#include "data/recordset.h"
#include "data/regional.h"
#include "reports/reportlayouts.h"
#include "reports/reportpainter.h"
#include "reports/reportpreview.h"
#include "reports/reportqueries.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <memory>

using namespace Qt::StringLiterals;

namespace zazo::bench {

namespace {

namespace q = reports::queries;

struct ReportCase
{
    QString name;
    std::function<reports::Report(reports::CallerTexts)> layout;
    std::function<QString(const QDate &, const QDate &)> query;
};

QList<ReportCase> reportCases()
{
    const auto noRange = [](auto sql) {
        return [sql](const QDate &, const QDate &) { return sql(); };
    };
    return {
        {u"payment methods"_s, reports::activeReport1, q::paymentMethodTurnover},
        {u"operators"_s, reports::reportDokument1, q::operatorTurnover},
        {u"days"_s, reports::reportDokument, q::dailyTurnover},
        {u"receipts"_s, reports::reportKomplet, q::receiptTurnover},
        {u"articles"_s, reports::reportArtikal, q::articleTurnover},
        {u"stock"_s, [](reports::CallerTexts) { return reports::reportZalihe(); },
         noRange(q::stock)},
        {u"inventory"_s, reports::reportInventura, noRange(q::inventory)},
        {u"article list"_s, [](reports::CallerTexts) { return reports::reportSpisak(); },
         noRange(q::articleList)},
    };
}

// One year up to today: about 365 of the generated daily documents.
QDate yearStart()
{
    return QDate::currentDate().addYears(-1).addDays(1);
}

reports::Report prepared(const ReportCase &report)
{
    const QDate from = yearStart();
    const QDate to = QDate::currentDate();
    reports::Report laidOut = report.layout([from, to](const QString &control) {
        if (control == u"DatOd")
            return regional::dateText(from);
        if (control == u"DatDo")
            return regional::dateText(to);
        return QString();
    });
    laidOut.dataControl1().connection = prepareConnection();
    laidOut.dataControl1().source = report.query(from, to);
    return laidOut;
}

QString floorName(const ReportCase &report)
{
    return u"floor: bare query of report " + report.name;
}

void registerReport(BenchEngine engine, ShopSize size, const ReportCase &report)
{
    addScenario({floorName(report), {}, u"the yardstick of this report"_s, 3}, engine, size,
                nullptr, [report] {
                    RecordSet set = RecordSet::open(
                        prepareConnection(), report.query(yearStart(), QDate::currentDate()));
                    int rows = 0;
                    for (; !set.eof(); set.moveNext())
                        ++rows;
                    benchmark::DoNotOptimize(rows);
                });
    addScenario({u"report " + report.name + u": query + layout", floorName(report),
                 u"≤ 2× the bare query"_s, 3},
                engine, size, nullptr,
                [report] { benchmark::DoNotOptimize(prepared(report).run().pageCount()); });
    addScenario({u"report " + report.name + u": first preview page shown", {}, u"≤ 1 s"_s, 3},
                engine, size, nullptr, [report] {
                    ReportPreview preview(prepared(report).run());
                    preview.show();
                    preview.repaint();
                    QCoreApplication::processEvents();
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
                *model = prepared(reportCases().at(3)).run();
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
