#pragma once

#include "fiscal/fiscalport.h"

#include "fiscal/httpexchange.h"

namespace zazo::fiscal {

// A TaxCore processor (API version 3) over HTTP: a local one (L-PFR) on the shop's
// network, or a virtual one (V-PFR) over HTTPS with a client certificate and a PAC header.
// Each call runs on a thread of its own and the calling thread waits for it in an event
// loop that takes no user input: a window keeps repainting but takes no second click, and
// every call ends within the timeout.
class TaxCorePort : public Port
{
public:
    explicit TaxCorePort(const FiscalSettings &settings);

    bool probe() override;
    ProcessorStatus status() override;
    Outcome fiscalize(const QByteArray &request, const QString &requestId) override;
    Outcome lookUp(const QString &requestId) override;
    Outcome unlock(const QString &pin) override;

private:
    HttpRequest requestFor(const QByteArray &method, const QString &path) const;
    HttpAnswer exchange(const HttpRequest &request) const;

    FiscalSettings m_settings;
    QSslConfiguration m_ssl;
};

// The outcome an invoice call's exchange stands for: 200 with a readable result is Issued;
// 400 is Refused with the field and code the body names (a modelState list, or Message and
// MessageDetails); no connection is NotIssued; anything else (a timeout, a connection
// dropped, a server error, a body that cannot be read) is Unknown.
Outcome invoiceOutcome(const HttpAnswer &exchange);

} // namespace zazo::fiscal
