#pragma once

#include "data/settings.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A PostgreSQL cluster of the test's own, on a Unix socket in a temporary folder, for
// tests that stop, freeze or restart the server: other tests use the shared one beside
// them. Stopped when dropped.
class PostgresCluster
{
public:
    PostgresCluster();
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster &) = delete;
    PostgresCluster &operator=(const PostgresCluster &) = delete;

    // Whether the machine has a PostgreSQL server to run.
    bool available() const { return !m_bin.isEmpty(); }
    // Makes the cluster and starts it; false when either fails.
    bool create();
    // Makes and starts the cluster, and a small shop in it as the program's connection: the
    // seller, articles 100 "Kruh" and 200 "Mlijeko", operator 7 "Ana". Settings go to a
    // temporary file.
    bool createShop();
    bool start() const;
    // A fast, clean stop, waited for.
    bool stop() const;
    // Every process of the server stopped where it stands (SIGSTOP), and let go on
    // (SIGCONT): a server that takes connections and data but never answers.
    bool freeze() const;
    bool thaw() const;

    // The connection to its database "postgres".
    zazo::ConnectionSettings settings() const;

    static constexpr int port = 55491;

private:
    int asOwner(const QString &tool, const QStringList &arguments) const;
    QString dataFolder() const { return m_folder.filePath(QStringLiteral("data")); }
    bool signalServer(int signal) const;

    QString m_bin;
    QTemporaryDir m_folder;
    bool m_created = false;
};
