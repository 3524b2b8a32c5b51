/*
 * Turns a report's sections and a stream of rows into pages of placed sections with their texts.
 * Report collects the sections and starts the work in run or layout; both feed a ReportLayout,
 * whose Layouter binds fields to columns, watches the group keys, keeps the sums and breaks pages.
 * The rows must come sorted by the group keys, since a group ends as soon as its key differs from
 * the row before. After the last row finish must be called, and then the model can be taken and
 * read through items or texts.
 */
#include "reports/reportengine.h"

#include "data/dialect.h"
#include "data/failure.h"
#include "data/recordset.h"
#include "data/regional.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlRecord>

#include <charconv>
#include <optional>
#include <utility>

namespace zazo::reports {

Element &Element::size(double points)
{
    pointSize = points;
    return *this;
}

Element &Element::strong()
{
    bold = true;
    return *this;
}

Element &Element::centred()
{
    align = Align::Centre;
    return *this;
}

Element &Element::right()
{
    align = Align::Right;
    return *this;
}

Element &Element::tahoma()
{
    fontFamily = QStringLiteral("Tahoma");
    return *this;
}

Element &Element::at(int top, int boxHeight)
{
    y = top;
    height = boxHeight;
    return *this;
}

Element &Element::num()
{
    format = numberFormat.toString();
    align = Align::Right;
    return *this;
}

// The group is the name of a group header section. It is resolved to a level when the layout
// starts, so the header may be declared before or after this call.
Element &Element::sumOver(const QString &group)
{
    summary = Summary::Group;
    summaryGroup = group;
    return *this;
}

Element &Element::total()
{
    summary = Summary::Report;
    return *this;
}

Element &Element::asDate()
{
    dateValue = true;
    return *this;
}

Section::Section(SectionKind kind, QString name, int height, QString groupKey)
    : m_kind(kind)
    , m_name(std::move(name))
    , m_height(height)
    , m_groupKey(std::move(groupKey))
{}

Element &Section::label(const QString &caption, int x, int width)
{
    return namedLabel(QString(), caption, x, width);
}

Element &Section::namedLabel(const QString &name, const QString &caption, int x, int width)
{
    // A deque keeps references to its elements valid when more are appended, so the returned
    // element can still be changed after the next one is added.
    Element &e = m_elements.emplace_back();
    e.kind = ElementKind::Label;
    e.name = name;
    e.caption = caption;
    e.x = x;
    e.width = width;
    return e;
}

Element &Section::field(const QString &column, int x, int width)
{
    Element &e = m_elements.emplace_back();
    e.kind = ElementKind::Field;
    // The field is named after its column; Report::label therefore checks the kind as well as the
    // name.
    e.name = column;
    e.column = column;
    e.x = x;
    e.width = width;
    return e;
}

Element &Section::line(int x1, int y1, int x2, int y2)
{
    Element &e = m_elements.emplace_back();
    e.kind = ElementKind::Line;
    e.x = x1;
    e.y = y1;
    e.x2 = x2;
    e.y2 = y2;
    return e;
}

Element &Section::rectangle(int x1, int y1, int x2, int y2)
{
    Element &e = line(x1, y1, x2, y2);
    e.kind = ElementKind::Rectangle;
    return e;
}

// Takes the height given to the constructor, so the rule ends exactly at the section's bottom
// edge.
Element &Section::verticalRule(int x)
{
    return line(x, 0, x, m_height);
}

ReportRows::ReportRows(QStringList columns)
    : m_columns(std::move(columns))
{
    // Of two columns whose names differ only in case, the later one is found, as insert replaces
    // the earlier index.
    for (int i = 0; i < m_columns.size(); ++i)
        m_indexByLowerName.insert(m_columns.at(i).toLower(), i);
}

int ReportRows::columnIndex(const QString &column) const
{
    return m_indexByLowerName.value(column.toLower(), -1);
}

namespace {

// The date at the start of an engine's date text ("2024-01-03" or "2024-01-03 00:00:00").
QDate isoDate(const QString &text)
{
    // For "2024-01-03" the year is 2*1000 + 0*100 + 2*10 + 4 = 2024, the month 0*10 + 1 and the
    // day 0*10 + 3. Both lambdas index without a length check, so the size test has to come first
    // in the condition below.
    const auto digitAt = [&](qsizetype i) { return text.at(i).unicode() - u'0'; };
    const auto isDigit = [&](qsizetype i) { return text.at(i) >= u'0' && text.at(i) <= u'9'; };
    // The engines' own spelling read directly; anything else as the ISO reader reads it.
    if (text.size() >= 10 && text.at(4) == u'-' && text.at(7) == u'-' && isDigit(0) && isDigit(1) &&
        isDigit(2) && isDigit(3) && isDigit(5) && isDigit(6) && isDigit(8) && isDigit(9))
        return QDate(digitAt(0) * 1000 + digitAt(1) * 100 + digitAt(2) * 10 + digitAt(3),
                     digitAt(5) * 10 + digitAt(6), digitAt(8) * 10 + digitAt(9));
    // Text that is no ISO date gives an invalid QDate here, not an exception.
    return QDate::fromString(text.left(10), Qt::ISODate);
}

// fieldText's text appended to out; pattern is the field's format read once, or nullptr
// when the field has none.
void appendFieldText(QString &out, const Element &field, const regional::NumberPattern *pattern,
                     const QVariant &value)
{
    if (value.isNull())
        return;
    // Comes before the switch on types, so a date field ignores any number pattern. The value may
    // arrive as a date, a date with time or text, depending on what the driver delivers.
    if (field.dateValue) {
        if (value.typeId() == QMetaType::QDate)
            out += regional::dateText(value.toDate());
        else if (value.typeId() == QMetaType::QDateTime)
            out += regional::dateText(value.toDateTime().date());
        else
            out += regional::dateText(isoDate(value.toString()));
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Double:
        if (!pattern)
            out += regional::float8Text(value.toDouble());
        else
            regional::appendNumber(out, value.toDouble(), *pattern);
        return;
    case QMetaType::Float:
        if (!pattern)
            out += regional::float4Text(value.toFloat());
        else
            regional::appendNumber(out, static_cast<double>(value.toFloat()), *pattern);
        return;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        if (!pattern) {
            // The longest 64-bit values take 20 characters, either 20 digits or a minus and 19
            // digits. to_chars writes no terminating zero, so the length comes from its end
            // pointer.
            char digits[24];
            // Unsigned types take their own branch, because a value above the signed 64-bit
            // maximum would not survive toLongLong.
            const auto end =
                value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::UInt
                    ? std::to_chars(digits, digits + sizeof digits, value.toULongLong()).ptr
                    : std::to_chars(digits, digits + sizeof digits, value.toLongLong()).ptr;
            out += QLatin1StringView(digits, end - digits);
        } else {
            regional::appendNumber(out, value.toDouble(), *pattern);
        }
        return;
    // Text is printed as it stands even when the field has a number pattern; the pattern applies
    // to numeric types only.
    default:
        out += value.toString();
        return;
    }
}

// Reads the pattern from its text. The layout does this once per field when binding, so that
// printing a row does not parse it again.
std::optional<regional::NumberPattern> patternOf(const Element &field)
{
    if (field.format.isEmpty())
        return std::nullopt;
    return regional::NumberPattern(field.format);
}

} // namespace

QString fieldText(const Element &field, const QVariant &value)
{
    QString text;
    const std::optional<regional::NumberPattern> pattern = patternOf(field);
    appendFieldText(text, field, pattern ? &*pattern : nullptr, value);
    return text;
}

// Copies the text, because the caller passes a view of a buffer that it reuses for the next
// section.
FieldTexts::FieldTexts(QStringView texts, const QVarLengthArray<int, 12> &ends)
    : m_texts(texts.toString())
    , m_ends(ends)
{}

QStringView FieldTexts::at(qsizetype field) const
{
    // A field starts where the one before it ends. With texts "123,50" and ends {2, 6}, field 0 is
    // "12" and field 1 starts at 2 with length 4, "3,50". An empty field has the same end as its
    // predecessor.
    const int start = field == 0 ? 0 : m_ends[field - 1];
    return QStringView(m_texts).mid(start, m_ends[field] - start);
}

Report::Report(QString name, QString caption, int bodyWidth)
    : m_name(std::move(name))
    , m_caption(std::move(caption))
    , m_bodyWidth(bodyWidth)
{}

Section &Report::add(SectionKind kind, const QString &name, int height, const QString &key)
{
    // The deque keeps earlier sections in place, so a layout may hold several section references
    // while it declares more.
    return m_sections.emplace_back(kind, name, height, key);
}

Section &Report::reportHeader(int height)
{
    return add(SectionKind::ReportHeader, QStringLiteral("ReportHeader"), height);
}

Section &Report::pageHeader(int height)
{
    return add(SectionKind::PageHeader, QStringLiteral("PageHeader"), height);
}

Section &Report::groupHeader(const QString &name, const QString &key, int height)
{
    return add(SectionKind::GroupHeader, name, height, key);
}

Section &Report::detail(int height)
{
    return add(SectionKind::Detail, QStringLiteral("Detail"), height);
}

Section &Report::groupFooter(const QString &name, const QString &headerName, int height)
{
    // Keyed by the footer's name, so footers of one report need different names; a repeated name
    // would overwrite the header of the first.
    m_headerOfFooter.insert(name, headerName);
    return add(SectionKind::GroupFooter, name, height);
}

Section &Report::pageFooter(int height)
{
    return add(SectionKind::PageFooter, QStringLiteral("PageFooter"), height);
}

Section &Report::reportFooter(int height)
{
    return add(SectionKind::ReportFooter, QStringLiteral("ReportFooter"), height);
}

Element *Report::label(const QString &name)
{
    // Searches in declaration order and returns the first match. The pointer leads into the report
    // itself, so a changed caption shows only in layouts started afterwards.
    for (Section &section : m_sections) {
        for (Element &element : section.elements()) {
            if (element.kind == ElementKind::Label && element.name == name)
                return &element;
        }
    }
    return nullptr;
}

std::vector<const Section *> Report::ofKind(SectionKind kind) const
{
    // The pointers lead into the report's own sections and hold as long as the report does.
    std::vector<const Section *> found;
    for (const Section &section : m_sections) {
        if (section.kind() == kind)
            found.push_back(&section);
    }
    return found;
}

std::vector<Section> Report::sectionsInPrintingOrder() const
{
    // Returns copies, so the page model does not depend on the report's lifetime. Within one kind
    // the declared order is kept, which is what makes the group headers come out outermost first.
    std::vector<Section> order;
    for (SectionKind kind :
         {SectionKind::ReportHeader, SectionKind::PageHeader, SectionKind::GroupHeader,
          SectionKind::Detail, SectionKind::GroupFooter, SectionKind::PageFooter,
          SectionKind::ReportFooter}) {
        for (const Section *section : ofKind(kind))
            order.push_back(*section);
    }
    return order;
}

void Report::takeCaptionsAtStart(QList<std::pair<QString, QString>> labelsAndControls,
                                 CallerTexts caller)
{
    // Both arguments are moved into the handler because it runs after this call has returned.
    // Setting it replaces an earlier start handler.
    setReportStart([labelsAndControls = std::move(labelsAndControls),
                    caller = std::move(caller)](Report &report) {
        for (const auto &[labelName, control] : labelsAndControls) {
            // A name without a label is passed over, and its control is not read.
            if (Element *target = report.label(labelName))
                target->caption = caller(control);
        }
    });
}

PageModel Report::run()
{
    if (!m_dataControl.connection.isOpen())
        throw Failure(FailureCode::CannotOpenDatabase, QStringLiteral("The database is not open"));
    // A year of lines is several hundred thousand rows: they go from the forward-only query
    // straight into the layout, and only the columns the layout prints are read.
    QSqlQuery query =
        forwardQuery(m_dataControl.connection, m_dataControl.source, m_dataControl.parameters);
    const QSqlRecord record = query.record();
    QStringList columns;
    for (int i = 0; i < record.count(); ++i)
        columns << record.fieldName(i);
    // The columns must be known first, since the layout binds to them and then tells which ones it
    // reads.
    ReportLayout layout(*this, columns);
    const int count = record.count();
    while (query.next()) {
        QVariantList row;
        row.reserve(count);
        // Unread columns get a Null placeholder instead of being left out, because bindings
        // address the row by column number.
        for (int i = 0; i < count; ++i)
            row.append(layout.reads(i) ? query.value(i) : QVariant());
        layout.add(std::move(row));
    }
    // next() returns false at the end of the rows and also on an error. Without this test a query
    // that broke off halfway would give a shorter report that looks complete.
    if (query.lastError().isValid())
        throw dialect::failureFrom(query.lastError(), dialect::engineOf(m_dataControl.connection));
    layout.finish();
    return layout.takeModel();
}

namespace {

// One level of grouping, with its sections as indexes into the model; -1 for the footer means that
// none is printed.
struct Group
{
    int header = -1;
    int footer = -1;
    int keyColumn = -1; // -1: one group over all rows
};

struct Accumulator
{
    int column = -1;
    int group = -1; // -1: the whole report
    double sum = 0.0;
    // Tells a sum of 0 from a sum that has met no number; the latter prints as empty text.
    bool any = false;
};

// Ties a field to its column and, for a sum, to its accumulator. The element pointer leads into
// the sections held by the layouter's model, so those sections must not change once the fields are
// bound.
struct FieldBinding
{
    const Element *element = nullptr;
    int column = -1;
    int accumulator = -1;
    std::optional<regional::NumberPattern> pattern;
    const regional::NumberPattern *format() const { return pattern ? &*pattern : nullptr; }
};

[[noreturn]] void noSuchColumn(const QString &column)
{
    throw Failure(FailureCode::ItemNotFound,
                  QStringLiteral("Item cannot be found in the collection corresponding to "
                                 "the requested name or ordinal: ") +
                      column);
}

} // namespace

// Takes the rows one at a time, placing sections on pages as they print.
class ReportLayout::Layouter
{
public:
    Layouter(PageModel model, const QStringList &columns,
             const QHash<QString, QString> &headerOfFooter, int bodyWidth);
    void add(QVariantList row);
    void finish();

