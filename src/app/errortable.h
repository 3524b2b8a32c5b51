#pragma once

#include <QString>

namespace zazo {

// What the error reporter shows for one failure: the box title and its text.
struct ErrorMessage
{
    QString title;
    QString text;
};

// The message in the system's own words for a failure code; codes the table does not
// know get "Error: <code>" and the platform's description under "Unexpected Error".
ErrorMessage errorMessageFor(qint32 code, const QString &description);

} // namespace zazo
