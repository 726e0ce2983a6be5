#pragma once

#include "model/BitmapCaptureDeviceProperty.h"
#include "model/CameraIoThread.h"
#include "model/MoreControlPasses.h"
#include "model/BoolCaptureDeviceProperty.h"
#include "model/MultipleCaptureDeviceProperty.h"
#include "model/NumberCaptureDeviceProperty.h"
#include "foundation/ObservableObject.h"
#include "foundation/Published.h"
#include "settings/DeviceSettings.h"

#include <QPointer>

#include <functional>
#include <memory>

class ControlSet;
class CameraControl;
class UVCDeviceProperties;

// The fifteen user-facing settings of one camera, each a capture device property over one of
// the camera's UVC controls, and the whole-camera passes over them.
//
// The properties are declared in the order every pass visits them; it puts each automatic mode
// ahead of the manual value it governs (exposureMode before exposureTime, whiteBalanceAuto before
// whiteBalance, focusAuto before focusAbsolute), because a camera refuses a manual value while
// the automatic mode is on.
//
// Changing a value inside a property object sends the request but announces nothing. A view
// changes a value and makes every view redraw by assigning the object back:
//
//     auto p = controller.brightness.get();
//     p->setValue(v);
//     controller.brightness.set(p); // emits objectWillChange
//
// Any other code that changes values and wants the views to redraw emits objectWillChange
// itself. The passes below (writeValues, apply, resetToDefaults) emit nothing.
//
// Once the camera's I/O thread is set, every request (a view's change, a pass) runs there in the
// order asked, and `then` runs back on this object's thread once the requests are done; the
// views meanwhile show the cached values. Without an I/O thread the requests run at once.
class DeviceController : public ObservableObject {
    Q_OBJECT
public:
    // The controller over a camera's controls, or null when the camera has none.
    static std::unique_ptr<DeviceController> create(UVCDeviceProperties* properties);

    explicit DeviceController(UVCDeviceProperties& properties, QObject* parent = nullptr);

    Published<std::shared_ptr<BitmapCaptureDeviceProperty>> exposureMode;
    Published<std::shared_ptr<NumberCaptureDeviceProperty>> exposureTime;
    Published<std::shared_ptr<NumberCaptureDeviceProperty>> gain;
    Published<std::shared_ptr<NumberCaptureDeviceProperty>> brightness;
    Published<std::shared_ptr<NumberCaptureDeviceProperty>> contrast;
    Published<std::shared_ptr<NumberCaptureDeviceProperty>> saturation;
    Published<std::shared_ptr<NumberCaptureDeviceProperty>> sharpness;
    Published<std::shared_ptr<BoolCaptureDeviceProperty>> whiteBalanceAuto;
    Published<std::shared_ptr<NumberCaptureDeviceProperty>> whiteBalance;
    Published<std::shared_ptr<NumberCaptureDeviceProperty>> powerLineFrequency;
    Published<std::shared_ptr<NumberCaptureDeviceProperty>> backlightCompensation;
    Published<std::shared_ptr<NumberCaptureDeviceProperty>> zoomAbsolute;
    Published<std::shared_ptr<MultipleCaptureDeviceProperty>> panTiltAbsolute;
    Published<std::shared_ptr<BoolCaptureDeviceProperty>> focusAuto;
    Published<std::shared_ptr<NumberCaptureDeviceProperty>> focusAbsolute;

    // The property objects as they are now, taken on this object's thread for work that runs on
    // the camera's I/O thread, which never looks at the published fields (the views assign them).
    struct Properties {
        std::shared_ptr<BitmapCaptureDeviceProperty> exposureMode;
        std::shared_ptr<NumberCaptureDeviceProperty> exposureTime;
        std::shared_ptr<NumberCaptureDeviceProperty> gain;
        std::shared_ptr<NumberCaptureDeviceProperty> brightness;
        std::shared_ptr<NumberCaptureDeviceProperty> contrast;
        std::shared_ptr<NumberCaptureDeviceProperty> saturation;
        std::shared_ptr<NumberCaptureDeviceProperty> sharpness;
        std::shared_ptr<BoolCaptureDeviceProperty> whiteBalanceAuto;
        std::shared_ptr<NumberCaptureDeviceProperty> whiteBalance;
        std::shared_ptr<NumberCaptureDeviceProperty> powerLineFrequency;
        std::shared_ptr<NumberCaptureDeviceProperty> backlightCompensation;
        std::shared_ptr<NumberCaptureDeviceProperty> zoomAbsolute;
        std::shared_ptr<MultipleCaptureDeviceProperty> panTiltAbsolute;
        std::shared_ptr<BoolCaptureDeviceProperty> focusAuto;
        std::shared_ptr<NumberCaptureDeviceProperty> focusAbsolute;
        // The further controls' passes (never null from properties()).
        std::shared_ptr<MoreControlPasses> more = {};
    };
    Properties properties() const;
    // The cached values of these properties as a record, the further controls' kept values
    // included (safe on any thread; see currentSettings).
    static DeviceSettings settingsOf(const Properties& properties);

