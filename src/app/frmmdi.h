#pragma once

#include <QList>
#include <QMainWindow>

class QMdiArea;
class QMdiSubWindow;

namespace zazo {

class ChildWindow;

// The main window: the menu, and the client area that holds one working window at a time.
class FrmMDI : public QMainWindow
{
    Q_OBJECT

public:
    explicit FrmMDI(QWidget *parent = nullptr);
    ~FrmMDI() override;

    // The program's one main window, or nullptr while there is none.
    static FrmMDI *instance();

    // Unloads every loaded child window (the named one too, if open), then loads the named
    // window at the top left with the full size of the client area. nullptr when no window
    // has that name.
    ChildWindow *openChildWindow(const QString &windowName);

    // The named window as it is loaded, or loaded now behind the active one, leaving the
    // other windows alone. Used by a window that reads another one's controls.
    ChildWindow *loadChildWindow(const QString &windowName);

    // The loaded child window of that name, or nullptr.
    ChildWindow *childWindow(const QString &windowName) const;
    QList<ChildWindow *> childWindows() const;

    // Unloads every child window, in the order the client area lists them.
    void unloadChildWindows();

    QMdiArea *mdiArea() const { return m_mdiArea; }

    // F1: the help file from the settings, when it exists.
    void showHelp();

    // Shows the window maximised. Its normal size is the screen's too: without a window
    // manager (a kiosk, X and the till alone) nothing maximises it, and it fills the screen
    // all the same.
    void showFillingScreen();

    // The first-run window of a shop whose database was made just now.
    void setUpNewShop();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void mnuArtikli_Click();
    void mnuAzuriranje_Click();
    void mnuUvoz_Click();
    void mnuProdavac_Click();
    void mnuOvlasti_Click();
    void mnuNapusti_Click();
    void mnuZazo_Click();
    void mnuPorezni_Click();
    void mnuPregled_Click();
    void mnuHelpAbout_Click();

private:
    void buildMenu();
    void showTitle();
    ChildWindow *placeChildWindow(const QString &windowName);
    QMdiSubWindow *frameOf(const ChildWindow *window) const;

    QMdiArea *m_mdiArea;
};

} // namespace zazo
