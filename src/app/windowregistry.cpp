#include "app/windowregistry.h"

#include "app/childwindow.h"
#include "app/frmlogo.h"
#include "catalogue/frmartikli.h"
#include "maintenance/frmazuriranje.h"
#include "reports/frmizvjestaj.h"
#include "till/frmzazo.h"

#include <QHash>
#include <QSize>

#include <utility>

namespace zazo {

namespace {

void registerPlaceholder(const QString &name, const QString &caption, QSize designSizeTwips)
{
    registerChildWindow(name, [name, caption, designSizeTwips] {
        return new ChildWindow(name, caption, designSizeTwips);
    });
}

// Every window the menu opens. A window still in the making opens as an empty window of
// its name, caption and size; when it is ready, its line here becomes
// registerChildWindow(name, [] { return new TheWindow; }).
void registerWorkingWindows()
{
    registerChildWindow(QStringLiteral("frmZazo"), [] { return new FrmZazo; });
    registerChildWindow(QStringLiteral("frmArtikli"), [] { return new FrmArtikli; });
    registerChildWindow(QStringLiteral("frmAzuriranje"), [] { return new FrmAzuriranje; });
    registerPlaceholder(QStringLiteral("FrmPorezni"), QStringLiteral("Porezni Racun"),
                        {14430, 8595});
    registerChildWindow(QStringLiteral("frmIzvjestaj"), [] { return new FrmIzvjestaj; });
    registerChildWindow(QStringLiteral("frmLogo"), [] { return new FrmLogo; });
}

QHash<QString, ChildWindowFactory> &factories()
{
    static QHash<QString, ChildWindowFactory> table;
    static bool filled = false;
    if (!filled) {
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
