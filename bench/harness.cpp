/*
 * Runs the registered scenarios under Google Benchmark and writes their times, goals and verdicts
 * as a Markdown table. addScenario stores a row and registers a closure; when it runs, the closure
 * opens the shop, generating it if missing, and fills the row with floor and scenario times. After
 * all runs, runAll releases what scenarios kept and writes the table from the rows and the extra
 * figures. The open shop, the rows, the figures and the release hooks are globals shared by these
 * steps. Smoke mode and the engine choice must be set before scenarios are registered, because
 * sizes and engines are read then.
 */
#include "harness.h"

#include "data/connection.h"
#include "data/failure.h"
#include "data/recordset.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>

using namespace Qt::StringLiterals;

namespace zazo::bench {

namespace {

struct OpenShop
{
    BenchEngine engine;
    // -1 matches no real size, so the first openShop always opens.
    int articles = -1;
    int lines = -1;
};
OpenShop current;
bool smoke = false;
QString onlyEngine;
// Hooks stay registered for the whole run and are called at every change of shop, even before the
// first one, so each must cope with having nothing to release.
std::vector<std::function<void()>> releasers;

void releaseShop()
{
    for (const auto &release : releasers)
        release();
}

// One line of the second table, for values that are not a series of times. An empty `met` prints
// as a dash.
struct Figure
{
    QString what;
    QString engine;
    ShopSize size;
    QString value;
    QString goal;
    std::optional<bool> met;
};
std::vector<Figure> figures;

QString dataFolder()
{
    const QString folder = qEnvironmentVariable("ZAZO_BENCH_DATA", QStringLiteral("bench-data"));
    QDir().mkpath(folder);
    return folder;
}

// For example shop_100000_1000000. Letters are lower case because the name also goes unquoted into
// CREATE DATABASE, where PostgreSQL folds capitals, while the lookup in pg_database compares
// exactly.
QString shopName(ShopSize size)
{
    return u"shop_" + QString::number(size.articles) + u'_' + QString::number(size.lines);
}

ConnectionSettings postgresServer(const QString &database)
{
    ConnectionSettings s;
    s.driver = QStringLiteral("QPSQL");
    s.name = database;
    s.host = qEnvironmentVariable("ZAZO_TEST_PG_HOST");
    s.port = qEnvironmentVariableIntValue("ZAZO_TEST_PG_PORT");
    s.user = qEnvironmentVariable("ZAZO_TEST_PG_USER");
    return s;
}

// PostgreSQL shops live as long as the server does: created when missing.
// Runs work on the server's maintenance database, through a connection of its own.
void onPostgresServer(const std::function<void(QSqlQuery &)> &work)
{
    const QString admin = QStringLiteral("zazo_bench_admin");
    {
        QSqlDatabase db = Connection::add(postgresServer(QStringLiteral("postgres")), admin);
        if (!db.open())
            qFatal("cannot reach the PostgreSQL server: %s", qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        work(q);
        db.close();
    }
    // Must follow the inner block: Qt wants every QSqlDatabase and QSqlQuery on a connection gone
    // before the connection is removed.
    QSqlDatabase::removeDatabase(admin);
}

// Returns true only when the database was created by this call, which tells openShop to generate
// the shop. PostgreSQL has no CREATE DATABASE IF NOT EXISTS, so the catalogue is asked first.
bool createPostgresDatabase(const QString &name)
{
    bool created = false;
    onPostgresServer([&](QSqlQuery &q) {
        q.exec(u"SELECT 1 FROM pg_database WHERE datname = '" + name + u'\'');
        if (!q.next()) {
            if (!q.exec(u"CREATE DATABASE " + name))
                qFatal("cannot create %s: %s", qPrintable(name), qPrintable(q.lastError().text()));
            created = true;
        }
    });
    return created;
}

// A shop whose generation failed goes, so that the next run generates it again rather than
// measure half a shop.
void dropPostgresDatabase(const QString &name)
{
    onPostgresServer([&](QSqlQuery &q) { q.exec(u"DROP DATABASE IF EXISTS " + name); });
}

} // namespace

// Interpolates between the two nearest ranks; `fraction` runs from 0 to 1. For 10, 20, 30, 40 and
// 0.95 the position is 2.85, so the result is 30 + 10 * 0.85 = 38.5. The values are taken by copy,
// so sorting leaves the caller's run order alone. No values give 0.
double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const double position = fraction * static_cast<double>(values.size() - 1);
    const size_t below = static_cast<size_t>(std::floor(position));
    // Capped so that the last rank, reached with one value or a fraction of 1, does not read past
    // the end.
    const size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (position - std::floor(position));
}

namespace {

// One line of the main table: created at registration, filled while its benchmark runs, and read
// when the table is written.
struct Row
{
    Scenario scenario;
    QString engine;
    ShopSize size;
    std::vector<double> times;
    std::vector<double> floorTimes;
    // Why the scenario stopped short, when its work failed.
    QString failure;
    double median() const { return percentile(times, 0.5); }
    double p95() const { return percentile(times, 0.95); }
    double floorMedian() const { return percentile(floorTimes, 0.5); }
    // A scenario left out by a benchmark filter has neither times nor a failure, and so gets no
    // line in the table.
    bool measured() const { return !times.empty() || !failure.isEmpty(); }
};
// A deque, because push_back leaves the addresses of its elements valid: each registered closure
// keeps a pointer to its row while later rows are added. A vector would move them.
std::deque<Row> rows;

// The same scenario on the same engine at the smallest size measured.
const Row *smallestOf(const Row &row)
{
    // A smaller catalogue first, then fewer lines in the same catalogue.
    const auto smaller = [](ShopSize a, ShopSize b) {
        return a.articles != b.articles ? a.articles < b.articles : a.lines < b.lines;
    };
    // Stays null when the row is itself the smallest one measured, and then no growth can be
    // given. A row never matches itself, since the comparison is strict.
    const Row *smallest = nullptr;
    for (const Row &candidate : rows)
        if (candidate.measured() && candidate.scenario.name == row.scenario.name &&
            candidate.engine == row.engine && smaller(candidate.size, row.size) &&
            (!smallest || smaller(candidate.size, smallest->size)))
            smallest = &candidate;
    return smallest;
}

QString sizeText(ShopSize size)
{
    return QString::number(size.articles) + u" art. / " + QString::number(size.lines) + u" lines";
}

QString number(double value, int decimals = 3)
{
    return QString::number(value, 'f', decimals);
}

QString ratioText(double numerator, double denominator)
{
    // A zero denominator prints a dash, so nothing is divided by zero.
    return denominator > 0.0 ? number(numerator / denominator, 2) : QStringLiteral("—");
}

// Whether the row meets one goal; nothing when the times cannot tell.
std::optional<bool> judge(const Row &row, const Goal &goal)
{
    const Row *smaller = smallestOf(row);
    switch (goal.measure) {
    case Goal::Measure::Median:
        return row.median() <= goal.limit;
    case Goal::Measure::P95:
        return row.p95() <= goal.limit;
    case Goal::Measure::RatioToFloor:
        // Without a floor time above zero there is no ratio to judge. Otherwise the limit is a
        // factor: with a limit of 1.5 and a floor median of 4 ms, a median up to 6 ms meets the
        // goal.
        if (row.floorTimes.empty() || row.floorMedian() <= 0.0)
            return std::nullopt;
        return row.median() <= goal.limit * row.floorMedian();
    case Goal::Measure::RatioToFloorP95:
        if (row.floorTimes.empty())
            return std::nullopt;
        return row.p95() <= goal.limit * percentile(row.floorTimes, 0.95);
    case Goal::Measure::Growth:
        // Growth needs a smaller size measured in the same run; a filter that leaves it out gives
        // a dash, not a miss.
        if (!smaller)
            return std::nullopt;
        return row.median() <= goal.limit * smaller->median();
    case Goal::Measure::GrowthP95:
        if (!smaller)
            return std::nullopt;
        return row.p95() <= goal.limit * smaller->p95();
    // Described goals have only a text for the table and no verdict.
    case Goal::Measure::Described:
        break;
    }
    return std::nullopt;
}

QString verdictText(std::optional<bool> met)
{
    return met ? (*met ? QStringLiteral("met") : QStringLiteral("**missed**"))
               : QStringLiteral("—");
}

void writeTable(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return;
    }
    QTextStream out(&file);
    out << "| Scenario | Engine | Size | Runs | Median (ms) | p95 (ms) | Max (ms) | Floor, run in "
           "the same "
           "loop | Floor median / p95 (ms) | Ratio to floor (median / p95) | Growth from smaller "
           "size "
           "(median / p95) | Goal | Met |\n"
           "|---|---|---|---:|---:|---:|---:|---|---:|---:|---:|---|---|\n";
    for (const Row &row : rows) {
        if (!row.measured())
            continue;
        const bool hasFloor = !row.floorTimes.empty();
        // A floor that no goal is held against is shown for what it costs, not as a ratio.
        const bool judgedByRatio =
            hasFloor && std::any_of(row.scenario.goals.cbegin(), row.scenario.goals.cend(),
                                    [](const Goal &goal) {
                                        return goal.measure == Goal::Measure::RatioToFloor ||
                                               goal.measure == Goal::Measure::RatioToFloorP95;
                                    });
        const Row *smaller = smallestOf(row);
        QStringList goals;
        QStringList verdicts;
        for (const Goal &goal : row.scenario.goals) {
            goals << goal.text;
            // A failed scenario shows its message in place of each verdict, even when the times
            // taken before the failure would have met the goal.
            verdicts << (row.failure.isEmpty() ? verdictText(judge(row, goal))
                                               : u"**failed**: "_s + row.failure);
        }
        // A scenario that failed before its first time has an empty list, where max_element would
        // return the end, so the maximum is printed as 0.
        out << "| " << row.scenario.name << " | " << row.engine << " | " << sizeText(row.size)
            << " | " << row.times.size() << " | " << number(row.median()) << " | "
            << number(row.p95()) << " | "
            << number(row.times.empty() ? 0.0
                                        : *std::max_element(row.times.cbegin(), row.times.cend()))
            << " | " << (hasFloor ? row.scenario.floor.name : u"—"_s) << " | "
            << (hasFloor
                    ? number(row.floorMedian()) + u" / " + number(percentile(row.floorTimes, 0.95))
                    : u"—"_s)
            << " | "
            << (judgedByRatio ? ratioText(row.median(), row.floorMedian()) + u" / " +
                                    ratioText(row.p95(), percentile(row.floorTimes, 0.95))
                              : u"—"_s)
            << " | "
            << (smaller ? ratioText(row.median(), smaller->median()) + u" / " +
                              ratioText(row.p95(), smaller->p95())
                        : u"—"_s)
            << " | " << goals.join(u"; ") << " | " << verdicts.join(u"; ") << " |\n";
    }
    if (figures.empty())
        return;
    out << "\n| Figure | Engine | Size | Value | Goal | Met |\n|---|---|---|---:|---|---|\n";
    for (const Figure &figure : figures)
        out << "| " << figure.what << " | " << figure.engine << " | " << sizeText(figure.size)
            << " | " << figure.value << " | " << figure.goal << " | " << verdictText(figure.met)
            << " |\n";
}

} // namespace

