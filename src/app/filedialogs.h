#pragma once

#include <QString>

class QFileDialog;
class QWidget;

namespace zazo {

// The program's file choosers are Qt's own, whatever the desktop offers, so that they
// speak the program's language: their list gives dates as day.month.year and the types
// of files in Croatian, the nearest language the system's names of file types come in.
void listFilesInBosnian(QFileDialog *chooser);

// Asks for an existing file; empty when the user gives none.
QString chooseFileToOpen(QWidget *parent, const QString &title, const QString &folder,
                         const QString &filter);

} // namespace zazo
