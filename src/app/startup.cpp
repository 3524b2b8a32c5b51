#include "app/startup.h"

#include "app/filedialogs.h"
#include "app/messages.h"
#include "data/connection.h"
#include "data/databasefile.h"
#include "data/failure.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace zazo {

namespace {

enum class Choice { OtherFile, NewShop, Quit };

Choice askAbout(const Failure &failure, const ConnectionSettings &connection)
{
    const bool missing = failure.code() == FailureCode::FileNotFound;
    const bool file = connection.driver == u"QSQLITE";
    QString text = databaseFailureText(failure);
    if (missing)
        text += file ? QStringLiteral("\n\nIzaberite drugu datoteku, napravite novu prodavnicu u "
                                      "ovoj datoteci ili izađite iz programa.")
                     : QStringLiteral("\n\nNapravite novu prodavnicu u ovoj bazi ili izađite "
                                      "iz programa.");
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::NoButton);
    box.setObjectName(QStringLiteral("msgBaza"));
    QPushButton *other = nullptr;
    if (file) {
        other = box.addButton(QStringLiteral("Izaberi drugu datoteku..."), QMessageBox::AcceptRole);
        other->setObjectName(QStringLiteral("cmdDrugaBaza"));
    }
    QPushButton *newShop = nullptr;
    if (missing) {
        newShop = box.addButton(QStringLiteral("Napravi novu prodavnicu"), QMessageBox::AcceptRole);
        newShop->setObjectName(QStringLiteral("cmdNovaProdavnica"));
    }
    QPushButton *quit = box.addButton(QStringLiteral("Izađi"), QMessageBox::RejectRole);
    quit->setObjectName(QStringLiteral("cmdIzlaz"));
    box.setEscapeButton(quit);
    box.setDefaultButton(other ? other : quit);
    box.exec();
    if (other && box.clickedButton() == other)
        return Choice::OtherFile;
    if (newShop && box.clickedButton() == newShop)
        return Choice::NewShop;
    return Choice::Quit;
}

} // namespace

std::optional<bool> openShopDatabase(ConnectionSettings &connection, bool mayCreate,
                                     bool keepChoice)
{
    const QString configured = connection.name;
    bool create = mayCreate;
    for (;;) {
        try {
            bool created = false;
            if (create)
                created = Connection::create(connection);
            else
                Connection::open(connection);
            if (keepChoice && connection.name != configured)
                AppSettings::setConnection(connection);
            return created;
        } catch (const Failure &failure) {
            switch (askAbout(failure, connection)) {
            case Choice::NewShop:
                create = true;
                break;
            case Choice::OtherFile: {
                const QString chosen =
                    chooseFileToOpen(nullptr, QStringLiteral("Izaberite bazu prodavnice"),
                                     QFileInfo(connection.name).absolutePath(),
                                     QStringLiteral("Zazo baza (*.db);;Sve datoteke (*)"));
                if (!chosen.isEmpty()) {
                    connection.name = chosen;
                    create = false;
                }
                break;
            }
            case Choice::Quit:
                return std::nullopt;
            }
        }
    }
}

} // namespace zazo
