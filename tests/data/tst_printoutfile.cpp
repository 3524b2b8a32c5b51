#include "data/failure.h"
#include "data/partfiles.h"
#include "data/printoutfile.h"
#include "data/receiptprinter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace zazo;

namespace {

// Every writer of a printout file, by the setting that names its file.
void addWriterRows()
{
    QTest::addColumn<QString>("setting");
    for (const QString &setting :
         {u"files/receipt"_s, u"files/closing"_s, u"files/label"_s, u"printer/port"_s})
        QTest::newRow(qPrintable(setting)) << setting;
}

void writeAs(const QString &setting, const QString &path, const QStringList &lines)
{
    if (setting == u"printer/port"_s)
        sendToPrinter(path, encodePrintout(lines));
    else
        writePrintoutFile(path, lines, setting);
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The temporary name the writers used to give their part files: anyone could foresee it.
QString foreseeablePartName(const QString &target)
{
    return partfiles::partNamePrefix(target).chopped(1) + u".part"_s;
}

bool symlink(const QString &target, const QString &link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) ==
           0;
}

qint32 failureCode(const std::function<void()> &write, QString *description = nullptr)
{
    try {
        write();
    } catch (const Failure &failure) {
        if (description)
            *description = failure.description();
        return failure.code();
    }
    return 0;
}

} // namespace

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

    // An article name from an import carrying ESC p (open the drawer) or GS V (cut) must
    // not drive a printer the receipt file is sent to.
    void controlCharactersBecomeQuestionMarks()
    {
        const QString name = u"Kafa"_s + QChar(0x1b) + u"p"_s + QChar(0) + QChar(0x19) +
                             QChar(0x1d) + u"V"_s + QChar(0x7f) + QChar(0x9b) + QChar(u'\t') +
                             u"č"_s;
        QCOMPARE(encodePrintout({name}), QByteArray("Kafa?p???V???\xe8\r\n"));
    }

    void fileIsReplaced()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("racun.txt"));
        writePrintoutFile(path, {QStringLiteral("first receipt"), QStringLiteral("line 2")},
                          u"files/receipt"_s);
        writePrintoutFile(path, {QStringLiteral("second")}, u"files/receipt"_s);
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
            << QStringLiteral("/dev/zazo-no-such-printer") << int(FailureCode::UnsafePrintoutFile);
        QTest::newRow("no name") << QString() << int(FailureCode::BadFileName);
        QTest::newRow("a device") << QStringLiteral("/dev/full")
                                  << int(FailureCode::UnsafePrintoutFile);
    }

    void failuresCarryFileCodes()
    {
        QFETCH(QString, path);
        QFETCH(int, code);
        QCOMPARE(failureCode(
                     [&] { writePrintoutFile(path, {QStringLiteral("x")}, u"files/receipt"_s); }),
                 code);
    }

    // Another user of a shared folder plants links where the till is about to write: at
    // the part file's name it used to foresee (one to a file that is there, one dangling),
    // and as the printout file itself. None of them gets the till's text; the planted
    // part names are cleared away.
    void plantedLinksAreNotFollowed_data() { addWriterRows(); }

    void plantedLinksAreNotFollowed()
    {
        QFETCH(QString, setting);
        QTemporaryDir shared;
        QTemporaryDir elsewhere;
        const QString target = shared.filePath(u"printout.txt"_s);
        const QString victim = elsewhere.filePath(u"victim"_s);
        const QString created = elsewhere.filePath(u"created"_s);
        {
            QFile file(victim);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not yours");
        }
        QVERIFY(symlink(victim, foreseeablePartName(target)));
        writeAs(setting, target, {u"prvi"_s});
        QCOMPARE(contents(victim), QByteArray("not yours"));
        QCOMPARE(contents(target), QByteArray("prvi\r\n"));

        QVERIFY(symlink(created, foreseeablePartName(target)));
        writeAs(setting, target, {u"drugi"_s});
        QVERIFY(!QFileInfo::exists(created));
        QCOMPARE(QDir(shared.path()).entryList(QDir::Files | QDir::System),
                 QStringList{u"printout.txt"_s});

        if (::geteuid() != 0)
            QSKIP("only root can hand a link to another user");
        QVERIFY(QFile::remove(target));
        QVERIFY(symlink(victim, target));
        QVERIFY(::lchown(QFile::encodeName(target).constData(), 65534, 65534) == 0);
        QString description;
        QCOMPARE(failureCode([&] { writeAs(setting, target, {u"treci"_s}); }, &description),
                 FailureCode::UnsafePrintoutFile);
        QVERIFY2(description.contains(setting), qPrintable(description));
        QCOMPARE(contents(victim), QByteArray("not yours"));
    }

    // A link the till's own user made (the receipt file kept on another disk) is followed:
    // the file it leads to takes the printout and the link stays.
    void ownLinkLeadsToTheFile()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"na-disku.txt"_s);
        const QString link = dir.filePath(u"racun.txt"_s);
        QVERIFY(symlink(u"na-disku.txt"_s, link));
        writePrintoutFile(link, {u"račun"_s}, u"files/receipt"_s);
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(contents(file), QByteArray("ra\xe8un\r\n"));
    }

    // A FIFO without a reader would never open and a device would take the text: the
    // files of printouts are regular files, and the message names the setting. The FIFO
    // being refused at all shows the till did not block on it.
    void onlyRegularFilesAreWritten_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("kind");
        for (const QString &setting : {u"files/receipt"_s, u"files/closing"_s, u"files/label"_s})
            for (const QString &kind : {u"fifo"_s, u"device"_s, u"folder"_s})
                QTest::newRow(qPrintable(setting + u' ' + kind)) << setting << kind;
    }

    void onlyRegularFilesAreWritten()
    {
        QFETCH(QString, setting);
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString path = dir.filePath(u"printout"_s);
        if (kind == u"fifo"_s)
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == u"folder"_s)
            QVERIFY(QDir().mkdir(path));
        else
            path = u"/dev/null"_s;
        QString description;
        QCOMPARE(failureCode([&] { writePrintoutFile(path, {u"x"_s}, setting); }, &description),
                 FailureCode::UnsafePrintoutFile);
        QVERIFY2(description.contains(setting), qPrintable(description));
        if (kind == u"fifo"_s)
            QVERIFY(QFileInfo(path).exists() && !QFileInfo(path).isFile());
    }

    // A receipt file made private stays private; a new one gets the mode the umask gives.
    void modeIsKept_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("0600") << 0600;
        QTest::newRow("0640") << 0640;
        QTest::newRow("0664") << 0664;
    }

    void modeIsKept()
    {
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"racun.txt"_s);
        const mode_t oldMask = ::umask(027);
        writePrintoutFile(path, {u"prvi"_s}, u"files/receipt"_s);
        ::umask(oldMask);
        struct stat status = {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
        QCOMPARE(int(status.st_mode & 07777), 0640);
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        writePrintoutFile(path, {u"drugi"_s}, u"files/receipt"_s);
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
        QCOMPARE(int(status.st_mode & 07777), mode);
        QCOMPARE(contents(path), QByteArray("drugi\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestPrintoutFile)

#include "tst_printoutfile.moc"
