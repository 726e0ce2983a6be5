#pragma once

#include "support/CameraIoSettle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <algorithm>

// Helpers shared by the widget tests: find widgets as a user sees them, in on-screen order.
namespace viewtest {

// Lets deferred refreshes (queued after a model announcement) run.
inline void settle()
{
    // The cameras' I/O threads answer first; then the deferred refreshes run.
    settleCameraIo();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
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

inline QStringList labels(QWidget* root)
{
    QStringList texts;
    for (auto* label : visibleInOrder<QLabel>(root))
        texts << label->text();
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
