#pragma once

#include <QObject>

#include <functional>
#include <memory>

class AlertPresenter;
class QAction;
class ContentView;
class DevicesManager;
class ObjectStore;
class QMainWindow;
class QResizeEvent;
class UserSettings;

// Starts and ends the application: builds the main window around ContentView when launching
// has finished, keeps the object store, saves it on the Save command and before quitting, and
// quits when the main window is closed. Every quit request (closing the window, the Quit
// command, the session ending) goes through applicationShouldTerminate().
//
// With "Keep running in the background" on, closing the window only hides it: the cameras stay
// served (hot-plug followed, profiles applied, read and push ticks) and the preview stops, and
// a launch asked to start in the background (the login launcher's) shows no window at all.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    enum class TerminateReply { TerminateNow, TerminateCancel };
    using StoreFactory = std::function<std::unique_ptr<ObjectStore>()>;

    // The window shows `manager`, or DevicesManager::shared() when none is given.
    explicit AppDelegate(DevicesManager* manager = nullptr, QObject* parent = nullptr);
    ~AppDelegate() override;

    // What persistentContainer() creates on first access (tests: a store that fails).
    void setStoreFactory(StoreFactory factory);
    void setAlertPresenter(std::unique_ptr<AlertPresenter> presenter);
    // The preferences whose "Keep running in the background" is followed (default: shared()).
    void setUserSettings(UserSettings& settings);
    // Asked before launching has finished: start without showing the window when the
    // preferences keep Corvane running in the background (otherwise the window opens as usual).
    void setLaunchInBackground(bool background) { m_launchInBackground = background; }

    // The one main window; null until launching has finished.
    QMainWindow* window() const { return m_window.get(); }
    ContentView* contentView() const { return m_contentView; }

    // The store named "Corvane" in the application data folder, created and loaded on first
    // access. A store that cannot be loaded ends the process: "Unresolved error " followed by
    // the error's description on standard error, exit status 1.
    ObjectStore& persistentContainer();

    void applicationDidFinishLaunching();
    void applicationWillTerminate();
    void saveAction();
    TerminateReply applicationShouldTerminate();
    // False while the preferences keep Corvane running in the background.
    bool applicationShouldTerminateAfterLastWindowClosed() const;
    // Launching has finished and the window is not shown.
    bool isInBackground() const;

    // Asks applicationShouldTerminate() and, when it agrees, ends the event loop. True when
    // the application is quitting.
    bool requestTermination();

    // Another start of the application (or the tray) asked for it: the main window is shown (also
    // when it was minimised or hidden in the background), raised and activated. The desktop's
    // activation token of that start, where it passed one, goes with the request so the
    // compositor lets the window take the focus. Nothing before launching has finished.
    void bringWindowToFront(const QString& activationToken = {});

    // The menu commands: Edit > Preferences… opens the Preferences tab (while a camera is
    // selected, as the tabs belong to it), Help > About Corvane tells the version and licence.
    QAction* preferencesAction() const { return m_preferences; }
    QAction* aboutAction() const { return m_about; }
    // What the About box says (rich text).
    static QString aboutText();

signals:
    void windowBroughtToFront();

public:
    // The frame autosave name of the main window in the defaults store.
    static constexpr const char* kWindowFrameKey = "Main Window";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createWindow();
    void saveWindowFrame();
    bool restoreWindowFrame();
    void keepGrownWindowOnScreen(const QResizeEvent& event);
    UserSettings& settings() const;
    DevicesManager& manager() const;
    void keepFollowingCameras();

    DevicesManager* m_manager;
    StoreFactory m_storeFactory;
    std::unique_ptr<AlertPresenter> m_presenter;
    std::unique_ptr<ObjectStore> m_persistentContainer;
    std::unique_ptr<QMainWindow> m_window;
    ContentView* m_contentView = nullptr;
    UserSettings* m_settings = nullptr;
    bool m_terminating = false;
    bool m_launchInBackground = false;
    QAction* m_preferences = nullptr;
    QAction* m_about = nullptr;
};
