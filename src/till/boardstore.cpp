/*
 * Reads the catalogue rows for the touch board with one query per call. Both public functions only
 * build the list of codes they want; boardRows turns it into a parameterised query and copies the
 * result, so no record set outlives the call.
 */
#include "till/boardstore.h"

#include "data/recordset.h"

using namespace Qt::StringLiterals;

namespace zazo::till {

namespace {

std::vector<BoardRow> boardRows(const QSqlDatabase &db, const QStringList &codes)
{
    // One placeholder per code, in the same order as the values. Both callers pass a fixed,
    // non-empty list, so the IN clause has at least ten entries.
    QStringList placeholders;
    QVariantList params;
    for (const QString &code : codes) {
        placeholders << u"?"_s;
        params << code;
    }
    RecordSet set = RecordSet::open(db,
                                    u"SELECT SifArt, NazArt FROM Artikal WHERE SifArt IN ("_s +
                                        placeholders.join(u", ") + u") ORDER BY SifArt",
                                    params);
    std::vector<BoardRow> rows;
    rows.reserve(static_cast<size_t>(set.recordCount()));
    for (; !set.eof(); set.moveNext()) {
        BoardRow row{set.text(u"SifArt"_s), std::nullopt};
        // A Null name stays an empty optional, which the layout treats as a failure, unlike an
        // empty string.
        if (!set.isNull(u"NazArt"_s))
            row.name = set.text(u"NazArt"_s);
        rows.push_back(row);
    }
    return rows;
}

} // namespace

std::vector<BoardRow> categoryRows(const QSqlDatabase &db)
{
    QStringList codes;
    for (int k = 0; k < categoryCount; ++k)
        codes << QString::number(k);
    return boardRows(db, codes);
}

std::vector<BoardRow> slotRows(const QSqlDatabase &db, const QString &category)
{
    QStringList codes;
    for (int j = 1; j <= slotCount; ++j)
        codes << slotCode(category, j);
    return boardRows(db, codes);
}

} // namespace zazo::till
