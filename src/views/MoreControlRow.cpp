#include "views/MoreControlRow.h"

#include "controls/ControlSet.h"
#include "model/DeviceController.h"
#include "views/AccessibleLabel.h"
#include "views/ValueField.h"
#include "views/ValueSlider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace {

// Sliders here are narrower than the other tabs' 300, so that a long list leaves its scroll bar
// room inside the window's width.
constexpr int kSliderWidth = 200;
// A slider position is an int and its value a float: wider ranges are typed instead.
constexpr int64_t kSliderLimit = int64_t{1} << 24;
// Bitmasks with more bits than this are typed as a number rather than ticked bit by bit.
constexpr int kMostBitBoxes = 8;

QString unknownText()
{
    return QStringLiteral("—");
}

// A control's or menu entry's English text as the user reads it: the standard controls' texts
// have German translations; a driver's or a data file's own texts pass through unchanged.
QString shownText(const QString& text)
{
    return QCoreApplication::translate("StandardControlCatalog", text.toUtf8().constData());
}

// The label with '&' kept literal and the character at `mnemonic` marked.
QString withMarker(const QString& label, int mnemonic)
{
    QString text;
    for (qsizetype i = 0; i < label.size(); ++i) {
        if (i == mnemonic)
            text += QLatin1Char('&');
        text += label[i];
        if (label[i] == QLatin1Char('&'))
            text += QLatin1Char('&');
    }
    return text;
}

} // namespace

MoreControlRow::MoreControlRow(std::shared_ptr<CameraControl> control, DeviceController& controller, QWidget* parent)
    : QWidget(parent), m_control(std::move(control)), m_controller(&controller)
{
    const ControlInfo& info = m_control->info();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    if (info.type != ControlType::button) {
        m_label = new QLabel(this);
        m_label->setWordWrap(true);
        m_label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        row->addWidget(m_label, 1, Qt::AlignVCenter);
    }
    const bool readsOnly = info.has(readOnly);
    if (readsOnly)
        buildReading();
    else {
        switch (info.type) {
        case ControlType::integer:
        case ControlType::integer64:
            if (info.minimum <= info.maximum && info.minimum >= -kSliderLimit && info.maximum <= kSliderLimit)
                buildSlider();
            else
                buildWideNumber();
            break;
        case ControlType::boolean:
            buildSwitch();
            break;
        case ControlType::menu:
        case ControlType::integerMenu:
            buildMenu();
            break;
        case ControlType::button:
            buildButton();
            break;
        case ControlType::relative:
            buildRelative();
            break;
        case ControlType::bitmask:
            if (std::popcount(static_cast<uint64_t>(info.maximum)) <= kMostBitBoxes && info.maximum > 0)
                buildBitmask();
            else
                buildWideNumber();
            break;
        case ControlType::string:
            buildText();
            break;
        }
    }
    setMnemonic(-1);
    refresh();
}

QString MoreControlRow::label() const
{
    const QString name = m_control->info().label.isEmpty() ? m_control->name() : shownText(m_control->info().label);
    return m_control->info().type == ControlType::button ? name : tr("%1:").arg(name);
}

void MoreControlRow::setMnemonic(int index)
{
    const QString text = withMarker(label(), index);
    if (m_label) {
        m_label->setText(text);
        m_label->setTextFormat(Qt::PlainText);
        if (m_input && m_input->focusPolicy() != Qt::NoFocus)
            m_label->setBuddy(m_input);
    } else if (auto* button = qobject_cast<QPushButton*>(m_input)) {
        button->setText(text);
    }
}

QString MoreControlRow::modeLabel(const QString& stableName)
{
    if (stableName == QLatin1StringView("exposureMode"))
        return tr("Auto Exposure");
    if (stableName == QLatin1StringView("whiteBalanceAuto"))
        return tr("Auto White Balance");
    if (stableName == QLatin1StringView("focusAuto"))
        return tr("Autofocus");
    return {};
}

