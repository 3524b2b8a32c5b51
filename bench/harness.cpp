#include "harness.h"

#include "data/connection.h"
#include "data/failure.h"
#include "data/recordset.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace zazo::bench {

namespace {

struct OpenShop
{
    BenchEngine engine;
    int articles = -1;
    int lines = -1;
};
OpenShop current;
bool smoke = false;
std::vector<std::function<void()>> releasers;

void releaseShop()
{
    for (const auto &release : releasers)
        release();
}

struct Figure
{
    QString what;
    QString engine;
    ShopSize size;
    QString value;
    QString goal;
};
std::vector<Figure> figures;

QString dataFolder()
{
    const QString folder = qEnvironmentVariable("ZAZO_BENCH_DATA", QStringLiteral("bench-data"));
    QDir().mkpath(folder);
    return folder;
}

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
bool createPostgresDatabase(const QString &name)
{
    const QString admin = QStringLiteral("zazo_bench_admin");
    bool created = false;
    {
        QSqlDatabase db = Connection::add(postgresServer(QStringLiteral("postgres")), admin);
        if (!db.open())
            qFatal("cannot reach the PostgreSQL server: %s", qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        q.exec(u"SELECT 1 FROM pg_database WHERE datname = '" + name + u'\'');
        if (!q.next()) {
            if (!q.exec(u"CREATE DATABASE " + name))
                qFatal("cannot create %s: %s", qPrintable(name), qPrintable(q.lastError().text()));
            created = true;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(admin);
    return created;
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const double position = fraction * static_cast<double>(values.size() - 1);
    const size_t below = static_cast<size_t>(std::floor(position));
    const size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (position - std::floor(position));
}

struct Row
{
    Scenario scenario;
    QString engine;
    ShopSize size;
    double median = 0.0;
    double p95 = 0.0;
    bool measured = false;
};
std::vector<Row> rows;

// The same scenario on the same engine at the smallest size measured.
const Row *smallestOf(const Row &row)
{
    const Row *smallest = nullptr;
    for (const Row &candidate : rows)
        if (candidate.measured && candidate.scenario.name == row.scenario.name &&
            candidate.engine == row.engine && candidate.size.lines < row.size.lines &&
            (!smallest || candidate.size.lines < smallest->size.lines))
            smallest = &candidate;
    return smallest;
}

QString sizeText(ShopSize size)
{
    return QString::number(size.articles) + u" art. / " + QString::number(size.lines) + u" lines";
}

class TableReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Aggregate)
                continue;
            const QString name = QString::fromStdString(run.run_name.function_name);
            const double ms = run.GetAdjustedRealTime() * toMilliseconds(run.time_unit);
            for (Row &row : rows) {
                if (key(row) != name)
                    continue;
                row.measured = true;
                if (run.aggregate_name == "median")
                    row.median = ms;
                else if (run.aggregate_name == "p95")
                    row.p95 = ms;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    static QString key(const Row &row)
    {
        return row.scenario.name + u'/' + row.engine + u'/' + QString::number(row.size.articles) +
               u'/' + QString::number(row.size.lines);
    }

private:
    static double toMilliseconds(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kNanosecond:
            return 1e-6;
        case benchmark::kMicrosecond:
            return 1e-3;
        case benchmark::kMillisecond:
            return 1.0;
        case benchmark::kSecond:
            return 1e3;
        }
        return 1.0;
    }
};

const Row *floorOf(const Row &row)
{
    for (const Row &candidate : rows)
        if (candidate.scenario.name == row.scenario.floor && candidate.engine == row.engine &&
            candidate.size.articles == row.size.articles && candidate.size.lines == row.size.lines)
            return &candidate;
    return nullptr;
}

void writeTable(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return;
    }
    QTextStream out(&file);
    out << "| Scenario | Engine | Size | Median (ms) | p95 (ms) | Floor | Ratio to floor (median) "
           "| Growth from smaller size | Goal |\n|---|---|---|---:|---:|---|---:|---:|---|\n";
    for (const Row &row : rows) {
        if (!row.measured)
            continue;
        const Row *floor = floorOf(row);
        const QString ratio = floor && floor->median > 0.0
                                  ? QString::number(row.median / floor->median, 'f', 2)
                                  : QStringLiteral("—");
        const Row *smaller = smallestOf(row);
        const QString growth = smaller && smaller->median > 0.0
                                   ? QString::number(row.median / smaller->median, 'f', 2)
                                   : QStringLiteral("—");
        out << "| " << row.scenario.name << " | " << row.engine << " | " << sizeText(row.size)
            << " | " << QString::number(row.median, 'f', 3) << " | "
            << QString::number(row.p95, 'f', 3) << " | "
            << (floor ? row.scenario.floor : QStringLiteral("—")) << " | " << ratio << " | "
            << growth << " | " << row.scenario.goal << " |\n";
    }
    if (figures.empty())
        return;
    out << "\n| Figure | Engine | Size | Value | Goal |\n|---|---|---|---:|---|\n";
    for (const Figure &figure : figures)
        out << "| " << figure.what << " | " << figure.engine << " | " << sizeText(figure.size)
            << " | " << figure.value << " | " << figure.goal << " |\n";
}

} // namespace

