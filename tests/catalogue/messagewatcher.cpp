/*
 * Checks for an active message box on each turn of the event loop, records it and accepts it, so
 * that tests are not held up.
 */
#include "messagewatcher.h"

#include <QApplication>
#include <QMessageBox>

MessageWatcher::MessageWatcher()
{
    connect(&m_timer, &QTimer::timeout, this, &MessageWatcher::closeOpenBox);
    m_timer.start(0);
}

QStringList MessageWatcher::take()
{
    // Gives a waiting timer tick its turn before the list is handed over and emptied.
    QCoreApplication::processEvents();
    return std::exchange(m_seen, {});
}

void MessageWatcher::closeOpenBox()
{
    if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
        m_seen << box->windowTitle() + u'|' + box->text();
        box->accept();
    }
}
