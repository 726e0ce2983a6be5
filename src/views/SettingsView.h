#pragma once

#include <QGroupBox>
#include <QPointer>

#include <memory>

class CaptureDevice;
class DeferredRefresh;
class DeviceController;
class DevicesManager;
class QLabel;
class SegmentedControl;
class SettingsScrollArea;
class UserSettings;

// "Settings": the tabs "Basic", "Advanced", "More" and "Preferences" for the selected camera.
//
// The chosen tab (currentView: 1, 2, 3 or 4) is the view's own state: it starts at "Basic" and is
// kept while this view lives, also when another camera is selected. The content is chosen again
// after every change of the device manager: the live panels over the selected camera's
// controller, or the greyed-out placeholders for a camera without UVC access.
//
// The view keeps one height whatever it shows: the content area is as tall as the tallest tab,
// and the status lines have a line of their own that stays when they are hidden. Where the screen
// leaves less room (setContentHeightLimit), the content scrolls.
class SettingsView : public QGroupBox {
    Q_OBJECT
public:
    explicit SettingsView(DevicesManager& manager, QWidget* parent = nullptr);
    // With the preferences of the caller's choice instead of UserSettings::shared().
    SettingsView(DevicesManager& manager, UserSettings& userSettings, QWidget* parent = nullptr);
    ~SettingsView() override;

    int currentView() const { return m_currentView; }
    // The selected camera, read afresh from the manager.
    std::shared_ptr<CaptureDevice> captureDevice() const;

    SegmentedControl* tabs() const { return m_tabs; }
    // The widget the chosen tab shows now.
    QWidget* content() const { return m_content; }
    // One short line about the selected camera: "Reading camera…" while it is being probed (its
    // settings show disabled meanwhile), "Camera not responding" while its requests time out;
    // hidden otherwise.
    QLabel* cameraStatus() const { return m_cameraStatus; }
    // One line under the tabs saying why a camera has no UVC controls; hidden otherwise.
    QLabel* noControlsLine() const { return m_noControlsLine; }
    SettingsScrollArea* scrollArea() const { return m_scroll; }

    // The most height the tab content may take before it scrolls.
    void setContentHeightLimit(int limit);
    // Opens a tab (1 "Basic", 2 "Advanced", 3 "More", 4 "Preferences") as the user's click does.
    void showTab(int view);

signals:
    // The tab content was replaced by new widgets.
    void contentChanged();

private:
    enum class Content { None, Basic, DisabledBasic, Advanced, DisabledAdvanced, More, DisabledMore, Preferences };

    void pickTab(int index);
    void refresh();
    void refreshNoControlsLine(const CaptureDevice* device);
    int tallestTabHeight();

    QPointer<DevicesManager> m_manager;
    UserSettings& m_userSettings;
    int m_currentView = 1;
    SegmentedControl* m_tabs;
    QLabel* m_cameraStatus;
    QWidget* m_content = nullptr;
    Content m_shown = Content::None;
    // The camera whose controller the live panels show; held so that the controller outlives them.
    std::shared_ptr<CaptureDevice> m_shownDevice;
    DeferredRefresh* m_deferredRefresh;
    QLabel* m_noControlsLine;
    SettingsScrollArea* m_scroll;
};
