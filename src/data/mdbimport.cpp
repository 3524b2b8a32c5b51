/*
 * Copies three tables of an old shop database into the program's own database within one
 * transaction. A table import matches the source's columns to the wanted ones by name, converts
 * each value, lets a check look at the row and hands it to a batching writer. Totals gathered
 * while reading are then compared with totals queried back from the database, and the commit is
 * reached only when they agree. Converters report a bad value without its place, and the row loop
 * adds table, row and column before the failure leaves. The Access entry point wraps the same path
 * around a reader process and a cancel flag.
 */
#include "data/mdbimport.h"

#include "data/articlekey.h"
#include "data/articlesearch.h"
#include "data/dialect.h"
#include "data/failure.h"
#include "data/mdbreaderprocess.h"
#include "data/regional.h"
#include "data/transactionguard.h"
#include "journal/journal.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace zazo {

namespace {

// Selects the conversion in converted(). The two Required kinds convert like their plain forms and
// differ only in refusing Null.
enum class Kind { Text, RequiredText, Int16, RequiredInt16, Float4, Float8, Date, Time };

struct TargetColumn
{
    // Looked up in the source without regard to case, but written into the INSERT as spelled here.
    QString name;
    Kind kind;
};

struct TargetTable
{
    QString name;
    // The order is a contract: values are converted, checked by position and bound in this order,
    // whatever order the source has.
    std::vector<TargetColumn> columns;
    // A column the program derives from the first one; empty for none.
    QString derivedFromFirst = {};
};

const TargetTable prodavac{QStringLiteral("Prodavac"),
                           {{QStringLiteral("Sifra"), Kind::Text},
                            {QStringLiteral("Naziv"), Kind::Text},
                            {QStringLiteral("Mjesto"), Kind::Text},
                            {QStringLiteral("Adresa"), Kind::Text},
                            {QStringLiteral("PDVBroj"), Kind::Text},
                            {QStringLiteral("NemaPDV"), Kind::Text}}};

// SifArt has to stay first, because both the derived key column and the duplicate check take their
// code from position 0.
const TargetTable artikal{QStringLiteral("Artikal"),
                          {{QStringLiteral("SifArt"), Kind::RequiredText},
                           {QStringLiteral("NazArt"), Kind::Text},
                           {QStringLiteral("JedMjere"), Kind::Text},
                           {QStringLiteral("CijenaSaPDV"), Kind::Float4},
                           {QStringLiteral("CijenaBezPDV"), Kind::Float4},
                           {QStringLiteral("StopaPDV"), Kind::Float4},
                           {QStringLiteral("Zaduzenje"), Kind::Float8},
                           {QStringLiteral("Promet"), Kind::Float8},
                           {QStringLiteral("Inventura"), Kind::Float4}},
                          codeKeyColumn.toString()};

// The duplicate check and the totals read these columns by position: 0 to 2 for the line's key, 6
// for Kolicina and 8 for CijenaSaPDV. A column inserted before any of them means changing those
// indexes in importInTransaction too.
const TargetTable stavke{QStringLiteral("Stavke"),
                         {{QStringLiteral("BrDok"), Kind::RequiredInt16},
                          {QStringLiteral("BrBlok"), Kind::RequiredInt16},
                          {QStringLiteral("BrStavka"), Kind::RequiredInt16},
                          {QStringLiteral("Datum"), Kind::Date},
                          {QStringLiteral("Vrijeme"), Kind::Time},
                          {QStringLiteral("SifArt"), Kind::Text},
                          {QStringLiteral("Kolicina"), Kind::Float4},
                          {QStringLiteral("CijenaJed"), Kind::Float4},
                          {QStringLiteral("CijenaSaPDV"), Kind::Float4},
                          {QStringLiteral("StopaPDV"), Kind::Float8},
                          {QStringLiteral("Odobren"), Kind::Text},
                          {QStringLiteral("Operater"), Kind::Text},
                          {QStringLiteral("Prodavac"), Kind::Text},
                          {QStringLiteral("IznosGotovina"), Kind::Int16},
                          {QStringLiteral("IznosKartica"), Kind::Int16},
                          {QStringLiteral("IznosCek"), Kind::Int16},
                          {QStringLiteral("IznosVirman"), Kind::Int16}}};

// Why a value cannot go into its column, with the failure code it is reported under.
struct Misfit
{
    // The converters know neither table nor row, so they throw this bare pair; TableImport::run
    // catches it and rethrows it as a Failure with the place in front.
    qint32 code;
    QString reason;
};

// Bool is not counted as an integer, so a yes/no value is refused by the number and text
// conversions; toInt16 tests for it beforehand.
bool isInteger(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isNumber(const QVariant &value)
{
    return isInteger(value) || value.typeId() == QMetaType::Float ||
           value.typeId() == QMetaType::Double;
}

// Builds the misfit and leaves the throw to the caller. The text "abc" for a whole-number column
// reads "vrijednost abc (QString) nije cijeli broj".
Misfit wrongType(const QVariant &value, const QString &expected)
{
    return {FailureCode::TypeMismatch, u"vrijednost " + value.toString() + u" (" +
                                           QString::fromLatin1(value.typeName()) + u") nije " +
                                           expected};
}

// Accepts any number type as long as the value is whole: 12.0 becomes 12, 12.5 is a type mismatch
// and 40000 an overflow. True becomes 1.
QVariant toInt16(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return QVariant(value.toBool() ? 1 : 0);
    if (!isNumber(value))
        throw wrongType(value, QStringLiteral("cijeli broj"));
    const double number = value.toDouble();
    // NaN differs from itself and so stops here, while an infinity equals its own truncation and
    // is caught by the range test below. The cast at the end therefore sees only whole numbers
    // within range.
    if (number != std::trunc(number))
        throw wrongType(value, QStringLiteral("cijeli broj"));
    if (number < std::numeric_limits<qint16>::min() || number > std::numeric_limits<qint16>::max())
        throw Misfit{FailureCode::Overflow,
                     u"vrijednost " + value.toString() + u" je izvan raspona -32768 do 32767"};
    return QVariant(static_cast<int>(number));
}

QVariant toFloat4(const QVariant &value)
{
    if (!isNumber(value))
        throw wrongType(value, QStringLiteral("broj"));
    const double number = value.toDouble();
    // Has to come before the narrowing, since converting a double beyond the float's range is
    // undefined in C++.
    if (!regional::fitsFloat4(number))
        throw Misfit{FailureCode::Overflow,
                     u"vrijednost " + value.toString() + u" ne stane u 4-bajtni broj"};
    return QVariant(static_cast<float>(number));
}

QVariant toFloat8(const QVariant &value)
{
    if (!isNumber(value) || !std::isfinite(value.toDouble()))
        throw wrongType(value, QStringLiteral("broj"));
    return QVariant(value.toDouble());
}

QVariant toDate(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDate)
        return value;
    // A date with a time of day is refused instead of being cut to its date, so nothing from the
    // old database is lost silently.
    if (value.typeId() == QMetaType::QDateTime)
        throw Misfit{FailureCode::TypeMismatch,
                     u"vrijednost " + value.toDateTime().toString(u"dd.MM.yyyy HH:mm:ss") +
                         u" ima i vrijeme, a kolona je samo datum"};
    throw wrongType(value, QStringLiteral("datum"));
}

QVariant toTime(const QVariant &value)
{
    if (value.typeId() == QMetaType::QTime)
        return value;
    // The mirror of toDate: a value that carries a date is refused, not reduced to its time.
    if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate)
        throw Misfit{FailureCode::TypeMismatch,
                     u"vrijednost " + value.toString() + u" ima datum, a kolona je samo vrijeme"};
    throw wrongType(value, QStringLiteral("vrijeme"));
}

