#pragma once

#include <QByteArray>
#include <QTcpServer>
#include <QThread>

// A network receipt printer on the loopback, in a thread of its own: it takes one
// connection, reads everything sent on it and answers each status request (DLE EOT 1)
// as a ready printer does, which the till waits for before it counts a printout as done.
class NetworkPrinter : public QThread
{
public:
    static inline const QByteArray statusRequest{"\x10\x04\x01", 3};

    NetworkPrinter();
    ~NetworkPrinter() override;

    // tcp://127.0.0.1:<port>, as printer/port takes it.
    QString port() const;
    // Everything the printer read, once the connection has ended.
    QByteArray received();

protected:
    void run() override;

private:
    QTcpServer m_server;
    quint16 m_port = 0;
    QByteArray m_received;
};