    PageModel m_model;
    std::vector<bool> m_read; // per column

private:
    int sectionIndex(SectionKind kind) const;
    int columnOf(const QString &column) const;
    void bindFields();
    // row: the row printed first on the page, whose fields the page header shows.
    void startPage(const QVariantList *row);
    void finishPage();
    void place(int section, const QVariantList *row);
    void printFooters(int fromLevel, const QVariantList &lastRow);

    QHash<QString, int> m_columnByLowerName;
    std::vector<Group> m_groups; // outermost first
    std::vector<Accumulator> m_accumulators;
    std::vector<std::vector<FieldBinding>> m_fields; // per section
    // Indexes into the model's sections, -1 where the report has no such section. They are set by
    // searching m_model, which is declared earlier and so initialised before them.
    int m_reportHeader, m_pageHeader, m_detail, m_pageFooter, m_reportFooter;
    // Where the page footer starts and the other sections have to end, in page twips.
    int m_bodyBottom;
    int m_y = 0;
    // Whether the page holds more than its opening headers; only then may a section that does not
    // fit move on to a new page.
    bool m_pageHasContent = false;
    bool m_started = false;
    // The row before the current one, needed for the key comparison and for the footers of the
    // groups it closes.
    QVariantList m_previous;
    QString m_texts; // the placed section's texts while they are written
};

ReportLayout::Layouter::Layouter(PageModel model, const QStringList &columns,
                                 const QHash<QString, QString> &headerOfFooter, int bodyWidth)
    : m_model(std::move(model))
    , m_read(static_cast<size_t>(columns.size()), false)
    , m_reportHeader(sectionIndex(SectionKind::ReportHeader))
    , m_pageHeader(sectionIndex(SectionKind::PageHeader))
    , m_detail(sectionIndex(SectionKind::Detail))
    , m_pageFooter(sectionIndex(SectionKind::PageFooter))
    , m_reportFooter(sectionIndex(SectionKind::ReportFooter))
{
    for (int i = 0; i < columns.size(); ++i)
        m_columnByLowerName.insert(columns.at(i).toLower(), i);
    // Centres the body on the page: a width of 9360 leaves (12240 - 9360) / 2 = 1440 on either
    // side.
    m_model.leftMargin = (pageWidthTwips - bodyWidth) / 2;
    const int footerHeight =
        m_pageFooter < 0 ? 0 : m_model.sections[static_cast<size_t>(m_pageFooter)].height();
    // Without a page footer this is 15840 - 1440 = 14400; a footer of 300 would lower it to 14100.
    m_bodyBottom = pageHeightTwips - pageBottomMarginTwips - footerHeight;

    QHash<QString, int> groupByHeader;
    for (int i = 0; i < static_cast<int>(m_model.sections.size()); ++i) {
        const Section &section = m_model.sections[static_cast<size_t>(i)];
        if (section.kind() != SectionKind::GroupHeader)
            continue;
        Group group;
        group.header = i;
        if (!section.groupKey().isEmpty()) {
            // The default -1 stands for a missing column here, while a header without a key keeps
            // its -1 and covers all rows as one group.
            group.keyColumn = m_columnByLowerName.value(section.groupKey().toLower(), -1);
            if (group.keyColumn < 0)
                throw Failure(FailureCode::ItemNotFound,
                              QStringLiteral("Item cannot be found in the collection "
                                             "corresponding to the requested name or ordinal."));
            // Key columns must be read even if no field prints them, otherwise the comparison in
            // add would see only Nulls.
            m_read[static_cast<size_t>(group.keyColumn)] = true;
        }
        // The level is the group's position in m_groups, so 0 is the outermost.
        groupByHeader.insert(section.name(), static_cast<int>(m_groups.size()));
        m_groups.push_back(group);
    }
    for (int i = 0; i < static_cast<int>(m_model.sections.size()); ++i) {
        const Section &section = m_model.sections[static_cast<size_t>(i)];
        if (section.kind() == SectionKind::GroupFooter) {
            const auto group = groupByHeader.constFind(headerOfFooter.value(section.name()));
            // A footer that names an unknown header is tied to no group and is not printed.
            if (group != groupByHeader.constEnd())
                m_groups[static_cast<size_t>(*group)].footer = i;
        }
    }
    bindFields();
    // Sums over a group restart with its header; the group is found by its header's name.
    for (auto &sectionFields : m_fields) {
        for (FieldBinding &binding : sectionFields) {
            if (binding.accumulator >= 0 && binding.element->summary == Summary::Group)
                m_accumulators[static_cast<size_t>(binding.accumulator)].group =
                    groupByHeader.value(binding.element->summaryGroup, -1);
        }
    }
}

int ReportLayout::Layouter::sectionIndex(SectionKind kind) const
{
    for (int i = 0; i < static_cast<int>(m_model.sections.size()); ++i) {
        if (m_model.sections[static_cast<size_t>(i)].kind() == kind)
            return i;
    }
    return -1;
}

int ReportLayout::Layouter::columnOf(const QString &column) const
{
    const int index = m_columnByLowerName.value(column.toLower(), -1);
    if (index < 0)
        noSuchColumn(column);
    return index;
}

void ReportLayout::Layouter::bindFields()
{
    m_fields.resize(m_model.sections.size());
    // m_fields runs parallel to the sections, and its inner lists keep the order of the field
    // elements. PageModel relies on that order when it pairs texts with elements.
    for (size_t i = 0; i < m_model.sections.size(); ++i) {
        for (const Element &element : m_model.sections[i].elements()) {
            if (element.kind != ElementKind::Field)
                continue;
            FieldBinding binding{&element, columnOf(element.column), -1, patternOf(element)};
            m_read[static_cast<size_t>(binding.column)] = true;
            if (element.summary != Summary::None) {
                // Each summing field gets an accumulator of its own, even when two of them sum the
                // same column over the same group. Its group stays -1 until the constructor
                // resolves the name.
                binding.accumulator = static_cast<int>(m_accumulators.size());
                m_accumulators.push_back({binding.column, -1, 0.0, false});
            }
            m_fields[i].push_back(binding);
        }
    }
}

void ReportLayout::Layouter::startPage(const QVariantList *row)
{
    m_model.pages.emplace_back();
    m_y = pageTopMarginTwips;
    m_pageHasContent = false;
    // The report header prints on the first page only, above the page header.
    if (m_model.pages.size() == 1 && m_reportHeader >= 0)
        place(m_reportHeader, row);
    if (m_pageHeader >= 0)
        place(m_pageHeader, row);
    // Reset again because placing the report header sets the flag. Headers alone do not count as
    // content, so an oversized section stays on this page instead of moving on again and again.
    m_pageHasContent = false;
}

void ReportLayout::Layouter::finishPage()
{
    if (m_pageFooter < 0)
        return;
    // The footer goes to its fixed place at the bottom, and the running position is put back
    // afterwards. No row is passed, so its plain fields stay empty.
    const int top = m_y;
    m_y = m_bodyBottom;
    place(m_pageFooter, nullptr);
    m_y = top;
}

void ReportLayout::Layouter::place(int section, const QVariantList *row)
{
    const Section &s = m_model.sections[static_cast<size_t>(section)];
    // Sections of height 0 leave no trace on the page. Group breaks and sums are handled in add
    // and still work for them.
    if (s.height() <= 0)
        return;
    // These sections belong to the opening and closing of a page. If they could break the page
    // themselves, startPage and finishPage would call each other through here without end.
    const bool fixedPlace = section == m_pageFooter || section == m_pageHeader ||
                            (section == m_reportHeader && !m_pageHasContent);
    // A section that does not fit goes to the next page; one taller than a whole page is
    // printed where it is rather than pushed on for ever.
    if (!fixedPlace && m_y + s.height() > m_bodyBottom && m_pageHasContent) {
        // The old page must get its footer first, since place writes to the last page of the
        // model. At position 14300 a section of 195 would end at 14495, past 14400, and so moves
        // on.
        finishPage();
        startPage(row);
    }
    PlacedSection placed;
    placed.section = section;
    placed.top = m_y;
    // The texts are written into one reused buffer and kept in one string.
    m_texts.resize(0);
    QVarLengthArray<int, 12> ends;
    for (const FieldBinding &binding : m_fields[static_cast<size_t>(section)]) {
        if (binding.accumulator >= 0) {
            const Accumulator &a = m_accumulators[static_cast<size_t>(binding.accumulator)];
            if (a.any)
                appendFieldText(m_texts, *binding.element, binding.format(), QVariant(a.sum));
        } else if (row) {
            appendFieldText(m_texts, *binding.element, binding.format(), row->at(binding.column));
        }
        // Recorded for empty texts too, so that the number of ends matches the number of fields
        // and later texts do not slip to the wrong element.
        ends.push_back(static_cast<int>(m_texts.size()));
    }
    placed.fieldTexts = FieldTexts(m_texts, ends);
    m_model.pages.back().push_back(std::move(placed));
    m_y += s.height();
    if (section != m_pageHeader && section != m_pageFooter)
        m_pageHasContent = true;
}

void ReportLayout::Layouter::printFooters(int fromLevel, const QVariantList &lastRow)
{
    // Runs from the innermost level outwards, so that inner totals print above the outer ones.
    for (int level = static_cast<int>(m_groups.size()) - 1; level >= fromLevel; --level) {
        const int footer = m_groups[static_cast<size_t>(level)].footer;
        if (footer >= 0)
            place(footer, &lastRow);
    }
}

void ReportLayout::Layouter::add(QVariantList row)
{
    const int groupCount = static_cast<int>(m_groups.size());
    int firstNew = 0;
    if (!m_started) {
        m_started = true;
        startPage(&row);
    } else {
        // Starts from "no group changed". If no key differs, firstNew stays at groupCount and the
        // footer, reset and header steps all do nothing.
        firstNew = groupCount;
        for (int level = 0; level < groupCount; ++level) {
            const int key = m_groups[static_cast<size_t>(level)].keyColumn;
            // The outermost changed level decides, as it closes the levels inside it too. With
            // document and operator groups, a new document gives 0 and a new operator alone gives
            // 1.
            if (key >= 0 && m_previous.at(key) != row.at(key)) {
                firstNew = level;
                break;
            }
        }
        // Must come before the sums are reset, and uses the previous row, because these footers
        // belong to the groups that just ended.
        printFooters(firstNew, m_previous);
    }
    for (Accumulator &a : m_accumulators) {
        // firstNew is at least 0, so sums with group -1 run through the whole report. With
        // firstNew 1 the sums of level 0 carry on and those of level 1 restart.
        if (a.group >= firstNew) {
            a.sum = 0.0;
            a.any = false;
        }
    }
    for (int level = firstNew; level < groupCount; ++level)
        place(m_groups[static_cast<size_t>(level)].header, &row);
    // Follows the headers, so a group's sum is still empty in its own header, while the detail
    // section already includes the current row.
    for (Accumulator &a : m_accumulators) {
        const QVariant &value = row.at(a.column);
        bool ok = false;
        // Nulls and text that is no number leave ok false and are skipped, so they neither change
        // the sum nor mark it as filled.
        const double number = value.isNull() ? 0.0 : value.toDouble(&ok);
        if (ok) {
            a.sum += number;
            a.any = true;
        }
    }
    if (m_detail >= 0)
        place(m_detail, &row);
    // Comes last because the row is moved from and the steps above still read it.
    m_previous = std::move(row);
}

void ReportLayout::Layouter::finish()
{
    // A report without rows still gets one page with its headers; its report footer prints with
    // empty sums.
    if (!m_started)
        startPage(nullptr);
    else
        printFooters(0, m_previous);
    if (m_reportFooter >= 0)
        place(m_reportFooter, m_started ? &m_previous : nullptr);
    // Closes the last page. Earlier pages got their footer when the break was made.
    finishPage();
}

ReportLayout::ReportLayout(Report &report, const QStringList &columns)
{
    // Has to run before the sections are copied below, or the captions it sets would miss the
    // model.
    if (report.m_reportStart)
        report.m_reportStart(report);
    PageModel model;
    model.caption = report.caption();
    model.sections = report.sectionsInPrintingOrder();
    m_layouter = std::make_unique<Layouter>(std::move(model), columns, report.m_headerOfFooter,
                                            report.bodyWidth());
}

// Defined here, where Layouter is a complete type; the unique_ptr could not delete it from the
// header.
ReportLayout::~ReportLayout() = default;

bool ReportLayout::reads(int column) const
{
    return m_layouter->m_read.at(static_cast<size_t>(column));
}

void ReportLayout::add(QVariantList row)
{
    m_layouter->add(std::move(row));
}

void ReportLayout::finish()
{
    m_layouter->finish();
    m_finished = true;
}

const PageModel &ReportLayout::model() const
{
    return m_layouter->m_model;
}

PageModel ReportLayout::takeModel()
{
    // Empties the layout's model, so this is the last call to make on a layout.
    return std::move(m_layouter->m_model);
}

int ReportLayout::finishedPages() const
{
    const int pages = m_layouter->m_model.pageCount();
    // The last page may still receive sections until finish is called: of 3 pages, 2 are finished.
    // Before the first row there are no pages, and max keeps the result at 0.
    return m_finished ? pages : std::max(0, pages - 1);
}

PageModel Report::layout(const ReportRows &rows)
{
    ReportLayout layout(*this, rows.columns());
    // add takes its row by value, so the rows are copied and can be laid out again.
    for (const QVariantList &row : rows.rows())
        layout.add(row);
    layout.finish();
    return layout.takeModel();
}

std::vector<PageItem> PageModel::items(int page) const
{
    std::vector<PageItem> result;
    // Pages count from 0, and at() throws for a number out of range. The items point to elements
    // of this model, which must outlive them.
    for (const PlacedSection &placed : pages.at(static_cast<size_t>(page))) {
        const Section &section = sections[static_cast<size_t>(placed.section)];
        // Counts the fields only, as labels, lines and rectangles have no entry in fieldTexts.
        size_t field = 0;
        for (const Element &element : section.elements()) {
            PageItem item;
            item.element = &element;
            const int left = leftMargin + element.x;
            const int top = placed.top + element.y;
            switch (element.kind) {
            case ElementKind::Label:
            case ElementKind::Field:
                // A height of -1 reaches to the section's bottom: with y 40 in a section of 225
                // the box is 185 high.
                item.box =
                    QRect(left, top, element.width,
                          element.height >= 0 ? element.height : section.height() - element.y);
                item.text = element.kind == ElementKind::Label ? element.caption
                                                               : placed.fieldTexts[field++];
                break;
            case ElementKind::Line:
                item.rule = QLine(left, top, leftMargin + element.x2, placed.top + element.y2);
                break;
            case ElementKind::Rectangle:
                // A rectangle is stored as two corners and becomes a position and a size: corners
                // (0, 0) and (9270, 510) give a box 9270 wide and 510 high.
                item.box = QRect(left, top, element.x2 - element.x, element.y2 - element.y);
                break;
            }
            result.push_back(std::move(item));
        }
    }
    return result;
}

QStringList PageModel::sectionNames(int page) const
{
    QStringList names;
    for (const PlacedSection &placed : pages.at(static_cast<size_t>(page)))
        names << sections[static_cast<size_t>(placed.section)].name();
    return names;
}

QStringList PageModel::texts(int page, const QString &sectionName) const
{
    QStringList lines;
    for (const PlacedSection &placed : pages.at(static_cast<size_t>(page))) {
        const Section &section = sections[static_cast<size_t>(placed.section)];
        // A section can print many times on one page, so each placing with this name adds its own
        // line.
        if (section.name() != sectionName)
            continue;
        QStringList parts;
        size_t field = 0;
        for (const Element &element : section.elements()) {
            if (element.kind == ElementKind::Label)
                parts << element.caption;
            else if (element.kind == ElementKind::Field)
                parts << placed.fieldTexts[field++];
        }
        lines << parts.join(u" | ");
    }
    return lines;
}

} // namespace zazo::reports
