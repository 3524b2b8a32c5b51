#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QLine>
#include <QRect>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <QVariant>

#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// A small banded report engine. A report is a list of sections in printing order, each
// holding labels, fields bound to columns, lines and rectangles placed in twips. Laying a
// report out over its rows gives a page model: which section printed where on which page,
// with the texts of its fields. Painting the model is a separate step (reportpainter.h),
// so the preview, the printer and PDF all draw the same pages.
namespace zazo::reports {

// 8.5 × 11 inches in twips.
inline constexpr int pageWidthTwips = 12240;
inline constexpr int pageHeightTwips = 15840;
inline constexpr int pageTopMarginTwips = 1440;
inline constexpr int pageBottomMarginTwips = 1440;

enum class SectionKind {
    ReportHeader,
    PageHeader,
    GroupHeader,
    Detail,
    GroupFooter,
    PageFooter,
    ReportFooter
};

enum class ElementKind { Label, Field, Line, Rectangle };
enum class Align { Left, Centre, Right };
enum class Summary { None, Group, Report };

// "#,##0.00": thousands grouping and two decimals with the Bosnian separators.
inline constexpr QStringView numberFormat = u"#,##0.00";

struct Element
{
    ElementKind kind = ElementKind::Label;
    QString name;
    QString caption; // labels
    QString column;  // fields
    QString format;  // fields: a number pattern, or empty for the value's own text
    bool dateValue = false;
    Summary summary = Summary::None;
    QString summaryGroup; // the group header whose rows a group sum covers
    // Text boxes: position and size in the section. Lines and rectangles: the two corners.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = -1; // -1: down to the bottom of the section
    int x2 = 0;
    int y2 = 0;
    QString fontFamily = QStringLiteral("Arial");
    double pointSize = 10.0;
    bool bold = false;
    Align align = Align::Left;

    // Chained setters, so a layout reads like its design table.
    Element &size(double points);
    Element &strong();
    Element &centred();
    Element &right();
    Element &tahoma();
    Element &at(int top, int boxHeight = -1);
    // Right-aligned "#,##0.00".
    Element &num();
    Element &sumOver(const QString &group);
    Element &total();
    Element &asDate();
};

class Section
{
public:
    Section(SectionKind kind, QString name, int height, QString groupKey = {});

    SectionKind kind() const { return m_kind; }
    const QString &name() const { return m_name; }
    int height() const { return m_height; }
    const QString &groupKey() const { return m_groupKey; }
    const std::deque<Element> &elements() const { return m_elements; }
    std::deque<Element> &elements() { return m_elements; }

    Element &label(const QString &caption, int x, int width);
    Element &namedLabel(const QString &name, const QString &caption, int x, int width);
    Element &field(const QString &column, int x, int width);
    Element &line(int x1, int y1, int x2, int y2);
    Element &rectangle(int x1, int y1, int x2, int y2);
    // A vertical rule over the whole height of the section.
    Element &verticalRule(int x);

private:
    SectionKind m_kind;
    QString m_name;
    int m_height;
    QString m_groupKey;
    std::deque<Element> m_elements;
};

// Rows handed to the engine: column names matched without regard to case.
class ReportRows
{
public:
    ReportRows() = default;
    explicit ReportRows(QStringList columns);

    void append(QVariantList row) { m_rows.push_back(std::move(row)); }
    // -1 when there is no such column.
    int columnIndex(const QString &column) const;
    const QStringList &columns() const { return m_columns; }
    const std::vector<QVariantList> &rows() const { return m_rows; }
    int count() const { return static_cast<int>(m_rows.size()); }

private:
    QStringList m_columns;
    QHash<QString, int> m_indexByLowerName;
    std::vector<QVariantList> m_rows;
};

// Rows handed to the layout a batch at a time, their values packed one after another: a
// report reads up to a million rows, and a QVariantList per row cost the reading thread an
// allocation per row and per text, freed on the layout's thread. A text the engine gives in
// UTF-8 stays UTF-8 until the layout writes it. Each value reads as the QVariant it is set
// from (a text as QString::fromUtf8 gives it); one never set reads as QVariant().
class RowBatch
{
public:
    explicit RowBatch(int columns, int rows = 0);

