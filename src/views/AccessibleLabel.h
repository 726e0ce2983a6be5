#pragma once

#include <QString>

// A label as shown: without its mnemonic marker ("E&xposure Time:" shows "Exposure Time:", with
// the x underlined; "&&" shows one ampersand).
inline QString withoutMnemonic(const QString& label)
{
    QString shown;
    for (qsizetype i = 0; i < label.size(); ++i) {
        if (label[i] == QLatin1Char('&') && i + 1 < label.size())
            ++i;
        shown += label[i];
    }
    return shown;
}

// The name a screen reader gives a control from its visible label: the label as shown, without
// the colon that ends a row label ("Exposure Time").
inline QString accessibleLabel(const QString& label)
{
    QString shown = withoutMnemonic(label).trimmed();
    if (shown.endsWith(QLatin1Char(':')))
        shown.chop(1);
    return shown;
}
