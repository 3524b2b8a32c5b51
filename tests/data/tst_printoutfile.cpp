/*
 * Pins the bytes encodePrintout makes of text lines, and what writePrintoutFile leaves on disk or
 * raises when it can't write. Encoding is checked in memory, and the slots that write use a
 * temporary folder or paths that must fail. No slot depends on another.
 */
#include "data/failure.h"
#include "data/printoutfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zazo;

class TestPrintoutFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void centralEuropeanLettersInTheCodePage()
    {
        const QByteArray bytes =
            encodePrintout({QStringLiteral("čćšžđ ČĆŠŽĐ"), QStringLiteral("€ x")});
        QCOMPARE(bytes, QByteArray("\xe8\xe6\x9a\x9e\xf0 \xc8\xc6\x8a\x8e\xd0\r\n\x80 x\r\n"));
    }

    void lettersOutsideTheCodePageBecomeQuestionMarks()
    {
        // The code page has neither Ж nor ñ, so each becomes one mark.
        QCOMPARE(encodePrintout({QStringLiteral("Ж1ñ")}), QByteArray("?1?\r\n"));
    }

    void fileIsReplaced()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("racun.txt"));
        writePrintoutFile(path, {QStringLiteral("first receipt"), QStringLiteral("line 2")});
        // The second text is shorter, so leftovers of the first would show if the file were
        // written over without being emptied.
        writePrintoutFile(path, {QStringLiteral("second")});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("second\r\n"));
    }

    void failuresCarryFileCodes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("code");
        QTest::newRow("missing folder")
            << QStringLiteral("/nonexistent-zazo/x.txt") << int(FailureCode::PathNotFound);
        QTest::newRow("missing device")
            << QStringLiteral("/dev/zazo-no-such-printer") << int(FailureCode::DeviceUnavailable);
        QTest::newRow("no name") << QString() << int(FailureCode::BadFileName);
        // On Linux /dev/full opens normally and refuses the write, so the failure has to be
        // noticed after opening.
        QTest::newRow("disk full") << QStringLiteral("/dev/full") << int(FailureCode::DiskFull);
    }

    void failuresCarryFileCodes()
    {
        QFETCH(QString, path);
        QFETCH(int, code);
        try {
            writePrintoutFile(path, {QStringLiteral("x")});
        } catch (const Failure &failure) {
            QCOMPARE(failure.code(), code);
            return;
        }
        QFAIL("no failure");
    }
};

QTEST_GUILESS_MAIN(TestPrintoutFile)

#include "tst_printoutfile.moc"
