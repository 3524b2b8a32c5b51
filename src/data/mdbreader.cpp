#include "data/mdbreader.h"

#include "data/failure.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QTime>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

extern "C" {
#include <mdbtools.h>
}

namespace zazo {

namespace {

// Row offsets on a data page carry two flag bits above the offset itself.
constexpr int rowOffsetMask = 0x1fff;
constexpr int rowDeletedFlag = 0x4000;
// The most columns a Jet table can have.
constexpr int maxColumns = 256;
// The catalogue is the table MSysObjects, whose definition starts on page 2. Of its rows
// the reader needs each table's name, type, flags and the page of its definition.
constexpr unsigned long cataloguePage = 2;
constexpr qint64 msecsPerDay = 86400000;

const QDate zeroDate(1899, 12, 30);

Failure damaged(const QString &path, const QString &what)
{
    return Failure(FailureCode::CannotOpenDatabase,
                   u"Access baza " + path + u" je ostecena: " + what);
}

struct GFree
{
    void operator()(void *memory) const { g_free(memory); }
};
using GString = std::unique_ptr<char, GFree>;

// An empty text stays apart from Null: SQL drivers bind a null QString as Null.
QString takeText(char *text)
{
    const GString owned(text);
    const QString result = owned ? QString::fromUtf8(owned.get()) : QString();
    return result.isNull() ? QStringLiteral("") : result;
}

MdbReader::Type typeOf(int columnType)
{
    switch (columnType) {
    case MDB_BOOL:
        return MdbReader::Type::Boolean;
    case MDB_BYTE:
        return MdbReader::Type::Byte;
    case MDB_INT:
        return MdbReader::Type::Int16;
    case MDB_LONGINT:
        return MdbReader::Type::Int32;
    case MDB_MONEY:
        return MdbReader::Type::Currency;
    case MDB_FLOAT:
        return MdbReader::Type::Float4;
    case MDB_DOUBLE:
        return MdbReader::Type::Float8;
    case MDB_DATETIME:
        return MdbReader::Type::DateTime;
    case MDB_BINARY:
        return MdbReader::Type::Binary;
    case MDB_TEXT:
        return MdbReader::Type::Text;
    case MDB_OLE:
        return MdbReader::Type::Ole;
    case MDB_MEMO:
        return MdbReader::Type::Memo;
    case MDB_REPID:
        return MdbReader::Type::ReplicationId;
    case MDB_NUMERIC:
        return MdbReader::Type::Decimal;
    case MDB_COMPLEX:
        return MdbReader::Type::Attachment;
    default:
        throw Failure(FailureCode::CannotOpenDatabase,
                      u"Nepoznata vrsta kolone " + QString::number(columnType));
    }
}

int fixedSize(MdbReader::Type type)
{
    switch (type) {
    case MdbReader::Type::Byte:
        return 1;
    case MdbReader::Type::Int16:
        return 2;
    case MdbReader::Type::Int32:
    case MdbReader::Type::Float4:
    case MdbReader::Type::Attachment:
        return 4;
    case MdbReader::Type::Currency:
    case MdbReader::Type::Float8:
    case MdbReader::Type::DateTime:
        return 8;
    case MdbReader::Type::ReplicationId:
        return 16;
    case MdbReader::Type::Decimal:
        return 17;
    default:
        return 0;
    }
}

template <typename T> T littleEndian(const unsigned char *bytes)
{
    return qFromLittleEndian<T>(bytes);
}

// Jet 3 keeps texts in the code page of the Windows that wrote the file (1250 for a
// Bosnian one) and names it in the header; the library assumes 1252 unless told.
void useCodePageOfFile(MdbHandle *mdb)
{
    const int codePage = mdb->f->code_page;
    if (mdb->f->jet_version != MDB_VER_JET3 || codePage == 0 || codePage == 1252)
        return;
    const char *variable = "MDB_JET3_CHARSET";
    const bool wasSet = qEnvironmentVariableIsSet(variable);
    const QByteArray previous = qgetenv(variable);
    qputenv(variable, "CP" + QByteArray::number(codePage));
    mdb_iconv_close(mdb);
    mdb_iconv_init(mdb);
    if (wasSet)
        qputenv(variable, previous);
    else
        qunsetenv(variable);
}

struct TableDef
{
    explicit TableDef(MdbTableDef *table)
        : table(table)
    {}
    ~TableDef()
    {
        if (table)
            mdb_free_tabledef(table);
    }
    TableDef(TableDef &&other) noexcept
        : table(std::exchange(other.table, nullptr))
    {}
    TableDef(const TableDef &) = delete;
    TableDef &operator=(const TableDef &) = delete;
    TableDef &operator=(TableDef &&) = delete;

