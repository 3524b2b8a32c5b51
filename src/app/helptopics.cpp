/*
 * Finds the manual's file and maps a window's object name to an anchor in it. Both are first-match
 * searches that keep no state between calls.
 */
#include "app/helptopics.h"

#include "data/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <array>

using namespace Qt::StringLiterals;

namespace zazo::help {

namespace {

// The views point at string literals, which live as long as the program, so the table can be
// constexpr.
struct Topic
{
    QStringView window;
    QStringView anchor;
};

constexpr std::array topics{
    Topic{u"frmZazo", u"prodaja"},
    Topic{u"FrmSifart1", u"prodaja"},
    Topic{u"frmTast", u"prodaja"},
    Topic{u"frmTastkol", u"prodaja"},
    Topic{u"frmArtikli", u"katalog"},
    Topic{u"FrmSifart2", u"katalog"},
    Topic{u"frmIzvjestaj", u"izvjestaji"},
    Topic{u"ReportPreview", u"izvjestaji"},
    Topic{u"FrmPorezni", u"porezni"},
    Topic{u"frmAzuriranje", u"odrzavanje"},
    Topic{u"frmNovaProdavnica", u"pokretanje"},
    Topic{u"frmProdavac", u"prodavac"},
    Topic{u"frmOvlasti", u"ovlasti"},
    Topic{u"frmPin", u"ovlasti"},
};

} // namespace

QString manualPath()
{
    const QString name = AppSettings::helpFile();
    if (QDir::isAbsolutePath(name))
        return name;
    const QDir program(QCoreApplication::applicationDirPath());
    // Order decides: the program's folder wins over the shared ones. For a program in /usr/bin the
    // second place is /usr/bin/../share/zazo/help, which cleanPath later shortens to
    // /usr/share/zazo/help.
    QStringList places{program.absoluteFilePath(name),
                       program.absoluteFilePath(u"../share/zazo/help/"_s + name)};
    const QString installed =
        QStandardPaths::locate(QStandardPaths::GenericDataLocation, u"zazo/help/"_s + name);
    if (!installed.isEmpty())
        places << installed;
    for (const QString &place : places)
        if (QFileInfo(place).isFile())
            return QDir::cleanPath(place);
    // With no file found, the first place is returned so that a message can name it. The caller
    // must therefore test the result, as showHelpFor does; an absolute setting also comes back
    // untested.
    return places.constFirst();
}

// The match is exact and case-sensitive. An empty result tells showHelpFor to go on to the parent
// widget.
QString topicFor(const QString &windowName)
{
    for (const Topic &topic : topics)
        if (topic.window == windowName)
            return topic.anchor.toString();
    return {};
}

} // namespace zazo::help
