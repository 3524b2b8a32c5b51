#include "reports/reportexport.h"

#include "data/failure.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>

using namespace Qt::StringLiterals;

namespace zazo::reports {

namespace {

struct Text
{
    int x = 0;
    int width = 0;
    bool caption = false; // a label's fixed text rather than a field's value
    QString text;
};

// The rows of texts one printed section shows: texts sharing a top form one row.
std::vector<std::vector<Text>> rowsOf(const Section &section, const PlacedSection &placed)
{
    std::map<int, std::vector<Text>> byTop;
    size_t field = 0;
    for (const Element &element : section.elements()) {
        if (element.kind != ElementKind::Label && element.kind != ElementKind::Field)
            continue;
        const QString text =
            element.kind == ElementKind::Label ? element.caption : placed.fieldTexts[field++];
        if (!text.trimmed().isEmpty())
            byTop[element.y].push_back(
                {element.x, element.width, element.kind == ElementKind::Label, text.trimmed()});
    }
    std::vector<std::vector<Text>> rows;
    for (auto &[top, texts] : byTop) {
        std::stable_sort(texts.begin(), texts.end(),
                         [](const Text &a, const Text &b) { return a.x < b.x; });
        rows.push_back(std::move(texts));
    }
    return rows;
}

// "1.234,50" as printed becomes "1234,50": a spreadsheet reads the decimal comma, and a
// thousands point would turn the number into text or a date.
QString spreadsheetValue(const QString &text)
{
    // Every group after a point must have exactly three digits, so "12.345.678" loses its points
    // while a date such as "01.12.2026" does not match and stays as printed.
    static const QRegularExpression grouped(u"^-?\\d{1,3}(\\.\\d{3})+(,\\d+)?$"_s);
    if (grouped.match(text).hasMatch())
        return QString(text).remove(u'.');
    return text;
}

// A text a spreadsheet would take for a formula (an article named "=HYPERLINK(...)")
// gets an apostrophe before it, which makes it plain text there; numbers, negative ones
// too, stay numbers.
QString withoutFormula(const QString &value)
{
    static const QRegularExpression number(u"^-?\\d+(,\\d+)?$"_s);
    if (value.isEmpty() || !u"=+-@\t\r"_s.contains(value.front()) || number.match(value).hasMatch())
        return value;
    return u'\'' + value;
}

QString csvField(const QString &text)
{
    const QString value = withoutFormula(spreadsheetValue(text));
    if (!value.contains(u';') && !value.contains(u'"') && !value.contains(u'\n') &&
        !value.contains(u'\r'))
        return value;
    return u'"' + QString(value).replace(u'"', u"\"\""_s) + u'"';
}

struct Span
{
    int left = 0;
    int right = 0;
};

// The table's columns: the boxes of the page header's fullest row of headings. Empty
// when no row there has two of them.
std::vector<Span> columnsOf(const PageModel &model)
{
    std::vector<Span> columns;
    for (const Page &page : model.pages) {
        for (const PlacedSection &placed : page) {
            const Section &section = model.sections[static_cast<size_t>(placed.section)];
            if (section.kind() != SectionKind::PageHeader)
                continue;
            for (const std::vector<Text> &row : rowsOf(section, placed)) {
                if (row.size() < 2 || row.size() <= columns.size())
                    continue;
                columns.clear();
                for (const Text &text : row)
                    columns.push_back({text.x, text.x + text.width});
            }
            return columns;
        }
    }
    return columns;
}

// The column a text stands under: the one its box overlaps most, else the nearest.
size_t columnOf(const Text &text, const std::vector<Span> &columns)
{
    size_t best = 0;
    int bestOverlap = 0;
    int bestDistance = std::numeric_limits<int>::max();
    const int centre = text.x + text.width / 2;
    for (size_t i = 0; i < columns.size(); ++i) {
        const int overlap =
            std::min(text.x + text.width, columns[i].right) - std::max(text.x, columns[i].left);
        const int distance = std::abs(centre - (columns[i].left + columns[i].right) / 2);
        if (overlap > bestOverlap ||
            (bestOverlap == 0 && overlap <= 0 && distance < bestDistance)) {
            best = i;
            bestOverlap = std::max(overlap, 0);
            bestDistance = distance;
        }
    }
    return best;
}

// A row of a section under the table's headings, each text in the column it is printed
// under, so that sums stand under their own headings even where the name is left
// empty. A caption leading a row ("Ukupno:") takes the first column, where a row's name
// stands; two texts under one heading take the next free columns.
QStringList cellsUnder(const std::vector<Text> &row, const std::vector<Span> &columns)
{
    QStringList cells;
    for (size_t i = 0; i < row.size(); ++i) {
        qsizetype column = i == 0 && row[i].caption ? 0 : qsizetype(columnOf(row[i], columns));
        while (column < cells.size() && !cells[column].isEmpty())
            ++column;
        while (cells.size() <= column)
            cells.append(QString());
        cells[column] = csvField(row[i].text);
    }
    return cells;
}

bool printedOnce(SectionKind kind)
{
    return kind == SectionKind::ReportHeader || kind == SectionKind::PageHeader;
}

QString fileNameSafe(QString text)
{
    // Characters that Windows refuses in file names, the path separators among them. Each becomes
    // a dash before runs of white space shrink to one space.
    static const QRegularExpression forbidden(u"[/\\\\:*?\"<>|]"_s);
    static const QRegularExpression spaces(u"\\s+"_s);
    return text.replace(forbidden, u"-"_s).replace(spaces, u" "_s).trimmed();
}

} // namespace

QString exportBaseName(const PageModel &model)
{
    // The whole text has to be a date, with or without a closing point, so a title that merely
    // contains one still counts as a title.
    static const QRegularExpression date(u"^\\d{1,2}\\.\\d{1,2}\\.\\d{4}\\.?$"_s);
    QString title;
    QStringList dates;
    double pageHeaderTitleSize = 0;
    QString pageHeaderTitle;
    if (!model.pages.empty()) {
        for (const PlacedSection &placed : model.pages.front()) {
            const Section &section = model.sections[static_cast<size_t>(placed.section)];
            size_t field = 0;
            for (const Element &element : section.elements()) {
                if (element.kind != ElementKind::Label && element.kind != ElementKind::Field)
                    continue;
                const QString text =
                    (element.kind == ElementKind::Label ? element.caption
                                                        : placed.fieldTexts[field++])
                        .trimmed();
                if (text.isEmpty())
                    continue;
                if (section.kind() == SectionKind::ReportHeader) {
                    if (date.match(text).hasMatch())
                        dates << text;
                    else if (title.isEmpty())
                        title = text;
                } else if (section.kind() == SectionKind::PageHeader &&
                           element.kind == ElementKind::Label &&
                           element.pointSize > pageHeaderTitleSize) {
                    // The comparison is strict, so of several labels with the same size the first
                    // one wins.
                    pageHeaderTitleSize = element.pointSize;
                    pageHeaderTitle = text;
                }
            }
        }
    }
    if (title.isEmpty())
        title = pageHeaderTitle.isEmpty() ? model.caption : pageHeaderTitle;
    QString name = title;
    if (!dates.isEmpty())
        name += u' ' + dates.join(u'-');
    name = fileNameSafe(name);
    return name.isEmpty() ? u"Izvještaj"_s : name;
}

QByteArray csvText(const PageModel &model)
{
    const std::vector<Span> columns = columnsOf(model);
    QStringList lines;
    std::vector<bool> shown(model.sections.size(), false);
    for (const Page &page : model.pages) {
        for (const PlacedSection &placed : page) {
            const Section &section = model.sections[static_cast<size_t>(placed.section)];
            if (section.kind() == SectionKind::PageFooter)
                continue;
            if (printedOnce(section.kind())) {
                if (shown[static_cast<size_t>(placed.section)])
                    continue;
                shown[static_cast<size_t>(placed.section)] = true;
            }
            for (const std::vector<Text> &row : rowsOf(section, placed)) {
                if (printedOnce(section.kind()) || columns.empty()) {
                    QStringList fields;
                    for (const Text &text : row)
                        fields << csvField(text.text);
                    lines << fields.join(u';');
                } else {
                    lines << cellsUnder(row, columns).join(u';');
                }
            }
        }
    }
    return QByteArray("\xEF\xBB\xBF") + lines.join(u"\r\n"_s).toUtf8() + "\r\n";
}

void writeCsv(const QString &path, const PageModel &model)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Failure(file.error() == QFileDevice::PermissionsError ? FailureCode::PermissionDenied
                                                                    : FailureCode::PathNotFound,
                      file.errorString());
    // The result of write needs no check here: QSaveFile remembers a failed write and commit then
    // returns false, leaving an existing target as it was.
    file.write(csvText(model));
    if (!file.commit())
        throw Failure(FailureCode::DeviceIo, file.errorString());
}

} // namespace zazo::reports
