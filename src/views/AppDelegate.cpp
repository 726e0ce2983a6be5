#include "views/AppDelegate.h"

#include "model/DevicesManager.h"
#include "platform/desktop/DefaultsStore.h"
#include "platform/desktop/ObjectStore.h"
#include "settings/UserSettings.h"
#include "views/AlertPresenter.h"
#include "views/ContentView.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSessionManager>
#include <QStandardPaths>
#include <QStyle>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

Q_LOGGING_CATEGORY(lcApp, "corvane.app")

namespace {

constexpr QSize kInitialContentSize(480, 300);

std::unique_ptr<ObjectStore> makeApplicationStore()
{
    return std::make_unique<ObjectStore>(QStringLiteral("Corvane"));
}

} // namespace

AppDelegate::AppDelegate(DevicesManager* manager, QObject* parent)
    : QObject(parent), m_manager(manager), m_storeFactory(makeApplicationStore), m_presenter(std::make_unique<AlertPresenter>())
{
}

AppDelegate::~AppDelegate()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

void AppDelegate::setStoreFactory(StoreFactory factory)
{
    m_storeFactory = std::move(factory);
}

void AppDelegate::setAlertPresenter(std::unique_ptr<AlertPresenter> presenter)
{
    m_presenter = std::move(presenter);
}

void AppDelegate::setUserSettings(UserSettings& settings)
{
    m_settings = &settings;
}

UserSettings& AppDelegate::settings() const
{
    return m_settings ? *m_settings : UserSettings::shared();
}

DevicesManager& AppDelegate::manager() const
{
    return m_manager ? *m_manager : DevicesManager::shared();
}

bool AppDelegate::applicationShouldTerminateAfterLastWindowClosed() const
{
    return !settings().keepRunningInBackground.get();
}

bool AppDelegate::isInBackground() const
{
    return m_window && !m_window->isVisible();
}

ObjectStore& AppDelegate::persistentContainer()
{
    if (m_persistentContainer)
        return *m_persistentContainer;
    m_persistentContainer = m_storeFactory();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (const auto error = m_persistentContainer->load(folder)) {
        // The application does not run without its store.
        std::fprintf(stderr, "Unresolved error %s\n", qUtf8Printable(*error));
        std::fflush(stderr);
        // Started from the desktop's menu, the application has no terminal to show that line.
        if (m_presenter->canShowAlerts()) {
            QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(),
                            tr("Unresolved error %1").arg(*error), QMessageBox::Ok);
            m_presenter->runModal(box);
        }
        std::exit(EXIT_FAILURE);
    }
    return *m_persistentContainer;
}