QVariant toText(const QVariant &value)
{
    // An empty text is not Null (an open document's lines have Odobren ""), but the SQL
    // drivers bind a null QString as Null.
    if (value.typeId() == QMetaType::QString)
        return value.toString().isNull() ? QVariant(QStringLiteral("")) : value;
    // A code kept as a number in the source is taken by its digits, 123 as "123". Floats, bools
    // and dates fall through to the refusal.
    if (isInteger(value))
        return QVariant(value.toString());
    throw wrongType(value, QStringLiteral("tekst"));
}

QVariant converted(Kind kind, const QVariant &value)
{
    // In Qt 6 a variant holding a null QString is not itself null, so such a value passes this
    // test and toText turns it into an empty text. Only a true Null is stored as Null or refused
    // by the Required kinds.
    if (value.isNull()) {
        if (kind == Kind::RequiredText || kind == Kind::RequiredInt16)
            throw Misfit{FailureCode::InvalidUseOfNull,
                         QStringLiteral("kolona mora imati vrijednost, a prazna je (Null)")};
        return {};
    }
    switch (kind) {
    case Kind::Text:
    case Kind::RequiredText:
        return toText(value);
    case Kind::Int16:
    case Kind::RequiredInt16:
        return toInt16(value);
    case Kind::Float4:
        return toFloat4(value);
    case Kind::Float8:
        return toFloat8(value);
    case Kind::Date:
        return toDate(value);
    case Kind::Time:
        return toTime(value);
    }
    return {};
}

