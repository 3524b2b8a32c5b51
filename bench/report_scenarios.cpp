#include "scenarios.h"

#include "data/connection.h"
#include "data/dialect.h"
#include "data/recordset.h"
#include "data/regional.h"
#include "floors.h"
#include "reports/reportcatalogue.h"
#include "reports/reportjob.h"
#include "reports/reportlayouts.h"
#include "reports/reportpainter.h"
#include "reports/reportpreview.h"
#include "reports/reportstream.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace zazo::bench {

namespace {

struct ReportCase
{
    QString name;
    std::function<reports::Report(reports::CallerTexts)> layout;
    // The fastest queries that give the engine every row the report shows: the lines of
    // the year in the report's order without a join per line, and each article's name
    // read once; for the catalogue reports the articles' stored columns.
    std::function<QStringList(const QDate &, const QDate &)> floorQueries;
};

// The year's lines with the given columns, in the report's order, and the article names.
auto linesOfYear(const QString &columns, const QString &order)
{
    return [columns, order](const QDate &from, const QDate &to) {
        return QStringList{u"SELECT "_s + columns + u" FROM Stavke WHERE Datum BETWEEN " +
                               dialect::dateLiteral(from) + u" AND " + dialect::dateLiteral(to) +
                               u" ORDER BY " + order,
                           u"SELECT SifArt, NazArt FROM Artikal"_s};
    };
}

QList<ReportCase> reportCases()
{
    // The catalogue reports' floors read the stored columns they print, in the order by
    // code along its index, written here and not taken from the program's queries.
    const auto catalogue = [](const QString &columns) {
        return [columns](const QDate &, const QDate &) {
            return QStringList{u"SELECT "_s + columns + u" FROM Artikal ORDER BY SifArt"};
        };
    };
    const QString turnover = u"BrDok, BrBlok, Operater, CijenaSaPDV, Datum, Kolicina, CijenaJed, "
                             u"StopaPDV"_s;
    const QString lines = u"BrDok, BrBlok, BrStavka, SifArt, CijenaJed, Kolicina, CijenaSaPDV, "
                          u"Datum, StopaPDV"_s;
    // The turnover reports list each document's operators in Bosnian order.
    const QString operatorsOfEachDocument = u"BrDok, "_s + dialect::bosnianOrder(u"Operater");
    return {
        {u"payment methods"_s, reports::activeReport1,
         linesOfYear(turnover + u", IznosGotovina, IznosKartica, IznosCek, IznosVirman",
                     operatorsOfEachDocument)},
        {u"operators"_s, reports::reportDokument1, linesOfYear(turnover, operatorsOfEachDocument)},
        {u"days"_s, reports::reportDokument,
         linesOfYear(turnover + u", BrStavka", u"BrDok, BrBlok, BrStavka"_s)},
        {u"receipts"_s, reports::reportKomplet, linesOfYear(lines, u"BrDok, BrBlok, BrStavka"_s)},
        {u"articles"_s, reports::reportArtikal, linesOfYear(lines, u"SifArt"_s)},
        {u"stock"_s, [](reports::CallerTexts) { return reports::reportZalihe(); },
         catalogue(u"SifArt, NazArt, JedMjere, CijenaSaPDV, Zaduzenje, Promet"_s)},
        {u"inventory"_s, reports::reportInventura,
         catalogue(u"SifArt, NazArt, JedMjere, CijenaSaPDV, Zaduzenje, Promet, Inventura"_s)},
        {u"article list"_s, [](reports::CallerTexts) { return reports::reportSpisak(); },
         catalogue(u"SifArt, NazArt"_s)},
    };
}

// The largest report, the receipts of one year.
const ReportCase &largestReport()
{
    static const ReportCase receipts = reportCases().at(3);
    return receipts;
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

const reports::CatalogueEntry &entryOf(const ReportCase &report)
{
    return reports::catalogueEntry(report.layout({}).name());
}

// Every page of the report, laid out as the report window lays it out, its rows read piece
// by piece.
reports::PageModel wholeReport(const ReportCase &report)
{
    std::optional<reports::PageModel> model = reports::layOutReport(
        prepareConnection(), entryOf(report), yearStart(), QDate::currentDate(), dateText,
        [](const reports::ReportLayout &, double) { return true; });
    if (!model)
        qFatal("the report stopped");
    return std::move(*model);
}

// The preview window as the report window opens it, the layout on a thread of its own;
// done when page 1 is painted. The preview stays open with the rest of the report being
// laid out behind it. A report that fails closes its preview (the harness closes the
// message box): that throws, so the scenario fails rather than waits for ever.
QPointer<ReportPreview> firstPageShown(const ReportCase &report)
{
    auto job = std::make_unique<reports::ReportJob>(
        entryOf(report), yearStart(), QDate::currentDate(),
        QHash<QString, QString>{{u"DatOd"_s, dateText(u"DatOd"_s)},
                                {u"DatDo"_s, dateText(u"DatDo"_s)}},
        Connection::settingsOf(prepareConnection()));
    const reports::ReportJob *running = job.get();
    // The preview deletes itself when it closes.
    QPointer<ReportPreview> preview = new ReportPreview(std::move(job));
    QString failure;
    QEventLoop wait;
    QObject::connect(preview, &ReportPreview::pagesArrived, &wait, &QEventLoop::quit);
    QObject::connect(running, &BackgroundWork::finished, &wait, [&] {
        if (const std::optional<Failure> failed = running->failure()) {
            failure = failed->description();
            wait.quit();
        }
    });
    QObject::connect(preview, &QObject::destroyed, &wait, &QEventLoop::quit);
    preview->show();
    if (preview->model().pageCount() == 0)
        wait.exec();
    if (!preview || preview->model().pageCount() == 0) {
        delete preview.data();
        throw std::runtime_error(
            QString(u"the report failed: "_s + (failure.isEmpty() ? u"no page came"_s : failure))
                .toStdString());
    }
    preview->repaint();
    return preview;
}

// Closes the preview as the user does once page 1 is read: the rest of the report stops.
void closePreview(QPointer<ReportPreview> &preview)
{
    delete preview.data();
    preview.clear();
}

// The longest time the window's event loop went without answering while `work` ran, in
// ms: a timer asks every 5 ms; work that holds the loop answers nothing until it ends.
double longestStall(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    qint64 lastAnswer = 0;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - lastAnswer);
        lastAnswer = now;
    });
    ticker.start();
    work();
    longest = std::max(longest, clock.elapsed() - lastAnswer);
    return static_cast<double>(longest);
}

