#include "model/DevicesManager.h"

#include "platform/capture/CompositeCameraDiscovery.h"
#include "settings/UserSettings.h"

#include <algorithm>

namespace {

std::unique_ptr<CameraDiscovery>& sharedDiscoverySlot()
{
    static std::unique_ptr<CameraDiscovery> discovery;
    return discovery;
}

bool& sharedInstanceCreated()
{
    static bool created = false;
    return created;
}

} // namespace

DevicesManager::DevicesManager(CameraDiscovery& discovery, UserSettings& settings, QObject* parent)
    : ObservableObject(parent)
    , deviceMonitor(settings)
    , devices({}, [this] { emit objectWillChange(); })
    , m_discovery(discovery)
    , m_settings(settings)
    , m_selectedDevice(nullptr, [this] { emit objectWillChange(); })
{
    QList<std::shared_ptr<CaptureDevice>> found;
    for (const auto& device : discovery.devices())
        found.append(makeDevice(device));
    devices.set(std::move(found));

    const QList<std::shared_ptr<CaptureDevice>>& listed = devices.get();
    const auto remembered = std::find_if(listed.begin(), listed.end(), [this](const auto& d) { return isRemembered(d); });
    if (remembered != listed.end())
        select(*remembered, false); // the user's own choice, from an earlier run
    else if (!listed.isEmpty())
        selectAutomatically(listed.first());
}

DevicesManager::~DevicesManager()
{
    removeObservers();
}

DevicesManager& DevicesManager::shared()
{
    static DevicesManager* instance = [] {
        sharedInstanceCreated() = true;
        auto& discovery = sharedDiscoverySlot();
        if (!discovery)
            discovery = std::make_unique<CompositeCameraDiscovery>();
        return new DevicesManager(*discovery, UserSettings::shared());
    }();
    return *instance;
}

void DevicesManager::setSharedDiscovery(std::unique_ptr<CameraDiscovery> discovery)
{
    // The shared manager keeps a reference to its discovery for the whole run.
    if (sharedInstanceCreated())
        return;
    sharedDiscoverySlot() = std::move(discovery);
}

// A camera's probe ending and its answering or not are changes of the list's contents: whoever
// watches the manager shows them.
std::shared_ptr<CaptureDevice> DevicesManager::makeDevice(const PlatformCaptureDevice& device)
{
    auto made = CaptureDevice::create(device);
    connect(made->io.get(), &ObservableObject::objectWillChange, this, &ObservableObject::objectWillChange);
    return made;
}

const std::shared_ptr<CaptureDevice>& DevicesManager::selectedDevice() const
{
    return m_selectedDevice.get();
}

bool DevicesManager::isRemembered(const std::shared_ptr<CaptureDevice>& device) const
{
    const std::optional<QString> stored = m_settings.lastSelectedDevice.get();
    return stored && device && device->avDevice && device->avDevice->uniqueID == *stored;
}

void DevicesManager::setSelectedDevice(std::shared_ptr<CaptureDevice> device)
{
    select(std::move(device), false);
}

void DevicesManager::selectAutomatically(std::shared_ptr<CaptureDevice> device)
{
    select(std::move(device), true);
}

void DevicesManager::select(std::shared_ptr<CaptureDevice> device, bool automatic)
{
    const bool wasAutomatic = m_automaticSelection;
    m_automaticSelection = automatic || !device;
    // The user's choice is remembered, also when it is the camera chosen for the user so far.
    if (!automatic && device && (wasAutomatic || !sameDevice(device, m_selectedDevice.get()))) {
        std::optional<QString> uniqueID;
        if (device->avDevice)
            uniqueID = device->avDevice->uniqueID;
        m_settings.lastSelectedDevice.set(uniqueID);
    }
    deviceMonitor.setDevice(device);
    m_selectedDevice.set(std::move(device));
}

Subscription DevicesManager::subscribeSelectedDevice(
    std::function<void(const std::shared_ptr<CaptureDevice>&)> handler)
{
    return m_selectedDevice.subscribe(std::move(handler));
}

void DevicesManager::addObservers()
{
    removeObservers();
    m_connectedConnection =
        connect(&m_discovery, &CameraDiscovery::deviceConnected, this, &DevicesManager::deviceAdded);
    m_disconnectedConnection =
        connect(&m_discovery, &CameraDiscovery::deviceDisconnected, this, &DevicesManager::deviceRemoved);
}

void DevicesManager::removeObservers()
{
    disconnect(m_connectedConnection);
    disconnect(m_disconnectedConnection);
    m_connectedConnection = {};
    m_disconnectedConnection = {};
}

void DevicesManager::deviceAdded(const PlatformCaptureDevice& device)
{
    auto list = devices.get();
    auto added = makeDevice(device);
    list.append(added);
    devices.set(std::move(list));

    if (!m_selectedDevice.get())
        select(added, !isRemembered(added));
    else if (m_automaticSelection && isRemembered(added))
        select(added, false);
}

void DevicesManager::deviceRemoved(const PlatformCaptureDevice& device)
{
    auto list = devices.get();
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const auto& entry) { return entry->avDevice && *entry->avDevice == device; });
    if (it == list.end())
        return;
    list.erase(it);
    devices.set(std::move(list));

    const auto& selected = m_selectedDevice.get();
    if (selected && selected->avDevice && *selected->avDevice == device)
        selectAutomatically(devices.get().isEmpty() ? nullptr : devices.get().first());
}
