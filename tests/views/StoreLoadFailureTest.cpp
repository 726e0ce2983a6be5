#include "platform/desktop/ObjectStore.h"
#include "views/AlertPresenter.h"
#include "views/AppDelegate.h"

#include <QMessageBox>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

// A store that cannot be loaded ends the application with status 1 and "Unresolved error ..."
// on standard error; where a display is there, the same words come in a message box, since a
// program started from the desktop's menu has no terminal.

namespace {

class UnloadableStore : public ObjectStore {
public:
    UnloadableStore() : ObjectStore(QStringLiteral("Corvane")) {}
    std::optional<QString> load(const QString&) override { return QStringLiteral("disk full"); }
};

// Writes each alert it is asked to run to standard error, where the death test reads it.
class ReportingPresenter : public AlertPresenter {
public:
    explicit ReportingPresenter(bool display) : m_display(display) {}
    bool canShowAlerts() const override { return m_display; }
    void runModal(QMessageBox& alert) override
    {
        std::fprintf(stderr, "alert[%d]: %s\n", static_cast<int>(alert.icon()), qUtf8Printable(alert.text()));
        std::fflush(stderr);
    }

private:
    bool m_display;
};

struct LoadFailureCase {
    const char* name;
    bool display;
    bool alertShown;
};

class StoreLoadFailure : public ::testing::TestWithParam<LoadFailureCase> {};

TEST_P(StoreLoadFailure, EndsWithStatusOneAndSaysWhyWhereItCanBeSeen)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto& c = GetParam();
    const auto run = [&c] {
        AppDelegate delegate;
        delegate.setStoreFactory([] { return std::make_unique<UnloadableStore>(); });
        delegate.setAlertPresenter(std::make_unique<ReportingPresenter>(c.display));
        delegate.persistentContainer();
    };
    const std::string alert = "alert[" + std::to_string(static_cast<int>(QMessageBox::Critical)) +
                              "]: Unresolved error disk full";
    if (c.alertShown) {
        EXPECT_EXIT(run(), ::testing::ExitedWithCode(1),
                    ::testing::AllOf(::testing::HasSubstr("Unresolved error disk full\n"), ::testing::HasSubstr(alert)));
    } else {
        EXPECT_EXIT(run(), ::testing::ExitedWithCode(1),
                    ::testing::AllOf(::testing::HasSubstr("Unresolved error disk full\n"),
                                     ::testing::Not(::testing::HasSubstr("alert["))));
    }
}

INSTANTIATE_TEST_SUITE_P(Displays, StoreLoadFailure,
                         ::testing::Values(LoadFailureCase{"withDisplay", true, true},
                                           LoadFailureCase{"withoutDisplay", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
