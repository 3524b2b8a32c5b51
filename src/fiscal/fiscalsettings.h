#pragma once

#include <QString>

namespace zazo::fiscal {

// How receipts are fiscalized: not at all (the default, and so for every existing
// installation), or through a TaxCore fiscal processor. Another processor's adapter comes
// as one more mode.
enum class Mode { None, TaxCore };

// The [fiscal] settings. The secure element's PIN is never among them: the cashier types
// it when the processor asks, and the till keeps it in memory only.
struct FiscalSettings
{
    Mode mode = Mode::None;
    QString url;           // fiscal/url, the processor's base address
    int timeoutMs = 10000; // fiscal/timeout, in whole seconds in the settings
    // fiscal/language: the journal's language and script, sent as Accept-Language.
    QString language = QStringLiteral("bs-Latn-BA");
    bool training = false; // fiscal/training: Training documents instead of Normal ones
    QString certificate;   // fiscal/certificate: a virtual processor's client certificate (PFX)
    QString pac;           // fiscal/pac: a virtual processor's PAC header

    // Reads the fiscal/* keys. Throws Failure(BadFileMode) for a mode it does not know, a
    // processor without an address, or a timeout that is not 1 to 300 seconds.
    static FiscalSettings fromSettings();
};

} // namespace zazo::fiscal
