#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

namespace zazo::fiscal {

struct HttpRequest
{
    QByteArray method; // "GET" or "POST"
    QUrl url;          // http:// or https://
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QSslConfiguration ssl; // a client certificate for https, when set
};

struct HttpAnswer
{
    bool reached = false; // the request may have arrived: its bytes were sent
    int status = 0;       // 0: no complete answer
    QByteArray body;
    QString error;
};

// One HTTP/1.1 exchange on a connection of its own, blocking the calling thread for at
// most timeoutMs in all. Written out here rather than through QNetworkAccessManager, which
// sends a request again by itself when a connection closes before the answer: a fiscal
// document must be sent once, and its lost answer asked for.
HttpAnswer exchangeOnce(const HttpRequest &request, int timeoutMs);

} // namespace zazo::fiscal