    int count() const { return m_columns > 0 ? static_cast<int>(m_cells.size()) / m_columns : 0; }
    // Starts a row, its values unset.
    void addRow() { m_cells.resize(m_cells.size() + static_cast<size_t>(m_columns)); }
    // A value of the last row. The texts and numbers inline: a report sets millions of them.
    void setText(int column, QByteArrayView utf8)
    {
        Cell &cell = lastRowCell(column);
        cell.kind = Kind::Text;
        cell.at = m_texts.size();
        cell.length = static_cast<quint32>(utf8.size());
        m_texts.append(utf8.data(), static_cast<size_t>(utf8.size()));
    }
    void setDouble(int column, double value)
    {
        Cell &cell = lastRowCell(column);
        cell.kind = Kind::Double;
        cell.number = value;
    }
    void setLongLong(int column, qlonglong value)
    {
        Cell &cell = lastRowCell(column);
        cell.kind = Kind::LongLong;
        cell.longInteger = value;
    }
    void setValue(int column, const QVariant &value);
    // A value of any row.
    void setValue(int row, int column, const QVariant &value);
    QVariant value(int row, int column) const;

private:
    friend struct RowCells;
    enum class Kind : quint8 { Unset, Int, LongLong, Double, Text, Variant };
    struct Cell
    {
        Kind kind = Kind::Unset;
        quint32 length = 0; // texts: bytes
        union {
            int integer;
            qlonglong longInteger;
            double number;
            quint64 at = 0; // texts: first byte in m_texts; variants: index in m_values
        };
    };
    Cell &lastRowCell(int column)
    {
        return m_cells[m_cells.size() - static_cast<size_t>(m_columns) +
                       static_cast<size_t>(column)];
    }
    size_t indexOf(int row, int column) const
    {
        return static_cast<size_t>(row) * static_cast<size_t>(m_columns) +
               static_cast<size_t>(column);
    }
    Cell &cellAt(int row, int column) { return m_cells[indexOf(row, column)]; }
    const Cell &cellAt(int row, int column) const { return m_cells[indexOf(row, column)]; }

    int m_columns;
    std::vector<Cell> m_cells;
    std::string m_texts;
    std::vector<QVariant> m_values;
    // The texts each row prints, written as a page holds them, when the reading thread wrote
    // them (ReportLayout::writeRowTexts): where each field's text ends, row by row.
    std::string m_writtenTexts;
    std::vector<int> m_writtenEnds;
};

// One section printed on a page: its top in page twips and the texts of its fields in the
// order of the section's elements (labels and rules take theirs from the section).
struct PlacedSection
{
    int section = 0; // index into PageModel::sections
    int top = 0;
    QStringList fieldTexts;
};

// The sections printed on one page, kept compact: a long report keeps thousands of pages
// while its preview is open and shows one at a time. They are read back (as PlacedSection)
// when the page is painted, printed or exported. A page's bytes lie in a block that later
// pages of the same layout share; copying a page shares them.
class Page
{
public:
    class const_iterator
    {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = PlacedSection;
        using difference_type = std::ptrdiff_t;
        using pointer = const PlacedSection *;
        using reference = const PlacedSection &;

        const PlacedSection &operator*() const { return m_placed; }
        const PlacedSection *operator->() const { return &m_placed; }
        const_iterator &operator++();
        bool operator==(const const_iterator &other) const { return m_at == other.m_at; }

    private:
        friend class Page;
        const_iterator(const char *at, const char *end);
        const char *m_at;
        const char *m_next;
        const char *m_end;
        PlacedSection m_placed;
        // The texts of each section's last placing, which a placing may repeat.
        std::vector<QStringList> m_lastTexts;
    };

    const_iterator begin() const;
    const_iterator end() const;
    int size() const { return m_sections; }
    bool empty() const { return m_sections == 0; }
    // Whether this is a copy of the other page, sharing its bytes.
    bool isCopyOf(const Page &other) const
    {
        return m_block == other.m_block && m_at == other.m_at;
    }

private:
    friend class PageWriter;
    std::shared_ptr<const char[]> m_block;
    const char *m_at = nullptr;
    int m_bytes = 0;
    int m_sections = 0;
};

// Writes the pages of a layout one after another. Each section is its index, its top (as
// the step from the section before, in pixels of 15 twips where it can be) and its fields'
// texts: a text the same as in the section's last placing on the page as one byte, a text of
// digits and number signs as two characters a byte, any other in UTF-8, lengths and numbers
// in as few bytes as they need. A page is read on its own, so nothing is repeated from the
// page before.
class PageWriter
{
public:
    // Adds a section to the page being written: texts holds its fields' texts one after
    // another, ends where each of them ends.
    void add(int section, int top, QStringView texts, const QVarLengthArray<int, 12> &ends);
    // The same with the texts written already, each as appendWritten writes it.
    void addWritten(int section, int top, QByteArrayView written,
                    const QVarLengthArray<int, 12> &ends);
    // The page written since the last one, and a new page begun.
    Page finishPage();

    // Appends a field's text as a page holds it; the same text is always written the same.
    static void appendWritten(std::string &out, QStringView text);

private:
    // The fields' texts of a section's last placing on the page, as add or as addWritten had
    // them; each takes the other's when a section is placed by both.
    struct LastPlacing
    {
        std::vector<QString> texts;
        std::vector<std::string> written;
        bool isWritten = false;
    };
    char *beginPlacing(int section, int top, qsizetype fields, qsizetype textBytes, bool &newCount);

