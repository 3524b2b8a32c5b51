/*
 * Plays a receipt printer on a loopback socket. The constructor listens before the thread starts,
 * so port() is valid at once; run() serves one connection, and received() waits for its end.
 */
#include "networkprinter.h"

#include <QTcpSocket>

NetworkPrinter::NetworkPrinter()
{
    if (!m_server.listen(QHostAddress::LocalHost))
        qFatal("no port for the network printer");
    m_port = m_server.serverPort();
    // The server is used from run(), so it must belong to this thread, and it is moved before
    // start().
    m_server.moveToThread(this);
    start();
}

NetworkPrinter::~NetworkPrinter()
{
    wait();
}

QString NetworkPrinter::port() const
{
    return QStringLiteral("tcp://127.0.0.1:%1").arg(m_port);
}

QByteArray NetworkPrinter::received()
{
    wait();
    return m_received;
}

void NetworkPrinter::run()
{
    if (!m_server.waitForNewConnection(10000))
        return;
    QTcpSocket *socket = m_server.nextPendingConnection();
    while (socket->state() == QAbstractSocket::ConnectedState && socket->waitForReadyRead(10000)) {
        m_received.append(socket->readAll());
        if (m_received.endsWith(statusRequest)) {
            socket->write("\x16", 1); // online, no error
            socket->waitForBytesWritten(10000);
        }
    }
    // Collects bytes still buffered when the loop ended.
    m_received.append(socket->readAll());
    delete socket;
    m_server.close();
}