    // The camera's further controls (the "More" tab): never null, empty when it has none.
    const std::shared_ptr<ControlSet>& moreControls() const { return m_more->controls(); }
    void setMoreControls(std::shared_ptr<ControlSet> controls);
    const std::shared_ptr<MoreControlPasses>& morePasses() const { return m_more; }

    // Sends `value` to one of the further controls on the camera's I/O thread, then runs `then`
    // here. A value for the same control still waiting for its turn is replaced: a drag sends its
    // latest value next, never a queue. A change of an automatic mode marks the controls it holds
    // inactive (or active) right away. Once the camera has answered, `then` runs and the
    // controller announces a change, so that every view shows what the camera took.
    void setControl(const std::shared_ptr<CameraControl>& control, int64_t value, std::function<void()> then = {});
    // Sends a text to a further control of text type, as setControl does a value (a text for the
    // same control still waiting is replaced by the newer one).
    void setControlText(const std::shared_ptr<CameraControl>& control, const QString& text, std::function<void()> then = {});
    // An action of a further control: a button's press (any value), a relative control's step
    // (+speed, -speed, 0 to stop). Every action is sent, in order; none replaces another.
    void pressControl(const std::shared_ptr<CameraControl>& control, int64_t value, std::function<void()> then = {});

    // How log lines name this camera ("HD Webcam (usb-1.4)"); empty: "camera".
    void setCameraName(const QString& name) { m_cameraName = name; }

    void setIoThread(CameraIoThread* io);
    CameraIoThread* ioThread() const { return m_io; }
    // Runs `requests` on the camera's I/O thread, then `then` here. A request with a key replaces
    // one of the same key still waiting for its turn.
    void request(std::function<void()> requests, std::function<void()> then = {}, CameraIoThread::Key key = {});

    // Re-reads exposure time, white balance and focus, which a camera changes by itself, further
    // controls flagged volatile, and every supported value the camera has never given, but none
    // whose last read the camera let time out; then the further controls' flags. No announcement.
    void readValues(std::function<void()> then = {});
    // Sends every value known to be the camera's again (one request per property, two for
    // pan/tilt); a value never read nor set is not sent.
    void writeValues(std::function<void()> then = {});
    // The present values as a record; no request. The record's pan is panTiltAbsolute's first
    // value (the tilt angle) and its tilt the second (the pan angle): profiles are stored and
    // applied with this pairing.
    DeviceSettings currentSettings() const;
    // Runs `then` here with the values as the camera holds them once every request asked before
    // this call has been answered: the user's last change still waiting for a slow camera is in
    // them. Taken right after those requests, before any asked later.
    void whenAnswered(std::function<void(const DeviceSettings&)> then);
    // Sets every property from the record through its value setter: numbers and switches only
    // where they differ from a value the camera gave or took, the exposure mode always. An exposure mode that names no mode applies
    // automatic exposure. Then the record's further controls, likewise; those this camera lacks
    // are skipped, and said so in one warning line the first time the camera meets each.
    void apply(const DeviceSettings& settings, std::function<void()> then = {});
    // Every setting back to the camera's default (one request per property, two for pan/tilt),
    // the further controls too; a control whose default the camera never gave is left as it is.
    void resetToDefaults(std::function<void()> then = {});

private:
    // The property objects as they are now, for a pass that runs on the I/O thread.
    struct Snapshot;
    Snapshot snapshot() const;
    void announceChange();

    QPointer<CameraIoThread> m_io;
    std::shared_ptr<MoreControlPasses> m_more;
    QString m_cameraName;
    // Further controls a profile named that this camera lacks, already said in the log.
    QStringList m_saidSkipped;
};
