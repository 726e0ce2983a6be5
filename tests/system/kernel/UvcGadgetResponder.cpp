// The device side of the real-kernel camera test: answers the UVC requests that reach the USB
// gadget's UVC function (through its video node) from a simulated camera model, and logs every
// request with its bytes and result, so a test can check exactly what reached the camera.
//
//   corvane-uvc-responder --describe MODEL
//       prints "<vendor hex> <product hex> <processing unit bmControls> <camera terminal bmControls>"
//       (bitmaps as comma-separated hex bytes) for configuring the gadget
//   corvane-uvc-responder MODEL GADGET_NODE LOG [--stall UNIT:SELECTOR]... [--extension-unit ID]
//                         [--reset-on-commit]
//       answers requests until the gadget is gone or the process is terminated; with
//       --reset-on-commit every control goes back to its default when the host commits a stream
//       (VS_COMMIT_CONTROL SET_CUR), as many cheap cameras do
//
// Every log line ends with " t=<seconds>", the time of CLOCK_MONOTONIC (one clock for the whole
// guest), so a test can time what reached the camera against what it saw itself.
//
// With --extension-unit, the gadget's extension unit of that ID (declared in configfs with the
// GUID of Logitech's LED unit, as the shipped data file logitech.json describes it) answers its
// selector 1, a 3-byte control: the LED mode in byte 0, the blink frequency in byte 2.
//
// The gadget's UVC function has a fixed topology: camera terminal 1, processing unit 2, output
// terminal 3, video-control interface 0, streaming interface 1. Requests are handed to the
// model addressed to the model's own terminal and unit IDs.

#include "simulator/SimulatedCamera.h"
#include "foundation/UniqueFd.h"

#include <linux/usb/ch9.h>
#include <linux/usb/g_uvc.h>
#include <linux/usb/video.h>
#include <linux/videodev2.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <array>
#include <map>
#include <set>
#include <unistd.h>