void AppDelegate::applicationDidFinishLaunching()
{
    m_contentView = new ContentView(manager());
    // Loading completes here, before any window exists.
    persistentContainer();
    createWindow();

    if (m_launchInBackground && settings().keepRunningInBackground.get()) {
        // The window is made but never mapped; the content view, which follows hot-plug while it
        // is on screen, is not, so the delegate does.
        m_window->installEventFilter(this);
        keepFollowingCameras();
        return;
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    m_window->installEventFilter(this);
}

void AppDelegate::bringWindowToFront(const QString& activationToken)
{
    if (!m_window)
        return;
    // A Wayland compositor lets a window take the focus only with a token it issued for the
    // user's action (xdg-activation); the start that asked for the window passes its own on.
    // Qt's Wayland plugin hands the token in XDG_ACTIVATION_TOKEN to the compositor when the
    // window asks to be activated from Qt 6.5 on. Qt 6.4 has no public way to pass it: there a
    // hidden window is mapped anew and gets the focus as any new window does, while one already
    // shown stays where the compositor has it. X11 window managers take the activation request
    // as it is.
    if (!activationToken.isEmpty() && QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    emit windowBroughtToFront();
}

void AppDelegate::keepFollowingCameras()
{
    // Queued: the content view stops following when it is hidden, which happens after the
    // window's own hide event.
    QMetaObject::invokeMethod(this, [this] {
        if (!m_terminating && isInBackground())
            manager().addObservers();
    }, Qt::QueuedConnection);
}

void AppDelegate::createWindow()
{
    // Quitting is decided here, not by Qt closing its last window behind our back.
    QApplication::setQuitOnLastWindowClosed(false);

    m_window = std::make_unique<QMainWindow>();
    m_window->setWindowTitle(QStringLiteral("Corvane"));
    m_window->setCentralWidget(m_contentView);

    QMenu* fileMenu = m_window->menuBar()->addMenu(tr("&File"));
    QAction* save = fileMenu->addAction(tr("&Save"));
    save->setShortcut(QKeySequence::Save);
    connect(save, &QAction::triggered, this, &AppDelegate::saveAction);
    fileMenu->addSeparator();
    QAction* quit = fileMenu->addAction(tr("&Quit"));
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, this, [this] { requestTermination(); });

    // Where desktop users look for preferences: under Edit, with the usual shortcut.
    QMenu* editMenu = m_window->menuBar()->addMenu(tr("&Edit"));
    m_preferences = editMenu->addAction(tr("&Preferences…"));
    m_preferences->setShortcut(QKeySequence::Preferences);
    m_preferences->setMenuRole(QAction::PreferencesRole);
    m_preferences->setEnabled(m_contentView->settingsView() != nullptr);
    connect(m_preferences, &QAction::triggered, m_contentView, &ContentView::showPreferences);
    connect(m_contentView, &ContentView::settingsAreaChanged, m_preferences, &QAction::setEnabled);
    QMenu* helpMenu = m_window->menuBar()->addMenu(tr("&Help"));
    m_about = helpMenu->addAction(tr("&About Corvane"));
    m_about->setMenuRole(QAction::AboutRole);
    connect(m_about, &QAction::triggered, this, [this] {
        QMessageBox box(QMessageBox::NoIcon, tr("About Corvane"), aboutText(), QMessageBox::Ok, m_window.get());
        box.setTextFormat(Qt::RichText);
        box.setIconPixmap(QApplication::windowIcon().pixmap(64));
        m_presenter->runModal(box);
    });

    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& session) {
            // Logging out may cancel only when the user can be asked.
            if (session.allowsInteraction() && applicationShouldTerminate() == TerminateReply::TerminateCancel)
                session.cancel();
            session.release();
        });
    }

    // The content area is 480 x 300 unless the content needs more; centred on the screen,
    // unless the frame saved when the window was last moved or resized says otherwise.
    m_contentView->ensurePolished();
    m_contentView->fitSettingsToScreen();
    QSize size = m_window->sizeHint().expandedTo(kInitialContentSize + QSize(0, m_window->menuBar()->sizeHint().height()));
    if (QScreen* screen = m_window->screen())
        size.setHeight(std::min(size.height(), std::max(m_window->minimumSizeHint().height(), screen->availableGeometry().height())));
    m_window->resize(size);
    if (QScreen* screen = m_window->screen())
        m_window->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, m_window->size(), screen->availableGeometry()));
    restoreWindowFrame();
}

bool AppDelegate::restoreWindowFrame()
{
    const auto frame = DefaultsStore::standard().dataForKey(QString::fromLatin1(kWindowFrameKey));
    return frame && m_window->restoreGeometry(*frame);
}

