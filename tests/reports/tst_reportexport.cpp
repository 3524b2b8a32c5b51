/*
 * Checks how a laid-out report leaves the program: as CSV text, as a PDF file, and through the
 * save dialogs of the preview. Most tests start from one small turnover model built by
 * articleTurnover(), whose sums can be worked out by hand, and compare the result with literal
 * texts or read it back through the helpers here. The caption test instead measures the layouts'
 * own labels and needs no rows. Settings and written files share one temporary directory, so
 * initTestCase() has to run before the tests that reach the settings.
 */
#include "data/settings.h"
#include "filechooser.h"
#include "reports/reportexport.h"
#include "reports/reportlayouts.h"
#include "reports/reportpainter.h"
#include "reports/reportpreview.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;
using namespace zazo::reports;

namespace {

// Turnover by article over two articles, one of them a return, in December 2026; more
// articles with other names when given.
PageModel articleTurnover(const QStringList &moreNames = {})
{
    // Only DatOd gets the first date; any other control asked for gets the second. Both dates come
    // back in the CSV's second line and in the proposed file name.
    Report report = reportArtikal([](const QString &control) {
        return control == u"DatOd"_s ? u"01.12.2026"_s : u"20.12.2026"_s;
    });
    // The values in each append() below follow this column order.
    ReportRows rows(
        {u"Sifart"_s, u"Nazart"_s, u"Kolicina"_s, u"VrBezPDV"_s, u"IznosPDV"_s, u"CijenaSaPDV"_s});
    // Two rows with one code, which the report prints as a single line: 2 + 1 = 3,00 pieces, 1000
    // + 500 = 1500,00 without tax, 170 + 85 = 255,00 tax, 1755,00 in all. The semicolon in the
    // name forces quoting in the CSV.
    rows.append({u"A1"_s, u"Kafa; espresso"_s, 2.0, 1000.0, 170.0, 1170.0});
    rows.append({u"A1"_s, u"Kafa; espresso"_s, 1.0, 500.0, 85.0, 585.0});
    // The return lowers the sums to 1490,00, 253,30 and 1743,30, and its name brings quotes that
    // have to be doubled.
    rows.append({u"A2"_s, u"Sok \"Jabuka\""_s, -1.0, -10.0, -1.7, -11.7});
    // The code is made from the name, so different names stay separate articles. Each adds 1,00,
    // 0,17 and 1,17 to the sums.
    for (const QString &name : moreNames)
        rows.append({QString(u"B"_s + name), name, 1.0, 1.0, 0.17, 1.17});
    return report.layout(rows);
}

// Built on the first call and kept, so the index stored by the data function means the same layout
// when the test fetches it.
const std::vector<Report> &everyLayout()
{
    static const std::vector<Report> layouts = [] {
        const CallerTexts caller = [](const QString &) { return u"31.12.2026"_s; };
        return std::vector<Report>{
            reportSpisak(),          reportArtikal(caller),   reportZalihe(),
            reportDokument(caller),  reportDokument1(caller), reportKomplet(caller),
            reportInventura(caller), activeReport1(caller),   reportPorezni(caller)};
    }();
    return layouts;
}

// A spreadsheet's reading of the CSV: fields between semicolons, quoted ones with their
// doubled quotes, rows at CR LF.
QList<QStringList> readCsv(const QByteArray &csv)
{
    const QString text = QString::fromUtf8(csv.startsWith("\xEF\xBB\xBF") ? csv.mid(3) : csv);
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (quoted) {
            // The doubled quote has to be tested before the single one, or the first of the pair
            // would end the field. In "Sok ""Jabuka""" the pairs each give one quote and the last
            // quote closes the field.
            if (ch == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (ch == u'"') {
                quoted = false;
            } else {
                field += ch;
            }
        } else if (ch == u'"') {
            quoted = true;
        } else if (ch == u';') {
            row << field;
            // A row is stored only at CR LF, so the text must end with one for its last row to be
            // returned. A CR or LF on its own falls through to the last branch and stays part of
            // the field.
            field.clear();
        } else if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            row << field;
            rows << row;
            row.clear();
            field.clear();
            ++i;
        } else {
            field += ch;
        }
    }
    return rows;
}

// The row's field under the heading, as a reader of the table finds it.
QString under(const QStringList &headings, const QStringList &row, const QString &heading)
{
    // A missing heading and a row too short give the same empty string as an empty field.
    const qsizetype column = headings.indexOf(heading);
    return column >= 0 && column < row.size() ? row[column] : QString();
}

