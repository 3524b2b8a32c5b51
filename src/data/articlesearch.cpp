#include "data/articlesearch.h"

namespace zazo {

QString containsPattern(const QString &fragment)
{
    QString escaped;
    escaped.reserve(fragment.size() + 2);
    for (const QChar c : fragment) {
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += u'\\';
        escaped += c;
    }
    return u'%' + escaped + u'%';
}

namespace {

// An FTS5 phrase in one column: the fragment's trigrams in a row, quotes doubled.
QString trigramPhrase(QStringView column, const QString &fragment)
{
    QString quoted = fragment;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return column + u" : \"" + quoted + u'"';
}

} // namespace

SqlCondition articleContains(Engine engine, QStringView column, const QString &fragment)
{
    if (fragment.isEmpty())
        return {};
    if (engine == Engine::Postgres)
        return {u"CAST(" + column + u" AS TEXT) ILIKE ? ESCAPE '\\'", {containsPattern(fragment)}};
    SqlCondition condition{column + u" LIKE ? ESCAPE '\\'", {containsPattern(fragment)}};
    if (fragment.toUcs4().size() >= 3) {
        condition.sql += QStringLiteral(
            " AND id IN (SELECT rowid FROM artikal_trigram WHERE artikal_trigram MATCH ?)");
        condition.params << trigramPhrase(column, fragment);
    }
    return condition;
}

} // namespace zazo
