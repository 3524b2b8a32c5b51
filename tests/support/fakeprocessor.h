#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QThread>

class QTcpServer;
class QTcpSocket;

// A TaxCore fiscal processor (API v3) on the loopback, in a thread of its own, for tests:
// attention, status with the tax rates set, the PIN lock (1500 until unlocked, 2100 for a
// wrong PIN, locked with 2210 after three), invoices checked for their labels (2310) and
// fields (28xx) and answered with HTTP 400 naming the field, counters per document type
// with their extensions, a journal and a verification URL, every answer kept by its
// RequestId and served again by the look-up. Fault switches make the next invoice calls
// go wrong.
class FakeProcessor : public QThread
{
public:
    enum class Fault {
        None,
        NoAnswer,         // reads the request and never answers
        SlowAnswer,       // answers after slowMs
        DropAfterIssuing, // signs the document, then closes the connection unanswered
        ServerError,      // HTTP 500, nothing signed
        MalformedBody,    // HTTP 200 with a body that is no document, nothing signed
    };

    struct Rate
    {
        QString label;
        double rate = 0;
    };

    FakeProcessor();
    ~FakeProcessor() override;

    // http://127.0.0.1:<port>, as fiscal/url takes it.
    QString url() const;

    void setRates(const QList<Rate> &rates);
    // The secure element asks for this PIN before it signs anything.
    void requirePin(const QString &pin);
    // The next `times` invoice calls (every one with -1) go wrong as the fault says.
    void setFault(Fault fault, int times = -1, int slowMs = 0);
    // Look-ups by RequestId answer HTTP 500 while set.
    void setLookUpsFail(bool fail);
    // Not listening (the processor switched off), then back on the same port.
    void goDown();
    void comeBack();

    // Documents signed, all types together.
    int issuedCount() const;
    // Every request received: "METHOD path", its headers, its body.
    struct Received
    {
        QString line;
        QHash<QByteArray, QByteArray> headers;
        QByteArray body;
    };
    QList<Received> received() const;
    // The answer kept for a RequestId, empty when none.
    QByteArray answerFor(const QString &requestId) const;

protected:
    void run() override;

private:
    struct Reply
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        bool drop = false;
        bool silent = false;
        int delayMs = 0;
    };
    void take(QTcpSocket *socket);
    Reply answer(const Received &request);
    Reply invoice(const Received &request);
    Reply lookUp(const QString &requestId);
    Reply status();
    Reply pin(const QByteArray &body);

    QTcpServer *m_server = nullptr;
    quint16 m_port = 0;
    QSemaphore m_started;
    mutable QMutex m_mutex;
    QList<Rate> m_rates{{QStringLiteral("E"), 17.0}, {QStringLiteral("K"), 0.0}};
    QString m_pin;
    bool m_unlocked = true;
    int m_wrongTries = 0;
    Fault m_fault = Fault::None;
    int m_faultTimes = 0;
    int m_slowMs = 0;
    bool m_lookUpsFail = false;
    QMap<QString, int> m_typeCounters;
    int m_totalCounter = 0;
    QHash<QString, QByteArray> m_answers;
    QList<Received> m_received;
    QHash<QTcpSocket *, QByteArray> m_pending;
};