QString MoreControlRow::reason() const
{
    const ControlInfo& info = m_control->info();
    const uint32_t flags = m_control->currentFlags;
    if (flags & grabbed)
        return tr("In use by another program's stream.");
    if (flags & inactive) {
        if (info.lockedBy.isEmpty())
            return tr("Inactive while an automatic mode is on.");
        QString mode = modeLabel(info.lockedBy);
        if (mode.isEmpty() && m_controller) {
            const auto holder = m_controller->moreControls()->find(info.lockedBy);
            mode = holder && !holder->info().label.isEmpty() ? shownText(holder->info().label) : info.lockedBy;
        }
        return tr("Set by %1 while it is on.").arg(mode);
    }
    return {};
}

void MoreControlRow::refresh()
{
    const QString why = reason();
    const bool readsOnly = m_control->info().has(readOnly);
    // A reading stays readable (and selectable) whatever holds the control.
    setEnabled(readsOnly || why.isEmpty());
    setToolTip(why);
    if (m_show)
        m_show();
}

void MoreControlRow::set(int64_t value)
{
    if (m_controller)
        m_controller->setControl(m_control, value);
}

QString MoreControlRow::reading() const
{
    const ControlInfo& info = m_control->info();
    if (!m_control->hasKnownValue)
        return unknownText();
    if (info.type == ControlType::string)
        return m_control->text();
    const int64_t value = m_control->value;
    if (info.type == ControlType::boolean)
        return value ? tr("On") : tr("Off");
    if (info.type == ControlType::menu) {
        for (const auto& entry : info.menu) {
            if (entry.value == value)
                return shownText(entry.name);
        }
    }
    if (info.type == ControlType::bitmask)
        return QStringLiteral("0x%1").arg(static_cast<qulonglong>(value), 0, 16);
    return QLocale().toString(static_cast<qlonglong>(value));
}

void MoreControlRow::buildReading()
{
    auto* shown = new QLabel(this);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    shown->setFocusPolicy(Qt::StrongFocus);
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    shown->setAccessibleName(accessibleLabel(label()));
    layout()->addWidget(shown);
    m_input = shown;
    m_show = [this, shown] { shown->setText(reading()); };
}

void MoreControlRow::buildSlider()
{
    const ControlInfo& info = m_control->info();
    auto* slider = new ValueSlider(this);
    slider->setFixedWidth(kSliderWidth);
    slider->setAccessibleName(accessibleLabel(label()));
    auto* row = static_cast<QHBoxLayout*>(layout());
    row->addWidget(slider, 0, Qt::AlignVCenter);
    row->addWidget(slider->valueField(), 0, Qt::AlignVCenter);
    m_input = slider;
    // The slider keeps the user's value until the camera has answered for that very value.
    QPointer<ValueSlider> guarded = slider;
    connect(slider, &ValueSlider::valueSet, this, [this, guarded](float v) {
        if (!m_controller)
            return;
        m_controller->setControl(m_control, std::llround(v), [guarded, v] {
            if (guarded)
                guarded->settle(v);
        });
    });
    m_show = [this, slider, info] {
        const std::optional<float> value =
            m_control->hasKnownValue ? std::optional<float>(static_cast<float>(m_control->value.load())) : std::nullopt;
        slider->display(static_cast<float>(info.minimum), static_cast<float>(info.maximum), value, true,
                        static_cast<float>(std::max<int64_t>(1, info.step)));
    };
}

