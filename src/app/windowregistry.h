#pragma once

#include <QString>

#include <functional>

namespace zazo {

class ChildWindow;

using ChildWindowFactory = std::function<ChildWindow *()>;

// The working windows the main window can open, by window name. Registering a name
// again replaces its factory.
void registerChildWindow(const QString &name, ChildWindowFactory factory);
bool isChildWindowRegistered(const QString &name);

// A new, loaded window of that name, or nullptr when no window has that name.
ChildWindow *createChildWindow(const QString &name);

} // namespace zazo
