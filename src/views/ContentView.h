#pragma once

#include "foundation/Subscription.h"

#include <QWidget>

#include <memory>
#include <optional>

class CameraPreview;
class CaptureDevice;
class DevicesManager;
class ProfileSelector;
class QComboBox;
class QLabel;
class QStackedLayout;
class QVBoxLayout;
class SettingsView;

// The main window's content, top to bottom: a notice while settings cannot be saved, the camera
// picker, the selected camera's live picture (or a placeholder when none is selected: a
// crossed-out camera, or a short paragraph of what to check when no camera is attached at all),
// the settings tabs while a camera is selected, and the profile selector. While it is on screen the manager follows cameras being
// plugged in and out.
//
// It redraws from the manager after every objectWillChange. The announcement comes before the
// manager stores the new value, so the redraw is deferred to the event loop; widget signals
// are blocked while it runs, so a redraw never changes the selection.
class ContentView : public QWidget {
    Q_OBJECT
public:
    explicit ContentView(DevicesManager& manager, QWidget* parent = nullptr);
    ~ContentView() override;

    DevicesManager& manager() const { return m_manager; }

    // The parts, for the window and for tests.
    QComboBox* cameraPicker() const { return m_picker; }
    QWidget* previewArea() const { return m_previewArea; }
    QLabel* placeholder() const { return m_placeholder; }
    CameraPreview* cameraPreview() const { return m_preview; }
    SettingsView* settingsView() const { return m_settingsView; }
    ProfileSelector* profileSelector() const { return m_profileSelector; }
    // Hidden until the defaults store first fails to save; then it says so and why, and stays.
    QLabel* storeFailureNotice() const { return m_storeFailureNotice; }

    // Limits the settings to the room the window's screen leaves (its available geometry, less
    // the window's other parts and decorations), so the window never outgrows the screen; the
    // settings scroll instead.
    void fitSettingsToScreen();

    // Opens the Preferences tab; false when there is none (no camera selected).
    bool showPreferences();

signals:
    // The settings tabs came or went with the selection of a camera.
    void settingsAreaChanged(bool shown);

public:
    // The placeholder's background: Qt's standard gray, the same in light and dark styles, so
    // the crossed-out camera always reads as "no picture" rather than as part of the window.
    static QColor placeholderColor();
    // What the placeholder says while no camera is attached at all.
    static QString noCameraText();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void scheduleRefresh();
    void refresh();
    void refreshPicker(const std::shared_ptr<CaptureDevice>& selected);
    void refreshPreview(const std::shared_ptr<CaptureDevice>& selected);
    void refreshPlaceholder();
    void refreshSettingsArea(const std::shared_ptr<CaptureDevice>& selected);
    void pickCamera(int index);
    void showStoreFailure(const std::optional<QString>& reason);
    void orderTabs();

    DevicesManager& m_manager;
    QComboBox* m_picker = nullptr;
    QWidget* m_previewArea = nullptr;
    QStackedLayout* m_previewStack = nullptr;
    QLabel* m_placeholder = nullptr;
    CameraPreview* m_preview = nullptr;
    QVBoxLayout* m_column = nullptr;
    SettingsView* m_settingsView = nullptr;
    ProfileSelector* m_profileSelector = nullptr;
    // The devices the picker lists, index for index.
    QList<std::shared_ptr<CaptureDevice>> m_pickerDevices;
    bool m_refreshPending = false;
    bool m_observing = false;
    QLabel* m_storeFailureNotice = nullptr;
    Subscription m_storeFailure;
};
