#pragma once

#include <QString>

#include <exception>

class QWidget;

namespace zazo {

class Failure;

// The program's name, the title of a message box that was given none.
QString applicationTitle();

// A modal box with one OK button and no icon; returns when the user closes it.
void showMessage(QWidget *parent, const QString &text, const QString &title = {});

// A modal box asking yes ("Da") or no ("Ne"), no icon; true for yes. No is the default,
// so an Enter pressed by habit keeps what is at stake.
bool askYesNo(QWidget *parent, const QString &text, const QString &title = {});

// The one place that turns a failure into a message for the user.
void reportError(QWidget *parent, const Failure &failure);

// For anything else that was caught: a Failure is reported as such; any other exception
// has no code of its own and is shown as code 0 with its what() text as the description.
void reportError(QWidget *parent, const std::exception &error);

// What a working window did, in the status line of the main window that holds it; nothing
// when the window stands alone.
void showStatus(QWidget *from, const QString &text);

void beep();

} // namespace zazo
