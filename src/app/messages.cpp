/*
 * Shows modal boxes, status texts and failures to the user. Both reportError overloads end in
 * showMessage, with the text and title that errorMessageFor picks for the code.
 */
#include "app/messages.h"

#include "app/errortable.h"
#include "data/failure.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>

namespace zazo {

QString applicationTitle()
{
    return QStringLiteral("Zazo");
}

void showMessage(QWidget *parent, const QString &text, const QString &title)
{
    QMessageBox box(QMessageBox::NoIcon, title.isEmpty() ? applicationTitle() : title, text,
                    QMessageBox::Ok, parent);
    box.exec();
}

bool askYesNo(QWidget *parent, const QString &text, const QString &title)
{
    QMessageBox box(QMessageBox::NoIcon, title.isEmpty() ? applicationTitle() : title, text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    // Own captions, so the two buttons read the same whether or not Qt's translations are
    // installed.
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Da"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Ne"));
    box.setDefaultButton(QMessageBox::No);
    // Esc or closing the box counts as No, so only a press of "Da" gives true.
    return box.exec() == QMessageBox::Yes;
}

void reportError(QWidget *parent, const Failure &failure)
{
    const ErrorMessage message = errorMessageFor(failure.code(), failure.description());
    showMessage(parent, message.text, message.title);
}

void reportError(QWidget *parent, const std::exception &error)
{
    // A Failure caught as std::exception would otherwise lose its code and be shown as code 0.
    if (const auto *failure = dynamic_cast<const Failure *>(&error)) {
        reportError(parent, *failure);
        return;
    }
    reportError(parent, Failure(0, QString::fromLocal8Bit(error.what())));
}

void showStatus(QWidget *from, const QString &text)
{
    // Without a widget, or in a window that is not a QMainWindow, the cast gives null and the text
    // is dropped.
    if (auto *mainWindow = qobject_cast<QMainWindow *>(from ? from->window() : nullptr))
        mainWindow->statusBar()->showMessage(text);
}

void beep()
{
    QApplication::beep();
}

} // namespace zazo
