#include "reports/reportpainter.h"

#include "data/failure.h"
#include "data/settings.h"

#include <QFile>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

namespace zazo::reports {

namespace {

// Sizes are given in points; drawn in twips, one point is twenty.
QFont fontOf(const Element &element)
{
    QFont font(element.fontFamily);
    font.setPixelSize(qRound(element.pointSize * 20.0));
    font.setBold(element.bold);
    return font;
}

int alignmentOf(const Element &element)
{
    const int horizontal = element.align == Align::Right    ? Qt::AlignRight
                           : element.align == Align::Centre ? Qt::AlignHCenter
                                                            : Qt::AlignLeft;
    return horizontal | Qt::AlignTop | Qt::TextWordWrap;
}

} // namespace

QPageSize reportPaper()
{
    return AppSettings::reportPaper().compare(u"Letter", Qt::CaseInsensitive) == 0
               ? QPageSize(QPageSize::Letter)
               : QPageSize(QPageSize::A4);
}

void paintPage(QPainter &painter, const PageModel &model, int page, QSizeF deviceSize,
               QSizeF sheetTwips)
{
    painter.save();
    painter.scale(deviceSize.width() / sheetTwips.width(),
                  deviceSize.height() / sheetTwips.height());
    painter.translate((sheetTwips.width() - pageWidthTwips) / 2.0, 0.0);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 15)); // one pixel at 96 dpi
    painter.setBrush(Qt::NoBrush);
    for (const PageItem &item : model.items(page)) {
        switch (item.element->kind) {
        case ElementKind::Label:
        case ElementKind::Field:
            if (item.text.isEmpty() || item.box.height() <= 0)
                break;
            painter.setFont(fontOf(*item.element));
            painter.drawText(item.box, alignmentOf(*item.element), item.text);
            break;
        case ElementKind::Line:
            painter.drawLine(item.rule);
            break;
        case ElementKind::Rectangle:
            painter.drawRect(item.box);
            break;
        }
    }
    painter.restore();
}

void printPages(QPagedPaintDevice &device, const PageModel &model, int first, int last)
{
    const QPageSize paper = reportPaper();
    device.setPageLayout(QPageLayout(paper, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    const QSizeF sheet = paper.size(QPageSize::Inch) * 1440.0;
    QPainter painter;
    if (!painter.begin(&device))
        throw Failure(FailureCode::DeviceUnavailable, QStringLiteral("Device unavailable"));
    const QSizeF size(device.width(), device.height());
    const int end = last < 0 ? model.pageCount() - 1 : std::min(last, model.pageCount() - 1);
    for (int page = std::max(0, first); page <= end; ++page) {
        if (page > std::max(0, first))
            device.newPage();
        paintPage(painter, model, page, size, sheet);
    }
    painter.end();
}

void writePdf(const QString &path, const PageModel &model)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Failure(file.error() == QFileDevice::PermissionsError ? FailureCode::PermissionDenied
                                                                    : FailureCode::PathNotFound,
                      file.errorString());
    QPdfWriter writer(&file);
    writer.setTitle(model.caption);
    writer.setCreator(QStringLiteral("Zazo"));
    writer.setResolution(1200);
    printPages(writer, model);
    if (file.error() != QFileDevice::NoError)
        throw Failure(FailureCode::DeviceIo, file.errorString());
}

} // namespace zazo::reports