// Rows are numbered from 1 in the order the source delivers them.
QString where(const TargetTable &table, qint64 row)
{
    return u"Tabela " + table.name + u", red " + QString::number(row);
}

// Gives back the source's own spelling, which is what the later calls to the source are made with.
std::optional<QString> findName(const QStringList &names, const QString &name)
{
    for (const QString &candidate : names)
        if (candidate.compare(name, Qt::CaseInsensitive) == 0)
            return candidate;
    return std::nullopt;
}

// Inserts the rows of one table in batches of many rows per statement, which saves a
// round trip per row on PostgreSQL and most of the statement overhead on SQLite.
class TableWriter
{
public:
    // The batch size divides by the width, so m_width must stay declared before m_batchRows:
    // members are initialised in declaration order. Stavke has 17 columns, giving 1000 / 17 = 58
    // rows and 986 values per statement; Artikal has 9 and a derived one, giving 100 rows.
    TableWriter(const QSqlDatabase &db, const TargetTable &table)
        : m_db(db)
        , m_engine(dialect::engineOf(db))
        , m_table(table)
        , m_width(static_cast<int>(table.columns.size()) +
                  (table.derivedFromFirst.isEmpty() ? 0 : 1))
        , m_batchRows(std::max(1, maxParameters / m_width))
    {
        m_pending.reserve(static_cast<size_t>(m_batchRows * m_width));
    }

    // Values in the order of the table's columns, already converted.
    void add(qint64 row, const QVariantList &values)
    {
        // Kept for error messages. Rows arrive with consecutive numbers, so the first one and the
        // batch's row count give the whole range.
        if (m_pending.empty())
            m_firstPendingRow = row;
        for (const QVariant &value : values)
            m_pending.push_back(dialect::bindable(m_engine, value));
        // The equality is hit only because each row brings exactly m_width values. A row of
        // another width could step over the mark, and the values after it would shift into the
        // wrong columns.
        if (m_pending.size() == static_cast<size_t>(m_batchRows * m_width))
            flush();
    }

    // Must be called after the last row: the destructor writes nothing, so the rows of an unfilled
    // batch would otherwise be dropped. With nothing pending it does nothing.
    void finish() { flush(); }

private:
    // About a thousand values per statement: larger batches gained nothing when measured,
    // and this stays far below the engines' limits (32766 and 65535).
    static constexpr int maxParameters = 1000;

    void flush()
    {
        const int rows = static_cast<int>(m_pending.size()) / m_width;
        if (rows == 0)
            return;
        // The number of placeholders is fixed when a statement is prepared, so full batches share
        // one statement and the shorter remainder has its own. 130 lines of Stavke go out as 58,
        // 58 and 14. The remainder's statement fits one row count only, which is enough as
        // finish() is called once per table.
        std::optional<QSqlQuery> &prepared = rows == m_batchRows ? m_batch : m_rest;
        if (!prepared) {
            prepared.emplace(m_db);
            if (!prepared->prepare(insertSql(rows)))
                throw failure(*prepared, rows);
        }
        QSqlQuery &query = *prepared;
        for (size_t i = 0; i < m_pending.size(); ++i)
            query.bindValue(static_cast<int>(i), m_pending[i]);
        if (!query.exec())
            throw failure(query, rows);
        // Clearing a vector keeps its capacity, so the space reserved in the constructor serves
        // each following batch.
        m_pending.clear();
    }

