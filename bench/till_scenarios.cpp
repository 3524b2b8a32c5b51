#include "scenarios.h"

#include "app/frmmdi.h"
#include "data/backup.h"
#include "data/connection.h"
#include "data/recordset.h"
#include "data/transactionguard.h"
#include "fakeprocessor.h"
#include "fiscal/httpexchange.h"
#include "floors.h"
#include "till/frmzazo.h"
#include "till/receiptstore.h"
#include "till/receipttext.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace zazo::bench {

// The main window of the program, opened once per shop and let go before the next one.
std::unique_ptr<FrmMDI> mainWindow;

void closeMainWindow()
{
    if (!mainWindow)
        return;
    mainWindow->unloadChildWindows();
    mainWindow.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

FrmMDI &mdi()
{
    static const bool released = [] {
        whenShopCloses(closeMainWindow);
        return true;
    }();
    Q_UNUSED(released)
    if (!mainWindow) {
        mainWindow = std::make_unique<FrmMDI>();
        mainWindow->show();
    }
    return *mainWindow;
}

namespace {

// The till as the menu opens it, with the first generated operator signed in.
FrmZazo &openTill()
{
    auto *till = qobject_cast<FrmZazo *>(mdi().childWindow(u"frmZazo"_s));
    if (!till)
        till = qobject_cast<FrmZazo *>(mdi().openChildWindow(u"frmZazo"_s));
    if (!till)
        qFatal("the till did not open");
    if (till->operatorFlag().isEmpty()) {
        control<QLineEdit>(*till, u"txtOperater"_s)->setText(u"1"_s);
        till->checkOperator();
    }
    return *till;
}

// A field given the keyboard, as the cashier's touch gives it, its text selected so that
// what is typed replaces it.
void focusField(QLineEdit *field)
{
    if (!field->hasFocus()) {
        QApplication::setActiveWindow(field->window());
        field->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
    }
    field->selectAll();
}

// Code, Enter, quantity, Enter, typed as key events the way the cashier types them; done
// when the line is stored and the grid has painted it.
void enterLine(FrmZazo &till, const QString &code)
{
    auto *grid = control<QTableWidget>(till, u"MSFlexGrid1"_s);
    const int rowsBefore = grid->rowCount();
    auto *sifra = control<QLineEdit>(till, u"txtSifra"_s);
    auto *kolicina = control<QLineEdit>(till, u"txtKolicina"_s);
    focusField(sifra);
    QTest::keyClicks(sifra, code);
    QTest::keyClick(sifra, Qt::Key_Return);
    focusField(kolicina);
    QTest::keyClicks(kolicina, u"1"_s);
    QTest::keyClick(kolicina, Qt::Key_Return);
    grid->viewport()->repaint();
    if (grid->rowCount() != rowsBefore + 1)
        qFatal("the line of %s was not shown", qPrintable(code));
}

// Articles entered one after another, each a new line of the receipt.
QString nextArticle(ShopSize size)
{
    static int n = 0;
    n = n % size.articles + 1;
    return articleCode(n);
}

// SQLite counts the rows each statement steps through in a full table scan; the till's
// statements that scanned Stavke while it opened.
QStringList sqliteScansOfStavke(const std::function<void()> &work)
{
    QStringList scans;
    const QVariant handle = prepareConnection().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        qFatal("no SQLite handle");
    sqlite3 *db = *static_cast<sqlite3 *const *>(handle.data());
    auto trace = [](unsigned, void *context, void *statement, void *) -> int {
        auto *stmt = static_cast<sqlite3_stmt *>(statement);
        if (sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1) > 0) {
            const QString sql = QString::fromUtf8(sqlite3_sql(stmt));
            if (sql.contains(u"Stavke", Qt::CaseInsensitive))
                static_cast<QStringList *>(context)->append(sql);
        }
        return 0;
    };
    sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, trace, &scans);
    work();
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    return scans;
}

