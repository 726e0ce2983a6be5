#pragma once

#include "support/CameraIoSettle.h"
#include "support/EventLoop.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <algorithm>

// Helpers shared by the widget tests: find widgets as a user sees them, in on-screen order.
namespace viewtest {

// Lets the cameras' I/O threads answer, then the deferred refreshes their answers queue.
inline void settle()
{
    settleCameraIo();
    eventloop::settle();
}

template <typename W>
QList<W*> visibleInOrder(QWidget* root)
{
    QList<W*> found;
    for (W* w : root->findChildren<W*>()) {
        if (w->isVisibleTo(root))
            found.append(w);
    }
    std::stable_sort(found.begin(), found.end(), [root](W* a, W* b) {
        const QPoint pa = a->mapTo(root, QPoint(0, 0));
        const QPoint pb = b->mapTo(root, QPoint(0, 0));
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return found;
}

inline QStringList groupTitles(QWidget* root)
{
    QStringList titles;
    for (auto* box : visibleInOrder<QGroupBox>(root))
        titles << box->title();
    return titles;
}

inline QGroupBox* group(QWidget* root, const QString& title)
{
    for (auto* box : root->findChildren<QGroupBox*>()) {
        if (box->title() == title)
            return box;
    }
    return nullptr;
}

// The size a control framed to `stated` shows: the stated width, and the stated height unless the
// style needs more for the control's text at the font in use.
inline QSize framedSize(const QWidget* widget, QSize stated)
{
    return {stated.width(), std::max(stated.height(), widget->minimumSizeHint().height())};
}

// A label's text as shown: a mnemonic's marker ("&Gain:") is not part of it.
inline QString shownText(const QString& text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i; // "&&" shows one ampersand, "&x" shows x underlined
        shown += text[i];
    }
    return shown;
}

inline QStringList labels(QWidget* root)
{
    QStringList texts;
    for (auto* label : visibleInOrder<QLabel>(root))
        texts << shownText(label->text());
    return texts;
}

template <typename W>
W* findByText(QWidget* root, const QString& text)
{
    for (auto* w : root->findChildren<W*>()) {
        if (w->text() == text)
            return w;
    }
    return nullptr;
}

} // namespace viewtest