    MdbTableDef *table;
};

MdbColumn *columnAt(MdbTableDef *table, unsigned index)
{
    return static_cast<MdbColumn *>(g_ptr_array_index(table->columns, index));
}

} // namespace

struct MdbReader::File
{
    QString path;
    MdbHandle *mdb = nullptr;
    QStringList tables;
    // What the library needs to open each of the tables, in the same order.
    std::vector<std::unique_ptr<MdbCatalogEntry>> entries;

    ~File()
    {
        if (mdb)
            mdb_close(mdb);
    }

    TableDef definition(MdbCatalogEntry *entry, const QString &table) const
    {
        TableDef def(mdb_read_table(entry));
        if (!def.table)
            throw damaged(path, u"ne moze se procitati opis tabele " + table);
        // The count comes from the definition's header; the library would build a
        // descriptor for every column it claims before the count could be refused.
        if (def.table->num_cols > static_cast<unsigned>(maxColumns))
            throw damaged(path, u"tabela " + table + u" ima previse kolona");
        if (!mdb_read_columns(def.table))
            throw damaged(path, u"ne moze se procitati opis tabele " + table);
        // The library finds a table's data pages through its usage map, which it reads
        // without checking that the definition pointed at one.
        if (!def.table->usage_map || def.table->map_sz == 0)
            throw damaged(path, u"tabela " + table + u" nema mapu svojih stranica");
        return def;
    }

    // The table with that name, compared without regard to case as the format does.
    TableDef open(const QString &name) const
    {
        for (qsizetype i = 0; i < tables.size(); ++i) {
            if (tables.at(i).compare(name, Qt::CaseInsensitive) == 0)
                return definition(entries[static_cast<size_t>(i)].get(), tables.at(i));
        }
        throw Failure(FailureCode::ItemNotFound, u"Access baza " + path + u" nema tabelu " + name);
    }

