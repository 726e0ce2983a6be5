#pragma once

#include <QObject>

#include <functional>

class ObservableObject;

// Runs a view's refresh once control is back in the event loop after a model announced a change.
// The announcement (objectWillChange) comes before the new value is stored, so refreshing at
// once would show the old value; several announcements in one pass (a whole profile applied)
// coalesce into one refresh.
class DeferredRefresh : public QObject {
    Q_OBJECT
public:
    DeferredRefresh(QObject* owner, std::function<void()> refresh);

    // Schedules a refresh whenever model announces a change, for as long as both exist.
    void watch(ObservableObject& model);
    void schedule();
    bool isPending() const { return m_pending; }

private:
    void run();

    std::function<void()> m_refresh;
    bool m_pending = false;
};
