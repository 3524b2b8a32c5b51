// Fuzzes the settings file: whatever a shop's zazo.ini holds, reading every setting the
// program reads gives a value or a Failure with the setting's name, never a crash.
#include "data/backup.h"
#include "data/failure.h"
#include "data/receiptprinter.h"
#include "data/settings.h"
#include "till/closingreport.h"
#include "till/receipttext.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace zazo;

namespace {

template <typename Read> void settingOrFailure(Read read)
{
    try {
        read();
    } catch (const Failure &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_settings";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    // A new name for every input: QSettings keeps parsed files by name and would not see
    // a quick rewrite.
    static QTemporaryDir folder;
    static qint64 counter = 0;
    const QString path = folder.filePath(QStringLiteral("zazo-%1.ini").arg(++counter));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
        file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    AppSettings::initialise(path);
    (void)AppSettings::connection();
    (void)AppSettings::receiptFile();
    (void)AppSettings::closingFile();
    (void)AppSettings::labelFile();
    (void)AppSettings::printerPort();
    (void)AppSettings::iconFile();
    (void)AppSettings::helpFile();
    (void)AppSettings::reportPaper();
    (void)ReceiptHeading::fromSettings();
    (void)ClosingHeading::fromSettings();
    settingOrFailure([] { (void)receiptOutput(); });
    settingOrFailure([] { (void)ReceiptPrinterSettings::fromSettings(); });
    settingOrFailure([] { (void)BackupSettings::fromSettings(); });
    // Read, the file can go: the settings write nothing back unless a value is set.
    QFile::remove(path);
    return 0;
}
