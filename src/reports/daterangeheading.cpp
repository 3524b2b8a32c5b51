/*
 * Adds the two date captions and a rule to a report header, for layouts that print a period.
 */
#include "reports/reportlayouts.h"

namespace zazo::reports {

void addDateRange(Report &report, Section &header, const DateRangeHeading &range,
                  CallerTexts caller)
{
    header.namedLabel(range.fromLabel, QStringLiteral("Od datuma"), range.fromX, range.fromWidth)
        .at(range.top)
        .right();
    header.namedLabel(range.toLabel, QStringLiteral("Do datuma"), range.toX, range.toWidth)
        .at(range.top);
    header.line(range.ruleLeft, range.ruleY, range.ruleRight, range.ruleY);
    // The fixed captions are placeholders: each label name is paired with the name under which the
    // caller supplies its text.
    report.takeCaptionsAtStart(
        {{range.fromLabel, QStringLiteral("DatOd")}, {range.toLabel, QStringLiteral("DatDo")}},
        std::move(caller));
}

} // namespace zazo::reports
