#pragma once

#include "foundation/Expected.h"
#include "platform/capture/PlatformCaptureDevice.h"
#include "platform/usb/UsbDevRequest.h"
#include "platform/usb/UsbError.h"
#include "platform/usb/UsbInterface.h"
#include "simulator/SimulatedStreamFormat.h"
#include "simulator/SyntheticPictureSettings.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// One request as it reached the simulated camera: the setup packet, the data bytes (sent by the
// host for SET_CUR, answered by the camera for a GET) and the result.
struct SimulatedRequestRecord {
    uint8_t bmRequestType = 0;
    uint8_t bRequest = 0;
    uint16_t wValue = 0;
    uint16_t wIndex = 0;
    uint16_t wLength = 0;
    std::vector<uint8_t> data;
    UsbError result = UsbError::Ok;

    uint8_t selector() const { return static_cast<uint8_t>(wValue >> 8); }
    uint8_t unit() const { return static_cast<uint8_t>(wIndex >> 8); }
    uint8_t interfaceNumber() const { return static_cast<uint8_t>(wIndex & 0xFF); }
};

// A complete UVC camera in software, described by a JSON model file. It answers class requests
// as a UVC 1.5 device does (exact wire bytes; stalls for unknown controls and requests, for
// SET_CUR outside the range, and for a manual value while its automatic mode is on), logs every
// request, accepts injected faults, and renders a synthetic picture from its control values.
// The rules it answers by (wLength, stalls, automatic modes) are listed in
// simulator/models/README.md with the model file format. Cameras register on the SimulatedBus
// when they are made. Requests may arrive on a camera's I/O thread while the tests and the
// preview look at the camera from the main thread: every member is safe to call from any thread,
// and an answer delay waits without holding the camera.
class QImage;
class SyntheticPicture;

class SimulatedCamera : public std::enable_shared_from_this<SimulatedCamera> {
public:
    static Expected<std::shared_ptr<SimulatedCamera>, QString> fromModelFile(const QString& path);
    static Expected<std::shared_ptr<SimulatedCamera>, QString> fromJson(const QByteArray& json);
    // The model files that ship with the application.
    static QStringList defaultModelFiles();

    ~SimulatedCamera();

    QString name() const;
    QString uniqueID() const;
    void setUniqueID(const QString& uniqueID); // e.g. a second camera of the same model
    uint16_t vendorId() const;
    uint16_t productId() const;
    QString modelID() const; // "UVC Camera VendorID_<dec> ProductID_<dec>"
    std::vector<uint8_t> configurationDescriptor() const;
    // The live picture as the model declares it.
    SimulatedStreamFormat streamFormat() const;
    QSize streamSize() const;

    // The capture device a discovery backend reports for this camera; its handle reaches this
    // very camera (and, by vendor/product, the first matching camera on the simulated bus).
    PlatformCaptureDevice platformDevice();

    // A new interface object for the video-control interface. Counts opens, closes, releases.
    std::shared_ptr<UsbInterface> createInterface(uint8_t interfaceNumber);

    // Answers one control request (what an interface object forwards).
    UsbError handleRequest(UsbDevRequest& request);

    // The request log (a copy: requests may be arriving meanwhile).
    std::vector<SimulatedRequestRecord> requestLog() const;
    void clearLog();

    // The camera's present raw value of a control (little-endian payload as an integer), if it
    // has the control. Setting it changes the camera behind the application's back.
    // Controls of 1, 2 or 4 bytes give their value sign-extended from the control's width (a
    // 2-byte -64 is -64, whatever the model's range); setCurrentValue takes either form (-64 or
    // 65472) and keeps the low bytes. An 8-byte control gives its payload itself: for pan/tilt,
    // pan in the low four bytes and tilt in the high four (see SimulatedControl::panTiltPayload).
    // Setting skips the range and automatic-mode rules that SET_CUR obeys.
    std::optional<int64_t> currentValue(uint8_t unit, uint8_t selector) const;
    bool setCurrentValue(uint8_t unit, uint8_t selector, int64_t raw);

    // What the model file said about the camera's layout.
    uint8_t videoControlInterface() const;
    int cameraTerminalID() const;  // -1 when the descriptor has no camera terminal
    int processingUnitID() const;  // -1 when it has no processing unit

    // Faults. stallRequest makes the next `count` requests with this code to this unit and
    // selector stall (count < 0: all of them, from now on). A response delay blocks the caller
    // before every answer, as a slow camera blocks a synchronous transfer.
    void stallRequest(uint8_t bRequest, uint8_t unit, uint8_t selector, int count = -1);
    void clearStalledRequests(); // every stallRequest rule ends, spent or not
    void stallAllRequests(bool stall); // as if unplugged
    // Answers `requests` more requests, then stalls every one after, as a camera pulled out in
    // the middle of a run of requests.
    void stallAllRequestsAfter(int requests);
    bool stallsAllRequests() const;
    // From now on the camera reports this configuration block (to try malformed descriptors);
    // the controls and their units stay as the model file gave them.
    void setConfigurationDescriptor(std::vector<uint8_t> block);
    void setRequiresOpenAroundRequest(bool required);
    bool requiresOpenAroundRequest() const;
    void setResponseDelay(std::chrono::milliseconds delay);

    // What a troublesome camera does to one request: answer only after `wait` (Delay), give no
    // answer and fail with a timeout after `wait` as the kernel does (Timeout), or send fewer
    // bytes than a GET asked for (ShortAnswer: one byte less). A rule matches requests with this
    // code (0: any code) to this unit and selector, the next `count` of them (< 0: all).
    enum class Fault { Delay, Timeout, ShortAnswer };
    void injectFault(Fault fault, uint8_t bRequest, uint8_t unit, uint8_t selector,
                     std::chrono::milliseconds wait = std::chrono::milliseconds(0), int count = -1);
    void clearInjectedFaults(); // every injectFault rule ends, spent or not (a model file's too)
    // Requests that are being answered now (a test waits for a request to be in flight).
    int requestsInFlight() const;

    int openCount() const;
    int closeCount() const;
    int interfacesReleased() const;
    int interfacesCreated() const; // every interface object handed out must be released once

    // What an interface object reports to its camera: a claim (open), its end (close), and the
    // object going away. A claim while another is held answers Busy; a close without one NotOpen.
    UsbError claimInterface();
    UsbError releaseClaim();
    void noteInterfaceReleased(bool wasClaimed);

    // A synthetic picture that follows brightness, contrast, saturation, white balance, zoom,
    // pan/tilt and focus. frameNumber animates it. It is drawn by the simulator's picture library
    // (SimulatedCameraPicture.cpp, Qt Gui), which a program without a preview does not link.
    QImage renderFrame(QSize size, int64_t frameNumber) const;
    // How the picture looks at the controls' present values.
    SyntheticPictureSettings pictureSettings() const;

private:
    SimulatedCamera();
    struct State;
    std::unique_ptr<State> d;
    // The picture's scene and tables, kept from frame to frame; made by the first frame drawn.
    mutable std::mutex m_pictureMutex;
    mutable std::shared_ptr<SyntheticPicture> m_picture;
};
