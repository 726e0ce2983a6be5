#include "views/ContentView.h"

#include "model/DevicesManager.h"
#include "platform/desktop/DefaultsStore.h"
#include "settings/CameraProfileAssignments.h"
#include "settings/ProfileManager.h"
#include "views/AccessibleLabel.h"
#include "views/CameraPreview.h"
#include "views/ContentColumn.h"
#include "views/ProfileSelector.h"
#include "views/SettingsScrollArea.h"
#include "views/SettingsView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kContentWidth = 450;
constexpr int kPadding = 10;
constexpr QSize kPreviewSize(400, 225);
constexpr QSize kProfileSelectorSize(400, 75);
} // namespace

ContentView::ContentView(DevicesManager& manager, QWidget* parent) : QWidget(parent), m_manager(manager)
{
    // A column 450 wide (more only where its contents need it), padded by 10, centred in
    // whatever room the window gives.
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* column = new ContentColumn(kContentWidth, this);
    column->setObjectName(QStringLiteral("contentColumn"));
    outer->addWidget(column, 0, Qt::AlignCenter);

    m_column = new QVBoxLayout(column);
    m_column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);

    m_storeFailureNotice = new QLabel(column);
    m_storeFailureNotice->setObjectName(QStringLiteral("storeFailureNotice"));
    m_storeFailureNotice->setWordWrap(true);
    m_storeFailureNotice->hide();
    m_column->addWidget(m_storeFailureNotice);

    auto* pickerRow = new QHBoxLayout;
    auto* pickerLabel = new QLabel(tr("&Camera"), column);
    m_picker = new QComboBox(column);
    m_picker->setObjectName(QStringLiteral("cameraPicker"));
    m_picker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A long camera name is elided in the picker rather than widening the window.
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_picker->setMinimumContentsLength(12);
    pickerLabel->setBuddy(m_picker);
    m_picker->setAccessibleName(accessibleLabel(pickerLabel->text()));
    pickerRow->addWidget(pickerLabel);
    pickerRow->addWidget(m_picker, 1);
    m_column->addLayout(pickerRow);

    m_previewArea = new QWidget(column);
    m_previewArea->setObjectName(QStringLiteral("previewArea"));
    m_previewArea->setFixedSize(kPreviewSize);
    m_previewStack = new QStackedLayout(m_previewArea);
    m_placeholder = new QLabel(m_previewArea);
    m_placeholder->setObjectName(QStringLiteral("noCameraPlaceholder"));
    m_placeholder->setPixmap(QPixmap(QStringLiteral(":/video.slash.png")));
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setWordWrap(true);
    m_placeholder->setMargin(kPadding * 2);
    m_placeholder->setAutoFillBackground(true);
    QPalette gray = m_placeholder->palette();
    gray.setColor(QPalette::Window, placeholderColor());
    m_placeholder->setPalette(gray);
    m_previewStack->addWidget(m_placeholder);
    m_column->addWidget(m_previewArea, 0, Qt::AlignHCenter);

    // The settings tabs go here, below the preview, while a camera is selected.

    m_profileSelector = new ProfileSelector(m_manager, ProfileManager::shared(), column);
    m_profileSelector->setAssignments(&CameraProfileAssignments::shared());
    // 400 x 75 where the group box's title, buttons and picker fit in it; at most desktop font
    // sizes they need more height (about 95 at 9 pt), and the box takes what they need.
    m_profileSelector->setFrame(kProfileSelectorSize);
    m_column->addWidget(m_profileSelector, 0, Qt::AlignHCenter);

    // The store publishes its first failure once and keeps it, so the notice appears once.
    m_storeFailure = DefaultsStore::standard().writeFailure.subscribe(
        [this](const std::optional<QString>& reason) { showStoreFailure(reason); });

    connect(m_picker, &QComboBox::currentIndexChanged, this, &ContentView::pickCamera);
    orderTabs();
    connect(&m_manager, &ObservableObject::objectWillChange, this, &ContentView::scheduleRefresh);
    refresh();
}

ContentView::~ContentView()
{
    if (m_observing)
        m_manager.removeObservers();
}

QColor ContentView::placeholderColor()
{
    return QColor(Qt::gray);
}

void ContentView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (QWindow* handle = window()->windowHandle())
        connect(handle, &QWindow::screenChanged, this, &ContentView::fitSettingsToScreen, Qt::UniqueConnection);
    fitSettingsToScreen();
    // A minimised window comes back with a spontaneous show; the view never left the screen.
    if (!event->spontaneous() && !m_observing) {
        m_observing = true;
        m_manager.addObservers();
    }
}

void ContentView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous() && m_observing) {
        m_observing = false;
        m_manager.removeObservers();
    }
}

void ContentView::scheduleRefresh()
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QMetaObject::invokeMethod(this, &ContentView::refresh, Qt::QueuedConnection);
}

void ContentView::refresh()
{
    m_refreshPending = false;
    const std::shared_ptr<CaptureDevice> selected = m_manager.selectedDevice();
    refreshPicker(selected);
    refreshPreview(selected);
    refreshSettingsArea(selected);
}

void ContentView::refreshPicker(const std::shared_ptr<CaptureDevice>& selected)
{
    const QSignalBlocker blocker(m_picker);
    const QList<std::shared_ptr<CaptureDevice>>& devices = m_manager.devices.get();
    if (devices != m_pickerDevices) {
        m_picker->clear();
        for (const auto& device : devices)
            m_picker->addItem(device->name); // device names are shown as they are, never translated
        m_pickerDevices = devices;
    }
    int index = -1;
    if (selected) {
        for (int i = 0; i < m_pickerDevices.size(); ++i) {
            if (sameDevice(m_pickerDevices[i], selected)) {
                index = i;
                break;
            }
        }
    }
    m_picker->setCurrentIndex(index);
}