void MoreControlRow::buildText()
{
    const ControlInfo& info = m_control->info();
    auto* field = new QLineEdit(this);
    field->setAccessibleName(accessibleLabel(label()));
    // The driver counts the text's length in bytes (UTF-8): a longer text is not sent, and the
    // field says how long it may be.
    const int shortest = static_cast<int>(std::clamp<int64_t>(info.minimum, 0, 65535));
    const int longest = static_cast<int>(std::clamp<int64_t>(info.maximum, 0, 65535));
    field->setMaxLength(std::max(longest, 1));
    field->setFixedWidth(kSliderWidth);
    layout()->addWidget(field);
    m_input = field;
    connect(field, &QLineEdit::returnPressed, this, [this, field, shortest, longest] {
        const qsizetype bytes = field->text().toUtf8().size();
        if (bytes < shortest || bytes > longest) {
            field->setToolTip(tr("Takes %1 to %2 bytes.").arg(shortest).arg(longest));
            return;
        }
        field->setToolTip(QString());
        field->setModified(false);
        if (m_controller)
            m_controller->setControlText(m_control, field->text());
    });
    m_show = [this, field] {
        // What the user is typing stays until Return.
        if (field->hasFocus() && field->isModified())
            return;
        const QSignalBlocker blocker(field);
        field->setText(m_control->hasKnownValue ? m_control->text() : QString());
        field->setPlaceholderText(m_control->hasKnownValue ? QString() : unknownText());
        field->setModified(false);
    };
}

void MoreControlRow::buildWideNumber()
{
    const ControlInfo& info = m_control->info();
    auto* field = new QLineEdit(this);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setAccessibleName(accessibleLabel(label()));
    const bool hex = info.type == ControlType::bitmask;
    field->setValidator(new QRegularExpressionValidator(
        QRegularExpression(hex ? QStringLiteral("(0x)?[0-9a-fA-F]{1,16}") : QStringLiteral("-?[0-9]{1,19}")), field));
    field->setFixedWidth(kSliderWidth);
    layout()->addWidget(field);
    m_input = field;
    connect(field, &QLineEdit::returnPressed, this, [this, field, info, hex] {
        bool ok = false;
        QString text = field->text();
        if (hex && text.startsWith(QLatin1StringView("0x")))
            text = text.mid(2);
        int64_t value = hex ? static_cast<int64_t>(text.toULongLong(&ok, 16)) : text.toLongLong(&ok);
        if (!ok)
            return;
        // Kept to the camera's range (its bits, for a bitmask).
        value = hex ? (value & info.maximum) : std::clamp(value, info.minimum, std::max(info.minimum, info.maximum));
        field->setModified(false);
        set(value);
    });
    m_show = [this, field] {
        // What the user is typing stays until Return.
        if (field->hasFocus() && field->isModified())
            return;
        const QSignalBlocker blocker(field);
        field->setText(reading());
        field->setModified(false);
    };
}

void MoreControlRow::buildSwitch()
{
    auto* box = new QCheckBox(this);
    box->setAccessibleName(accessibleLabel(label()));
    layout()->addWidget(box);
    m_input = box;
    // clicked, not toggled: from the partially-checked state (unknown) a click turns it on.
    connect(box, &QCheckBox::clicked, this, [this, box] {
        const bool on = box->checkState() != Qt::Unchecked;
        box->setTristate(false);
        set(on ? 1 : 0);
    });
    m_show = [this, box] {
        const QSignalBlocker blocker(box);
        const bool known = m_control->hasKnownValue;
        box->setTristate(!known);
        box->setCheckState(!known ? Qt::PartiallyChecked : m_control->value ? Qt::Checked : Qt::Unchecked);
    };
}

void MoreControlRow::buildMenu()
{
    const ControlInfo& info = m_control->info();
    auto* menu = new QComboBox(this);
    menu->setAccessibleName(accessibleLabel(label()));
    menu->setPlaceholderText(unknownText());
    for (const auto& entry : info.menu) {
        const QString name = info.type == ControlType::integerMenu || entry.name.isEmpty()
            ? QLocale().toString(static_cast<qlonglong>(entry.value))
            : shownText(entry.name);
        menu->addItem(name, QVariant::fromValue<qlonglong>(entry.value));
    }
    menu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    layout()->addWidget(menu);
    m_input = menu;
    connect(menu, &QComboBox::activated, this,
            [this, menu](int index) { set(menu->itemData(index).toLongLong()); });
    m_show = [this, menu] {
        const QSignalBlocker blocker(menu);
        menu->setCurrentIndex(m_control->hasKnownValue
                                  ? menu->findData(QVariant::fromValue<qlonglong>(m_control->value.load()))
                                  : -1);
    };
}

