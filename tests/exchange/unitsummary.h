#pragma once
// Units as one line each, for comparing what a reader made of a file with what a test expects.
#include "exchangeunit.h"

#include <QStringList>

// KEY|SOURCE|TARGET|STATE, STATE being new, translated or review, "+" after it when the unit
// gives a target and "!" when it comes with a problem; code marks as { and }.
inline QString UnitSummary(const QList<ExchangeUnit>& units)
{
    QStringList lines;
    for (const ExchangeUnit& u : units) {
        const char* state = u.state == UnitState::New          ? "new"
                            : u.state == UnitState::Translated ? "translated"
                                                               : "review";
        QString line = u.key + u'|' + u.source + u'|' + u.target + u'|' +
                       QString::fromLatin1(state) + QLatin1String(u.hasTarget ? "+" : "") +
                       QLatin1String(u.problem.isEmpty() ? "" : "!");
        line.replace(CodeMarkOpen, u'{').replace(CodeMarkClose, u'}');
        lines.append(line);
    }
    return lines.join(u'\n');
}
