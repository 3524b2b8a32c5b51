#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

// Closes every message box as soon as it comes up and keeps "title|text" of each, in order.
class MessageWatcher : public QObject
{
public:
    MessageWatcher();

    // The messages seen since the last call.
    QStringList take();

private:
    void closeOpenBox();

    QTimer m_timer;
    QStringList m_seen;
};
