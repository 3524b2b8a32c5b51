/*
 * Installs the first Qt translation that loads, Bosnian before Croatian. The application owns the
 * installed translator and so keeps it alive; one that fails is deleted before the next name is
 * tried.
 */
#include "app/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace zazo {

QString installQtTranslations(QCoreApplication &app)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const QString &name : {QStringLiteral("qtbase_bs"), QStringLiteral("qtbase_hr")}) {
        auto *translator = new QTranslator(&app);
        if (translator->load(name, folder) && QCoreApplication::installTranslator(translator))
            return name;
        delete translator;
    }
    return {};
}

} // namespace zazo
