#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace zazo {

// What the program was asked to do on its command line. Read before any window exists,
// so --help and --version answer over ssh, on a machine without a display.
struct CommandLine
{
    enum class Action { Run, Help, Version, Error };

    Action action = Action::Run;
    QString output; // the help text, the version line, or what was wrong (Bosnian)

    QString config;   // --config FILE
    QString database; // --database PATH; empty: the settings' database
    bool demo = false;
    bool newShop = false;
    QString importFile; // --import-mdb FILE
    bool replace = false;
    bool verify = false; // --verify
    QString journalFile; // --export-journal FILE
    QDate from;          // --from DATE: null for no bound
    QDate to;            // --to DATE

    bool importing() const { return !importFile.isEmpty(); }
    bool exportingJournal() const { return !journalFile.isEmpty(); }
    // Work that runs and exits without a display.
    bool withoutWindows() const { return importing() || verify || exportingJournal(); }
    // A database that does not exist yet is made only when asked for.
    bool mayCreate() const { return demo || newShop; }
};

// arguments: as the program got them, the program's own name first.
CommandLine parseCommandLine(const QStringList &arguments);

// "zazo 1.5"
QString versionLine();

} // namespace zazo
