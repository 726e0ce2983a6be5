#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class DeferredRefresh;
class DeviceController;
class MoreControlRow;
class QLabel;

// The "More" tab for a camera with UVC access: every control the camera offers beyond the
// fifteen settings of the Basic and Advanced tabs, grouped as its sources group them (camera,
// image, each extension unit by its data file's name, driver control classes), one row each.
// A camera without further controls shows one line saying so.
//
// The rows show the controls' caches again after each change the controller announces (the read
// tick, a profile, a change here); showing never writes to the camera.
class MoreView : public QWidget {
    Q_OBJECT
public:
    explicit MoreView(DeviceController& controller, QWidget* parent = nullptr);

    const QList<MoreControlRow*>& rows() const { return m_rows; }
    // The line shown when the camera has no further controls; null otherwise.
    QLabel* emptyLine() const { return m_emptyLine; }

    // A group's title as shown: the window's names for the camera terminal's and the processing
    // unit's controls, the source's own name otherwise.
    static QString groupTitle(const QString& group);

private:
    void refresh();
    void giveMnemonics();

    QPointer<DeviceController> m_controller;
    QList<MoreControlRow*> m_rows;
    QLabel* m_emptyLine = nullptr;
    DeferredRefresh* m_refresh;
};
