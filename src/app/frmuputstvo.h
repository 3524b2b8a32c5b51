#pragma once

#include <QWidget>

class QTextBrowser;

namespace zazo {

// The user manual in a window of its own, beside the working window: "Uputstvo".
class FrmUputstvo : public QWidget
{
    Q_OBJECT

public:
    explicit FrmUputstvo(QWidget *parent = nullptr);

    // Shows the manual at the section (an anchor; empty: the contents).
    void showTopic(const QString &manual, const QString &topic);
    QTextBrowser *browser() const { return m_browser; }

private:
    QTextBrowser *m_browser;
};

// F1: opens the manual at the section of the window that holds `from` (the focused
// control, or the window itself). Over a modal dialog the manual belongs to the dialog,
// so that it can be read while the dialog waits; otherwise to the main window. A manual
// that cannot be found is said in a message that names the file.
void showHelpFor(QWidget *from);

} // namespace zazo