// The preview, as firstPageShown opens it, once the report's last page has arrived.
QPointer<ReportPreview> completeReportShown(const ReportCase &report)
{
    QPointer<ReportPreview> preview = firstPageShown(report);
    if (!preview->isComplete()) {
        QEventLoop wait;
        QObject::connect(preview, &ReportPreview::completed, &wait, &QEventLoop::quit);
        QObject::connect(preview, &QObject::destroyed, &wait, &QEventLoop::quit);
        wait.exec();
    }
    if (!preview || !preview->isComplete())
        throw std::runtime_error("the report did not complete");
    return preview;
}

void registerReport(BenchEngine engine, ShopSize size, const ReportCase &report)
{
    const QStringList floorQueries = report.floorQueries(yearStart(), QDate::currentDate());
    // Each preview is closed untimed before the next repetition opens another: the reader
    // waits for the pages, not for their freeing.
    auto shown = std::make_shared<QPointer<ReportPreview>>();
    whenShopCloses([shown] { closePreview(*shown); });
    addScenario(
        {u"report " + report.name + u": first preview page shown",
         {{Goal::Measure::P95, 100.0, u"p95 ≤ 100 ms"_s}},
         50},
        engine, size, [shown] { closePreview(*shown); },
        [report, shown] { *shown = firstPageShown(report); });
    addScenario(
        {u"report " + report.name + u": whole report in the preview, until its last page",
         {{Goal::Measure::RatioToFloorP95, 1.5, u"p95 ≤ 1.5× the floor's"_s}},
         50,
         queriesFloor(u"the engine reading the report's rows, without a join per line"_s,
                      floorQueries)},
        engine, size, [shown] { closePreview(*shown); },
        [report, shown] { *shown = completeReportShown(report); });
}

// The receipts of one year written as PDF, as the preview's "Spremi kao PDF" writes them;
// the figure below the table is the longest the window went without answering meanwhile.
void registerPdfExport(BenchEngine engine, ShopSize size)
{
    auto folder = std::make_shared<QTemporaryDir>();
    auto stalls = std::make_shared<std::vector<double>>();
    const Scenario scenario{
        u"report receipts: PDF export of every page"_s,
        {{Goal::Measure::Described, 0.0,
          u"the window answers within 100 ms during the export (figure below)"_s}},
        smokeRun() ? 1 : 3};
    const int repetitions = repetitionsOf(scenario);
    auto model = std::make_shared<reports::PageModel>();
    addScenario(
        scenario, engine, size,
        [model] {
            if (model->pages.empty())
                *model = wholeReport(largestReport());
        },
        [model, folder, stalls, repetitions, engine, size] {
            const QString path = folder->filePath(u"racuni.pdf"_s);
            // As the preview exports: off the window's thread, the window's loop running.
            stalls->push_back(longestStall([&] {
                reports::PdfExport pdf(path, *model);
                QEventLoop wait;
                QObject::connect(&pdf, &BackgroundWork::finished, &wait, &QEventLoop::quit);
                pdf.start();
                wait.exec();
                pdf.conclude();
            }));
            QFile::remove(path);
            if (static_cast<int>(stalls->size()) < repetitions)
                return;
            const double longest = *std::max_element(stalls->cbegin(), stalls->cend());
            addFigure(u"longest the window went without answering during the PDF export of " +
                          QString::number(model->pageCount()) + u" pages (ms), of " +
                          QString::number(repetitions) + u" exports",
                      engine, size, QString::number(longest, 'f', 0), u"≤ 100 ms"_s,
                      longest <= 100.0);
            *model = {};
        });
}

