// The program's own windows, FrmMDI and the till opened from its menu, driven by key
// events and mouse clicks read from stdin, so that a test can run real tills in several
// processes, kill them at any moment and compare what they acknowledged with what is stored.
//
//   tilldriver --config INI    (the INI names the database and the printout files)
//
// Commands, one a line, run in order:
//   menu ACTION         trigger the menu item of that objectName (mnuZazo, mnuNapusti, ...)
//   type CONTROL TEXT   focus the control, select its text and type TEXT key by key
//   key CONTROL KEY     press KEY (Enter, End, Tab) in the control
//   click CONTROL       click the control with the left mouse button
//   answer yes|no       how a box with several buttons is answered from now on
// Reports on stdout, each one a whole line written at once:
//   M TITLE | TEXT              a message box was shown (and answered)
//   S DOC RECEIPT CODE=QTY ...  the receipt the till shows and its grid's lines, on change
//   P DOC RECEIPT CODE=QTY ...  a receipt was written to the receipt file
//   Z DOC TOTAL                 a closing report was written to the closing file
//   ! N TEXT                    command N could not run
//   < N                         command N has finished
// The driver ends after the main window has closed, or at the end of its input.

#include "app/frmmdi.h"
#include "app/toolkit.h"
#include "data/connection.h"
#include "data/failure.h"
#include "data/settings.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QStringDecoder>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace zazo;

namespace {

void report(const QString &text)
{
    // One write per line, so a kill never leaves half a report looking whole.
    const QByteArray line = (text + u'\n').toUtf8();
    qsizetype written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, line.constData() + written,
                                  static_cast<size_t>(line.size() - written));
        if (n <= 0)
            std::_Exit(2);
        written += n;
    }
}

// "CODE=QTY" with the quantity as the till shows it.
QString lineText(const QString &code, const QString &quantity)
{
    return code.trimmed() + u'=' + quantity.trimmed();
}

// The receipt number line and the item lines of a receipt printout.
QString printedReceipt(const QStringList &lines)
{
    QString numbers;
    QStringList items;
    qsizetype i = 0;
    for (; i < lines.size(); ++i) {
        if (lines[i].startsWith(u"Racun broj")) {
            numbers = lines[i].mid(10).simplified().replace(u" / "_s, u" "_s);
            break;
        }
    }
    for (; i < lines.size() && !lines[i].startsWith(u"%Pdv Izn.pdv."); ++i) {
    }
    // A rule, then three lines per item: code and name, the amounts, a rule.
    for (i += 2; i + 1 < lines.size() && !lines[i].contains(u"Za platiti"); i += 3) {
        const QStringList amounts = lines[i + 1].split(u' ', Qt::SkipEmptyParts);
        items << lineText(lines[i].left(13), amounts.value(2));
    }
    return numbers + u' ' + items.join(u' ');
}

// The document number and the total with VAT of a closing report printout.
QString closedDocument(const QStringList &lines)
{
    QString document;
    QString total;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(u"Zakljucak za dokument broj"))
            document = lines[i].mid(26).trimmed();
        // The headings, a rule, then rate, net, VAT and total.
        if (lines[i].startsWith(u" %     bez pdv") && i + 2 < lines.size())
            total = lines[i + 2].split(u' ', Qt::SkipEmptyParts).value(3);
    }
    return document + u' ' + total;
}

QString readPrintout(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringDecoder decoder("windows-1250");
    const QString text = decoder.decode(file.readAll());
    file.close();
    QFile::remove(path);
    return text;
}

class Driver : public QObject
{
public:
    Driver()
    {
        m_mdi.showMaximized();
        m_boxes.setInterval(0);
        connect(&m_boxes, &QTimer::timeout, this, &Driver::answerBox);
        m_boxes.start();
    }