namespace {

constexpr uint8_t kGadgetTerminal = 1;
constexpr uint8_t kGadgetProcessingUnit = 2;
constexpr uint8_t kControlInterface = 0;

// bmControls bit of each camera terminal selector (UVC 1.5, Table 3-6).
const std::map<int, int> kTerminalBits{{0x01, 0}, {0x02, 1}, {0x03, 2}, {0x04, 3}, {0x05, 4}, {0x06, 5},
                                       {0x07, 6}, {0x09, 7}, {0x0A, 8}, {0x0B, 9}, {0x0C, 10}, {0x0D, 11},
                                       {0x0E, 12}, {0x0F, 13}, {0x10, 14}, {0x08, 17}, {0x11, 18}};
// bmControls bit of each processing unit selector (UVC 1.5, Table 3-8).
const std::map<int, int> kProcessingBits{{0x02, 0}, {0x03, 1}, {0x06, 2}, {0x07, 3}, {0x08, 4}, {0x09, 5},
                                         {0x0A, 6}, {0x0C, 7}, {0x01, 8}, {0x04, 9}, {0x05, 10}, {0x10, 11},
                                         {0x0B, 12}, {0x0D, 13}, {0x0E, 14}, {0x0F, 15}, {0x13, 18}};

double monotonicSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

struct ModelFacts {
    uint16_t vendorId = 0, productId = 0;
    int terminalID = -1, processingUnitID = -1;
    QJsonArray controls;
};

// The model's own IDs, from its configuration block: the first camera-type input terminal and
// the first processing unit of the video-control interface.
ModelFacts readModel(const QString& path)
{
    ModelFacts facts;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return facts;
    const QJsonObject model = QJsonDocument::fromJson(file.readAll()).object();
    facts.vendorId = uint16_t(model.value(QStringLiteral("vendorId")).toInt());
    facts.productId = uint16_t(model.value(QStringLiteral("productId")).toInt());
    facts.controls = model.value(QStringLiteral("controls")).toArray();
    const QByteArray block = QByteArray::fromHex(model.value(QStringLiteral("configurationDescriptor")).toString().toLatin1());
    for (qsizetype i = 0; i + 3 < block.size();) {
        const int length = uint8_t(block[i]);
        if (length < 2 || i + length > block.size())
            break;
        if (uint8_t(block[i + 1]) == 0x24) {
            const int subtype = uint8_t(block[i + 2]);
            if (subtype == 0x02 && length >= 6 && facts.terminalID < 0 && uint8_t(block[i + 4]) == 0x01
                && uint8_t(block[i + 5]) == 0x02)
                facts.terminalID = uint8_t(block[i + 3]);
            else if (subtype == 0x05 && facts.processingUnitID < 0)
                facts.processingUnitID = uint8_t(block[i + 3]);
        }
        i += length;
    }
    return facts;
}

// The gadget takes bmControls as one byte per line, at most bControlSize bytes (2 for its
// processing unit, 3 for its camera terminal); controls beyond that cannot be announced.
QString bitmapText(uint32_t bits, int bytes)
{
    QStringList parts;
    for (int i = 0; i < bytes; ++i)
        parts << QStringLiteral("0x%1").arg((bits >> (8 * i)) & 0xFF, 2, 16, QLatin1Char('0'));
    return parts.join(QLatin1Char(','));
}

int describe(const QString& modelPath)
{
    const ModelFacts facts = readModel(modelPath);
    if (facts.terminalID < 0 && facts.processingUnitID < 0) {
        std::fprintf(stderr, "responder: %s is no usable model\n", qPrintable(modelPath));
        return 1;
    }
    uint32_t terminal = 0, processing = 0;
    for (const auto& value : facts.controls) {
        const QJsonObject control = value.toObject();
        const int unit = control.value(QStringLiteral("unit")).toInt();
        const int selector = control.value(QStringLiteral("selector")).toInt();
        if (unit == facts.terminalID && kTerminalBits.count(selector))
            terminal |= 1u << kTerminalBits.at(selector);
        if (unit == facts.processingUnitID && kProcessingBits.count(selector))
            processing |= 1u << kProcessingBits.at(selector);
    }
    std::printf("%04x %04x %s|%s\n", facts.vendorId, facts.productId, qPrintable(bitmapText(processing, 2)),
                qPrintable(bitmapText(terminal, 3)));
    return 0;
}

// The streaming interface's probe and commit state (UVC 1.5, 4.3.1.1): one uncompressed format,
// one frame, 30 frames a second, as the gadget's streaming descriptors declare.
struct StreamingState {
    uvc_streaming_control probe{};
    uvc_streaming_control commit{};
    StreamingState()
    {
        probe.bmHint = 1;
        probe.bFormatIndex = 1;
        probe.bFrameIndex = 1;
        probe.dwFrameInterval = 333333;
        probe.dwMaxVideoFrameSize = 640 * 360 * 2;
        probe.dwMaxPayloadTransferSize = 3072;
        commit = probe;
    }
};

// The LED control of the extension unit: what GET_CUR, GET_MIN, GET_MAX, GET_RES and GET_DEF
// answer (mode auto, frequency 20 x 0.05 Hz; modes 0..3, frequencies 0..100).
struct ExtensionControl {
    static constexpr uint8_t kSelector = 1;
    std::array<uint8_t, 3> current{0x03, 0x00, 0x14};
    std::array<uint8_t, 3> minimum{0x00, 0x00, 0x00};
    std::array<uint8_t, 3> maximum{0x03, 0x00, 0x64};
    std::array<uint8_t, 3> resolution{0x01, 0x00, 0x01};
    std::array<uint8_t, 3> defaultValue{0x03, 0x00, 0x14};
};

class Responder {
public:
    Responder(std::shared_ptr<SimulatedCamera> camera, const ModelFacts& facts, std::FILE* log,
              std::set<std::pair<int, int>> stalled, int extensionUnit, bool resetOnCommit)
        : m_camera(std::move(camera))
        , m_facts(facts)
        , m_log(log)
        , m_stalled(std::move(stalled))
        , m_extensionUnit(extensionUnit)
        , m_resetOnCommit(resetOnCommit)
    {
    }