// PostgreSQL counts sequential scans per table; the server takes this session's counts in
// once the session is idle after a statement that asks for it.
qint64 postgresScansOfStavke()
{
    QSqlQuery query(prepareConnection());
    query.exec(u"SELECT pg_stat_force_next_flush()"_s);
    query.exec(u"SELECT seq_scan FROM pg_stat_user_tables WHERE relname = 'stavke'"_s);
    return query.next() ? query.value(0).toLongLong() : -1;
}

void checkOpeningScans(BenchEngine engine, ShopSize size)
{
    mdi().unloadChildWindows();
    QString found;
    if (engine == BenchEngine::Sqlite) {
        const QStringList scans = sqliteScansOfStavke([] { openTill(); });
        found = scans.isEmpty() ? u"none"_s : scans.join(u"; ");
    } else {
        const qint64 before = postgresScansOfStavke();
        openTill();
        found = QString::number(postgresScansOfStavke() - before);
    }
    addFigure(u"full scans of Stavke while the till opens"_s, engine, size, found, u"none"_s,
              found == u"none" || found == u"0");
    mdi().unloadChildWindows();
}

const QList<Goal> lineGoals{
    {Goal::Measure::P95, 20.0, u"p95 ≤ 20 ms"_s},
    {Goal::Measure::RatioToFloorP95, 4.0, u"p95 ≤ 4× one commit's"_s},
    {Goal::Measure::GrowthP95, 1.3, u"1 000 000 lines: p95 ≤ 1.3× the p95 at 1 000 lines"_s},
};

void registerLineEntry(BenchEngine engine, ShopSize size)
{
    addScenario(
        {u"till: line entry (code, Enter, quantity, Enter)"_s, lineGoals, 100, commitFloor()},
        engine, size, [] { openTill(); }, [size] { enterLine(openTill(), nextArticle(size)); });
}

