/*
 * Maps window names to functions that build the windows, in one table that the first call of any
 * public function here fills with the program's own windows, so a registration from elsewhere
 * comes after them and can replace them.
 */
#include "app/windowregistry.h"

#include "app/childwindow.h"
#include "app/frmlogo.h"
#include "catalogue/frmartikli.h"
#include "maintenance/frmazuriranje.h"
#include "reports/frmizvjestaj.h"
#include "reports/frmporezni.h"
#include "till/frmzazo.h"

#include <QHash>
#include <QSize>

#include <utility>

namespace zazo {

namespace {

// Every window the menu opens.
void registerWorkingWindows()
{
    registerChildWindow(QStringLiteral("frmZazo"), [] { return new FrmZazo; });
    registerChildWindow(QStringLiteral("frmArtikli"), [] { return new FrmArtikli; });
    registerChildWindow(QStringLiteral("frmAzuriranje"), [] { return new FrmAzuriranje; });
    // Lookup is by exact letter case, so this window is found as FrmPorezni and not as frmPorezni.
    registerChildWindow(QStringLiteral("FrmPorezni"), [] { return new FrmPorezni; });
    registerChildWindow(QStringLiteral("frmIzvjestaj"), [] { return new FrmIzvjestaj; });
    registerChildWindow(QStringLiteral("frmLogo"), [] { return new FrmLogo; });
}

QHash<QString, ChildWindowFactory> &factories()
{
    static QHash<QString, ChildWindowFactory> table;
    static bool filled = false;
    if (!filled) {
        // Set before the windows are registered: registerChildWindow calls back into this
        // function, and with the flag still false the two would call each other without end.
        filled = true;
        registerWorkingWindows();
    }
    return table;
}

} // namespace

void registerChildWindow(const QString &name, ChildWindowFactory factory)
{
    factories().insert(name, std::move(factory));
}

bool isChildWindowRegistered(const QString &name)
{
    return factories().contains(name);
}

ChildWindow *createChildWindow(const QString &name)
{
    const auto found = factories().constFind(name);
    return found == factories().constEnd() ? nullptr : (*found)();
}

} // namespace zazo