    // Fills `response` for a setup packet: length = bytes to send (IN), wLength to accept the
    // data stage (OUT), or -EL2HLT to stall.
    void setup(const usb_ctrlrequest& request, uvc_request_data& response)
    {
        m_pending = request;
        m_hasPending = false;
        m_pendingExtension = false;
        std::memset(&response, 0, sizeof response);
        const uint8_t interfaceNumber = request.wIndex & 0xFF;
        const uint8_t entity = request.wIndex >> 8;
        const uint8_t selector = request.wValue >> 8;
        const bool in = request.bRequestType & USB_DIR_IN;
        const uint16_t length = std::min<uint16_t>(request.wLength, sizeof response.data);

        if ((request.bRequestType & USB_TYPE_MASK) != USB_TYPE_CLASS) {
            stall(request, response, "not a class request");
            return;
        }
        if (interfaceNumber != kControlInterface) {
            streaming(request, response, selector, length, in);
            return;
        }
        if (entity == 0) {
            // VC_REQUEST_ERROR_CODE_CONTROL: the driver reads it after every stall.
            if (selector == UVC_VC_REQUEST_ERROR_CODE_CONTROL && in && request.bRequest == UVC_GET_CUR) {
                response.data[0] = m_lastError;
                response.length = 1;
                logLine(request, "ok", response.data, 1);
            } else if (selector == UVC_VC_REQUEST_ERROR_CODE_CONTROL && in && request.bRequest == UVC_GET_INFO) {
                response.data[0] = 0x01;
                response.length = 1;
                logLine(request, "ok", response.data, 1);
            } else {
                stall(request, response, "interface control");
            }
            return;
        }

        if (m_extensionUnit > 0 && entity == m_extensionUnit) {
            extension(request, response, selector, length, in);
            return;
        }
        const int modelUnit = entity == kGadgetTerminal ? m_facts.terminalID
            : entity == kGadgetProcessingUnit          ? m_facts.processingUnitID
                                                        : -1;
        if (modelUnit < 0 || m_stalled.count({entity, selector})) {
            m_lastError = 0x06; // invalid control
            stall(request, response, "stalled control");
            return;
        }
        if (!in) {
            // SET_CUR: the payload comes as a data event; accept the data stage now.
            m_pending.wIndex = uint16_t(modelUnit << 8 | (request.wIndex & 0xFF));
            m_hasPending = true;
            response.length = request.wLength;
            return;
        }
        UsbDevRequest uvc;
        uvc.bmRequestType = request.bRequestType;
        uvc.bRequest = request.bRequest;
        uvc.wValue = request.wValue;
        uvc.wIndex = uint16_t(modelUnit << 8 | (request.wIndex & 0xFF));
        uvc.wLength = length;
        uvc.pData = response.data;
        const UsbError result = m_camera->handleRequest(uvc);
        if (result != UsbError::Ok) {
            m_lastError = 0x06;
            stall(request, response, toString(result));
            return;
        }
        m_lastError = 0;
        response.length = int32_t(uvc.wLenDone);
        logLine(request, "ok", response.data, uvc.wLenDone);
    }

