/*
 * Checks that window names lead to help sections the HTML manual really contains, and that the
 * manual's path follows a setting. initTestCase runs first and collects the manual's section ids
 * into m_sections, which the section tests then search. The path test works on the settings store
 * that the same function sets up.
 */
#include "app/helptopics.h"
#include "data/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestHelpTopics : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The store is pointed at a file in the temporary folder before anything writes to it, so
        // the files/help values set below stay out of the user's own settings.
        zazo::AppSettings::initialise(m_dir.filePath(u"zazo.ini"_s));
        QFile manual(QStringLiteral(ZAZO_MANUAL));
        QVERIFY(manual.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(manual.readAll());
        // Only double-quoted ids of lowercase letters and hyphens are collected: id="prodaja" adds
        // "prodaja", while an id with a digit or a capital is passed over.
        const QRegularExpression id(u"id=\"([a-z-]+)\""_s);
        for (auto match = id.globalMatch(html); match.hasNext();)
            m_sections << match.next().captured(1);
    }

    // Every window's F1 lands on a section the shipped manual has.
    void windowsHaveTheirSections_data()
    {
        QTest::addColumn<QString>("window");
        for (const char *window : {"frmZazo", "FrmSifart1", "frmTast", "frmTastkol", "frmArtikli",
                                   "FrmSifart2", "frmIzvjestaj", "ReportPreview", "FrmPorezni",
                                   "frmAzuriranje", "frmNovaProdavnica", "frmProdavac"})
            QTest::newRow(window) << QString::fromLatin1(window);
    }

    void windowsHaveTheirSections()
    {
        QFETCH(QString, window);
        const QString topic = zazo::help::topicFor(window);
        // An empty topic is ruled out first, so a window without a topic fails differently from
        // one whose topic is absent from the manual.
        QVERIFY(!topic.isEmpty());
        QVERIFY2(m_sections.contains(topic), qPrintable(topic));
    }

    void manualCoversTheShopsWork()
    {
        for (const char *section :
             {"sadrzaj", "pokretanje", "prodavac", "katalog", "sifre", "etikete", "prodaja",
              "storno", "placanje", "zakljucak", "izvjestaji", "porezni", "odrzavanje", "postavke",
              "stampac", "kopije", "uvoz"})
            QVERIFY2(m_sections.contains(QString::fromLatin1(section)), section);
    }

    void manualFileFromTheSetting()
    {
        QSettings &settings = zazo::AppSettings::store();
        settings.setValue(u"files/help"_s, QStringLiteral(ZAZO_MANUAL));
        QCOMPARE(zazo::help::manualPath(), QStringLiteral(ZAZO_MANUAL));
        // A name found nowhere is looked for first beside the program.
        settings.setValue(u"files/help"_s, u"nema-ga.html"_s);
        QCOMPARE(zazo::help::manualPath(),
                 QDir(QCoreApplication::applicationDirPath()).filePath(u"nema-ga.html"_s));
        // Leaves the store without the key, as it was before this test.
        settings.remove(u"files/help"_s);
    }

private:
    QTemporaryDir m_dir;
    QStringList m_sections;
};

QTEST_GUILESS_MAIN(TestHelpTopics)
#include "tst_helptopics.moc"