// Paints page after page of the longest report; the resident memory after the first
// pages and after all of them shows whether painting keeps anything per page.
void registerPagePainting(BenchEngine engine, ShopSize size)
{
    auto model = std::make_shared<reports::PageModel>();
    auto painted = std::make_shared<int>(0);
    auto residentAfterWarmUp = std::make_shared<double>(0.0);
    const Scenario scenario{
        u"report receipts: paint one preview page"_s,
        {{Goal::Measure::P95, 5.0, u"p95 ≤ 5 ms"_s},
         {Goal::Measure::Described, 0.0, u"memory does not grow per page (figure below)"_s}},
        200};
    const int repetitions = repetitionsOf(scenario);
    const int warmUp = std::min(10, repetitions - 1);
    addScenario(
        scenario, engine, size,
        [model] {
            if (model->pages.empty())
                *model = wholeReport(largestReport());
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
                          engine, size, QString::number(growth, 'f', 1), u"≈ 0"_s, growth < 1.0);
                *model = {};
            }
        });
}

// The year's receipts previewed in a fresh process, as a till opens them: the memory it
// holds with every page in the preview and once the preview is closed, from the child's
// figures (probePreviewMemory).
void registerPreviewMemory(BenchEngine engine, ShopSize size)
{
    const Scenario scenario{u"report receipts: the year in the preview of a fresh process, "
                            u"until complete, then closed"_s,
                            {{Goal::Measure::Described, 0.0, u"memory held (figure below)"_s}},
                            smokeRun() ? 1 : 3};
    const int repetitions = repetitionsOf(scenario);
    auto held = std::make_shared<QStringList>();
    auto within = std::make_shared<bool>(true);
    addScenario(scenario, engine, size, nullptr, [engine, size, held, within, repetitions] {
        // On SQLite the child reads a copy of the shop of its own, made once, so that the
        // file this process holds open has no other process on it.
        static QTemporaryDir copies;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (engine == BenchEngine::Sqlite) {
            const QString copy = copies.filePath(u"shop_"_s + QString::number(size.articles) +
                                                 u'_' + QString::number(size.lines) + u".db");
            if (!QFile::exists(copy))
                execute(prepareConnection(), u"VACUUM INTO ?"_s, {copy});
            environment.insert(u"ZAZO_BENCH_DATA"_s, copies.path());
        }
        QProcess probe;
        probe.setProcessEnvironment(environment);
        probe.start(QCoreApplication::applicationFilePath(),
                    {u"--probe-preview-memory"_s, engineName(engine),
                     QString::number(size.articles), QString::number(size.lines)});
        if (!probe.waitForFinished(600000) || probe.exitCode() != 0)
            qFatal("the preview memory probe failed: %s", probe.readAllStandardError().constData());
        const QStringList figures =
            QString::fromUtf8(probe.readAllStandardOutput()).trimmed().split(u' ');
        if (figures.size() != 3)
            qFatal("the preview memory probe told nothing");
        *within = *within && figures.at(1).toDouble() <= 60.0 && figures.at(2).toDouble() <= 50.0;
        *held << figures.at(1) + u" / " + figures.at(2);
        if (held->size() < repetitions)
            return;
        addFigure(u"resident memory of a fresh process with the year's receipts (" + figures.at(0) +
                      u" pages) in the preview / once it is closed (MB), each run",
                  engine, size, held->join(u", "), u"≤ 60 MB open; ≤ 50 MB closed"_s, *within);
    });
}

} // namespace

void registerReportScenarios(BenchEngine engine)
{
    for (const ReportCase &report : reportCases())
        registerReport(engine, referenceSize(), report);
    registerPdfExport(engine, referenceSize());
    registerPagePainting(engine, referenceSize());
    registerPreviewMemory(engine, referenceSize());
}

int probePreviewMemory(BenchEngine engine, ShopSize size)
{
    openShop(engine, size);
    // The program's main window, as the till's process has it open.
    mdi();
    QPointer<ReportPreview> preview = completeReportShown(largestReport());
    const int pages = preview->model().pageCount();
    preview->showPage(pages / 2);
    preview->repaint();
    QCoreApplication::processEvents();
    const double open = residentMegabytes(false);
    closePreview(preview);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    std::printf("%d %.1f %.1f\n", pages, open, residentMegabytes(false));
    closeMainWindow();
    return 0;
}

} // namespace zazo::bench