// Finds the first MediaBox in the raw bytes and rounds its width to whole points; -1 means the
// file could not be opened or no such box was found. Latin-1 turns each byte into one character,
// so binary parts of the PDF do not upset the search.
int pdfPageWidth(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression mediaBox(u"/MediaBox \\[0 0 ([0-9.]+) "_s);
    const QRegularExpressionMatch match = mediaBox.match(QString::fromLatin1(file.readAll()));
    return match.hasMatch() ? qRound(match.captured(1).toDouble()) : -1;
}

} // namespace

// Qt Test runs the private slots in the order declared, initTestCase() once before the others, and
// repeats a test for each row of the function with the same name and _data.
class TestReportExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A failure here keeps the tests from running, so none goes on without its directory.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        zazo::AppSettings::initialise(m_dir.filePath(u"zazo.ini"_s));
    }

    void labelCaptionsFitTheirBoxes_data()
    {
        QTest::addColumn<int>("layout");
        for (int layout = 0; layout < int(std::size(everyLayout())); ++layout) {
            const QByteArray name = everyLayout()[layout].name().toUtf8();
            QTest::newRow(name.constData()) << layout;
        }
    }

    // A heading drawn in a box too small for it would be cut off on the printed page.
    void labelCaptionsFitTheirBoxes()
    {
        QFETCH(int, layout);
        for (const Section &section : everyLayout()[layout].sectionsInPrintingOrder()) {
            for (const Element &element : section.elements()) {
                if (element.kind != ElementKind::Label || element.caption.isEmpty())
                    continue;
                // A negative height means the box reaches down to the end of its section: with a
                // section 300 high and the element at y 40, the box is 260 high.
                const QRect box(element.x, element.y, element.width,
                                element.height < 0 ? section.height() - element.y : element.height);
                const QFont font = fontFor(element, box, element.caption);
                // Wrapping keeps to the box's width, so a long caption shows up as too much
                // height, and a single word that cannot be broken as too much width.
                const QRectF needed = QFontMetricsF(font).boundingRect(
                    QRectF(box), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, element.caption);
                QVERIFY2(needed.height() <= box.height() && needed.width() <= box.width(),
                         qPrintable(section.name() + u": "_s + element.caption));
            }
        }
    }

    void fileNameFromTitleAndDates()
    {
        QCOMPARE(exportBaseName(articleTurnover()),
                 u"Periodični izvještaj prodaje po artiklima 01.12.2026-20.12.2026"_s);
    }

    // The rows and sums of the printout, as a spreadsheet reads them.
    void csvHoldsThePrintedLines()
    {
        const QByteArray csv = csvText(articleTurnover());
        QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
        // The text ends with CR LF, so the split leaves an empty string as the last entry expected
        // below.
        const QStringList lines = QString::fromUtf8(csv.mid(3)).split(u"\r\n"_s);
        QCOMPARE(lines,
                 (QStringList{
                     u"Periodični izvještaj prodaje po artiklima"_s,
                     u"01.12.2026;20.12.2026"_s,
                     u"Naziv artikla;Količina;Vrijednost bez PDV;PDV 17%;Vrijednost Sa PDV"_s,
                     u"\"Kafa; espresso\";3,00;1500,00;255,00;1755,00"_s,
                     u"\"Sok \"\"Jabuka\"\"\";-1,00;-10,00;-1,70;-11,70"_s,
                     u"Ukupno:;;1490,00;253,30;1743,30"_s,
                     QString(),
                 }));
    }

    // Read back as a spreadsheet reads it, every value stands under its own heading, the
    // sums too; names a spreadsheet would run as formulas are text, and negative amounts
    // are still numbers.
    void csvColumnsAsASpreadsheetReadsThem()
    {
        const QList<QStringList> rows =
            readCsv(csvText(articleTurnover({u"=HYPERLINK(\"http://zlo.example\";\"Klik\")"_s,
                                             u"+1+2"_s, u"-3+4"_s, u"@SUM(A1:A9)"_s})));
        // The title and the dates stand above the headings, so the heading row is found by its
        // first field and not by a fixed position.
        const auto headingRow = std::find_if(rows.begin(), rows.end(), [](const QStringList &row) {
            return row.value(0) == u"Naziv artikla"_s;
        });
        QVERIFY(headingRow != rows.end());
        const QStringList headings = *headingRow;
        QHash<QString, QStringList> byName;
        for (const QStringList &row : rows)
            byName.insert(under(headings, row, u"Naziv artikla"_s), row);

        // The four added articles raise the sums by 4 x 1,00, 4 x 0,17 and 4 x 1,17: 1490,00
        // becomes 1494,00, 253,30 becomes 253,98 and 1743,30 becomes 1747,98. Quantities are not
        // summed.
        const QStringList sums = byName.value(u"Ukupno:"_s);
        QCOMPARE(under(headings, sums, u"Količina"_s), QString());
        QCOMPARE(under(headings, sums, u"Vrijednost bez PDV"_s), u"1494,00"_s);
        QCOMPARE(under(headings, sums, u"PDV 17%"_s), u"253,98"_s);
        QCOMPARE(under(headings, sums, u"Vrijednost Sa PDV"_s), u"1747,98"_s);

        const QStringList juice = byName.value(u"Sok \"Jabuka\""_s);
        QCOMPARE(under(headings, juice, u"Količina"_s), u"-1,00"_s);
        QCOMPARE(under(headings, juice, u"Vrijednost Sa PDV"_s), u"-11,70"_s);

        for (const QString &formula : {u"=HYPERLINK(\"http://zlo.example\";\"Klik\")"_s, u"+1+2"_s,
                                       u"-3+4"_s, u"@SUM(A1:A9)"_s}) {
            // A name starting with one of these signs is expected with an apostrophe before it,
            // while the amount -11,70 above has none.
            const QStringList row = byName.value(u'\'' + formula);
            QVERIFY2(!row.isEmpty(), qPrintable(formula));
            QCOMPARE(under(headings, row, u"Vrijednost Sa PDV"_s), u"1,17"_s);
        }
    }

    // A link planted at a name the export writes through first, or a file there, takes
    // nothing: the PDF goes beside it under a name of its own and then into place.
    void pdfIgnoresPlantedParts()
    {
        const QString path = m_dir.filePath(u"planted.pdf"_s);
        // This file is not created here; the links point at a name that does not exist. Writing
        // through one of them would create it, which the check after writePdf() would see.
        const QString victim = m_dir.filePath(u"victim"_s);
        for (int n = 1; n <= 3; ++n)
            QVERIFY(QFile::link(victim, path + u".part-"_s +
                                            QString::number(QCoreApplication::applicationPid()) +
                                            u'-' + QString::number(n)));
        writePdf(path, articleTurnover());
        QVERIFY(!QFileInfo::exists(victim));
        QVERIFY(pdfPageWidth(path) > 0);
    }

    void paperIsA4UnlessSetToLetter_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("widthPoints");
        // A4 is 210 mm wide, 210 / 25.4 x 72 = 595.28, rounded to 595 points; Letter is 8.5
        // inches, 8.5 x 72 = 612.
        QTest::newRow("default") << QString() << 595;
        QTest::newRow("Letter") << u"Letter"_s << 612;
    }

    void paperIsA4UnlessSetToLetter()
    {
        QFETCH(QString, setting);
        QFETCH(int, widthPoints);
        QSettings &settings = zazo::AppSettings::store();
        // The default row removes the key instead of storing an empty text, so it tests a setting
        // that is absent.
        if (setting.isEmpty())
            settings.remove(u"reports/paper"_s);
        else
            settings.setValue(u"reports/paper"_s, setting);
        const QString path = m_dir.filePath(u"izvjestaj.pdf"_s);
        writePdf(path, articleTurnover());
        QCOMPARE(pdfPageWidth(path), widthPoints);
        settings.remove(u"reports/paper"_s);
    }

    // The preview offers both files under the report's name; the CSV is written as shown.
    void previewOffersNamedFiles()
    {
        auto *preview = new zazo::ReportPreview(articleTurnover());
        preview->show();
        QStringList offered;
        const QString csvPath = m_dir.filePath(u"za knjigovodju.csv"_s);
        const auto answer = [&](bool save) {
            // The answer is queued before the action is triggered, because trigger() comes back
            // only when the dialog has been closed; the timer fires while the dialog is open. The
            // flag is copied since answer() has returned by then, while the list and the path live
            // on in the test.
            QTimer::singleShot(0, preview, [&offered, &csvPath, save] {
                auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                // This is the object name of the name field inside Qt's own file dialog widget.
                offered << dialog->findChild<QLineEdit *>(u"fileNameEdit"_s)->text();
                if (save) {
                    chooseFile(dialog, csvPath);
                } else {
                    dialog->reject();
                }
            });
        };
        // The PDF dialog is only read and then cancelled; the CSV dialog is accepted with another
        // path than the one offered.
        answer(false);
        preview->findChild<QAction *>(u"actSavePdf"_s)->trigger();
        answer(true);
        preview->findChild<QAction *>(u"actSaveCsv"_s)->trigger();
        QCOMPARE(offered,
                 (QStringList{
                     u"Periodični izvještaj prodaje po artiklima 01.12.2026-20.12.2026.pdf"_s,
                     u"Periodični izvještaj prodaje po artiklima 01.12.2026-20.12.2026.csv"_s}));
        QFile written(csvPath);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), csvText(preview->model()));
        preview->close();
    }

private:
    // Shared by the tests, which write under different file names, and removed with its contents
    // when the test object is destroyed.
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestReportExport)
#include "tst_reportexport.moc"
