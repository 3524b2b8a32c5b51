/*
 * Performs one HTTP exchange over a blocking socket: connect, write the request, then gather bytes
 * until they parse as a complete answer, the connection closes or the time is up. One deadline
 * covers all these steps. A failure while connecting leaves reached false, one after it leaves
 * reached true with status 0, and callers need that difference to know whether the request may
 * have arrived.
 */
#include "fiscal/httpexchange.h"

#include <QDeadlineTimer>
#include <QSslSocket>

using namespace Qt::StringLiterals;

namespace zazo::fiscal {

namespace {

// The body of a chunked answer once its last chunk has arrived; nothing before.
std::optional<QByteArray> dechunked(const QByteArray &raw)
{
    // For "5\r\nhello\r\n0\r\n\r\n" the first size line ends at 1, the data is bytes 3 to 7 and
    // the next size line starts at 1 + 2 + 5 + 2 = 10, where size 0 ends the body.
    QByteArray body;
    qsizetype at = 0;
    for (;;) {
        const qsizetype lineEnd = raw.indexOf("\r\n", at);
        if (lineEnd < 0)
            return std::nullopt;
        bool ok = false;
        // The size is hexadecimal, so "1a" means 26 bytes; whatever follows a semicolon is a chunk
        // extension and is dropped.
        const qsizetype size =
            raw.mid(at, lineEnd - at).split(';').first().trimmed().toLongLong(&ok, 16);
        if (!ok)
            return body; // a broken chunk ends what can be read
        if (size == 0)
            return body;
        if (raw.size() < lineEnd + 2 + size + 2)
            return std::nullopt;
        body.append(raw.mid(lineEnd + 2, size));
        at = lineEnd + 2 + size + 2;
    }
}

struct ParsedAnswer
{
    bool complete = false;
    int status = 0;
    QByteArray body;
};

// Keeps no state between calls: the caller passes everything received so far each time, and
// complete stays false until head and body are both there.
ParsedAnswer parse(const QByteArray &raw, bool closed)
{
    ParsedAnswer parsed;
    const qsizetype headEnd = raw.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return parsed;
    const QList<QByteArray> lines = raw.left(headEnd).split('\n');
    const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
    const int status = statusLine.value(1).toInt();
    // -1 means no Content-Length was seen, which must differ from 0: a length of 0 completes an
    // empty body at once.
    qsizetype length = -1;
    bool chunked = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length")
            length = value.toLongLong();
        else if (name == "transfer-encoding" && value.toLower().contains("chunked"))
            chunked = true;
    }
    const QByteArray rest = raw.mid(headEnd + 4);
    // Chunked framing wins over a Content-Length, as HTTP/1.1 requires, because the raw bytes then
    // include the size lines.
    if (chunked) {
        if (const std::optional<QByteArray> body = dechunked(rest)) {
            parsed = {true, status, *body};
        }
    } else if (length >= 0) {
        if (rest.size() >= length)
            parsed = {true, status, rest.left(length)};
    } else if (closed) {
        // With neither framing only the end of the connection marks the end of the body, so this
        // case has to wait for closed.
        parsed = {true, status, rest};
    }
    return parsed;
}

QByteArray requestBytes(const HttpRequest &request)
{
    QByteArray path = request.url.path(QUrl::FullyEncoded).toLatin1();
    if (path.isEmpty())
        path = "/";
    if (request.url.hasQuery())
        path += '?' + request.url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray bytes =
        request.method + ' ' + path + " HTTP/1.1\r\nHost: " + request.url.host().toLatin1();
    // QUrl gives -1 when the address names no port, and the Host header then goes without one.
    if (request.url.port() > 0)
        bytes += ':' + QByteArray::number(request.url.port());
    // Connection: close asks the server to hang up after answering, which ends a body sent without
    // a length.
    bytes += "\r\nConnection: close\r\nContent-Length: " + QByteArray::number(request.body.size()) +
             "\r\n";
    for (const auto &[name, value] : request.headers)
        bytes += name + ": " + value + "\r\n";
    bytes += "\r\n" + request.body;
    return bytes;
}

} // namespace

HttpAnswer exchangeOnce(const HttpRequest &request, int timeoutMs)
{
    HttpAnswer answer;
    // Every wait below gets only the time remaining, so slow steps cannot add up to more than
    // timeoutMs.
    const QDeadlineTimer deadline(timeoutMs);
    const auto timedOut = [&] {
        // Rounds up to whole seconds: 1500 ms is reported as 2 s, 10000 ms as 10 s.
        answer.error = u"Fiskalni procesor nije odgovorio za "_s +
                       QString::number((timeoutMs + 999) / 1000) + u" s"_s;
        return answer;
    };
    QSslSocket socket;
    const bool secure = request.url.scheme() == u"https";
    if (secure) {
        if (!request.ssl.isNull())
            socket.setSslConfiguration(request.ssl);
        socket.connectToHostEncrypted(request.url.host(), quint16(request.url.port(443)));
        // Waits for the whole TLS handshake, not just the connection, so no request byte has been
        // written if it fails.
        if (!socket.waitForEncrypted(int(deadline.remainingTime()))) {
            answer.error = socket.errorString();
            return answer;
        }
    } else {
        socket.connectToHost(request.url.host(), quint16(request.url.port(80)));
        if (!socket.waitForConnected(int(deadline.remainingTime()))) {
            answer.error = socket.errorString();
            return answer;
        }
    }
    // From here on the processor may have the request.
    answer.reached = true;
    // write only queues the bytes; the loop below pushes them out before any reading starts.
    socket.write(requestBytes(request));
    while (socket.bytesToWrite() > 0) {
        if (!deadline.hasExpired() && socket.waitForBytesWritten(int(deadline.remainingTime())))
            continue;
        if (deadline.hasExpired() || socket.error() == QAbstractSocket::SocketTimeoutError)
            return timedOut();
        answer.error = socket.errorString();
        return answer;
    }
    QByteArray raw;
    for (;;) {
        raw.append(socket.readAll());
        const bool closed = socket.state() != QAbstractSocket::ConnectedState;
        // Parsed before the closed and deadline checks, so an answer that is already complete
        // counts even if the connection has just ended or time has run out.
        const ParsedAnswer parsed = parse(raw, closed);
        if (parsed.complete) {
            answer.status = parsed.status;
            answer.body = parsed.body;
            return answer;
        }
        if (closed) {
            answer.error = u"Fiskalni procesor je prekinuo vezu prije odgovora"_s;
            return answer;
        }
        if (deadline.hasExpired())
            return timedOut();
        if (!socket.waitForReadyRead(int(deadline.remainingTime()))) {
            // The wait also fails when the peer closes, and the last bytes may have come with
            // that, so they are collected before deciding.
            raw.append(socket.readAll());
            if (socket.error() == QAbstractSocket::SocketTimeoutError || deadline.hasExpired())
                return timedOut();
            // Passing true for closed accepts a body without a length, but one with 60 of 100
            // announced bytes remains incomplete and ends as an error.
            const ParsedAnswer last = parse(raw, true);
            if (last.complete) {
                answer.status = last.status;
                answer.body = last.body;
                return answer;
            }
            answer.error = u"Fiskalni procesor je prekinuo vezu prije odgovora"_s;
            return answer;
        }
    }
}

} // namespace zazo::fiscal
