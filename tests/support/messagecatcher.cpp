/*
 * Closes message boxes from a zero-interval timer, which keeps firing inside the nested event loop
 * of a modal box.
 */
#include "messagecatcher.h"

#include <QApplication>
#include <QMessageBox>

MessageCatcher::MessageCatcher()
{
    m_timer.setInterval(0);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // A box not yet visible is left for a later tick.
        if (!box || !box->isVisible())
            return;
        messages << box->windowTitle() + u" | " + box->text();
        box->accept();
    });
    m_timer.start();
}