    // Two columns and two rows give "VALUES (?,?),(?,?)". Only names from the table constants
    // enter the text, and the values are bound. The derived column is named last because run()
    // appends its value last.
    QString insertSql(int rows) const
    {
        QStringList names;
        for (const TargetColumn &column : m_table.columns)
            names << column.name;
        if (!m_table.derivedFromFirst.isEmpty())
            names << m_table.derivedFromFirst;
        const QString one = u"(" + QStringList(m_width, QStringLiteral("?")).join(u',') + u")";
        return u"INSERT INTO " + m_table.name + u" (" + names.join(u", ") + u") VALUES " +
               QStringList(rows, one).join(u',');
    }

    // Keeps the code of the database's error and puts the place before its description. A batch
    // fails as a whole, so the message can only give a range, such as rows 59 to 116 for the
    // second full batch of Stavke.
    Failure failure(const QSqlQuery &query, int rows) const
    {
        const Failure cause = dialect::failureFrom(query.lastError(), m_engine);
        const QString place = rows == 1 ? where(m_table, m_firstPendingRow)
                                        : u"Tabela " + m_table.name + u", redovi " +
                                              QString::number(m_firstPendingRow) + u" do " +
                                              QString::number(m_firstPendingRow + rows - 1);
        return Failure(cause.code(), place + u": " + cause.description());
    }

    QSqlDatabase m_db;
    Engine m_engine;
    // A reference, so the table must outlive the writer; the constants above last as long as the
    // program.
    const TargetTable &m_table;
    int m_width;
    int m_batchRows;
    std::vector<QVariant> m_pending;
    qint64 m_firstPendingRow = 0;
    std::optional<QSqlQuery> m_batch;
    std::optional<QSqlQuery> m_rest; // the last, shorter batch
};

QVariant scalar(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql) || !query.next())
        throw dialect::failureFrom(query.lastError(), dialect::engineOf(db));
    return query.value(0);
}

// The engines add in their own order; what is left is rounding far below a cent.
bool sameSum(double a, double b, double magnitude)
{
    // The tolerance grows with the sum of absolute values, not with the sum itself, because
    // refunds can cancel sales while their rounding remains. Sales of 500000 and refunds of 499990
    // leave 10, yet the magnitude 999990 allows about 0.001. The added 1 keeps a small allowance
    // when the magnitude is zero.
    return std::fabs(a - b) <= 1e-9 * (magnitude + 1.0);
}

// Walks one table of the source, converting and writing each row.
class TableImport
{
public:
    // Does all the name matching, so a missing table or column is reported on construction.
    // Nothing is written yet, as the writer prepares its statements only at the first flush.
    TableImport(const RowSource &source, const TargetTable &table, const QSqlDatabase &db)
        : m_source(source)
        , m_table(table)
        , m_writer(db, table)
    {
        const std::optional<QString> found = findName(source.tables(), table.name);
        if (!found)
            throw Failure(FailureCode::ItemNotFound, u"U staroj bazi nema tabele " + table.name);
        m_sourceName = *found;
        const QStringList names = source.columnNames(m_sourceName);
        for (const TargetColumn &column : table.columns) {
            // The source position of each wanted column, stored in target order. If the source
            // lists Naziv before Sifra, the first two entries for Prodavac are 1 and 0.
            const qsizetype index =
                std::find_if(names.begin(), names.end(),
                             [&](const QString &name) {
                                 return name.compare(column.name, Qt::CaseInsensitive) == 0;
                             }) -
                names.begin();
            if (index == names.size())
                throw Failure(FailureCode::ItemNotFound, u"U staroj bazi tabela " + table.name +
                                                             u" nema kolonu " + column.name);
            m_sourceIndex.push_back(index);
        }
        // Source columns that no wanted column claimed are not an error; they are listed for the
        // summary.
        for (qsizetype i = 0; i < names.size(); ++i)
            if (std::find(m_sourceIndex.begin(), m_sourceIndex.end(), i) == m_sourceIndex.end())
                m_skipped << table.name + u'.' + names[i];
    }

    const QStringList &skipped() const { return m_skipped; }

