#pragma once

#include "app/childwindow.h"

namespace zazo {

// The seller's logo as a borderless window at the top left of the client area.
class FrmLogo : public ChildWindow
{
    Q_OBJECT

public:
    explicit FrmLogo(QWidget *parent = nullptr);
};

} // namespace zazo