    QByteArray m_page; // the page being written, its room kept from page to page
    int m_sections = 0;
    int m_lastTop = 0;
    std::vector<LastPlacing> m_lastTexts;
    std::shared_ptr<char[]> m_block;
    qsizetype m_blockUsed = 0;
    qsizetype m_blockSize = 0;
};

// What a page shows, element by element, in page twips.
struct PageItem
{
    const Element *element = nullptr;
    QRect box;  // text boxes and rectangles
    QLine rule; // lines
    QString text;
};

struct PageModel
{
    QString caption;
    int leftMargin = 0;
    std::vector<Section> sections;
    std::vector<Page> pages;

    int pageCount() const { return static_cast<int>(pages.size()); }
    std::vector<PageItem> items(int page) const;
    // The names of the sections printed on a page, top to bottom.
    QStringList sectionNames(int page) const;
    // The texts printed by one section on a page, each placing joined by " | " in order.
    QStringList texts(int page, const QString &sectionName) const;
};

// Reads the text of a control of the window that shows a report, by the control's name.
using CallerTexts = std::function<QString(const QString &controlName)>;

// The data control of a layout: where the engine reads its rows from.
struct DataControl
{
    QSqlDatabase connection;
    QString source;
    QVariantList parameters;
};

class Report
{
public:
    Report(QString name, QString caption, int bodyWidth);

    const QString &name() const { return m_name; }
    const QString &caption() const { return m_caption; }
    int bodyWidth() const { return m_bodyWidth; }

    Section &reportHeader(int height);
    Section &pageHeader(int height);
    // Groups are declared outermost first; a header without key makes one group of all rows.
    Section &groupHeader(const QString &name, const QString &key, int height);
    Section &detail(int height);
    // Footers are declared innermost first, each naming its header.
    Section &groupFooter(const QString &name, const QString &headerName, int height);
    Section &pageFooter(int height);
    Section &reportFooter(int height);

    DataControl &dataControl1() { return m_dataControl; }

    // The label of that name in any section; nullptr when there is none.
    Element *label(const QString &name);

    // Runs once when the report starts, before the first page (the report header's format
    // event); layouts set label captions from their calling window here.
    void setReportStart(std::function<void(Report &)> handler)
    {
        m_reportStart = std::move(handler);
    }

    // At report start each named label takes the text of the caller's control of that
    // name: pairs of label and control name.
    void takeCaptionsAtStart(QList<std::pair<QString, QString>> labelsAndControls,
                             CallerTexts caller);

    // Reads the rows of the data control and lays them out. Throws Failure.
    PageModel run();
    // Lays out given rows. Throws Failure(ItemNotFound) for a field bound to no column.
    PageModel layout(const ReportRows &rows);

    // The sections in printing order.
    std::vector<Section> sectionsInPrintingOrder() const;

private:
    friend class ReportLayout;
    Section &add(SectionKind kind, const QString &name, int height, const QString &key = {});
    std::vector<const Section *> ofKind(SectionKind kind) const;

    QString m_name;
    QString m_caption;
    int m_bodyWidth;
    std::deque<Section> m_sections; // in the order declared
    QHash<QString, QString> m_headerOfFooter;
    DataControl m_dataControl;
    std::function<void(Report &)> m_reportStart;
};

// Lays a report out row by row, so that its first pages are ready while later rows are
// still being read. A page is finished once the layout has moved on to the next one; the model
// holds the page being laid out empty until then.
class ReportLayout
{
public:
    // Runs the report start and binds the fields and group keys to the columns. Throws
    // Failure(ItemNotFound) for one bound to no column.
    ReportLayout(Report &report, const QStringList &columns);
    ~ReportLayout();
    ReportLayout(const ReportLayout &) = delete;
    ReportLayout &operator=(const ReportLayout &) = delete;

    // Whether the layout reads a column at all; rows may leave the others Null.
    bool reads(int column) const;
    // Writes the texts a row prints, but for sums (in its detail, and in its groups' headers and
    // footers should it be their first or last), into the row's batch as the page holds them,
    // so that the thread that reads the rows does that work; the rows of a batch in their
    // order, each once it has all its values. May run on another thread while the layout lays
    // out other batches.
    void writeRowTexts(RowBatch &batch, int row) const;
    void add(QVariantList row);
    // A row of a batch; the layout keeps the batch while it needs the row.
    void add(const std::shared_ptr<const RowBatch> &batch, int row);
    // Prints the footers that close the report; every page is finished then.
    void finish();
    const PageModel &model() const;
    PageModel takeModel();
    int finishedPages() const;

private:
    class Layouter;
    std::unique_ptr<Layouter> m_layouter;
    bool m_finished = false;
};

// The text a field shows for a value: its format for numbers, dates as dd.mm.yyyy when
// the field is a date, otherwise the value's own text; a Null shows nothing.
QString fieldText(const Element &field, const QVariant &value);

} // namespace zazo::reports