QString engineName(BenchEngine engine)
{
    return engine == BenchEngine::Postgres ? QStringLiteral("postgres") : QStringLiteral("sqlite");
}

QList<BenchEngine> availableEngines()
{
    QList<BenchEngine> engines{BenchEngine::Sqlite};
    if (!qEnvironmentVariable("ZAZO_TEST_PG_HOST").isEmpty())
        engines << BenchEngine::Postgres;
    return engines;
}

void openShop(BenchEngine engine, ShopSize size)
{
    if (current.engine == engine && current.articles == size.articles &&
        current.lines == size.lines)
        return;
    releaseShop();
    bool fresh = false;
    ConnectionSettings settings;
    if (engine == BenchEngine::Sqlite) {
        settings.driver = QStringLiteral("QSQLITE");
        settings.name = QDir(dataFolder()).filePath(shopName(size) + u".db");
        fresh = !QFileInfo::exists(settings.name);
    } else {
        const QString name = u"zazo_bench_" + shopName(size);
        fresh = createPostgresDatabase(name);
        settings = postgresServer(name);
    }
    try {
        Connection::create(settings);
        if (fresh) {
            std::fprintf(stderr, "generating %s on %s...\n", qPrintable(sizeText(size)),
                         qPrintable(engineName(engine)));
            generateShop(prepareConnection(), size);
        }
    } catch (const Failure &failure) {
        if (fresh && engine == BenchEngine::Sqlite) {
            Connection::close();
            QFile::remove(settings.name);
        }
        qFatal("cannot prepare the shop: %s", failure.what());
    }
    current = {engine, size.articles, size.lines};
}

void addScenario(const Scenario &scenario, BenchEngine engine, ShopSize size,
                 std::function<void()> prepare, std::function<void()> operation)
{
    Row row{scenario, engineName(engine), size};
    rows.push_back(row);
    const std::string name = TableReporter::key(row).toStdString();
    benchmark::RegisterBenchmark(name.c_str(),
                                 [engine, size, prepare, operation](benchmark::State &state) {
                                     openShop(engine, size);
                                     if (prepare)
                                         prepare();
                                     for (auto _ : state)
                                         operation();
                                 })
        ->Iterations(1)
        ->Repetitions(repetitionsOf(scenario))
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics("p95", [](const std::vector<double> &v) { return percentile(v, 0.95); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

int repetitionsOf(const Scenario &scenario)
{
    return smoke ? 3 : scenario.repetitions;
}

void whenShopCloses(std::function<void()> release)
{
    releasers.push_back(std::move(release));
}

void addFigure(const QString &what, BenchEngine engine, ShopSize size, const QString &value,
               const QString &goal)
{
    figures.push_back({what, engineName(engine), size, value, goal});
}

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

ShopSize smallSize()
{
    return smoke ? ShopSize{300, 1000} : ShopSize{100000, 1000};
}

ShopSize openingSmallSize()
{
    return smoke ? ShopSize{300, 1000} : ShopSize{100000, 10000};
}

int runAll(int argc, char **argv, const QString &outputPath)
{
    benchmark::Initialize(&argc, argv);
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    releaseShop();
    writeTable(outputPath);
    return 0;
}

void setSmokeRun(bool on)
{
    smoke = on;
}

} // namespace zazo::bench
