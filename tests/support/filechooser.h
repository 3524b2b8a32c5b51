#pragma once

#include <QString>

class QFileDialog;

// Answers Qt's file chooser with a path, as a user who writes it into the file name field
// and presses the chooser's button. QFileDialog::selectFile is not enough: it leaves the
// field alone once the field has the focus, which the dialog gives it at some moment after
// it is shown, and the chooser then stays open or answers with another file.
void chooseFile(QFileDialog *chooser, const QString &path);