    // Runs the commands of stdin; returns when the main window has closed.
    void run()
    {
        std::string input;
        for (int n = 1; std::getline(std::cin, input); ++n) {
            QApplication::setActiveWindow(&m_mdi);
            const QString error = runCommand(QString::fromStdString(input));
            if (!error.isEmpty())
                report(u"! %1 %2"_s.arg(n).arg(error));
            settle();
            reportPrintouts();
            reportReceipt();
            report(u"< %1"_s.arg(n));
            if (!m_mdi.isVisible())
                return;
        }
        // The test went away: the till stops as if switched off, leaving the database as
        // it is, as a kill would.
        std::_Exit(0);
    }

private:
    QString runCommand(const QString &command)
    {
        const QString verb = command.section(u' ', 0, 0);
        const QString target = command.section(u' ', 1, 1);
        const QString argument = command.section(u' ', 2);
        if (verb == u"answer") {
            m_answerYes = target == u"yes";
            return {};
        }
        if (verb == u"menu") {
            auto *action = m_mdi.findChild<QAction *>(target);
            if (!action)
                return u"no menu item "_s + target;
            action->trigger();
            return {};
        }
        QWidget *control = findControl(target);
        if (!control)
            return u"no control "_s + target;
        if (!control->isVisible() || !control->isEnabled())
            return target + u" is hidden or disabled";
        if (verb == u"click") {
            QTest::mouseClick(control, Qt::LeftButton);
            return {};
        }
        if (verb == u"type") {
            if (!control->hasFocus()) {
                control->setFocus(Qt::MouseFocusReason);
                settle();
            }
            if (auto *edit = qobject_cast<QLineEdit *>(control))
                edit->selectAll();
            QTest::keyClicks(control, argument);
            return {};
        }
        if (verb == u"key") {
            const std::optional<Qt::Key> key = keyNamed(argument);
            if (!key)
                return u"no key "_s + argument;
            QTest::keyClick(control, *key);
            return {};
        }
        return u"unknown command "_s + verb;
    }

    static std::optional<Qt::Key> keyNamed(const QString &name)
    {
        if (name == u"Enter")
            return Qt::Key_Return;
        if (name == u"End")
            return Qt::Key_End;
        if (name == u"Tab")
            return Qt::Key_Tab;
        return std::nullopt;
    }

    // A control of the till or of another loaded window, by its objectName.
    QWidget *findControl(const QString &name)
    {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (QWidget *found = zazo::findControl(window, name); found && found->isVisible())
                return found;
        return zazo::findControl(&m_mdi, name);
    }

    // Lets focus changes and posted events of the last command take effect.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void answerBox()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        report(u"M "_s + box->windowTitle() + u" | " + box->text());
        const QList<QAbstractButton *> buttons = box->buttons();
        QAbstractButton *chosen = buttons.size() == 1 ? buttons.first() : nullptr;
        for (QAbstractButton *button : buttons) {
            const QMessageBox::ButtonRole role = box->buttonRole(button);
            if (chosen)
                break;
            if (m_answerYes ? (role == QMessageBox::YesRole || role == QMessageBox::AcceptRole)
                            : (role == QMessageBox::NoRole || role == QMessageBox::RejectRole))
                chosen = button;
        }
        if (chosen)
            chosen->click();
        else
            box->reject();
    }

    static void reportPrintouts()
    {
        if (const QString receipt = readPrintout(AppSettings::receiptFile()); !receipt.isEmpty())
            report(u"P "_s + printedReceipt(receipt.split(u"\r\n"_s)));
        if (const QString closing = readPrintout(AppSettings::closingFile()); !closing.isEmpty())
            report(u"Z "_s + closedDocument(closing.split(u"\r\n"_s)));
    }

    void reportReceipt()
    {
        QWidget *till = zazo::findControl(&m_mdi, u"frmZazo"_s);
        if (!till)
            return;
        const auto box = [till](const QString &name) {
            auto *edit = qobject_cast<QLineEdit *>(zazo::findControl(till, name));
            return edit ? edit->text() : QString();
        };
        QStringList shown{box(u"txtBrdok"_s), box(u"txtBrblok"_s)};
        if (auto *grid = qobject_cast<QTableWidget *>(zazo::findControl(till, u"MSFlexGrid1"_s))) {
            const auto cell = [grid](int row, int column) {
                const QTableWidgetItem *item = grid->item(row, column);
                return item ? item->text() : QString();
            };
            for (int row = 1; row < grid->rowCount(); ++row)
                shown << lineText(cell(row, 0), cell(row, 2));
        }
        const QString state = u"S "_s + shown.join(u' ');
        if (state != m_lastState)
            report(state);
        m_lastState = state;
    }

    FrmMDI m_mdi;
    QTimer m_boxes;
    bool m_answerYes = true;
    QString m_lastState;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Zazo"_s);
    QApplication::setApplicationDisplayName(u"Zazo"_s);
    QCommandLineParser options;
    const QCommandLineOption config(u"config"_s, QString(), u"INI"_s);
    options.addOption(config);
    options.process(app);
    AppSettings::initialise(options.value(config));
    try {
        Connection::open(AppSettings::connection());
    } catch (const Failure &failure) {
        std::fprintf(stderr, "tilldriver: %s\n", failure.what());
        return 1;
    }
    {
        Driver driver;
        driver.run();
    }
    Connection::close();
    return 0;
}
