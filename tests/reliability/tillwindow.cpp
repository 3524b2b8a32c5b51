/*
 * Runs a till in a child process, feeds it text commands and checks the database against what it
 * reported. Commands go out through send(), which numbers them from the last start(). Reports come
 * back line by line through readReports() to take(), which updates m_acknowledged and the count of
 * finished commands. That record outlives kill() and a new start(), while the numbering does not.
 * windowDisagreement() then compares the records of several tills with the stored lines and
 * returns the first difference as text.
 */
#include "tillwindow.h"

#include "data/failure.h"
#include "data/recordset.h"
#include "data/settings.h"
#include "testdatabase.h"

#include <QFile>
#include <QSettings>

#include <cmath>

using namespace Qt::StringLiterals;

namespace reliability {

namespace {

// A command of a cashier's step may wait on a slow database; a till that stays silent
// this long has hung.
constexpr int stallMilliseconds = 120000;

// Reads a number with points between thousands and a decimal comma: "1.234,50" loses its point,
// then becomes "1234.50". A text that is no number gives 0.
double quantityOf(const QString &text)
{
    return QString(text).remove(u'.').replace(u',', u'.').toDouble();
}

// "DOC RECEIPT CODE=QTY ..." as the driver reports a receipt.
std::pair<ReceiptKey, ReceiptLines> receiptOf(const QString &fields)
{
    // "12 3 A1=1,5 A2=2" gives the key {12, 3} with A1 at 1.5 and A2 at 2. value() yields an empty
    // text for a missing field, so a short line gives a 0 in the key instead of an access out of
    // range.
    const QStringList parts = fields.split(u' ', Qt::SkipEmptyParts);
    std::pair<ReceiptKey, ReceiptLines> receipt{{parts.value(0).toInt(), parts.value(1).toInt()},
                                                {}};
    for (qsizetype i = 2; i < parts.size(); ++i)
        receipt.second[parts[i].section(u'=', 0, 0)] = quantityOf(parts[i].section(u'=', 1));
    return receipt;
}

// Leaving the till, opening it again and cancelling the receipt delete the receipt shown.
bool discardsReceipt(const QString &command)
{
    return command == u"click Commandodust" || command == u"menu mnuNapusti" ||
           command == u"menu mnuZazo";
}

QString receiptText(const ReceiptKey &key)
{
    return u"receipt %1/%2"_s.arg(key.first).arg(key.second);
}

QString linesText(const ReceiptLines &lines)
{
    // The map keeps the codes sorted, so equal receipts read alike, as in "{A1=1.5 A2=2}".
    QStringList parts;
    for (const auto &[code, quantity] : lines)
        parts << code + u'=' + QString::number(quantity);
    return u'{' + parts.join(u' ') + u'}';
}

std::map<ReceiptKey, ReceiptLines> storedReceipts(const QSqlDatabase &db)
{
    // Quantities are summed per article: two rows of A1 with 1 and 2 in one receipt become A1=3. A
    // new entry starts at 0, so the first row needs no special case.
    std::map<ReceiptKey, ReceiptLines> stored;
    for (zazo::RecordSet rows =
             zazo::RecordSet::open(db, u"SELECT BrDok, BrBlok, SifArt, Kolicina FROM Stavke"_s);
         !rows.eof(); rows.moveNext())
        stored[{rows.int16(u"BrDok"_s), rows.int16(u"BrBlok"_s)}][rows.text(u"SifArt"_s)] +=
            rows.float4(u"Kolicina"_s);
    return stored;
}

QString printedDisagreement(const std::map<ReceiptKey, ReceiptLines> &stored,
                            const std::vector<const TillWindow *> &tills)
{
    // One map serves all the tills, so a number printed twice is found whether one till or two
    // printed it.
    std::map<ReceiptKey, QString> printedBy;
    for (const TillWindow *till : tills) {
        for (const auto &[key, lines] : till->acknowledged().printed) {
            if (printedBy.count(key))
                return receiptText(key) + u" printed twice, by " + printedBy[key] + u" and " +
                       till->name();
            printedBy[key] = till->name();
            // A printed receipt with no stored rows is compared as an empty one, so it disagrees
            // as soon as the printout holds a line.
            const auto found = stored.find(key);
            const ReceiptLines storedLines = found == stored.end() ? ReceiptLines{} : found->second;
            // Equal sizes rule out stored lines missing from the printout, and the loop rules out
            // the reverse. Inside the loop count() must come before at(), which throws on an
            // unknown code.
            bool same = storedLines.size() == lines.size();
            for (const auto &[code, quantity] : lines)
                same =
                    same && storedLines.count(code) && sameQuantity(storedLines.at(code), quantity);
            if (!same)
                return receiptText(key) + u" printed by " + till->name() + u" as " +
                       linesText(lines) + u" but stored as " + linesText(storedLines);
        }
    }
    return {};
}

QString shownDisagreement(const std::map<ReceiptKey, ReceiptLines> &stored, const TillWindow &till)
{
    // Receipts this till printed are left to printedDisagreement(), which compares them exactly.
    // The check here is looser: a stored line that the till never showed is no disagreement.
    std::set<ReceiptKey> printed;
    for (const auto &receipt : till.acknowledged().printed)
        printed.insert(receipt.first);
    for (const auto &[key, lines] : till.acknowledged().shown) {
        if (printed.count(key))
            continue;
        const auto found = stored.find(key);
        for (const auto &[code, quantity] : lines) {
            // Lines of quantity 0 go when the receipt is printed.
            if (sameQuantity(quantity, 0))
                continue;
            // The end test comes first because the later parts use found->second. A quantity of
            // anyQuantity asks only that the line exists. It needs the isnan() test, as
            // sameQuantity() is false whenever one side is NaN.
            if (found == stored.end() || !found->second.count(code) ||
                (!std::isnan(quantity) && !sameQuantity(found->second.at(code), quantity)))
                return u"line %1=%2 of %3 shown by %4 but stored as %5"_s.arg(
                    code, QString::number(quantity), receiptText(key), till.name(),
                    linesText(found == stored.end() ? ReceiptLines{} : found->second));
        }
    }
    return {};
}

// A closed document never changes: its stored lines are all closed and still sum to the
// total its report printed.
QString closingDisagreement(const QSqlDatabase &db, const TillWindow &till)
{
    for (const auto &[document, printedTotal] : till.acknowledged().closings) {
        double total = 0;
        int open = 0;
        for (zazo::RecordSet rows = zazo::RecordSet::open(
                 db,
                 u"SELECT Kolicina, CijenaJed, Odobren FROM Stavke WHERE BrDok = ? ORDER BY "
                 u"BrBlok, BrStavka"_s,
                 {document});
             !rows.eof(); rows.moveNext()) {
            // Both factors are widened before the product, so it is not rounded to float
            // precision.
            total += double(rows.float4(u"Kolicina"_s)) * double(rows.float4(u"CijenaJed"_s));
            // Whatever is not "1" counts as open, a null included.
            open += rows.value(u"Odobren"_s).toString() == u"1" ? 0 : 1;
        }
        // The tolerance lets a rounded printout pass: a sum of 12.345 printed as "12,35" is off by
        // 0.005. A difference of a whole 0.01 is reported.
        if (open > 0 || std::abs(total - quantityOf(printedTotal)) > 0.006)
            return u"document %1 closed by %2 with the total %3, but stored with %4 (%5 lines "
                   u"open)"_s.arg(QString::number(document), till.name(), printedTotal,
                                  QString::number(total, 'f', 2), QString::number(open));
    }
    return {};
}

} // namespace

TillWindow::TillWindow(const QString &name)
    : m_name(name)
    , m_config(testdb::tempPath(name + u".ini"))
{
    // The till's settings are the test's, with printouts of its own.
    zazo::AppSettings::store().sync();
    // QFile::copy() does not overwrite, so a file left under this name would otherwise stay in
    // use. The sync() before it writes out pending settings, which the copy would miss.
    QFile::remove(m_config);
    QFile::copy(zazo::AppSettings::iniPath(), m_config);
    QSettings settings(m_config, QSettings::IniFormat);
    settings.setValue(u"files/receipt"_s, testdb::tempPath(name + u"-racun.txt"));
    settings.setValue(u"files/closing"_s, testdb::tempPath(name + u"-zakljucak.txt"));
    settings.setValue(u"backup/folder"_s, testdb::tempPath(name + u"-kopije"));
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
}

TillWindow::~TillWindow()
{
    if (running())
        kill();
}

void TillWindow::start()
{
    // Numbering begins again with the new process, and half a line left by the old one must not
    // join its first report. m_receiptAtCommand stays as it was: "menu mnuZazo" discards a
    // receipt, and when it finishes as command 1 that key tells which one.
    m_sent.clear();
    m_finished = 0;
    m_pending.clear();
    m_process.start(QStringLiteral(ZAZO_TILLDRIVER), {u"--config"_s, m_config});
    m_process.waitForStarted();
    send({u"menu mnuZazo"_s});
}

int TillWindow::send(const QStringList &commands)
{
    // A command's number is its place in m_sent, counted from 1. After start() has sent the first,
    // sending two more returns 3.
    for (const QString &command : commands) {
        m_sent << command;
        m_process.write((command + u'\n').toUtf8());
    }
    // Into the pipe now: the caller may not wait on the till for a while.
    while (m_process.bytesToWrite() > 0 && m_process.waitForBytesWritten(stallMilliseconds)) {
    }
    return int(m_sent.size());
}

bool TillWindow::waitFor(int n)
{
    // The time limit holds for each wait, not for the whole: any output starts it afresh.
    while (finished() < n) {
        if (!running() || !m_process.waitForReadyRead(stallMilliseconds)) {
            // Reports may still lie in the pipe of a till that has ended, so they are read before
            // deciding. Command n counts as run if its report got out.
            finished();
            return m_finished >= n;
        }
    }
    return true;
}

bool TillWindow::run(const QStringList &commands)
{
    return waitFor(send(commands));
}

int TillWindow::finished()
{
    // Takes in what the pipe holds, without waiting for more.
    m_process.waitForReadyRead(0);
    readReports();
    return m_finished;
}

void TillWindow::kill()
{
    // The process must be gone before the last read, or reports written just before its death
    // could be missed.
    m_process.kill();
    m_process.waitForFinished();
    readReports();
    // With every command reported finished, nothing was under way and the record stands as it is.
    if (m_finished >= m_sent.size())
        return;
    // The command under way when the till died may have discarded its receipt, or have
    // changed the quantity of one of its lines.
    if (discardsReceipt(m_sent[m_finished]))
        discardShownReceipt();
    // The cut-off command may already have shown another receipt, so both keys are marked. If they
    // are the same, the second pass changes nothing. Lines of quantity 0 stay, since
    // shownDisagreement() skips them. A key not seen before gets an empty entry, which demands
    // nothing of the database.
    for (const ReceiptKey &key : {m_receiptAtCommand, m_shownReceipt})
        for (auto &line : m_acknowledged.shown[key])
            if (!sameQuantity(line.second, 0))
                line.second = anyQuantity;
}

bool TillWindow::quit()
{
    const bool left = run({u"menu mnuNapusti"_s});
    return m_process.waitForFinished(stallMilliseconds) && left && m_process.exitCode() == 0;
}

void TillWindow::readReports()
{
    // What the offscreen platform says about itself on every start is no error of the till.
    for (const QByteArray &line : m_process.readAllStandardError().split('\n'))
        if (!line.isEmpty() && !line.startsWith("QStandardPaths: XDG_RUNTIME_DIR not set") &&
            !line.startsWith("This plugin does not support"))
            m_acknowledged.errors << QString::fromUtf8(line);
    // Bytes are decoded only once their line is complete, so a character split between two reads
    // stays whole. From "S 12 3 A1=1\nP 12" the first line is taken and "P 12" waits for the rest.
    m_pending += m_process.readAllStandardOutput();
    // The part after the last newline is not complete yet, or was cut off by a kill.
    const qsizetype end = m_pending.lastIndexOf('\n');
    if (end < 0)
        return;
    const QList<QByteArray> lines = m_pending.left(end).split('\n');
    m_pending.remove(0, end + 1);
    for (const QByteArray &line : lines)
        take(QString::fromUtf8(line));
}

void TillWindow::take(const QString &line)
{
    // Each report starts with a mark and a space, and the fields follow from the third character.
    const QString fields = line.mid(2);
    if (line.startsWith(u"S ")) {
        const auto [key, lines] = receiptOf(fields);
        // The report holds the whole receipt, so it replaces the earlier lines; a line no longer
        // shown is no longer expected.
        m_acknowledged.shown[key] = lines;
        m_shownReceipt = key;
    } else if (line.startsWith(u"P ")) {
        m_acknowledged.printed.push_back(receiptOf(fields));
    } else if (line.startsWith(u"Z ")) {
        m_acknowledged.closings.emplace_back(fields.section(u' ', 0, 0).toInt(),
                                             fields.section(u' ', 1, 1));
    } else if (line.startsWith(u"M ")) {
        m_acknowledged.messages << fields;
    } else if (line.startsWith(u"! ")) {
        m_acknowledged.refused << fields;
    } else if (line.startsWith(u"< ")) {
        m_finished = fields.toInt();
        // The discard uses the receipt from before the command, so m_receiptAtCommand may move on
        // only afterwards. If a cancel on 12/3 already showed 12/4, it is 12/3 that loses its
        // lines. Command 5 is m_sent[4].
        if (discardsReceipt(m_sent.value(m_finished - 1)))
            discardShownReceipt();
        m_receiptAtCommand = m_shownReceipt;
    }
}

void TillWindow::discardShownReceipt()
{
    // The key stays with no lines, so shownDisagreement() expects nothing stored for it.
    m_acknowledged.shown[m_receiptAtCommand].clear();
}

QStringList TillWindow::randomSale(QRandomGenerator &random, const QString &operatorCode,
                                   const QStringList &articleCodes)
{
    static const QStringList quantities{u"1"_s, u"2"_s, u"3"_s, u"1,5"_s, u"0"_s, u"-1"_s};
    const auto any = [&random](const QStringList &texts) {
        return texts.at(random.bounded(int(texts.size())));
    };
    // Every choice comes from the generator passed in, so the same state and arguments give the
    // same commands.
    QStringList commands = signIn(operatorCode);
    // The upper bound is exclusive: 1, 2 or 3 lines.
    for (int line = random.bounded(1, 4); line > 0; --line) {
        const QString code = any(articleCodes);
        commands += enterLine(code, any(quantities));
        if (random.bounded(4) == 0)
            commands += enterLine(code, any(quantities));
        if (random.bounded(4) == 0)
            commands << u"click Command11"_s;
        // An entry abandoned with "Odustani od upisa" writes nothing.
        if (random.bounded(6) == 0)
            commands +=
                QStringList{u"type txtSifra "_s + any(articleCodes), u"key txtSifra Enter"_s,
                            u"type txtKolicina 5"_s, u"click cmdOdustani"_s};
    }
    return commands;
}

QStringList TillWindow::signIn(const QString &operatorCode)
{
    return {u"type txtOperater "_s + operatorCode, u"click Command0"_s};
}

QStringList TillWindow::enterLine(const QString &code, const QString &quantity)
{
    return {u"type txtSifra "_s + code, u"key txtSifra Enter"_s, u"type txtKolicina "_s + quantity,
            u"key txtKolicina Enter"_s};
}

QStringList TillWindow::print()
{
    return {u"click CmdStampa"_s};
}

QStringList TillWindow::printWithEndKey()
{
    return {u"key txtSifra End"_s};
}

QStringList TillWindow::cancelReceipt()
{
    return {u"click Commandodust"_s};
}

QStringList TillWindow::closeDocument()
{
    // Closing takes a confirmation: after the first button, a "z" goes into the operator's box
    // before cmdZakljucak is clicked.
    return {u"click Command61"_s, u"type txtOperater z"_s, u"click cmdZakljucak"_s};
}

QStringList TillWindow::leaveTill()
{
    return {u"menu mnuNapusti"_s};
}

QString windowDisagreement(const QSqlDatabase &db, const std::vector<const TillWindow *> &tills)
{
    try {
        // The receipts are checked against one reading of the table. The tills' records are used
        // as last read, so a caller who wants the latest reports must take them in first.
        const std::map<ReceiptKey, ReceiptLines> stored = storedReceipts(db);
        QString found = printedDisagreement(stored, tills);
        for (const TillWindow *till : tills)
            if (found.isEmpty())
                found = shownDisagreement(stored, *till);
        for (const TillWindow *till : tills)
            if (found.isEmpty())
                found = closingDisagreement(db, *till);
        // One till per receipt, and Promet the sum of the lines.
        return found.isEmpty() ? disagreement(db, {}) : found;
    } catch (const zazo::Failure &failure) {
        // A failed read becomes a disagreement, so it cannot pass for an empty result.
        return u"reading the stored lines failed: "_s + QString::fromUtf8(failure.what());
    }
}

void addShop(const QStringList &articleCodes, const QStringList &operatorCodes)
{
    testdb::addSeller();
    testdb::addArticle(u"0"_s, u"Hrana"_s);
    for (qsizetype i = 0; i < articleCodes.size(); ++i) {
        const QString &code = articleCodes[i];
        // The fourth argument differs for each article: 1.5, 2.5, 3.5 and so on.
        testdb::addArticle(code, u"Artikal "_s + code, u"kom"_s, 1.5f + float(i), 17.0f);
    }
    // An operator is an article whose code has a K in front: operator 7 is stored as "K7".
    for (const QString &code : operatorCodes)
        testdb::addArticle(u"K"_s + code, u"Blagajnik "_s + code);
}

} // namespace reliability
