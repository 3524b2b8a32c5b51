#include "opentill.h"

#include "app/toolkit.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

OpenTill::OpenTill()
    : m_mdi(std::make_unique<zazo::FrmMDI>())
{
    m_mdi->showMaximized();
    m_mdi->findChild<QAction *>(u"mnuZazo"_s)->trigger();
    m_till = qobject_cast<zazo::FrmZazo *>(m_mdi->childWindow(u"frmZazo"_s));
    if (!m_till)
        qFatal("the till did not open");
    signIn();
}

OpenTill::~OpenTill()
{
    m_mdi.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QLineEdit *OpenTill::field(const QString &name) const
{
    return qobject_cast<QLineEdit *>(zazo::findControl(m_till, name));
}

void OpenTill::click(const QString &button) const
{
    QTest::mouseClick(qobject_cast<QPushButton *>(zazo::findControl(m_till, button)),
                      Qt::LeftButton);
}

QString OpenTill::typeCode(const QString &code) const
{
    field(u"txtSifra"_s)->setText(code);
    m_till->lookUpArticle();
    return qobject_cast<QLabel *>(zazo::findControl(m_till, u"Label8"_s))->text();
}

void OpenTill::enterLine(const QString &code) const
{
    typeCode(code);
    m_till->setLineQuantity();
}

void OpenTill::signIn() const
{
    field(u"txtOperater"_s)->clear();
    QTest::keyClicks(field(u"txtOperater"_s), u"7"_s);
    m_till->checkOperator();
}
