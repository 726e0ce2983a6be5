#include "views/DeferredRefresh.h"

#include "foundation/ObservableObject.h"

#include <utility>

DeferredRefresh::DeferredRefresh(QObject* owner, std::function<void()> refresh)
    : QObject(owner), m_refresh(std::move(refresh))
{
}

void DeferredRefresh::watch(ObservableObject& model)
{
    connect(&model, &ObservableObject::objectWillChange, this, &DeferredRefresh::schedule);
}

void DeferredRefresh::schedule()
{
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(this, &DeferredRefresh::run, Qt::QueuedConnection);
}

void DeferredRefresh::run()
{
    m_pending = false;
    m_refresh();
}
