#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class CameraControl;
class DeviceController;
class QLabel;

// One of the camera's further controls in the "More" tab: its label and one widget for its type —
// a slider with its value field (integers), a switch (booleans), a drop-down (menus), a button
// (actions), press-and-hold −/+ buttons with a speed picker (relative controls), bit check boxes
// (bitmasks), a text field (text the driver lets change), or a plain reading (read-only values).
//
// A change goes to the control on the camera's I/O thread through the controller (a slider's drag
// coalesced to its latest value); refresh() shows the control's caches with the widgets' signals
// blocked, so it never writes to the camera, and never moves a slider the user is holding or whose
// value is still on its way. A value the camera never gave shows as "—".
//
// The row is disabled while an automatic mode holds the control (its tooltip names the mode), while
// another program's stream holds it, and for a read-only reading never.
class MoreControlRow : public QWidget {
    Q_OBJECT
public:
    MoreControlRow(std::shared_ptr<CameraControl> control, DeviceController& controller, QWidget* parent = nullptr);

    const std::shared_ptr<CameraControl>& control() const { return m_control; }
    // The row's label (with its colon), shown with `mnemonic` (an index into it) underlined, or
    // none for -1.
    void setMnemonic(int index);
    QString label() const;
    // The widget the label's mnemonic leads to (the first of the row's inputs).
    QWidget* input() const { return m_input; }
    // Why the control cannot be changed now (empty when it can): the tooltip of the whole row.
    QString reason() const;

    void refresh();

    // The English name of an automatic mode among the fifteen settings, by its stable name, as the
    // tooltip of a control it holds names it (translated); empty for other names.
    static QString modeLabel(const QString& stableName);

private:
    void buildSlider();
    void buildWideNumber();
    void buildSwitch();
    void buildMenu();
    void buildButton();
    void buildRelative();
    void buildBitmask();
    void buildReading();
    void buildText();
    void set(int64_t value);
    QString reading() const;

    std::shared_ptr<CameraControl> m_control;
    QPointer<DeviceController> m_controller;
    QLabel* m_label = nullptr;
    QWidget* m_input = nullptr;
    // Shows the caches in the type's own widgets (set by the build function).
    std::function<void()> m_show;
};