    // The data stage of a SET_CUR.
    void data(const uvc_request_data& payload)
    {
        if (!m_hasPending)
            return;
        m_hasPending = false;
        const uint8_t interfaceNumber = m_pending.wIndex & 0xFF;
        uint8_t bytes[64] = {};
        const int length = std::clamp<int>(payload.length, 0, int(sizeof payload.data));
        std::memcpy(bytes, payload.data, size_t(length));
        if (m_pendingExtension) {
            const bool fits = length == int(m_extensionControl.current.size());
            if (fits)
                std::memcpy(m_extensionControl.current.data(), bytes, m_extensionControl.current.size());
            m_lastError = fits ? 0 : 0x04;
            logLine(m_original, fits ? "ok" : "wrong-length", bytes, uint32_t(length));
            return;
        }
        if (interfaceNumber != kControlInterface) {
            const uint8_t selector = m_pending.wValue >> 8;
            auto& target = selector == UVC_VS_COMMIT_CONTROL ? m_streaming.commit : m_streaming.probe;
            std::memcpy(&target, bytes, std::min<size_t>(size_t(length), sizeof target));
            logLine(m_original, "ok", bytes, uint32_t(length));
            if (selector == UVC_VS_COMMIT_CONTROL && m_pending.bRequest == UVC_SET_CUR && m_resetOnCommit)
                resetControls();
            return;
        }
        UsbDevRequest uvc;
        uvc.bmRequestType = m_pending.bRequestType;
        uvc.bRequest = m_pending.bRequest;
        uvc.wValue = m_pending.wValue;
        uvc.wIndex = m_pending.wIndex;
        uvc.wLength = uint16_t(length);
        uvc.pData = bytes;
        const UsbError result = m_camera->handleRequest(uvc);
        // The data stage is already accepted; a refused value shows in the error code the
        // driver reads next, as on a camera that stalls the status stage.
        m_lastError = result == UsbError::Ok ? 0 : 0x04;
        logLine(m_original, result == UsbError::Ok ? "ok" : toString(result), bytes, uint32_t(length));
    }

    void remember(const usb_ctrlrequest& request) { m_original = request; }

    void note(const char* text)
    {
        std::fprintf(m_log, "EVENT %s t=%.6f\n", text, monotonicSeconds());
        std::fflush(m_log);
    }

private:
    void extension(const usb_ctrlrequest& request, uvc_request_data& response, uint8_t selector, uint16_t length, bool in)
    {
        if (selector != ExtensionControl::kSelector) {
            m_lastError = 0x06; // invalid control
            stall(request, response, "extension-unit selector");
            return;
        }
        if (!in) {
            if (request.bRequest != UVC_SET_CUR) {
                m_lastError = 0x07; // invalid request
                stall(request, response, "extension-unit request");
                return;
            }
            m_hasPending = true;
            m_pendingExtension = true;
            response.length = request.wLength;
            return;
        }
        const auto& c = m_extensionControl;
        const uint8_t lengthAnswer[2] = {uint8_t(c.current.size()), 0};
        const uint8_t infoAnswer[1] = {0x03}; // GET and SET
        const uint8_t* answer = nullptr;
        std::size_t size = c.current.size();
        switch (request.bRequest) {
        case UVC_GET_CUR: answer = c.current.data(); break;
        case UVC_GET_MIN: answer = c.minimum.data(); break;
        case UVC_GET_MAX: answer = c.maximum.data(); break;
        case UVC_GET_RES: answer = c.resolution.data(); break;
        case UVC_GET_DEF: answer = c.defaultValue.data(); break;
        case UVC_GET_LEN: answer = lengthAnswer; size = 2; break;
        case UVC_GET_INFO: answer = infoAnswer; size = 1; break;
        default: break;
        }
        if (!answer || length < size) {
            m_lastError = 0x07;
            stall(request, response, "extension-unit request");
            return;
        }
        std::memcpy(response.data, answer, size);
        response.length = int32_t(size);
        m_lastError = 0;
        logLine(request, "ok", response.data, uint32_t(size));
    }

    // Every control of the model back to its default, as a camera that resets itself when a
    // stream starts. Pan/tilt's default is a pair: pan in the low four bytes, tilt in the high.
    void resetControls()
    {
        for (const auto& value : m_facts.controls) {
            const QJsonObject control = value.toObject();
            const QJsonValue def = control.value(QStringLiteral("default"));
            int64_t raw = def.toInteger();
            if (def.isArray()) {
                const QJsonArray pair = def.toArray();
                raw = int64_t(uint32_t(pair.at(0).toInteger())) | int64_t(uint64_t(uint32_t(pair.at(1).toInteger())) << 32);
            }
            m_camera->setCurrentValue(uint8_t(control.value(QStringLiteral("unit")).toInt()),
                                      uint8_t(control.value(QStringLiteral("selector")).toInt()), raw);
        }
        note("reset (stream committed)");
    }

