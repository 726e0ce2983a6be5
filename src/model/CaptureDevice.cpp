#include "model/CaptureDevice.h"

#include "UVC/Extensions/USBDevice.h"
#include "controls/ExtensionUnitCatalogue.h"

#include <QHashFunctions>

namespace {

// Runs on the camera's I/O thread. The controls reach the camera through a watched interface, so
// that timeouts are noticed and requests stop at once when the camera is let go.
std::unique_ptr<UVCDevice> openUVCDevice(const PlatformCaptureDevice& device,
                                         const std::shared_ptr<WatchedUsbInterface::Gate>& gate,
                                         std::optional<UVCError::Reason>& failure)
{
    auto found = usbDevice(device);
    // The camera is listed without UVC controls either way; the reason is kept for the window.
    if (!found) {
        failure = found.error().reason;
        return nullptr;
    }
    USBDevice usb = std::move(found).value();
    usb.interface = std::make_shared<WatchedUsbInterface>(std::move(usb.interface), gate);
    auto uvc = std::make_unique<UVCDevice>(usb.interface, usb.descriptor.processingUnitID,
                                           usb.descriptor.cameraTerminalID, usb.descriptor.interfaceID);
    uvc->probeMoreControls();
    // The extension-unit step of the probe, after the standard controls.
    uvc->appendExtensionUnitControls(usb);
    return uvc;
}

} // namespace

CaptureDevice::CaptureDevice(const PlatformCaptureDevice& device, Requests requests, FurtherControls further)
    : name(device.localizedName)
    , avDevice(device)
    , io(requests == Requests::onIoThread ? std::make_unique<CameraIoThread>() : nullptr)
{
    if (!io) {
        // The fifteen settings' controls are asked as the device is made; the further controls
        // share the controller's set, which they fill in place whenever they are probed.
        std::optional<UVCError::Reason> failure;
        std::unique_ptr<UVCDevice> opened;
        if (auto found = usbDevice(device); !found) {
            failure = found.error().reason;
        } else {
            m_furtherControlsPending = std::make_unique<USBDevice>(std::move(found).value());
            const USBDevice& usb = *m_furtherControlsPending;
            opened = std::make_unique<UVCDevice>(usb.interface, usb.descriptor.processingUnitID,
                                                 usb.descriptor.cameraTerminalID, usb.descriptor.interfaceID);
        }
        probed(std::move(opened), failure);
        if (further == FurtherControls::withProbe)
            probeFurtherControls();
        return;
    }
    // The shipped extension-unit files are looked up here, on the window's thread, once per run:
    // finding them asks Qt for the program's folder, whose cache inside Qt is not safe to fill
    // from the I/O thread while the window's thread reads it.
    ExtensionUnitCatalogue::installed();
    struct Probe {
        std::unique_ptr<UVCDevice> device;
        std::optional<UVCError::Reason> failure;
    };
    auto probe = std::make_shared<Probe>();
    io->submit([device, gate = io->gate(), probe] { probe->device = openUVCDevice(device, gate, probe->failure); },
               [this, probe] { probed(std::move(probe->device), probe->failure); });
}

// The I/O thread goes first (it is declared last): waiting requests are dropped and the one on
// the wire finishes on its own, holding only the controls it uses.
CaptureDevice::~CaptureDevice() = default;

std::shared_ptr<CaptureDevice> CaptureDevice::create(const PlatformCaptureDevice& avDevice, Requests requests,
                                                     FurtherControls further)
{
    return std::make_shared<CaptureDevice>(avDevice, requests, further);
}

void CaptureDevice::probeFurtherControls()
{
    const std::unique_ptr<USBDevice> usb = std::move(m_furtherControlsPending);
    if (!usb || !uvcDevice)
        return;
    // In the order the I/O thread takes them: the standard controls, then the extension units.
    uvcDevice->probeMoreControls();
    uvcDevice->appendExtensionUnitControls(*usb);
}

void CaptureDevice::probed(std::unique_ptr<UVCDevice> device, std::optional<UVCError::Reason> failure)
{
    if (io)
        emit io->objectWillChange();
    uvcFailure = failure;
    uvcDevice = std::move(device);
    controller = DeviceController::create(uvcDevice ? &uvcDevice->properties : nullptr);
    if (controller) {
        controller->setMoreControls(uvcDevice->moreControls);
        controller->setCameraName(QStringLiteral("%1 (%2)").arg(name, avDevice->uniqueID));
        controller->setIoThread(io.get());
    }
    if (controller && io) {
        if (auto events = uvcDevice->interface->changeEvents())
            changeFollower = std::make_unique<ControlChangeFollower>(*controller, std::move(events));
    }
    m_probing = false;
}

void CaptureDevice::whenProbed(std::function<void()> then)
{
    if (!m_probing) {
        then();
        return;
    }
    // The probe is the first job of the I/O thread, whose completions run in order: this one
    // runs once the controller is in place. Dropped with the camera.
    io->submit([] {}, std::move(then));
}

bool CaptureDevice::notResponding() const
{
    return io && io->notResponding();
}

bool CaptureDevice::hasUVCDevice() const
{
    return uvcDevice != nullptr;
}

void CaptureDevice::readValues()
{
    if (!controller || m_reading)
        return;
    m_reading = true;
    controller->readValues([this] {
        m_reading = false;
        emit controller->objectWillChange();
    });
}

void CaptureDevice::writeValues()
{
    if (!controller || m_writing)
        return;
    m_writing = true;
    controller->writeValues([this] { m_writing = false; });
}

bool sameDevice(const std::shared_ptr<CaptureDevice>& a, const std::shared_ptr<CaptureDevice>& b)
{
    if (!a || !b)
        return !a && !b;
    return *a == *b;
}

size_t qHash(const CaptureDevice& device, size_t seed)
{
    if (!device.avDevice)
        return qHash(0, seed);
    return qHashMulti(seed, device.avDevice->backend(), device.avDevice->uniqueID);
}
