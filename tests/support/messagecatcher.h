#pragma once

#include <QStringList>
#include <QTimer>

// Answers every message box a window shows with OK and keeps "title | text", so that a
// test sees what the cashier was told and never hangs on a box.
class MessageCatcher
{
public:
    MessageCatcher();

    QStringList messages;

private:
    QTimer m_timer;
};