    void readCatalogue();
    void scan(MdbTableDef *table,
              const std::function<void(std::span<const MdbField>)> &onRow) const;
    QVariant value(MdbTableDef *table, const MdbField &field) const;
};

// The library's own catalogue reading also parses every object's properties (the long
// value LvProp) and follows their page chains, and it does so again each time a table is
// opened by name; a damaged property value sends it past its buffers or round a page
// chain for ever. The reader needs none of the properties, so it reads the catalogue's
// rows itself and opens each table from its own entry.
void MdbReader::File::readCatalogue()
{
    MdbCatalogEntry catalogue{};
    catalogue.mdb = mdb;
    catalogue.object_type = MDB_TABLE;
    catalogue.table_pg = cataloguePage;
    std::strcpy(catalogue.object_name, "MSysObjects");
    const QString name = QString::fromLatin1(catalogue.object_name);
    const TableDef def = definition(&catalogue, name);
    MdbTableDef *t = def.table;

    enum Wanted { Id, Name, ObjectType, Flags };
    const char *const names[] = {"Id", "Name", "Type", "Flags"};
    int columnOf[4] = {-1, -1, -1, -1};
    for (unsigned i = 0; i < t->num_cols; ++i) {
        const MdbColumn *column = columnAt(t, i);
        for (int wanted = Id; wanted <= Flags; ++wanted) {
            if (std::strcmp(column->name, names[wanted]) != 0)
                continue;
            const bool text = column->col_type == MDB_TEXT;
            const bool integer = column->col_type == MDB_BYTE || column->col_type == MDB_INT ||
                                 column->col_type == MDB_LONGINT;
            if (wanted == Name ? !text : !integer)
                throw damaged(path, u"kolona " + QString::fromLatin1(names[wanted]) + u" tabele " +
                                        name + u" je pogresne vrste");
            columnOf[wanted] = static_cast<int>(i);
        }
    }
    if (std::find(std::begin(columnOf), std::end(columnOf), -1) != std::end(columnOf))
        throw damaged(path, u"tabela " + name + u" nema sve kolone popisa tabela");

    scan(t, [&](std::span<const MdbField> fields) {
        QVariant values[4];
        for (const MdbField &field : fields) {
            const auto wanted = std::find(std::begin(columnOf), std::end(columnOf), field.colnum);
            if (wanted != std::end(columnOf))
                values[wanted - std::begin(columnOf)] = value(t, field);
        }
        // The library takes an object for a table by its type alone, then leaves out the
        // system and hidden ones by their flags.
        if (values[ObjectType].toInt() != MDB_TABLE)
            return;
        auto entry = std::make_unique<MdbCatalogEntry>();
        entry->mdb = mdb;
        entry->object_type = MDB_TABLE;
        entry->flags = values[Flags].toInt();
        // The high byte of an object's id tells its kind; the rest is its first page.
        entry->table_pg = static_cast<quint32>(values[Id].toInt()) & 0x00ffffffU;
        if (!mdb_is_user_table(entry.get()))
            return;
        const QString table = values[Name].toString();
        const QByteArray utf8 = table.toUtf8();
        if (utf8.size() > MDB_MAX_OBJ_NAME)
            throw damaged(path, u"tabela " + name + u" ima predugo ime tabele");
        std::memcpy(entry->object_name, utf8.constData(), static_cast<size_t>(utf8.size()));
        tables << table;
        entries.push_back(std::move(entry));
    });
}

// Calls onRow with the fields of each live row of the table, and checks at the end that
// as many rows came as the table counts.
void MdbReader::File::scan(MdbTableDef *t,
                           const std::function<void(std::span<const MdbField>)> &onRow) const
{
    const QString name = QString::fromUtf8(t->name);
    std::vector<MdbField> fields(maxColumns);
    unsigned count = 0;
    mdb_rewind_table(t);
    // The library finds the next live row; its values are cracked again here so that
    // each one is read from its stored bytes rather than from the library's text form.
    while (mdb_fetch_row(t)) {
        int start = 0;
        size_t size = 0;
        if (mdb_find_row(mdb, static_cast<int>(t->cur_row) - 1, &start, &size) != 0 ||
            (start & rowDeletedFlag) != 0)
            throw damaged(path, u"red tabele " + name + u" se ne moze naci");
        const int found = mdb_crack_row(t, start & rowOffsetMask, size, fields.data());
        const auto cracked =
            std::span<const MdbField>(fields.data(), static_cast<size_t>(std::max(found, 0)));
        if (found != static_cast<int>(t->num_cols) ||
            std::any_of(cracked.begin(), cracked.end(), [found](const MdbField &field) {
                return field.colnum < 0 || field.colnum >= found;
            }))
            throw damaged(path, u"red " + QString::number(count + 1) + u" tabele " + name +
                                    u" se ne moze procitati");
        ++count;
        onRow(cracked);
    }
    // The library ends a scan quietly at a page it cannot read; the table's own count
    // tells whether rows were left behind.
    if (count != t->num_rows)
        throw damaged(path, u"tabela " + name + u" treba imati " + QString::number(t->num_rows) +
                                u" redova, procitano je " + QString::number(count));
}

QVariant MdbReader::File::value(MdbTableDef *table, const MdbField &field) const
{
    MdbColumn *column = columnAt(table, static_cast<unsigned>(field.colnum));
    const Type type = typeOf(column->col_type);
    if (type == Type::Boolean)
        return QVariant(!field.is_null); // kept in the null bits: set means Yes
    if (field.is_null)
        return {};
    const int pageSize = static_cast<int>(mdb->fmt->pg_size);
    const int expected = fixedSize(type);
    if (field.start < 0 || field.siz < 0 || field.start + field.siz > pageSize ||
        (expected != 0 && field.siz != expected))
        throw damaged(path, u"vrijednost kolone " + QString::fromUtf8(column->name) +
                                u" u tabeli " + QString::fromUtf8(table->name) +
                                u" izlazi iz svoje stranice");
    const unsigned char *bytes = mdb->pg_buf + field.start;
    switch (type) {
    case Type::Byte:
        return QVariant(static_cast<int>(bytes[0]));
    case Type::Int16:
        return QVariant(static_cast<int>(littleEndian<qint16>(bytes)));
    case Type::Int32:
    case Type::Attachment:
        return QVariant(static_cast<int>(littleEndian<qint32>(bytes)));
    case Type::Currency:
        return QVariant(static_cast<double>(littleEndian<qint64>(bytes)) / 10000.0);
    case Type::Float4:
        return QVariant(std::bit_cast<float>(littleEndian<quint32>(bytes)));
    case Type::Float8:
        return QVariant(std::bit_cast<double>(littleEndian<quint64>(bytes)));
    case Type::DateTime: {
        const double days = std::bit_cast<double>(littleEndian<quint64>(bytes));
        // Access keeps dates from year 100 to 9999.
        if (!std::isfinite(days) || days < -657434.0 || days >= 2958466.0)
            throw damaged(path, u"datum u koloni " + QString::fromUtf8(column->name) +
                                    u" je izvan raspona");
        return dateTimeValue(days);
    }
    case Type::Text:
    case Type::Memo:
        return takeText(
            mdb_col_to_string(mdb, mdb->pg_buf, field.start, column->col_type, field.siz));
    case Type::ReplicationId:
        return takeText(mdb_uuid_to_string(mdb->pg_buf, field.start));
    case Type::Decimal:
        return takeText(
            mdb_numeric_to_string(mdb, field.start, column->col_scale, column->col_prec));
    case Type::Binary:
        return QByteArray(reinterpret_cast<const char *>(bytes), field.siz);
    case Type::Ole: {
        if (field.siz < MDB_MEMO_OVERHEAD)
            throw damaged(path, u"objekat u koloni " + QString::fromUtf8(column->name) +
                                    u" nema zaglavlje");
        // The library follows an object's pages from the header it finds in the bound
        // buffer, and copies each page's part into that same buffer.
        std::vector<unsigned char> buffer(std::max<size_t>(mdb->bind_size, MDB_BIND_SIZE));
        std::memcpy(buffer.data(), bytes, MDB_MEMO_OVERHEAD);
        column->bind_ptr = buffer.data();
        column->cur_value_start = field.start;
        column->cur_value_len = field.siz;
        size_t size = 0;
        const GString object(static_cast<char *>(mdb_ole_read_full(mdb, column, &size)));
        column->bind_ptr = nullptr;
        return object ? QByteArray(object.get(), static_cast<qsizetype>(size)) : QByteArray();
    }
    case Type::Boolean:
        break;
    }
    return {};
}

// The format counts days from 30.12.1899; the fraction is the time of day, and for
// days before the zero date it still counts forward from midnight.
QVariant MdbReader::dateTimeValue(double value)
{
    double wholeDays = std::trunc(value);
    qint64 msecs = std::llround(std::fabs(value - wholeDays) * msecsPerDay);
    if (msecs >= msecsPerDay) {
        msecs -= msecsPerDay;
        wholeDays += 1;
    }
    const QDate date = zeroDate.addDays(static_cast<qint64>(wholeDays));
    const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs));
    if (date == zeroDate)
        return time;
    if (msecs == 0)
        return date;
    return QDateTime(date, time, Qt::UTC);
}