void MoreControlRow::buildButton()
{
    auto* button = new QPushButton(this);
    button->setAutoDefault(false);
    layout()->addWidget(button);
    static_cast<QHBoxLayout*>(layout())->addStretch(1);
    m_input = button;
    connect(button, &QPushButton::clicked, this, [this] {
        if (m_controller)
            m_controller->pressControl(m_control, 1);
    });
}

void MoreControlRow::buildRelative()
{
    const ControlInfo& info = m_control->info();
    const QString name = accessibleLabel(label());
    // The speeds to choose from: every one the camera takes, or a spread of them (the slowest and
    // the fastest among them) when it takes many.
    auto* speed = new QComboBox(this);
    const int64_t slowest = std::max<int64_t>(1, info.minimum);
    const int64_t fastest = std::max(slowest, info.maximum);
    constexpr int64_t kMostSpeeds = 16;
    const int64_t count = std::min(kMostSpeeds, fastest - slowest + 1);
    for (int64_t i = 0; i < count; ++i) {
        const int64_t value = count == 1 ? slowest
                                         : slowest + static_cast<int64_t>(static_cast<long double>(fastest - slowest)
                                                                          * i / (count - 1));
        speed->addItem(QLocale().toString(static_cast<qlonglong>(value)), QVariant::fromValue<qlonglong>(value));
    }
    speed->setCurrentIndex(0);
    speed->setAccessibleName(tr("%1 speed").arg(name));
    speed->setToolTip(tr("Speed"));
    auto* back = new QToolButton(this);
    back->setText(QStringLiteral("−"));
    back->setAccessibleName(tr("%1 down").arg(name));
    auto* forward = new QToolButton(this);
    forward->setText(QStringLiteral("+"));
    forward->setAccessibleName(tr("%1 up").arg(name));
    for (QToolButton* button : {back, forward})
        button->setFocusPolicy(Qt::StrongFocus);
    layout()->addWidget(back);
    layout()->addWidget(forward);
    layout()->addWidget(speed);
    m_input = back;
    // Held: the camera moves at the speed chosen until the button is let go, then stops.
    const auto press = [this, speed](int direction) {
        if (m_controller)
            m_controller->pressControl(m_control, direction * speed->currentData().toLongLong());
    };
    connect(back, &QToolButton::pressed, this, [press] { press(-1); });
    connect(forward, &QToolButton::pressed, this, [press] { press(1); });
    connect(back, &QToolButton::released, this, [press] { press(0); });
    connect(forward, &QToolButton::released, this, [press] { press(0); });
}

void MoreControlRow::buildBitmask()
{
    const ControlInfo& info = m_control->info();
    const QString name = accessibleLabel(label());
    std::vector<std::pair<QCheckBox*, int64_t>> bits;
    for (int bit = 0; bit < 63; ++bit) {
        const int64_t mask = int64_t{1} << bit;
        if (!(info.maximum & mask))
            continue;
        auto* box = new QCheckBox(QString::number(bit), this);
        box->setAccessibleName(tr("%1 bit %2").arg(name).arg(bit));
        layout()->addWidget(box);
        if (!m_input)
            m_input = box;
        bits.emplace_back(box, mask);
        connect(box, &QCheckBox::clicked, this, [this, box, mask](bool on) {
            box->setTristate(false);
            // The other bits as the camera holds them (as 0 when it never gave them).
            const int64_t held = m_control->hasKnownValue ? m_control->value.load() : 0;
            set(on ? (held | mask) : (held & ~mask));
        });
    }
    m_show = [this, bits] {
        for (const auto& [box, mask] : bits) {
            const QSignalBlocker blocker(box);
            const bool known = m_control->hasKnownValue;
            box->setTristate(!known);
            box->setCheckState(!known ? Qt::PartiallyChecked : (m_control->value & mask) ? Qt::Checked : Qt::Unchecked);
        }
    };
}
