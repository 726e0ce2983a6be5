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

// Starts and ends the application: builds the main window around ContentView when launching
// has finished, keeps the object store, saves it on the Save command and before quitting, and
// quits when the main window is closed. Every quit request (closing the window, the Quit
// command, the session ending) goes through applicationShouldTerminate().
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
    bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }

    // Asks applicationShouldTerminate() and, when it agrees, ends the event loop. True when
    // the application is quitting.
    bool requestTermination();

    // Another start of the application asked for it: the main window is shown (also when it was
    // minimised), raised and activated. Nothing before launching has finished.
    void bringWindowToFront();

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

    DevicesManager* m_manager;
    StoreFactory m_storeFactory;
    std::unique_ptr<AlertPresenter> m_presenter;
    std::unique_ptr<ObjectStore> m_persistentContainer;
    std::unique_ptr<QMainWindow> m_window;
    ContentView* m_contentView = nullptr;
    bool m_terminating = false;
    QAction* m_preferences = nullptr;
    QAction* m_about = nullptr;
};
