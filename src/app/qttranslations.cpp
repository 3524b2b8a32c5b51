/*
 * Installs the first of Qt's own translations that loads, in order of preference, and sets the
 * default locale to match it.
 */
#include "app/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <utility>

namespace zazo {

QString installQtTranslations(QCoreApplication &app)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const std::pair<QString, QLocale> languages[] = {
        {QStringLiteral("qtbase_bs"),
         QLocale(QLocale::Bosnian, QLocale::LatinScript, QLocale::BosniaAndHerzegowina)},
        {QStringLiteral("qtbase_hr"), QLocale(QLocale::Croatian, QLocale::Croatia)},
    };
    for (const auto &[name, locale] : languages) {
        auto *translator = new QTranslator(&app);
        // The application owns an installed translator, which must live as long as its texts are
        // used; one that did not load is deleted before the next language is tried.
        if (translator->load(name, folder) && QCoreApplication::installTranslator(translator)) {
            QLocale::setDefault(locale);
            return name;
        }
        delete translator;
    }
    return {};
}

} // namespace zazo