    void streaming(const usb_ctrlrequest& request, uvc_request_data& response, uint8_t selector, uint16_t length, bool in)
    {
        if (selector != UVC_VS_PROBE_CONTROL && selector != UVC_VS_COMMIT_CONTROL) {
            stall(request, response, "streaming control");
            return;
        }
        if (!in) {
            m_hasPending = true;
            response.length = request.wLength;
            return;
        }
        const auto& source = selector == UVC_VS_COMMIT_CONTROL ? m_streaming.commit : m_streaming.probe;
        if (request.bRequest == UVC_GET_INFO) {
            response.data[0] = 0x03;
            response.length = 1;
        } else if (request.bRequest == UVC_GET_LEN) {
            response.data[0] = uint8_t(sizeof source);
            response.length = 2;
        } else {
            const StreamingState defaults;
            const auto& answer = request.bRequest == UVC_GET_CUR ? source : defaults.probe;
            response.length = std::min<int32_t>(length, int32_t(sizeof answer));
            std::memcpy(response.data, &answer, size_t(response.length));
        }
        logLine(request, "ok", response.data, uint32_t(response.length));
    }

    void stall(const usb_ctrlrequest& request, uvc_request_data& response, const char* why)
    {
        response.length = -EL2HLT;
        logLine(request, "stall", nullptr, 0, why);
    }

    void logLine(const usb_ctrlrequest& r, const char* result, const uint8_t* bytes, uint32_t count,
                 const char* why = nullptr)
    {
        std::fprintf(m_log, "REQ %02x %02x %04x %04x %u %s", r.bRequestType, r.bRequest, r.wValue, r.wIndex,
                     r.wLength, result);
        std::fprintf(m_log, " ");
        for (uint32_t i = 0; i < count; ++i)
            std::fprintf(m_log, "%02x", bytes[i]);
        if (why)
            std::fprintf(m_log, " (%s)", why);
        std::fprintf(m_log, " t=%.6f\n", monotonicSeconds());
        std::fflush(m_log);
    }