// A line entered while the copy after a closing runs on the backup thread (SQLite only: a
// PostgreSQL server makes its own copies), against a line entered just before with no copy
// running. Each repetition starts a copy of the shop and waits for it to end before the
// next one's line without it.
void registerLineDuringBackup(BenchEngine engine, ShopSize size)
{
    if (engine != BenchEngine::Sqlite)
        return;
    static QObject receiver;
    constexpr unsigned long backupLead = 30; // ms
    // A copy that failed ends the scenario, its message in the table: the lines still went
    // in, but what they were measured against is not what the till does.
    auto failed = std::make_shared<QString>();
    const auto noFailure = [failed] {
        QCoreApplication::processEvents();
        if (!failed->isEmpty())
            throw std::runtime_error("the backup failed: " + failed->toStdString());
    };
    const Scenario scenario{
        u"till: line entry while the closing's backup runs (code, Enter, quantity, Enter)"_s,
        {{Goal::Measure::RatioToFloorP95, 1.3, u"p95 ≤ 1.3× the p95 of a line without it"_s}},
        50,
        {u"a line entered with no backup running"_s, [size, noFailure] {
             backupThreads().waitForDone();
             noFailure();
             // The same pause before the line as the one with the copy has.
             QThread::msleep(backupLead);
             FrmZazo &till = openTill();
             return millisecondsOf([&] { enterLine(till, nextArticle(size)); });
         }}};
    addScenario(
        scenario, engine, size,
        [failed] {
            startBackupAfterClosing(prepareConnection(), 1, QDate::currentDate(), &receiver,
                                    [failed](const std::optional<Failure> &failure) {
                                        if (failure)
                                            *failed = failure->description();
                                    });
            // Under way: its connection opened and the copy begun.
            QThread::msleep(backupLead);
        },
        [size] { enterLine(openTill(), nextArticle(size)); },
        [] {
            // The last copy ended and the lines written beside it put into the file, as the
            // scenarios after this one find the shop; untimed, as the copy takes seconds.
            backupThreads().waitForDone();
            execute(prepareConnection(), u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
        });
}

// A touch of an article button of the first category's board: the article's line on the
// receipt grows by one, as at a busy counter the same few buttons are touched again.
void registerArticleTouch(BenchEngine engine, ShopSize size)
{
    addScenario(
        {u"till: article button touch, until the grid has painted"_s, lineGoals, 100,
         commitFloor()},
        engine, size,
        [] {
            FrmZazo &till = openTill();
            if (till.boardCategory() != u"1")
                till.categoryButton_Click(1);
        },
        [] {
            static int slot = 0;
            slot = slot % 12 + 1;
            FrmZazo &till = openTill();
            QTest::mouseClick(control<QPushButton>(till, u"Command"_s + QString::number(10 + slot)),
                              Qt::LeftButton);
            control<QTableWidget>(till, u"MSFlexGrid1"_s)->viewport()->repaint();
            if (control<QLineEdit>(till, u"txtSifra"_s)->text() !=
                u'1' + QString::number(slot).rightJustified(2, u'0'))
                qFatal("the article button did not sell its article");
        });
}

// Everything the window has to show, painted: posted events delivered, then the whole
// main window with the till and its board drawn.
void paintUntilIdle()
{
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(mdi().grab());
    QCoreApplication::processEvents();
}

void registerOpening(BenchEngine engine, ShopSize size)
{
    auto checked = std::make_shared<bool>(false);
    addScenario(
        {u"till: opening, painted (numbering, grid, seller, board)"_s,
         {{Goal::Measure::GrowthP95, 1.5, u"1 000 000 lines: p95 ≤ 1.5× the p95 at 10 000 lines"_s},
          {Goal::Measure::Described, 0.0, u"no full scan of Stavke (figure below)"_s}},
         50},
        engine, size,
        [engine, size, checked] {
            if (!*checked) {
                *checked = true;
                checkOpeningScans(engine, size);
            }
            mdi().unloadChildWindows();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            paintUntilIdle();
        },
        [] {
            benchmark::DoNotOptimize(mdi().openChildWindow(u"frmZazo"_s));
            paintUntilIdle();
        });
}

// A document of its own for the closing and the receipt, far above the generated ones:
// 5 000 lines in receipts of 50.
constexpr int closingDocument = 32001;
constexpr int closingLines = 5000;
constexpr int receiptLines = 50;

void ensureClosingDocument()
{
    const QSqlDatabase db = prepareConnection();
    const RecordSet count = RecordSet::open(
        db, u"SELECT COUNT(*) AS n FROM Stavke WHERE BrDok = ?"_s, {closingDocument});
    if (count.value(u"n"_s).toInt() == closingLines)
        return;
    TransactionGuard writing(db);
    execute(db, u"DELETE FROM Stavke WHERE BrDok = ?"_s, {closingDocument});
    QSqlQuery insert(db);
    insert.prepare(u"INSERT INTO Stavke (BrDok, BrBlok, BrStavka, Datum, Vrijeme, SifArt, "
                   u"Kolicina, CijenaJed, CijenaSaPDV, StopaPDV, Odobren, Operater, Prodavac, "
                   u"IznosGotovina, IznosKartica, IznosCek, IznosVirman) VALUES (?, ?, ?, ?, ?, "
                   u"?, 2, 1.5, 3, 17, '', 'Operater 1', '1', 1, 0, 0, 0)"_s);
    for (int line = 0; line < closingLines; ++line) {
        insert.addBindValue(closingDocument);
        insert.addBindValue(1 + line / receiptLines);
        insert.addBindValue(1 + line % receiptLines);
        insert.addBindValue(QDate::currentDate());
        insert.addBindValue(QTime(12, 0));
        insert.addBindValue(articleCode(1 + line));
        if (!insert.exec())
            qFatal("cannot write the closing document");
    }
    writing.commit();
}

// The real day closing at the till, as the cashier sees it: the confirmation word typed,
// the confirming button touched, until the till stands painted on the next document. The
// backup it starts runs behind it and is waited for before the next repetition.
void registerClosing(BenchEngine engine, ShopSize size)
{
    addScenario(
        {u"till: day closing of a 5 000-line document, as the cashier sees it (cmdZakljucak)"_s,
         {{Goal::Measure::P95, 200.0, u"p95 ≤ 200 ms"_s}},
         50,
         queryFloor(u"the document's lines read"_s,
                    u"SELECT SifArt, BrDok, BrBlok, BrStavka, Datum, Kolicina, CijenaSaPDV, "
                    u"Odobren, Vrijeme, CijenaJed FROM Stavke WHERE BrDok = "_s +
                        QString::number(closingDocument) + u" ORDER BY BrDok, BrBlok, BrStavka")},
        engine, size,
        [] {
            backupThreads().waitForDone();
            ensureClosingDocument();
            // The closing document is the open one the till stands on: lines the till
            // scenarios sold after it are let go.
            execute(prepareConnection(), u"DELETE FROM Stavke WHERE BrDok > ?"_s,
                    {closingDocument});
            execute(prepareConnection(), u"UPDATE Stavke SET Odobren = '' WHERE BrDok = ?"_s,
                    {closingDocument});
            mdi().unloadChildWindows();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            FrmZazo &till = openTill();
            if (control<QLineEdit>(till, u"txtBrdok"_s)->text() != QString::number(closingDocument))
                qFatal("the till does not stand on the closing document");
            paintUntilIdle();
        },
        [] {
            FrmZazo &till = openTill();
            control<QLineEdit>(till, u"txtOperater"_s)->setText(u"z"_s);
            control<QPushButton>(till, u"cmdZakljucak"_s)->click();
            paintUntilIdle();
            if (control<QLineEdit>(till, u"txtBrdok"_s)->text() == QString::number(closingDocument))
                qFatal("the document was not closed");
        });
}

void registerReceiptPrinting(BenchEngine engine, ShopSize size)
{
    addScenario(
        {u"till: receipt text of 50 lines (read and lay out)"_s,
         {{Goal::Measure::P95, 50.0, u"p95 ≤ 50 ms"_s}},
         50},
        engine, size, [] { ensureClosingDocument(); },
        [] {
            ReceiptText receipt;
            receipt.documentNumber = closingDocument;
            receipt.receiptNumber = 1;
            receipt.date = QDate::currentDate();
            receipt.timeOfDay = QTime::currentTime();
            receipt.paidText = u"100"_s;
            receipt.items =
                till::receiptLines(prepareConnection(), QString::number(closingDocument), u"1"_s)
                    .items;
            benchmark::DoNotOptimize(receipt.text());
        });
}

// A receipt of five lines printed with the print button, the way the cashier waits for it:
// the click to the printed receipt and the till standing on the next one. Each repetition
// prints one receipt without fiscalization (untimed by the harness, timed here) and one
// fiscalized by a processor on the loopback; the processor's bare HTTP round trip is the
// floor, measured in the same loop.
void registerFiscalPrinting(BenchEngine engine, ShopSize size)
{
    struct Times
    {
        std::unique_ptr<FakeProcessor> processor;
        std::vector<double> plain;
        std::vector<double> fiscal;
    };
    auto times = std::make_shared<Times>();
    const auto processorUrl = [times] {
        if (!times->processor)
            times->processor = std::make_unique<FakeProcessor>();
        return times->processor->url();
    };
    const auto enterFiveLines = [size](bool fiscal, const QString &url) {
        QSettings &settings = AppSettings::store();
        settings.setValue(u"fiscal/mode"_s, fiscal ? u"taxcore"_s : u"none"_s);
        settings.setValue(u"fiscal/url"_s, url);
        FrmZazo &till = openTill();
        till.startFiscalization();
        control<QLineEdit>(till, u"txtOperater"_s)->setText(u"1"_s);
        till.checkOperator();
        for (int line = 0; line < 5; ++line)
            enterLine(till, nextArticle(size));
        return &till;
    };
    const auto clickPrint = [](FrmZazo &till) {
        control<QPushButton>(till, u"CmdStampa"_s)->click();
        paintUntilIdle();
        if (control<QTableWidget>(till, u"MSFlexGrid1"_s)->rowCount() != 1)
            qFatal("the receipt was not printed");
    };
    const Scenario scenario{
        u"till: print click to printed receipt, fiscalized (5 lines, local processor)"_s,
        {{Goal::Measure::Described, 0.0, u"fiscalizing adds ≤ 30 ms p95 (figure below)"_s}},
        50,
        {u"bare HTTP round trip to the processor"_s, [processorUrl] {
             fiscal::HttpRequest request;
             request.method = "GET";
             request.url = QUrl(processorUrl() + u"/api/v3/attention"_s);
             return millisecondsOf([&] { fiscal::exchangeOnce(request, 5000); });
         }}};
    addScenario(
        scenario, engine, size,
        [times, processorUrl, enterFiveLines, clickPrint] {
            FrmZazo *till = enterFiveLines(false, {});
            times->plain.push_back(millisecondsOf([&] { clickPrint(*till); }));
            enterFiveLines(true, processorUrl());
        },
        [times, clickPrint] {
            FrmZazo &till = openTill();
            times->fiscal.push_back(millisecondsOf([&] { clickPrint(till); }));
        },
        [times, engine, size] {
            const double added = percentile(times->fiscal, 0.95) - percentile(times->plain, 0.95);
            addFigure(u"fiscalizing's addition to printing, p95 fiscal − p95 plain (ms)"_s, engine,
                      size,
                      QString::number(added, 'f', 1) + u" (p95 "_s +
                          QString::number(percentile(times->fiscal, 0.95), 'f', 1) + u" − "_s +
                          QString::number(percentile(times->plain, 0.95), 'f', 1) + u')',
                      u"≤ 30 ms"_s, added <= 30.0);
            AppSettings::store().setValue(u"fiscal/mode"_s, u"none"_s);
            openTill().startFiscalization();
        });
}

void registerPeakMemory(BenchEngine engine, ShopSize size)
{
    auto peaks = std::make_shared<QStringList>();
    const Scenario scenario{
        u"till: start in a fresh process, 50 lines entered"_s,
        {{Goal::Measure::Described, 0.0, u"peak memory ≤ 150 MB (figure below)"_s}},
        3};
    const int repetitions = repetitionsOf(scenario);
    addScenario(scenario, engine, size, nullptr, [engine, size, peaks, repetitions] {
        QProcess probe;
        probe.start(QCoreApplication::applicationFilePath(),
                    {u"--probe-till-memory"_s, engineName(engine), QString::number(size.articles),
                     QString::number(size.lines)});
        if (!probe.waitForFinished(600000) || probe.exitCode() != 0)
            qFatal("the till memory probe failed: %s", probe.readAllStandardError().constData());
        *peaks << QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
        if (peaks->size() == repetitions) {
            const bool within = std::all_of(peaks->cbegin(), peaks->cend(), [](const QString &mb) {
                return mb.toDouble() <= 150.0;
            });
            addFigure(u"peak resident memory of the till (VmHWM, MB), each run"_s, engine, size,
                      peaks->join(u", "), u"≤ 150 MB"_s, within);
        }
    });
}

} // namespace

void registerTillScenarios(BenchEngine engine)
{
    registerLineDuringBackup(engine, referenceSize());
    for (ShopSize size : {smallSize(), referenceSize()}) {
        registerLineEntry(engine, size);
        registerArticleTouch(engine, size);
    }
    for (ShopSize size : {openingSmallSize(), referenceSize()})
        registerOpening(engine, size);
    registerClosing(engine, referenceSize());
    registerReceiptPrinting(engine, referenceSize());
    registerFiscalPrinting(engine, referenceSize());
    registerPeakMemory(engine, referenceSize());
}

int probeTillMemory(BenchEngine engine, ShopSize size)
{
    openShop(engine, size);
    FrmZazo &till = openTill();
    for (int line = 1; line <= 50; ++line)
        enterLine(till, articleCode(line));
    QCoreApplication::processEvents();
    std::printf("%.1f\n", residentMegabytes(true));
    // Leaving the till deletes the receipt it was entering.
    mainWindow.reset();
    return 0;
}

} // namespace zazo::bench