QString engineName(BenchEngine engine)
{
    return engine == BenchEngine::Postgres ? QStringLiteral("postgres") : QStringLiteral("sqlite");
}

// PostgreSQL counts only when its host variable is set. An unknown engine name, or postgres
// without a host, gives an empty list, and then no scenario is registered.
QList<BenchEngine> availableEngines()
{
    QList<BenchEngine> engines;
    if (onlyEngine.isEmpty() || onlyEngine == engineName(BenchEngine::Sqlite))
        engines << BenchEngine::Sqlite;
    if ((onlyEngine.isEmpty() || onlyEngine == engineName(BenchEngine::Postgres)) &&
        !qEnvironmentVariable("ZAZO_TEST_PG_HOST").isEmpty())
        engines << BenchEngine::Postgres;
    return engines;
}

// Makes the given shop the open one, and returns at once when it already is. A missing shop is
// generated first; then every shop is put in order and reopened with the settings the scenarios
// use. Failures end the process.
void openShop(BenchEngine engine, ShopSize size)
{
    if (current.engine == engine && current.articles == size.articles &&
        current.lines == size.lines)
        return;
    // Widgets kept from the previous shop must go before the connection under them changes.
    releaseShop();
    bool fresh = false;
    ConnectionSettings settings;
    if (engine == BenchEngine::Sqlite) {
        settings.driver = QStringLiteral("QSQLITE");
        settings.name = QDir(dataFolder()).filePath(shopName(size) + u".db");
        // Asked before connecting, because opening an SQLite database creates the file and would
        // hide that it was missing.
        fresh = !QFileInfo::exists(settings.name);
    } else {
        const QString name = u"zazo_bench_" + shopName(size);
        fresh = createPostgresDatabase(name);
        settings = postgresServer(name);
    }
    try {
        // Generating a shop and its maintenance are statements over a million rows, longer
        // than a till lets one statement take; the scenarios then run as a till does.
        ConnectionSettings preparing = settings;
        preparing.statementTimeout = 3600;
        Connection::create(preparing);
        if (fresh) {
            std::fprintf(stderr, "generating %s on %s...\n", qPrintable(sizeText(size)),
                         qPrintable(engineName(engine)));
            generateShop(prepareConnection(), size);
        }
        // Measured as a till leaves its shop after a clean close, the write-ahead log copied
        // back into the file: a generation or a run that ended without closing leaves the
        // log behind, and every page read would look for the page in it first.
        if (engine == BenchEngine::Sqlite) {
            // The query lives only in this block, so it is gone before Connection::close below.
            QSqlQuery checkpoint(prepareConnection());
            if (!checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")))
                qFatal("cannot checkpoint the shop: %s", qPrintable(checkpoint.lastError().text()));
        } else {
            // As a shop's server stands after its nightly maintenance: the planner's
            // statistics read and the tables' dead rows gone, not autovacuum busy with a
            // shop just generated.
            QSqlQuery vacuum(prepareConnection());
            // PostgreSQL refuses VACUUM inside a transaction block, so it is sent on its own.
            if (!vacuum.exec(QStringLiteral("VACUUM ANALYZE")))
                qFatal("cannot vacuum the shop: %s", qPrintable(vacuum.lastError().text()));
        }
        Connection::close();
        // Opened again with `settings`, which leaves out the long statement timeout of the
        // preparation.
        Connection::open(settings);
    } catch (const Failure &failure) {
        // Only a shop created in this call is removed; one from an earlier run keeps its data.
        if (fresh) {
            // Closed first, since PostgreSQL does not drop a database that still has sessions.
            Connection::close();
            if (engine == BenchEngine::Sqlite)
                QFile::remove(settings.name);
            else
                dropPostgresDatabase(settings.name);
        }
        qFatal("cannot prepare the shop: %s", failure.what());
    }
    // Set last, so `current` names a shop only once it is fully prepared.
    current = {engine, size.articles, size.lines};
}

// Nothing is measured here: the closure runs later, from runAll. `prepare` runs untimed before
// each repetition and `finish` once after the last; both may be empty.
void addScenario(const Scenario &scenario, BenchEngine engine, ShopSize size,
                 std::function<void()> prepare, std::function<void()> operation,
                 std::function<void()> finish)
{
    rows.push_back({scenario, engineName(engine), size, {}, {}, {}});
    Row *row = &rows.back();
    const QString key = scenario.name + u'/' + row->engine + u'/' + QString::number(size.articles) +
                        u'/' + QString::number(size.lines);
    const std::string name = key.toStdString();
    benchmark::RegisterBenchmark(
        name.c_str(),
        [row, name, engine, size, prepare, operation, finish](benchmark::State &state) {
            openShop(engine, size);
            const int repetitions = repetitionsOf(row->scenario);
            // Iterations(1) gives a single pass, with the repetitions inside it. The framework's
            // own time therefore also covers floors and preparation; the table uses the times kept
            // in the row.
            for (auto _ : state) {
                // A failure ends this scenario, with its message in the table; the others
                // still run.
                try {
                    for (int i = 0; i < repetitions; ++i) {
                        // The floor runs right before each repetition, so both series meet the
                        // same state of the machine. It comes ahead of `prepare`, so it cannot
                        // disturb what that sets up.
                        if (row->scenario.floor.measure)
                            row->floorTimes.push_back(row->scenario.floor.measure());
                        if (prepare)
                            prepare();
                        row->times.push_back(millisecondsOf(operation));
                    }
                    if (finish)
                        finish();
                } catch (const std::exception &error) {
                    // Times already recorded stay in the row, and the table shows them beside the
                    // message.
                    row->failure = QString::fromLocal8Bit(error.what());
                    std::fprintf(stderr, "%s failed: %s\n", name.c_str(), error.what());
                    state.SkipWithError(error.what());
                }
            }
            state.counters["median_ms"] = row->median();
            state.counters["p95_ms"] = row->p95();
            if (!row->floorTimes.empty())
                state.counters["floor_ms"] = row->floorMedian();
        })
        ->Iterations(1)
        ->Repetitions(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

// An exception from `work` passes through, so a failed run adds no time.
double millisecondsOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Smoke runs cut 120 repetitions to 3 but leave 1 at 1. Scenarios that act on their last
// repetition must take the count from here.
int repetitionsOf(const Scenario &scenario)
{
    return smoke ? std::min(3, scenario.repetitions) : scenario.repetitions;
}

void whenShopCloses(std::function<void()> release)
{
    releasers.push_back(std::move(release));
}

void addFigure(const QString &what, BenchEngine engine, ShopSize size, const QString &value,
               const QString &goal, std::optional<bool> met)
{
    figures.push_back({what, engineName(engine), size, value, goal, met});
}

// Reads the process's memory from Linux's /proc, the peak or the present value. Returns 0 when the
// file cannot be opened or lacks the entry.
double residentMegabytes(bool peak)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0.0;
    const QByteArray key = peak ? QByteArrayLiteral("VmHWM:") : QByteArrayLiteral("VmRSS:");
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').constFirst().toDouble() / 1024.0;
    }
    return 0.0;
}

bool smokeRun()
{
    return smoke;
}

ShopSize referenceSize()
{
    return smoke ? ShopSize{300, 3000} : ShopSize{100000, 1000000};
}

// The same number of articles as the reference size with fewer lines, so growth between the two
// comes from the lines alone.
ShopSize smallSize()
{
    return smoke ? ShopSize{300, 1000} : ShopSize{100000, 1000};
}

ShopSize openingSmallSize()
{
    return smoke ? ShopSize{300, 1000} : ShopSize{100000, 10000};
}

// Ten times the articles of the reference size, with few lines, so the catalogue is what weighs.
ShopSize largeCatalogueSize()
{
    return smoke ? ShopSize{3000, 1000} : ShopSize{1000000, 1000};
}

// Sends printouts and backups into the given folder. The settings store must have been initialised
// before.
void useBenchSettings(const QString &folder)
{
    QSettings &store = AppSettings::store();
    const QDir dir(folder);
    store.setValue(u"files/receipt"_s, dir.filePath(u"racun.txt"_s));
    store.setValue(u"files/closing"_s, dir.filePath(u"zakljucak.txt"_s));
    store.setValue(u"backup/folder"_s, dir.filePath(u"kopije"_s));
    store.setValue(u"backup/keep"_s, 1);
}

void selectEngine(const QString &name)
{
    // Kept unchecked; availableEngines compares it with the known names.
    onlyEngine = name;
}

int runAll(int argc, char **argv, const QString &outputPath)
{
    // A message box would wait for a click that never comes: it is noted and closed.
    QTimer boxes;
    boxes.setInterval(100);
    // The timer also fires inside a message box's own event loop, which is what lets it close a
    // box that blocks a scenario. Other modal dialogs fail the cast and are left open.
    QObject::connect(&boxes, &QTimer::timeout, [] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        std::fprintf(stderr, "message box closed: %s | %s\n", qPrintable(box->windowTitle()),
                     qPrintable(box->text()));
        box->accept();
    });
    boxes.start();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Done while QApplication still exists: widgets held in globals would otherwise be destroyed
    // after it, at exit.
    releaseShop();
    writeTable(outputPath);
    return 0;
}

void setSmokeRun(bool on)
{
    // Must come before registration: the shop sizes are chosen when scenarios are registered.
    smoke = on;
}

} // namespace zazo::bench