MdbReader::MdbReader(const QString &path, const std::function<void()> &beforeParsing)
    : m_file(std::make_unique<File>())
{
    m_file->path = path;
    if (!QFileInfo(path).isFile())
        throw Failure(FailureCode::FileNotFound, u"Nema datoteke " + path);
    m_file->mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!m_file->mdb)
        throw Failure(FailureCode::CannotOpenDatabase, u"Datoteka " + path + u" nije Access baza");
    useCodePageOfFile(m_file->mdb);
    // A copy cut short is the usual damage; the library would only miss the tables
    // whose pages are gone.
    if (QFileInfo(path).size() % static_cast<qint64>(m_file->mdb->fmt->pg_size) != 0)
        throw damaged(path, QStringLiteral("datoteka zavrsava usred stranice (nepotpuna kopija?)"));
    if (beforeParsing)
        beforeParsing();
    m_file->readCatalogue();
}

MdbReader::~MdbReader() = default;

QString MdbReader::formatName() const
{
    switch (m_file->mdb->f->jet_version) {
    case MDB_VER_JET3:
        return QStringLiteral("Jet 3");
    case MDB_VER_JET4:
        return QStringLiteral("Jet 4");
    case MDB_VER_ACCDB_2007:
        return QStringLiteral("Access 2007");
    case MDB_VER_ACCDB_2010:
        return QStringLiteral("Access 2010");
    default:
        return QStringLiteral("Access 2013 or later");
    }
}

QStringList MdbReader::tables() const
{
    return m_file->tables;
}

QList<MdbReader::Column> MdbReader::columns(const QString &table) const
{
    const TableDef def = m_file->open(table);
    QList<Column> result;
    for (unsigned i = 0; i < def.table->num_cols; ++i) {
        const MdbColumn *column = columnAt(def.table, i);
        result.append({QString::fromUtf8(column->name), typeOf(column->col_type)});
    }
    return result;
}

QStringList MdbReader::columnNames(const QString &table) const
{
    QStringList names;
    const QList<Column> all = columns(table);
    for (const Column &column : all)
        names << column.name;
    return names;
}

void MdbReader::readRows(const QString &table,
                         const std::function<void(const QVariantList &row)> &onRow) const
{
    const TableDef def = m_file->open(table);
    QVariantList row;
    m_file->scan(def.table, [&](std::span<const MdbField> fields) {
        row.clear();
        row.resize(static_cast<qsizetype>(fields.size()));
        for (const MdbField &field : fields)
            row[field.colnum] = m_file->value(def.table, field);
        onRow(row);
    });
}

} // namespace zazo