    // Calls check with each converted row before it is written.
    template <typename Check> qint64 run(const ImportProgress &progress, Check check)
    {
        // Often enough for a progress bar, rarely enough to cost nothing.
        constexpr qint64 progressEvery = 1000;
        qint64 row = 0;
        QVariantList values;
        if (progress)
            progress(m_table.name, 0);
        m_source.readRows(m_sourceName, [&](const QVariantList &sourceRow) {
            ++row;
            if (progress && row % progressEvery == 0)
                progress(m_table.name, row);
            values.clear();
            for (size_t i = 0; i < m_sourceIndex.size(); ++i) {
                const TargetColumn &column = m_table.columns[i];
                const qsizetype index = m_sourceIndex[i];
                // A row shorter than the column list reads as Null at its end, which a Required
                // column then refuses.
                const QVariant value = index < sourceRow.size() ? sourceRow[index] : QVariant();
                // Caught per value, because only here are the column and row known together.
                try {
                    values << converted(column.kind, value);
                } catch (const Misfit &misfit) {
                    throw Failure(misfit.code, where(m_table, row) + u", kolona " + column.name +
                                                   u": " + misfit.reason);
                }
            }
            // Runs before the derived key is appended, so a check sees just the table's own
            // columns, and stops the import by throwing.
            check(row, values);
            // Artikal's one derived column is the code's key.
            if (!m_table.derivedFromFirst.isEmpty())
                values << codeKey(values[0].toString());
            m_writer.add(row, values);
        });
        // Without this the last partial batch would be missing when the totals are read back.
        m_writer.finish();
        if (progress)
            progress(m_table.name, row);
        return row;
    }

private:
    const RowSource &m_source;
    const TargetTable &m_table;
    TableWriter m_writer;
    QString m_sourceName;
    std::vector<qsizetype> m_sourceIndex;
    QStringList m_skipped;
};

// Expects the caller to hold an open transaction: it deletes and inserts as it goes and reports
// trouble only by throwing, leaving earlier changes for the transaction to undo.
ImportResult importInTransaction(const RowSource &source, const QSqlDatabase &db, bool replace,
                                 const ImportProgress &progress)
{
    const ImportTotals before = readTotals(db);
    if (holdsTillData(before)) {
        if (!replace)
            throw Failure(FailureCode::IntegrityViolation,
                          u"Baza programa vec ima podatke (artikala: " +
                              QString::number(before.articles) + u", stavki: " +
                              QString::number(before.lines) + u", prodavaca: " +
                              QString::number(before.sellers) +
                              u"). Uvoz ih zamjenjuje samo kad se to izricito trazi.");
        // The old rows go before any new one is written; otherwise the read-back totals would
        // count both.
        runStatement(db, QStringLiteral("DELETE FROM Stavke"));
        runStatement(db, QStringLiteral("DELETE FROM Artikal"));
        runStatement(db, QStringLiteral("DELETE FROM Prodavac"));
    }

    // Every table and column is checked before the first row is read.
    TableImport sellers(source, prodavac, db);
    TableImport articles(source, artikal, db);
    TableImport lines(source, stavke, db);

    ImportResult result;
    result.skippedColumns << sellers.skipped() << articles.skipped() << lines.skipped();
    ImportTotals &totals = result.source;

    totals.sellers = sellers.run(progress, [](qint64, const QVariantList &) {});

    // Duplicates are found here so that the message can name the row; the database's
    // unique indexes would only name the batch.
    QHash<QString, qint64> codes;
    totals.articles = articles.run(progress, [&](qint64 row, const QVariantList &values) {
        // Compared by the same key that is stored in the derived column, so two codes spelled
        // differently but sharing a key are duplicates as well.
        const QString code = codeKey(values[0].toString());
        const auto it = codes.constFind(code);
        if (it == codes.constEnd())
            codes.insert(code, row);
        else
            throw Failure(FailureCode::DuplicateKey,
                          where(artikal, row) + u", kolona SifArt: sifra " + values[0].toString() +
                              u" vec postoji u redu " + QString::number(it.value()));
    });

    QHash<quint64, qint64> keys;
    double magnitudeKolicina = 0.0;
    double magnitudeIznos = 0.0;
    totals.lines = lines.run(progress, [&](qint64 row, const QVariantList &values) {
        const int brDok = values[0].toInt();
        const int brBlok = values[1].toInt();
        const auto part = [](int number) {
            return static_cast<quint64>(static_cast<quint16>(number));
        };
        const quint64 key = (part(brDok) << 32) | (part(brBlok) << 16) | part(values[2].toInt());
        const auto it = keys.constFind(key);
        if (it == keys.constEnd())
            keys.insert(key, row);
        else
            throw Failure(FailureCode::DuplicateKey,
                          where(stavke, row) + u", kolone BrDok, BrBlok, BrStavka: stavka " +
                              QString::number(brDok) + u'/' + QString::number(brBlok) + u'/' +
                              values[2].toString() + u" vec postoji u redu " +
                              QString::number(it.value()));
        // A Null reads as 0 here and is skipped by SUM in the database, so both sides agree on it.
        const double kolicina = values[6].toDouble();
        const double iznos = values[8].toDouble();
        totals.sumKolicina += kolicina;
        totals.sumCijenaSaPDV += iznos;
        magnitudeKolicina += std::fabs(kolicina);
        magnitudeIznos += std::fabs(iznos);
        // The first row sets the maximum outright, so a table holding only negative numbers gives
        // its real maximum, as MAX does in the database.
        totals.maxBrDok = row == 1 ? brDok : std::max(totals.maxBrDok, brDok);
        totals.maxBrBlok = row == 1 ? brBlok : std::max(totals.maxBrBlok, brBlok);
    });

    // Needs both articles and lines in place, and comes before the read-back so that the
    // comparison covers the state it leaves.
    spellLineCodesAsCatalogue(db);

    result.imported = readTotals(db);
    const ImportTotals &back = result.imported;
    // Counts and highest numbers must match exactly; only the two sums get a tolerance, since they
    // are added in floating point.
    if (back.articles != totals.articles || back.lines != totals.lines ||
        back.sellers != totals.sellers || back.maxBrDok != totals.maxBrDok ||
        back.maxBrBlok != totals.maxBrBlok ||
        !sameSum(back.sumKolicina, totals.sumKolicina, magnitudeKolicina) ||
        !sameSum(back.sumCijenaSaPDV, totals.sumCijenaSaPDV, magnitudeIznos))
        throw Failure(FailureCode::IntegrityViolation,
                      u"Podaci procitani iz baze programa ne odgovaraju staroj bazi; nista nije "
                      u"promijenjeno.\n" +
                          result.summary());
    return result;
}

} // namespace