void ContentView::refreshPreview(const std::shared_ptr<CaptureDevice>& selected)
{
    if (selected && !m_preview) {
        m_preview = new CameraPreview(m_manager, m_previewArea);
        m_previewStack->addWidget(m_preview);
        m_previewStack->setCurrentWidget(m_preview);
    } else if (selected) {
        m_preview->updateView();
    } else if (m_preview) {
        // The preview stops its session as it goes; the placeholder takes its place.
        m_previewStack->setCurrentWidget(m_placeholder);
        delete std::exchange(m_preview, nullptr);
    }
    if (!selected)
        refreshPlaceholder();
}

void ContentView::refreshPlaceholder()
{
    // Without any camera a crossed-out camera says nothing about what to do; a short paragraph
    // names the usual causes instead.
    if (m_manager.devices.get().isEmpty()) {
        m_placeholder->setPixmap(QPixmap());
        m_placeholder->setText(noCameraText());
    } else if (m_placeholder->pixmap().isNull()) {
        m_placeholder->setText(QString());
        m_placeholder->setPixmap(QPixmap(QStringLiteral(":/video.slash.png")));
    }
}

QString ContentView::noCameraText()
{
    return tr("No camera found. Check that the camera is plugged in, that your user may use it (on "
              "Debian, membership of the video group) and that no other program holds it.");
}

void ContentView::refreshSettingsArea(const std::shared_ptr<CaptureDevice>& selected)
{
    if (selected && !m_settingsView) {
        m_settingsView = new SettingsView(m_manager, m_profileSelector->parentWidget());
        // Between the preview and the profile selector.
        m_column->insertWidget(m_column->indexOf(m_profileSelector), m_settingsView, 0, Qt::AlignHCenter);
        connect(m_settingsView, &SettingsView::contentChanged, this, &ContentView::orderTabs);
        orderTabs();
        // Once now, so the window does not grow past the screen, and again once the new area has
        // been laid out, when its parts' sizes are final.
        fitSettingsToScreen();
        QMetaObject::invokeMethod(this, &ContentView::fitSettingsToScreen, Qt::QueuedConnection);
        emit settingsAreaChanged(true);
    } else if (!selected && m_settingsView) {
        // Its tab choice goes with it; the next camera selected starts on the first tab.
        delete std::exchange(m_settingsView, nullptr);
        emit settingsAreaChanged(false);
    }
}

void ContentView::fitSettingsToScreen()
{
    QWidget* top = window();
    QScreen* screen = top->screen();
    if (!m_settingsView || !screen)
        return;
    // Decorations are known once the window manager has framed the window.
    const int decorations = top->isVisible() ? top->frameGeometry().height() - top->height() : 0;
    // The layouts keep their parts' size hints until the event loop lays them out again; the
    // measure below needs them as they are now.
    for (QWidget* part = m_settingsView->scrollArea(); part && part != top; part = part->parentWidget())
        part->updateGeometry();
    // Everything else in the window keeps its height; the settings take what is left.
    const int available = screen->availableGeometry().height() - decorations;
    const int others = top->sizeHint().height() - m_settingsView->scrollArea()->sizeHint().height();
    m_settingsView->setContentHeightLimit(available - others);
    // A window sized before it knew its screen (or moved to a shorter one) comes back within it,
    // once the window has taken the size it is being given now.
    QMetaObject::invokeMethod(this, [this] {
        QWidget* top = window();
        QScreen* screen = top->screen();
        if (!top->isWindow() || !screen)
            return;
        const int decorations = top->isVisible() ? top->frameGeometry().height() - top->height() : 0;
        const int available = screen->availableGeometry().height() - decorations;
        if (top->height() <= available)
            return;
        // The layout sets the window's minimum; the window then takes the screen's height or that
        // minimum, whichever is more.
        if (QLayout* layout = top->layout())
            layout->activate();
        top->resize(top->width(), available);
    }, Qt::QueuedConnection);
}

bool ContentView::showPreferences()
{
    if (!m_settingsView)
        return false;
    m_settingsView->showTab(4);
    return true;
}

void ContentView::orderTabs()
{
    // Tab follows the window from top to bottom: the camera picker, the settings tabs and the
    // panels of the tab shown, then the profile selector. Widgets are created in that order
    // within each part, but the settings area comes and goes after the profile selector exists.
    QList<QWidget*> order{m_picker};
    for (QWidget* part : {static_cast<QWidget*>(m_settingsView), static_cast<QWidget*>(m_profileSelector)}) {
        if (!part)
            continue;
        for (QWidget* widget : part->findChildren<QWidget*>()) {
            if (widget->window() == window() && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy())
                order.append(widget);
        }
    }
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void ContentView::pickCamera(int index)
{
    if (index < 0 || index >= m_pickerDevices.size())
        return;
    m_manager.setSelectedDevice(m_pickerDevices[index]);
}

void ContentView::showStoreFailure(const std::optional<QString>& reason)
{
    // Preferences and profiles still work for this run; the user must know they will not last.
    m_storeFailureNotice->setText(reason ? tr("Settings cannot be saved: %1. Changes last only until Corvane quits.").arg(*reason)
                                         : QString());
    m_storeFailureNotice->setVisible(reason.has_value());
}
