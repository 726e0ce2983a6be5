/*
 * Reads newline-ended commands from standard input as they arrive, runs each against the
 * application's window, and writes one answer line per command to standard output. The constructor
 * ties a socket notifier on standard input to readCommands, which buffers partial input and passes
 * each complete, non-empty line to run. run splits off the first word as the command and tries
 * each known command in turn. The helpers in the anonymous namespace find widgets by what the user
 * sees. The activation count is bumped by the delegate's signal and reported by "activations".
 */
#include "driver/TestCommandChannel.h"

#include "driver/PipelineVideoInput.h"

#include "settings/UserSettings.h"
#include "simulator/SimulatedBus.h"
#include "simulator/SimulatedCamera.h"
#include "views/AccessibleLabel.h"
#include "views/AppDelegate.h"
#include "views/CameraPreview.h"
#include "views/CameraPreviewInternal.h"
#include "views/ContentView.h"
#include "views/PreviewWidget.h"
#include "views/ProfileSelector.h"
#include "views/SegmentedControl.h"
#include "views/SettingsView.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QSlider>
#include <QSocketNotifier>
#include <QWindow>

#include <cstdio>
#include <unistd.h>

namespace {

// Hidden widgets with the same name are skipped; the first visible one in findChildren order wins.
QWidget* findVisible(QWidget* root, const QString& objectName)
{
    for (QWidget* w : root->findChildren<QWidget*>(objectName)) {
        if (w->isVisible())
            return w;
    }
    return nullptr;
}

// The slider that shares a row (a parent widget or layout) with the visible label, named as
// shown (without its mnemonic marker).
QSlider* sliderBesideLabel(QWidget* root, const QString& labelText)
{
    // Compared without the mnemonic marker, so a label shown as "&Brightness:" matches
    // "Brightness:".
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisible() || withoutMnemonic(label->text()) != labelText)
            continue;
        // Climbs outward from the label but stops before root, so the nearest ancestor that holds
        // any slider decides.
        for (QWidget* row = label->parentWidget(); row && row != root; row = row->parentWidget()) {
            const auto sliders = row->findChildren<QSlider*>();
            if (sliders.size() == 1)
                return sliders.first();
            if (sliders.size() > 1) {
                // Several rows share this parent: take the slider on the label's line.
                const int y = label->mapTo(row, label->rect().center()).y();
                // A vertical hit test in row coordinates: with the label's centre at y 40 and a
                // slider at top 30, height 20, the range is 30..49, so that slider is chosen.
                for (QSlider* slider : sliders) {
                    const QRect r(slider->mapTo(row, QPoint(0, 0)), slider->size());
                    if (y >= r.top() && y <= r.bottom())
                        return slider;
                }
                // When several sliders share the row and none is on the label's line, the search
                // ends here instead of trying further labels.
                return nullptr;
            }
        }
    }
    return nullptr;
}

} // namespace

// The notifier is parented to the channel, so it is deleted with it.
TestCommandChannel::TestCommandChannel(AppDelegate& delegate, QObject* parent)
    : QObject(parent), m_delegate(delegate), m_notifier(new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this))
{
    // Counts each windowBroughtToFront signal for the "activations" command.
    connect(&m_delegate, &AppDelegate::windowBroughtToFront, this, [this] { ++m_activations; });
    connect(m_notifier, &QSocketNotifier::activated, this, &TestCommandChannel::readCommands);
}

void TestCommandChannel::readCommands()
{
    char chunk[4096];
    // Takes at most 4096 bytes per call, so one command may arrive over several reads.
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    // Zero means end-of-file and a negative value means a read error; both stop the notifier.
    if (n <= 0) {
        // The test closed its end; stop listening rather than spin on end-of-file.
        m_notifier->setEnabled(false);
        return;
    }
    // Bytes after the last newline stay in the buffer until a later read completes their line.
    m_buffer.append(chunk, n);
    qsizetype newline;
    while ((newline = m_buffer.indexOf('\n')) >= 0) {
        // Trimming drops a trailing carriage return and surrounding spaces, so blank or
        // whitespace-only lines are skipped.
        const QString line = QString::fromUtf8(m_buffer.left(newline)).trimmed();
        m_buffer.remove(0, newline + 1);
        if (line.isEmpty())
            continue;
        const QString answer = run(line);
        // Flushed after each answer so the test reads it without waiting on buffered output.
        std::fprintf(stdout, "%s\n", qUtf8Printable(answer));
        std::fflush(stdout);
    }
}