    std::shared_ptr<SimulatedCamera> m_camera;
    ModelFacts m_facts;
    std::FILE* m_log;
    std::set<std::pair<int, int>> m_stalled;
    StreamingState m_streaming;
    usb_ctrlrequest m_pending{};
    usb_ctrlrequest m_original{};
    bool m_hasPending = false;
    uint8_t m_lastError = 0;
    int m_extensionUnit = -1;
    ExtensionControl m_extensionControl;
    bool m_pendingExtension = false;
    bool m_resetOnCommit = false;
};

// The host selected the streaming interface's alternate setting: the gadget holds the status
// stage of that request until its own queue streams, so buffers are asked for and the queue
// started (no frame is ever queued: usbip-vudc carries no isochronous transfers anyway).
void startStream(int node)
{
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
    format.fmt.pix.width = 640;
    format.fmt.pix.height = 360;
    format.fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
    format.fmt.pix.field = V4L2_FIELD_NONE;
    format.fmt.pix.sizeimage = 640 * 360 * 2;
    if (::ioctl(node, VIDIOC_S_FMT, &format) < 0)
        std::perror("responder: S_FMT");
    v4l2_requestbuffers request{};
    request.count = 2;
    request.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
    request.memory = V4L2_MEMORY_MMAP;
    if (::ioctl(node, VIDIOC_REQBUFS, &request) < 0)
        std::perror("responder: REQBUFS");
    int type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
    if (::ioctl(node, VIDIOC_STREAMON, &type) < 0)
        std::perror("responder: STREAMON");
}

void stopStream(int node)
{
    int type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
    if (::ioctl(node, VIDIOC_STREAMOFF, &type) < 0)
        std::perror("responder: STREAMOFF");
    v4l2_requestbuffers none{};
    none.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
    none.memory = V4L2_MEMORY_MMAP;
    ::ioctl(node, VIDIOC_REQBUFS, &none);
}

volatile std::sig_atomic_t g_stop = 0;

int serve(const QString& modelPath, const QString& nodePath, const QString& logPath, std::set<std::pair<int, int>> stalled,
          int extensionUnit, bool resetOnCommit)
{
    auto camera = SimulatedCamera::fromModelFile(modelPath);
    if (!camera) {
        std::fprintf(stderr, "responder: %s\n", qPrintable(camera.error()));
        return 1;
    }
    const ModelFacts facts = readModel(modelPath);
    std::FILE* log = std::fopen(qPrintable(logPath), "a");
    if (!log) {
        std::perror("responder: log");
        return 1;
    }
    UniqueFd node(::open(qPrintable(nodePath), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (!node.isValid()) {
        std::perror("responder: gadget node");
        return 1;
    }
    for (uint32_t type : {UVC_EVENT_CONNECT, UVC_EVENT_DISCONNECT, UVC_EVENT_SETUP, UVC_EVENT_DATA,
                          UVC_EVENT_STREAMON, UVC_EVENT_STREAMOFF}) {
        v4l2_event_subscription subscription{};
        subscription.type = type;
        if (::ioctl(node.get(), VIDIOC_SUBSCRIBE_EVENT, &subscription) < 0) {
            std::perror("responder: subscribe");
            return 1;
        }
    }
    Responder responder(camera.value(), facts, log, std::move(stalled), extensionUnit, resetOnCommit);
    responder.note("ready");
    std::printf("responder: ready\n");
    std::fflush(stdout);

    while (!g_stop) {
        pollfd p{node.get(), POLLPRI, 0};
        const int ready = ::poll(&p, 1, 500);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        if (p.revents & (POLLERR | POLLHUP | POLLNVAL))
            break;
        v4l2_event event{};
        while (::ioctl(node.get(), VIDIOC_DQEVENT, &event) == 0) {
            auto* uvcEvent = reinterpret_cast<uvc_event*>(&event.u.data);
            uvc_request_data response{};
            switch (event.type) {
            case UVC_EVENT_SETUP:
                responder.remember(uvcEvent->req);
                responder.setup(uvcEvent->req, response);
                if (::ioctl(node.get(), UVCIOC_SEND_RESPONSE, &response) < 0)
                    std::perror("responder: send response");
                break;
            case UVC_EVENT_DATA:
                responder.data(uvcEvent->data);
                break;
            case UVC_EVENT_CONNECT:
                responder.note("connect");
                break;
            case UVC_EVENT_DISCONNECT:
                responder.note("disconnect");
                break;
            case UVC_EVENT_STREAMON:
                responder.note("streamon");
                startStream(node.get());
                break;
            case UVC_EVENT_STREAMOFF:
                responder.note("streamoff");
                stopStream(node.get());
                break;
            default:
                break;
            }
        }
    }
    responder.note("stop");
    std::fclose(log);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == QLatin1String("--describe"))
        return describe(args[1]);
    if (args.size() < 3) {
        std::fprintf(stderr,
                     "usage: %s --describe MODEL | MODEL GADGET_NODE LOG [--stall UNIT:SELECTOR]... [--extension-unit ID] "
                     "[--reset-on-commit]\n",
                     argv[0]);
        return 2;
    }
    std::set<std::pair<int, int>> stalled;
    int extensionUnit = -1;
    bool resetOnCommit = false;
    for (int i = 3; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--reset-on-commit")) {
            resetOnCommit = true;
        } else if (args[i] == QLatin1String("--stall") && i + 1 < args.size()) {
            const QStringList parts = args[++i].split(QLatin1Char(':'));
            if (parts.size() == 2)
                stalled.insert({parts[0].toInt(nullptr, 0), parts[1].toInt(nullptr, 0)});
        } else if (args[i] == QLatin1String("--extension-unit") && i + 1 < args.size()) {
            extensionUnit = args[++i].toInt(nullptr, 0);
        }
    }
    std::signal(SIGTERM, [](int) { g_stop = 1; });
    std::signal(SIGINT, [](int) { g_stop = 1; });
    return serve(args[0], args[1], args[2], std::move(stalled), extensionUnit, resetOnCommit);
}
