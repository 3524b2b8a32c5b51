#pragma once

#include <QString>

// Where the user manual is and which part of it belongs to which window.
namespace zazo::help {

// The manual named by the setting files/help: that file when the setting gives a full
// path; otherwise the first that exists of the program's folder, the data folder beside
// it (../share/zazo/help, where the package installs it) and the system's data folders.
// When none exists, the first place looked at, for the message that names it.
QString manualPath();

// The section of the manual (an anchor) about the window of that objectName; empty when
// the manual has none of its own.
QString topicFor(const QString &windowName);

} // namespace zazo::help