QString TestCommandChannel::run(const QString& line)
{
    QMainWindow* window = m_delegate.window();
    ContentView* content = m_delegate.contentView();
    // Every command gets this error until the window and its content view exist.
    if (!window || !content)
        return QStringLiteral("error not launched");
    // For "slider Brightness: 50" the command is "slider" and the argument is "Brightness: 50".
    const QString command = line.section(u' ', 0, 0);
    const QString argument = line.section(u' ', 1);

    if (command == QLatin1String("geometry")) {
        QWidget* w = findVisible(window, argument);
        if (!w)
            return QStringLiteral("error no visible widget ") + argument;
        const QPoint topLeft = w->mapToGlobal(QPoint(0, 0));
        return QStringLiteral("ok %1 %2 %3 %4").arg(topLeft.x()).arg(topLeft.y()).arg(w->width()).arg(w->height());
    }
    if (command == QLatin1String("slider")) {
        // The label is every word but the last, so "Exposure time: max" gives the label "Exposure
        // time:" and the value "max".
        const QString label = argument.section(u' ', 0, -2);
        const QString value = argument.section(u' ', -1);
        QSlider* slider = sliderBesideLabel(window, label);
        if (!slider)
            return QStringLiteral("error no slider beside ") + label;
        if (!slider->isEnabled())
            return QStringLiteral("error slider disabled");
        // Any other value goes through toInt, which gives 0 for text that is not a number; the
        // answer reports the value the slider actually holds after setValue.
        const int target = value == QLatin1String("min") ? slider->minimum()
                           : value == QLatin1String("max") ? slider->maximum()
                                                           : value.toInt();
        // What a drag does: the slider moves and reports each new value.
        slider->setSliderDown(true);
        slider->setValue(target);
        slider->setSliderDown(false);
        return QStringLiteral("ok %1").arg(slider->value());
    }
    if (command == QLatin1String("texts")) {
        // What the window shows in words: group titles, labels and button texts, one per '|'.
        QStringList texts;
        for (QWidget* w : window->findChildren<QWidget*>()) {
            // isVisibleTo keeps the widgets that are shown whenever the window is, and each text
            // is added in findChildren order.
            if (!w->isVisibleTo(window))
                continue;
            if (auto* box = qobject_cast<QGroupBox*>(w))
                texts << box->title();
            else if (auto* label = qobject_cast<QLabel*>(w))
                texts << label->text();
            else if (auto* button = qobject_cast<QAbstractButton*>(w))
                texts << button->text();
        }
        return QStringLiteral("ok ") + texts.join(u'|');
    }
    if (command == QLatin1String("exposed")) {
        // A window without a native handle counts as not exposed.
        const bool exposed = window->windowHandle() && window->windowHandle()->isExposed();
        if (exposed)
            window->repaint(); // painted and handed to the display before the answer goes out
        return QStringLiteral("ok %1").arg(exposed ? 1 : 0);
    }
    if (command == QLatin1String("grab")) {
        return window->grab().save(argument, "PNG") ? QStringLiteral("ok") : QStringLiteral("error cannot write ") + argument;
    }
    if (command == QLatin1String("frames")) {
        CameraPreview* preview = content->cameraPreview();
        // Without a preview this answers "ok 0", not an error.
        return QStringLiteral("ok %1").arg(preview ? preview->internalView()->previewLayer->framesPainted() : 0);
    }
    if (command == QLatin1String("direct")) {
        // Of the frames painted, those put straight into the X window; "direct off" has the
        // widget paint every frame.
        CameraPreview* preview = content->cameraPreview();
        if (!preview)
            return QStringLiteral("error no preview");
        PreviewWidget* picture = preview->internalView()->previewLayer;
        // Only "off" changes anything; any other argument just reports the count.
        if (argument == QLatin1String("off"))
            picture->setPutOnDisplay(false);
        return QStringLiteral("ok %1").arg(picture->framesPutOnDisplay());
    }
    if (command == QLatin1String("stream")) {
        // The preview shows the frames of this GStreamer source instead of the camera's.
        CameraPreview* preview = content->cameraPreview();
        if (!preview)
            return QStringLiteral("error no preview");
        CameraPreviewInternal* internal = preview->internalView();
        // The session drops its current input before the new pipeline input is stored and added.
        internal->captureSession.removeInput(internal->captureSession.input());
        internal->captureInput = std::make_shared<PipelineVideoInput>(argument.toUtf8());
        internal->captureSession.addInput(internal->captureInput);
        // Success needs both: the session holds the new input and its status is Ok after starting
        // it.
        return internal->captureSession.input() == internal->captureInput
                && internal->captureSession.inputStatus() == VideoInputStatus::Ok
            ? QStringLiteral("ok")
            : QStringLiteral("error the source did not start");
    }
    if (command == QLatin1String("tab")) {
        SettingsView* settings = content->settingsView();
        // The tab index is checked to exist before its button is clicked.
        if (!settings || !settings->tabs()->button(argument.toInt()))
            return QStringLiteral("error no tab ") + argument;
        settings->tabs()->button(argument.toInt())->click();
        return QStringLiteral("ok");
    }
    if (command == QLatin1String("select")) {
        // The index is passed on unchecked, and the answer is "ok" whatever happens.
        content->cameraPicker()->setCurrentIndex(argument.toInt());
        return QStringLiteral("ok");
    }
    if (command == QLatin1String("profiles")) {
        // The profile picker's rows as the user sees them, without the separator.
        QStringList rows;
        const QComboBox* picker = content->profileSelector()->picker();
        for (int i = 0; i < picker->count(); ++i) {
            // Rows with empty text are the separator and are left out.
            if (!picker->itemText(i).isEmpty())
                rows << picker->itemText(i);
        }
        return QStringLiteral("ok ") + rows.join(u'|');
    }
    if (command == QLatin1String("activations")) {
        return QStringLiteral("ok %1").arg(m_activations);
    }
    if (command == QLatin1String("visible")) {
        return QStringLiteral("ok %1").arg(window->isVisible() ? 1 : 0);
    }
    if (command == QLatin1String("close")) {
        window->close();
        return QStringLiteral("ok");
    }
    if (command == QLatin1String("background")) {
        // Any argument other than "on" switches the setting off.
        UserSettings::shared().keepRunningInBackground.set(argument == QLatin1String("on"));
        return QStringLiteral("ok");
    }
    if (command == QLatin1String("rates")) {
        const auto read = refreshSettingsRateFromRawValue(argument.section(u' ', 0, 0).toDouble());
        const auto push = refreshSettingsRateFromRawValue(argument.section(u' ', 1, 1).toDouble());
        if (!read || !push)
            return QStringLiteral("error no such rate ") + argument;
        UserSettings::shared().readRate.set(*read);
        UserSettings::shared().writeRate.set(*push);
        return QStringLiteral("ok");
    }
    if (command == QLatin1String("sets")) {
        // Counts only requests with this code whose result was Ok, summed over every simulated
        // camera's log.
        constexpr uint8_t kSetCur = 0x01;
        qint64 count = 0;
        for (const auto& camera : SimulatedBus::instance().cameras()) {
            for (const SimulatedRequestRecord& record : camera->requestLog())
                count += record.bRequest == kSetCur && record.result == UsbError::Ok ? 1 : 0;
        }
        return QStringLiteral("ok %1").arg(count);
    }
    if (command == QLatin1String("quit")) {
        // When the delegate refuses to terminate, the test is told the quit was cancelled.
        return m_delegate.requestTermination() ? QStringLiteral("ok") : QStringLiteral("error quit cancelled");
    }
    // Anything not matched above, including an empty command word, ends here.
    return QStringLiteral("error unknown command ") + command;
}
