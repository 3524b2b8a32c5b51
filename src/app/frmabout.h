#pragma once

#include <QDialog>

namespace zazo {

// The About box, shown modally over the main window.
class FrmAbout : public QDialog
{
    Q_OBJECT

public:
    explicit FrmAbout(QWidget *parent = nullptr);
};

} // namespace zazo
