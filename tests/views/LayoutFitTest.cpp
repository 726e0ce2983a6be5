#include "MoreControlsSample.h"
#include "ViewsFixture.h"

#include "views/ContentView.h"
#include "views/SegmentedControl.h"
#include "views/ProfileSelector.h"
#include "views/SettingsView.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QFont>
#include <QMainWindow>
#include <QScreen>

#include <gtest/gtest.h>

#include <memory>

// The window at the font sizes desktops ship (9 to 12 pt) and the scale factors they offer
// (ctest runs this program again with QT_SCALE_FACTOR 1.25, 1.5 and 2): every widget gets at
// least its minimum size and lies inside its parent, on every tab, for a camera with and
// without UVC controls. A widget squeezed below its minimum clips its text or its slider's end.

namespace {

enum class Tab { Basic = 0, Advanced = 1, More = 2, Preferences = 3, NoCamera = 4 };

struct LayoutCase {
    int pointSize;
    Tab tab;
    bool uvc;
};

std::string caseName(const ::testing::TestParamInfo<LayoutCase>& info)
{
    static const char* const tabs[] = {"Basic", "Advanced", "More", "Preferences", "NoCamera"};
    return std::to_string(info.param.pointSize) + "pt_" + tabs[static_cast<int>(info.param.tab)] +
           (info.param.uvc ? "" : "_withoutUVC");
}

QString describe(const QWidget* widget)
{
    QStringList path;
    for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        QString name = QString::fromLatin1(w->metaObject()->className());
        if (!w->objectName().isEmpty())
            name += QLatin1Char('#') + w->objectName();
        if (auto* box = qobject_cast<const QGroupBox*>(w))
            name += QStringLiteral("[%1]").arg(box->title());
        path.prepend(name);
    }
    return path.join(QStringLiteral(" > "));
}

// What is wrong with the laid-out window, one line per widget.
QStringList layoutFaults(QWidget* window)
{
    QStringList faults;
    int checked = 0;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->isWindow() || !widget->isVisibleTo(window))
            continue;
        ++checked;
        const QSize size = widget->size();
        // A widget whose own minimum is set explicitly answers for that size; the layout gives
        // it no less. Otherwise the style's minimum size hint is what its content needs.
        QSize needed = widget->minimumSizeHint();
        if (widget->minimumWidth() > 0 || widget->minimumHeight() > 0)
            needed = needed.expandedTo(widget->minimumSize());
        if (needed.isValid() && (size.width() < needed.width() || size.height() < needed.height()))
            faults << QStringLiteral("%1 is %2x%3, needs %4x%5")
                          .arg(describe(widget))
                          .arg(size.width())
                          .arg(size.height())
                          .arg(needed.width())
                          .arg(needed.height());
        const QWidget* parent = widget->parentWidget();
        // What a scroll area shows may be taller than its viewport: it scrolls.
        const auto* scrollArea = parent ? qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) : nullptr;
        const bool scrolled = scrollArea && scrollArea->viewport() == parent;
        if (parent && !scrolled && !parent->rect().contains(widget->geometry()))
            faults << QStringLiteral("%1 at (%2,%3 %4x%5) is cut off by its parent of %6x%7")
                          .arg(describe(widget))
                          .arg(widget->x())
                          .arg(widget->y())
                          .arg(size.width())
                          .arg(size.height())
                          .arg(parent->width())
                          .arg(parent->height());
    }
    if (checked < 10)
        faults << QStringLiteral("only %1 widgets were laid out").arg(checked);
    return faults;
}

class LayoutFitTest : public ViewsFixture, public ::testing::WithParamInterface<LayoutCase> {
protected:
    void SetUp() override
    {
        ViewsFixture::SetUp();
        m_savedFont = QApplication::font();
    }
    void TearDown() override
    {
        m_window.reset();
        QApplication::setFont(m_savedFont);
        ViewsFixture::TearDown();
    }

    QFont m_savedFont;
    std::unique_ptr<QMainWindow> m_window;
};

TEST_P(LayoutFitTest, EveryWidgetGetsItsMinimumAndStaysInsideItsParent)
{
    const LayoutCase& c = GetParam();
    // The process runs at the scale factor ctest gave it; a run that silently ignored the
    // factor would check scale 1 four times.
    const QByteArray scale = qgetenv("QT_SCALE_FACTOR");
    if (!scale.isEmpty()) {
        ASSERT_DOUBLE_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), scale.toDouble());
    }

    QFont font = QApplication::font();
    font.setPointSize(c.pointSize);
    QApplication::setFont(font);

    if (c.tab != Tab::NoCamera && c.uvc) {
        ASSERT_TRUE(addCamera(QStringLiteral("fit-1")));
    } else if (c.tab != Tab::NoCamera) {
        addCameraWithoutUVC(QStringLiteral("fit-1"));
    }
    start();
    if (c.tab != Tab::NoCamera)
        select(QStringLiteral("fit-1"));
    // The "More" tab with a row of every kind, long labels and a list that scrolls.
    if (c.tab == Tab::More && c.uvc)
        device(QStringLiteral("fit-1"))->controller->setMoreControls(everyTypeSample().set());

    m_window = std::make_unique<QMainWindow>();
    auto* view = new ContentView(*manager);
    m_window->setCentralWidget(view);
    m_window->show();
    QCoreApplication::processEvents();
    if (c.tab != Tab::NoCamera) {
        ASSERT_NE(view->settingsView(), nullptr);
        view->settingsView()->tabs()->button(static_cast<int>(c.tab))->click();
    }
    // The smallest the window can be made: the size it grows to when the settings appear, and
    // the least a user can drag it to. Every widget must still get its minimum.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        m_window->resize(1, 1);
    }
    QCoreApplication::processEvents();

    EXPECT_GE(view->profileSelector()->height(), 75);
    const QStringList faults = layoutFaults(m_window.get());
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

std::vector<LayoutCase> layoutCases()
{
    std::vector<LayoutCase> cases;
    for (int points : {9, 10, 11, 12}) {
        for (Tab tab : {Tab::Basic, Tab::Advanced, Tab::More, Tab::Preferences})
            for (bool uvc : {true, false})
                cases.push_back({points, tab, uvc});
        cases.push_back({points, Tab::NoCamera, false});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Fonts, LayoutFitTest, ::testing::ValuesIn(layoutCases()), caseName);

} // namespace
