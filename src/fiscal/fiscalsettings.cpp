#include "fiscal/fiscalsettings.h"

#include "data/failure.h"
#include "data/settings.h"

#include <QSettings>

using namespace Qt::StringLiterals;

namespace zazo::fiscal {

namespace {

constexpr int maxTimeoutSeconds = 300;

// The fallback stands in only for an absent key: one present but blank gives an empty string, so a
// blank fiscal/mode is refused below, not taken as none.
QString setting(const char *key, const QString &fallback = {})
{
    return AppSettings::store().value(QLatin1StringView(key), fallback).toString().trimmed();
}

Failure badSetting(const QString &text)
{
    return Failure(FailureCode::BadFileMode, text);
}

} // namespace

FiscalSettings FiscalSettings::fromSettings()
{
    FiscalSettings s;
    const QString mode = setting("fiscal/mode", u"none"_s).toLower();
    // With mode none the other keys are not looked at, so a bad timeout cannot stop a till that
    // does not fiscalize.
    if (mode == u"none")
        return s;
    if (mode != u"taxcore")
        throw badSetting(u"The setting fiscal/mode must be none or taxcore, not \""_s + mode +
                         u'"');
    s.mode = Mode::TaxCore;
    s.url = setting("fiscal/url");
    if (s.url.isEmpty())
        throw badSetting(u"The setting fiscal/url must give the fiscal processor's address"_s);
    const QString timeout = setting("fiscal/timeout");
    if (!timeout.isEmpty()) {
        bool ok = false;
        const int seconds = timeout.toInt(&ok);
        // Text such as "10s" fails the conversion and 0 fails the range; 300 passes and becomes
        // 300000 ms.
        if (!ok || seconds < 1 || seconds > maxTimeoutSeconds)
            throw badSetting(
                u"The setting fiscal/timeout must be a number of seconds from 1 to "_s +
                QString::number(maxTimeoutSeconds) + u", not \""_s + timeout + u'"');
        s.timeoutMs = seconds * 1000;
    }
    s.language = setting("fiscal/language", s.language);
    const QString training = setting("fiscal/training").toLower();
    if (training == u"true" || training == u"1" || training == u"yes" || training == u"on")
        s.training = true;
    else if (!training.isEmpty() && training != u"false" && training != u"0" && training != u"no" &&
             training != u"off")
        throw badSetting(u"The setting fiscal/training must be true or false, not \""_s + training +
                         u'"');
    s.certificate = setting("fiscal/certificate");
    s.pac = setting("fiscal/pac");
    return s;
}

} // namespace zazo::fiscal
