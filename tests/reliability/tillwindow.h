#pragma once

#include "storedlines.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <vector>

// A till of the real program in a process of its own (tilldriver): its windows driven by
// key events and clicks, and what it acknowledged to the cashier, kept over kills and
// restarts so the stored lines can be checked against it.
namespace reliability {

// Article code to quantity.
using ReceiptLines = std::map<QString, double>;

// The quantity of a line that a command cut off by a kill may have changed: the line is
// stored, with the quantity shown or the one being entered.
inline const double anyQuantity = std::numeric_limits<double>::quiet_NaN();

inline bool sameQuantity(double a, double b)
{
    return std::abs(a - b) < 0.005;
}

struct Acknowledged
{
    // The lines each receipt last showed in the till's grid.
    std::map<ReceiptKey, ReceiptLines> shown;
    // Every receipt printed, in order, with the lines the printout holds.
    std::vector<std::pair<ReceiptKey, ReceiptLines>> printed;
    // Every closing report printed: the document and its total with VAT as printed.
    std::vector<std::pair<int, QString>> closings;
    // "title | text" of every box shown.
    QStringList messages;
    // Commands that could not run (a hidden button, an unknown control).
    QStringList refused;
    // What the program wrote to stderr.
    QStringList errors;
};

class TillWindow
{
public:
    // The till's settings: the test's database and printout files of its own.
    explicit TillWindow(const QString &name);
    ~TillWindow();

    // Starts the program and opens the till from the menu.
    void start();
    // Queues commands; returns the number of the last one.
    int send(const QStringList &commands);
    // Waits until command n has run; false when the program ended or stalled before.
    bool waitFor(int n);
    // Sends the commands and waits for the last.
    bool run(const QStringList &commands);
    // Reads what has arrived and returns how many commands have finished.
    int finished();
    // Kills the program at once (SIGKILL) and keeps what it had reported.
    void kill();
    // Leaves the program by its menu and waits for the end.
    bool quit();
    bool running() const { return m_process.state() != QProcess::NotRunning; }

    const Acknowledged &acknowledged() const { return m_acknowledged; }
    QString name() const { return m_name; }

    // The cashier's steps as commands.
    // A receipt's worth of random work: sign in, one to three lines typed, some corrected
    // with a new quantity, some touched on the board (the article on slot 1), some entries
    // abandoned; not printed.
    static QStringList randomSale(QRandomGenerator &random, const QString &operatorCode,
                                  const QStringList &articleCodes);
    static QStringList signIn(const QString &operatorCode);
    static QStringList enterLine(const QString &code, const QString &quantity);
    static QStringList print();
    static QStringList printWithEndKey();
    static QStringList cancelReceipt();
    static QStringList closeDocument();
    static QStringList leaveTill();

private:
    void readReports();
    void take(const QString &line);
    // A command that discards the receipt shown ran, or was cut off by a kill.
    void discardShownReceipt();

    QString m_name;
    QString m_config;
    QProcess m_process;
    QByteArray m_pending;
    QStringList m_sent;
    int m_finished = 0;
    ReceiptKey m_shownReceipt{0, 0};
    // The receipt shown when the command under way began.
    ReceiptKey m_receiptAtCommand{0, 0};
    Acknowledged m_acknowledged;
};

// Empty when the stored lines agree with what the tills acknowledged: no receipt number
// printed twice, every printed receipt stored exactly as printed, every line a till showed
// stored with the quantity shown (unless that till discarded the receipt), every closed
// document stored closed with the total its closing report printed, no receipt holding
// lines of two tills, and every article's Promet the sum of its lines. Otherwise the first
// disagreement found.
QString windowDisagreement(const QSqlDatabase &db, const std::vector<const TillWindow *> &tills);

// Article codes, operator codes and their names, and the board category "0" with its first
// slots, as the till tests' shops hold them.
void addShop(const QStringList &articleCodes, const QStringList &operatorCodes);

} // namespace reliability
