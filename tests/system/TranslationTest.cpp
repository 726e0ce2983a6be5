/*
 * Runs Corvane on Qt's offscreen platform under one LANG per case and checks that it speaks that
 * language. It selects camera 0, asks the running window for its texts and looks for each expected
 * string. It then quits and runs a separate `--help` in the same environment. That output must
 * hold both Corvane's own help text and a text from Qt's command-line parser.
 */
#include "system/CorvaneProcess.h"

#include <gtest/gtest.h>

#include <QProcess>

// The window speaks the language of the desktop it starts on: German under LANG=de_DE.UTF-8,
// English (the texts exactly as written) where no translation ships.

namespace {

// One language's expectations; `name` also names the test instance and is all that PrintTo prints.
struct LanguageCase {
    const char* name;
    const char* lang;
    QStringList windowTexts;
    const char* helpText;
    // One of Qt's own texts (its command-line parser's), from Qt's translations, which the package
    // recommends.
    const char* qtHelpText;
};

// GoogleTest calls this to show the parameter in test names and failure messages, instead of a raw
// byte dump of the struct.
void PrintTo(const LanguageCase& c, std::ostream* os)
{
    *os << c.name;
}

QProcessEnvironment environmentFor(const char* lang)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Offscreen needs no display, so this test runs without Xvfb.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // LANG decides only when nothing more specific is set.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("LANG"), QString::fromLatin1(lang));
    return env;
}

class TranslationTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(TranslationTest, TheWindowAndTheHelpSpeakTheDesktopsLanguage)
{
    const auto& c = GetParam();
    CorvaneProcess app(environmentFor(c.lang));
    ASSERT_TRUE(app.start({QStringLiteral("--simulate")}));
    ASSERT_EQ(app.command(QStringLiteral("select 0")), QStringLiteral("ok"));
    const QString texts = app.command(QStringLiteral("texts"));
    ASSERT_TRUE(texts.startsWith(QLatin1String("ok "))) << texts.toStdString();
    // The reply is "ok " and then texts joined by '|': "ok Settings|Exposure" becomes ["Settings",
    // "Exposure"].
    const QStringList shown = texts.mid(3).split(u'|');
    // Only presence is checked, so the window may show further texts.
    for (const QString& expected : c.windowTexts)
        EXPECT_TRUE(shown.contains(expected)) << expected.toStdString() << " not in " << texts.toStdString();
    EXPECT_EQ(app.command(QStringLiteral("quit")), QStringLiteral("ok"));

    // A second process, because `--help` prints and ends rather than opening the window.
    QProcess help;
    help.setProcessEnvironment(environmentFor(c.lang));
    help.start(QStringLiteral(CORVANE_APP_EXECUTABLE), {QStringLiteral("--help")});
    ASSERT_TRUE(help.waitForFinished(20000));
    const QString helpOutput = QString::fromUtf8(help.readAllStandardOutput());
    EXPECT_TRUE(helpOutput.contains(QString::fromUtf8(c.helpText))) << helpOutput.toStdString();
    EXPECT_TRUE(helpOutput.contains(QString::fromUtf8(c.qtHelpText))) << helpOutput.toStdString();
}

// The lambda names each instance after its case, giving for example
// Languages/TranslationTest.TheWindowAndTheHelpSpeakTheDesktopsLanguage/German.
INSTANTIATE_TEST_SUITE_P(
    Languages, TranslationTest,
    ::testing::Values(LanguageCase{"German",
                                   "de_DE.UTF-8",
                                   {"Einstellungen", "Belichtung", "Bild", "Weißabgleich", "&Belichtungszeit:",
                                    "Grundlegend", "Profil", "Profil speichern", "Anwenden"},
                                   "Stellt die Bildeinstellungen", "Zeigt Versionsinformation an."},
                      LanguageCase{"English",
                                   "C.UTF-8",
                                   {"Settings", "Exposure", "Image", "White Balance", "E&xposure Time:", "Basic",
                                    "Profile", "Save Profile", "Apply"},
                                   "Adjusts the picture controls", "Displays version information."}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
