#include "reports/reportexport.h"

#include "data/failure.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <map>

using namespace Qt::StringLiterals;

namespace zazo::reports {

namespace {

struct Text
{
    int x = 0;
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
            byTop[element.y].push_back({element.x, text.trimmed()});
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
    static const QRegularExpression grouped(u"^-?\\d{1,3}(\\.\\d{3})+(,\\d+)?$"_s);
    if (grouped.match(text).hasMatch())
        return QString(text).remove(u'.');
    return text;
}

QString csvField(const QString &text)
{
    const QString value = spreadsheetValue(text);
    if (!value.contains(u';') && !value.contains(u'"') && !value.contains(u'\n') &&
        !value.contains(u'\r'))
        return value;
    return u'"' + QString(value).replace(u'"', u"\"\""_s) + u'"';
}

bool printedOnce(SectionKind kind)
{
    return kind == SectionKind::ReportHeader || kind == SectionKind::PageHeader;
}

QString fileNameSafe(QString text)
{
    static const QRegularExpression forbidden(u"[/\\\\:*?\"<>|]"_s);
    static const QRegularExpression spaces(u"\\s+"_s);
    return text.replace(forbidden, u"-"_s).replace(spaces, u" "_s).trimmed();
}

} // namespace

QString exportBaseName(const PageModel &model)
{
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
                QStringList fields;
                for (const Text &text : row)
                    fields << csvField(text.text);
                lines << fields.join(u';');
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
    file.write(csvText(model));
    if (!file.commit())
        throw Failure(FailureCode::DeviceIo, file.errorString());
}

} // namespace zazo::reports