void AppDelegate::saveWindowFrame()
{
    if (!m_window || !m_window->isVisible())
        return;
    DefaultsStore::standard().setData(QString::fromLatin1(kWindowFrameKey), m_window->saveGeometry());
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window.get())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Resize:
        keepGrownWindowOnScreen(*static_cast<QResizeEvent*>(event));
        saveWindowFrame();
        break;
    case QEvent::Move:
        saveWindowFrame();
        break;
    case QEvent::Hide:
        if (!m_terminating && !event->spontaneous() && settings().keepRunningInBackground.get())
            keepFollowingCameras();
        break;
    case QEvent::Close:
        saveWindowFrame();
        if (m_terminating)
            break;
        if (applicationShouldTerminateAfterLastWindowClosed() && !requestTermination()) {
            event->ignore();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void AppDelegate::keepGrownWindowOnScreen(const QResizeEvent& event)
{
    // The settings tabs appear when a camera is first chosen and make the window much taller;
    // it grows downwards, so move it up as far as needed to keep its lower part on the screen.
    if (!m_window->isVisible() || event.size().height() <= event.oldSize().height() || !m_window->screen())
        return;
    const QRect screen = m_window->screen()->availableGeometry();
    const QRect frame = m_window->frameGeometry();
    const int overhang = frame.bottom() - screen.bottom();
    if (overhang <= 0)
        return;
    const int lift = std::min(overhang, frame.top() - screen.top());
    if (lift > 0)
        m_window->move(m_window->pos() - QPoint(0, lift));
}

QString AppDelegate::aboutText()
{
    // The read-me installed with the package where there is one, the project's site otherwise.
    const QString readme = QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("doc/corvane/README.md"));
    const QString link = readme.isEmpty() ? QStringLiteral("https://corvane.app") : QUrl::fromLocalFile(readme).toString();
    return tr("<h3>Corvane %1</h3>"
              "<p>Adjusts the picture controls of USB Video Class webcams and shows their live picture.</p>"
              "<p>Free software under the MIT licence.</p>"
              "<p><a href=\"%2\">Read me</a>: how to use Corvane and corvanectl.</p>")
        .arg(QCoreApplication::applicationVersion().toHtmlEscaped(), link.toHtmlEscaped());
}

void AppDelegate::applicationWillTerminate() {}

void AppDelegate::saveAction()
{
    ObjectStore& context = persistentContainer();
    if (!context.commitEditing())
        qCWarning(lcApp).noquote() << QString::fromLatin1(metaObject()->className()) + QStringLiteral(" unable to commit editing before saving");
    if (context.hasChanges()) {
        if (const auto error = context.save())
            m_presenter->presentError(m_window.get(), *error);
    }
}

AppDelegate::TerminateReply AppDelegate::applicationShouldTerminate()
{
    ObjectStore& context = persistentContainer();
    if (!context.commitEditing()) {
        qCWarning(lcApp).noquote() << QString::fromLatin1(metaObject()->className()) + QStringLiteral(" unable to commit editing to terminate");
        return TerminateReply::TerminateCancel;
    }
    if (!context.hasChanges())
        return TerminateReply::TerminateNow;

    const auto error = context.save();
    if (!error)
        return TerminateReply::TerminateNow;
    if (m_presenter->presentError(m_window.get(), *error))
        return TerminateReply::TerminateCancel;

    QMessageBox alert(m_window.get());
    alert.setIcon(QMessageBox::Warning);
    //: Quit without saves error question message
    alert.setText(tr("Could not save changes while quitting. Quit anyway?"));
    //: Quit without saves error question info
    alert.setInformativeText(tr("Quitting now will lose any changes you have made since the last successful save"));
    //: Quit anyway button title
    QPushButton* quitAnyway = alert.addButton(tr("Quit anyway"), QMessageBox::AcceptRole);
    //: Cancel button title
    QPushButton* cancel = alert.addButton(tr("Cancel"), QMessageBox::RejectRole);
    alert.setDefaultButton(quitAnyway);
    alert.setEscapeButton(cancel);
    m_presenter->runModal(alert);
    return alert.clickedButton() == cancel ? TerminateReply::TerminateCancel : TerminateReply::TerminateNow;
}

bool AppDelegate::requestTermination()
{
    if (m_terminating)
        return true;
    if (applicationShouldTerminate() == TerminateReply::TerminateCancel)
        return false;
    m_terminating = true;
    applicationWillTerminate();
    saveWindowFrame();
    // Ending the event loop closes the window too; its close is let through from here on.
    QCoreApplication::quit();
    return true;
}
