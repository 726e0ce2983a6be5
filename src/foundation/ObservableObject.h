#pragma once

#include <QObject>

// A model object whose published properties announce each change just before it happens.
// Views connect to objectWillChange and refresh from the model once control returns to the
// event loop (the announcement comes before the new value is stored).
class ObservableObject : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void objectWillChange();
};
