#pragma once

#include "data/dialect.h"
#include "data/settings.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <optional>

// A fresh database for each test, on the engine named by ZAZO_TEST_ENGINE ("sqlite",
// the default, or "postgres", whose server is given by ZAZO_TEST_PG_HOST and
// ZAZO_TEST_PG_PORT). Settings go to a temporary INI file, and the program's main
// connection is the test database, so windows under test use it.
namespace testdb {

bool engineAvailable();
zazo::Engine engine();

// Points the settings at a temporary INI file. Called once before the tests run.
void useTemporarySettings();

// Drops everything and opens an empty database with the schema as the main
// connection. Returns it.
QSqlDatabase openFresh();

// Connection settings of the current test database (for a second connection).
zazo::ConnectionSettings settings();

void exec(const QString &sql, const QVariantList &params = {});
QVariant scalar(const QString &sql, const QVariantList &params = {});

void addArticle(const QString &code, const QString &name, const QString &unit = {},
                float priceWithVat = 0.0f, float rate = 17.0f, std::optional<double> promet = 0.0);
void addSeller();

// Resolves a path under the test's temporary folder.
QString tempPath(const QString &name);

} // namespace testdb

// Entry points for test programs that use a database: a PostgreSQL run without a
// server reports the test as skipped (exit code 77) instead of failing.
#define ZAZO_DATABASE_TEST_MAIN(TestObject, ApplicationType)                                       \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        if (!testdb::engineAvailable())                                                            \
            return 77;                                                                             \
        ApplicationType app(argc, argv);                                                           \
        testdb::useTemporarySettings();                                                            \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
