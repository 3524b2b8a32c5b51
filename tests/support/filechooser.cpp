#include "filechooser.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

void chooseFile(QFileDialog *chooser, const QString &path)
{
    auto *fileName = chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY2(fileName, "the file chooser has no file name field");
    // Set rather than typed, so that no completion pops up over the chooser.
    fileName->setText(path);
    QMetaObject::invokeMethod(chooser, "accept");
}