ImportTotals readTotals(const QSqlDatabase &db)
{
    ImportTotals totals;
    totals.articles = scalar(db, QStringLiteral("SELECT COUNT(*) FROM Artikal")).toLongLong();
    totals.sellers = scalar(db, QStringLiteral("SELECT COUNT(*) FROM Prodavac")).toLongLong();
    QSqlQuery query(db);
    // The casts make PostgreSQL add in double precision, where a sum over 4-byte floats would
    // itself be a 4-byte float. COALESCE turns the Null that SUM and MAX give for an empty table
    // into 0.
    if (!query.exec(QStringLiteral(
            "SELECT COUNT(*), COALESCE(SUM(CAST(Kolicina AS DOUBLE PRECISION)), 0), "
            "COALESCE(SUM(CAST(CijenaSaPDV AS DOUBLE PRECISION)), 0), COALESCE(MAX(BrDok), 0), "
            "COALESCE(MAX(BrBlok), 0) FROM Stavke")) ||
        !query.next())
        throw dialect::failureFrom(query.lastError(), dialect::engineOf(db));
    totals.lines = query.value(0).toLongLong();
    totals.sumKolicina = query.value(1).toDouble();
    totals.sumCijenaSaPDV = query.value(2).toDouble();
    totals.maxBrDok = query.value(3).toInt();
    totals.maxBrBlok = query.value(4).toInt();
    return totals;
}

bool holdsTillData(const ImportTotals &totals)
{
    // Row counts cannot be negative, so the sum is zero only when all three tables are empty. A
    // single seller is enough to require the replace flag.
    return totals.articles + totals.lines + totals.sellers > 0;
}

