/*
 * Renders code and description once, as UTF-8, so what() returns a pointer without allocating; it
 * lives as long as the Failure.
 */
#include "data/failure.h"

#include <utility>

namespace zazo {

Failure::Failure(qint32 code, QString description)
    : m_code(code)
    , m_description(std::move(description))
    , m_what(QString(QString::number(code) + u": " + m_description).toUtf8())
{}

const char *Failure::what() const noexcept
{
    return m_what.constData();
}

} // namespace zazo
