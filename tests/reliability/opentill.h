#pragma once

#include "app/frmmdi.h"
#include "till/frmzazo.h"

#include <QLineEdit>
#include <QString>

#include <memory>

// The program's main window with the till opened from its menu and operator 7 signed in,
// as a cashier has it, for tests that sell in this process while they change what is
// around it (a server, other writers).
class OpenTill
{
public:
    OpenTill();
    ~OpenTill();
    OpenTill(const OpenTill &) = delete;
    OpenTill &operator=(const OpenTill &) = delete;

    zazo::FrmZazo *till() const { return m_till; }
    QLineEdit *field(const QString &name) const;
    void click(const QString &button) const;
    // The code typed and looked up; the name the till shows for it, empty when refused.
    QString typeCode(const QString &code) const;
    // The code typed and its line written with the quantity shown.
    void enterLine(const QString &code) const;
    void signIn() const;

private:
    std::unique_ptr<zazo::FrmMDI> m_mdi;
    zazo::FrmZazo *m_till = nullptr;
};