QString ImportResult::summary() const
{
    // Each line is a 24-character label followed by two right-aligned fields of 16, old value
    // first. The call with an empty label makes the heading.
    const auto line = [](const QString &label, const QString &old, const QString &now) -> QString {
        return regional::fixedField(label, 24) + regional::rightField(old, 16) +
               regional::rightField(now, 16) + u'\n';
    };
    const auto count = [](qint64 n) -> QString { return QString::number(n); };
    QString text =
        line(QString(), QStringLiteral("stara baza"), QStringLiteral("nova baza")) +
        line(QStringLiteral("Artikal, redova"), count(source.articles), count(imported.articles)) +
        line(QStringLiteral("Stavke, redova"), count(source.lines), count(imported.lines)) +
        line(QStringLiteral("Prodavac, redova"), count(source.sellers), count(imported.sellers)) +
        line(QStringLiteral("Zbir Kolicina"), regional::money(source.sumKolicina),
             regional::money(imported.sumKolicina)) +
        line(QStringLiteral("Zbir CijenaSaPDV"), regional::money(source.sumCijenaSaPDV),
             regional::money(imported.sumCijenaSaPDV)) +
        line(QStringLiteral("Najveci BrDok"), count(source.maxBrDok), count(imported.maxBrDok)) +
        line(QStringLiteral("Najveci BrBlok"), count(source.maxBrBlok), count(imported.maxBrBlok));
    if (!skippedColumns.isEmpty())
        text += u"Preskocene kolone (program ih ne vodi): " + skippedColumns.join(u", ") + u'\n';
    return text;
}

namespace {

// With SQLite's small default page cache, a transaction of a million lines spills its
// index pages to the journal over and over; a large cache for the import's duration keeps
// them in memory until the commit.
class LargeSqliteCache
{
public:
    explicit LargeSqliteCache(const QSqlDatabase &db)
        : m_db(db)
    {
        if (dialect::engineOf(db) != Engine::Sqlite)
            return;
        // Read before it is changed, for the destructor to put back. On PostgreSQL it stays empty,
        // which tells the destructor there is nothing to restore.
        m_previous = scalar(db, QStringLiteral("PRAGMA cache_size")).toString();
        // SQLite takes a negative size as KiB and a positive one as pages, so this is 256 MiB
        // whatever the page size.
        runStatement(db, QStringLiteral("PRAGMA cache_size = -262144")); // KiB
    }
    ~LargeSqliteCache()
    {
        // The result of the statement is ignored: this may run while a failed import is unwinding,
        // when a second exception would end the program.
        if (!m_previous.isEmpty())
            QSqlQuery(m_db).exec(u"PRAGMA cache_size = " + m_previous);
    }
    LargeSqliteCache(const LargeSqliteCache &) = delete;
    LargeSqliteCache &operator=(const LargeSqliteCache &) = delete;

private:
    QSqlDatabase m_db;
    QString m_previous;
};

} // namespace

ImportResult importOldDatabase(const RowSource &source, const QSqlDatabase &db, bool replace,
                               const ImportProgress &progress)
{
    // Declared before the transaction and so destroyed after it: the old cache size returns once
    // the guard has finished.
    const LargeSqliteCache cache(db);
    TransactionGuard transaction(db);
    ImportResult result = importInTransaction(source, db, replace, progress);
    writeMissingOrderKeys(db);
    // Written inside the transaction, so the journal's entry is committed together with the data
    // it describes.
    journal::recordImport(db, result.summary());
    // An exception from any step above skips this line, so a partial import is not committed.
    transaction.commit();
    return result;
}

ImportResult importAccessFile(const QString &file, const QSqlDatabase &db, bool replace,
                              const ImportProgress &progress, const std::atomic_bool *cancel)
{
    const MdbReaderProcess reader(file, MdbReaderLimits(), cancel);
    // This wrapper is passed even when the caller gave no progress function, so the cancel flag is
    // still tested at the start of each table, after every 1000 rows and at each table's end.
    return importOldDatabase(reader, db, replace, [&](const QString &table, qint64 rows) {
        // Thrown from within the row loop, it passes through importOldDatabase ahead of the
        // commit. A request made after the last table's final call is no longer seen here, and the
        // import runs on to its commit.
        if (cancel && cancel->load())
            throw Cancelled();
        if (progress)
            progress(table, rows);
    });
}

} // namespace zazo
