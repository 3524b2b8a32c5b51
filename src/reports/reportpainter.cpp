#include "reports/reportpainter.h"

#include "data/failure.h"

#include <QFile>
#include <QFont>
#include <QPageLayout>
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

void paintPage(QPainter &painter, const PageModel &model, int page, QSizeF deviceSize)
{
    painter.save();
    painter.scale(deviceSize.width() / pageWidthTwips, deviceSize.height() / pageHeightTwips);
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
    device.setPageLayout(
        QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&device))
        throw Failure(FailureCode::DeviceUnavailable, QStringLiteral("Device unavailable"));
    const QSizeF size(device.width(), device.height());
    const int end = last < 0 ? model.pageCount() - 1 : std::min(last, model.pageCount() - 1);
    for (int page = std::max(0, first); page <= end; ++page) {
        if (page > std::max(0, first))
            device.newPage();
        paintPage(painter, model, page, size);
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
