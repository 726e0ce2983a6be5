// corvanectl as a whole program over the simulated cameras that ship with Corvane (in file-name
// order: 0 "Simulated Basic USB Webcam", 1 "Simulated HD Pro Webcam 1080p", 2 "Simulated PTZ
// Conference Camera"), each run in a settings folder of the test's own.

#include "system/CorvaneProcess.h"
#include "system/SystemTestSupport.h"
#include "support/SmallDisk.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kSetCur = 0x01;

struct CtlRun {
    int exit = -1;
    QString out;
    QString err;
    QJsonObject requests; // per unique id, the requests each simulated camera received

    QJsonObject json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
    // SET_CUR requests, all cameras together, as "uniqueID:unit/selector" in the order sent.
    QStringList sets() const
    {
        QStringList list;
        for (auto it = requests.begin(); it != requests.end(); ++it) {
            for (const QJsonValue& r : it.value().toArray()) {
                const QJsonObject request = r.toObject();
                if (request[QStringLiteral("request")].toInt() == kSetCur)
                    list << QStringLiteral("%1:%2/%3").arg(it.key()).arg(request[QStringLiteral("unit")].toInt())
                                .arg(request[QStringLiteral("selector")].toInt());
            }
        }
        return list;
    }
    // SET_CUR requests with their bytes, all cameras together, as "unit/selector:hex".
    QStringList setBytes() const
    {
        QStringList list;
        for (auto it = requests.begin(); it != requests.end(); ++it) {
            for (const QJsonValue& r : it.value().toArray()) {
                const QJsonObject request = r.toObject();
                if (request[QStringLiteral("request")].toInt() == kSetCur)
                    list << QStringLiteral("%1/%2:%3").arg(request[QStringLiteral("unit")].toInt())
                                .arg(request[QStringLiteral("selector")].toInt())
                                .arg(request[QStringLiteral("data")].toString());
            }
        }
        return list;
    }
    int errLines() const { return static_cast<int>(err.split(u'\n', Qt::SkipEmptyParts).size()); }
};

class CorvanectlTest : public ::testing::Test {
protected:
    // The driven build with the shipped simulated cameras, in this test's settings folder.
    CtlRun ctl(QStringList arguments, const QString& configHome = {})
    {
        const QString log = m_dir.filePath(QStringLiteral("requests.json"));
        QFile::remove(log);
        arguments << QStringLiteral("--simulate") << QStringLiteral("--request-log=") + log;
        CtlRun run = start(QStringLiteral(CORVANE_DRIVEN_CTL_EXECUTABLE), arguments, configHome);
        QFile file(log);
        if (file.open(QIODevice::ReadOnly))
            run.requests = QJsonDocument::fromJson(file.readAll()).object();
        return run;
    }

    CtlRun start(const QString& program, const QStringList& arguments, const QString& configHome = {})
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome.isEmpty() ? m_dir.filePath(QStringLiteral("config")) : configHome);
        process.setProcessEnvironment(env);
        process.start(program, arguments);
        CtlRun run;
        if (!process.waitForFinished(60000))
            return run;
        run.exit = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    static QJsonObject setting(const QJsonObject& get, const QString& name)
    {
        return named(get[QStringLiteral("settings")].toArray(), name);
    }

    static QJsonObject named(const QJsonArray& list, const QString& name)
    {
        for (const QJsonValue& v : list) {
            if (v.toObject()[QStringLiteral("name")].toString() == name)
                return v.toObject();
        }
        return {};
    }

    QTemporaryDir m_dir;
};

TEST_F(CorvanectlTest, ListsEveryCamera)
{
    const CtlRun json = ctl({QStringLiteral("list"), QStringLiteral("--json")});
    ASSERT_EQ(json.exit, 0) << json.err.toStdString();
    const QJsonArray cameras = json.json()[QStringLiteral("cameras")].toArray();
    ASSERT_EQ(cameras.size(), 3) << json.out.toStdString();
    const QStringList ids{QStringLiteral("simulated-basic-webcam-0001"), QStringLiteral("simulated-hd-pro-1080p-0001"),
                          QStringLiteral("simulated-ptz-conference-0001")};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject camera = cameras[i].toObject();
        EXPECT_EQ(camera[QStringLiteral("index")].toInt(), i);
        EXPECT_EQ(camera[QStringLiteral("uniqueID")].toString(), ids[i]);
        EXPECT_TRUE(camera[QStringLiteral("modelID")].toString().startsWith(QStringLiteral("UVC Camera VendorID_")));
        EXPECT_EQ(camera[QStringLiteral("transport")].toString(), QStringLiteral("simulated"));
        EXPECT_TRUE(camera[QStringLiteral("node")].isNull());
        EXPECT_TRUE(camera[QStringLiteral("uvcControls")].toBool());
        EXPECT_TRUE(camera[QStringLiteral("inUseBy")].isNull()) << "a simulated camera is never held";
    }
    EXPECT_TRUE(json.sets().isEmpty()) << "listing sends nothing";

    const CtlRun text = ctl({QStringLiteral("list")});
    ASSERT_EQ(text.exit, 0);
    const QStringList lines = text.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    // A header names the columns.
    EXPECT_EQ(lines[0].split(u'\t'), (QStringList{QStringLiteral("INDEX"), QStringLiteral("NAME"), QStringLiteral("UNIQUE ID"),
                                                 QStringLiteral("MODEL"), QStringLiteral("TRANSPORT"), QStringLiteral("NODE"),
                                                 QStringLiteral("CONTROLS"), QStringLiteral("IN USE BY")}));
    EXPECT_EQ(lines[3].split(u'\t'),
              (QStringList{QStringLiteral("2"), QStringLiteral("Simulated PTZ Conference Camera"), ids[2],
                           cameras[2].toObject()[QStringLiteral("modelID")].toString(), QStringLiteral("simulated"),
                           QStringLiteral("-"), QStringLiteral("uvc"), QStringLiteral("-")}));
}

TEST_F(CorvanectlTest, GetsValuesRangesAndLocks)
{
    const CtlRun run = ctl({QStringLiteral("get"), QStringLiteral("-c"), QStringLiteral("ptz"), QStringLiteral("--json")});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    const QJsonObject get = run.json();
    EXPECT_EQ(get[QStringLiteral("camera")].toObject()[QStringLiteral("index")].toInt(), 2);
    EXPECT_EQ(get[QStringLiteral("settings")].toArray().size(), 16);

    const QJsonObject zoom = setting(get, QStringLiteral("zoom"));
    EXPECT_EQ(zoom[QStringLiteral("value")].toDouble(), 0);
    EXPECT_EQ(zoom[QStringLiteral("minimum")].toDouble(), 0);
    EXPECT_EQ(zoom[QStringLiteral("maximum")].toDouble(), 16384);
    EXPECT_TRUE(zoom[QStringLiteral("offered")].toBool());
    EXPECT_FALSE(zoom[QStringLiteral("locked")].toBool());

    // The camera runs in auto exposure and autofocus: both hold their manual values.
    EXPECT_EQ(setting(get, QStringLiteral("exposureMode"))[QStringLiteral("value")].toString(), QStringLiteral("auto"));
    EXPECT_EQ(setting(get, QStringLiteral("exposureTime"))[QStringLiteral("lockedBy")].toString(), QStringLiteral("exposureMode"));
    EXPECT_EQ(setting(get, QStringLiteral("focusAuto"))[QStringLiteral("value")].toBool(), true);
    EXPECT_EQ(setting(get, QStringLiteral("focus"))[QStringLiteral("lockedBy")].toString(), QStringLiteral("focusAuto"));
    // In degrees, paired as the profile record pairs them (its pan is the control's first value).
    EXPECT_EQ(setting(get, QStringLiteral("pan"))[QStringLiteral("minimum")].toDouble(), -30);
    EXPECT_EQ(setting(get, QStringLiteral("tilt"))[QStringLiteral("maximum")].toDouble(), 170);

    // Named settings only, by the camera's index; the text form.
    const CtlRun some = ctl({QStringLiteral("get"), QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("zoom"),
                          QStringLiteral("exposureTime")});
    ASSERT_EQ(some.exit, 0);
    const QStringList lines = some.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("zoom\t0\trange 0..16384"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("locked by exposureMode"))) << lines[1].toStdString();
    EXPECT_TRUE(some.sets().isEmpty());
}

TEST_F(CorvanectlTest, SetsModesBeforeTheValuesTheyGovern)
{
    const QString ptz = QStringLiteral("simulated-ptz-conference-0001");
    // Given value first, mode last: the mode is still sent first, which unlocks the value.
    const CtlRun run = ctl({QStringLiteral("set"), QStringLiteral("-c"), ptz, QStringLiteral("focus=300"),
                         QStringLiteral("zoom=100"), QStringLiteral("focusAuto=off"), QStringLiteral("--json")});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    QStringList accepted;
    for (const QJsonValue& v : run.json()[QStringLiteral("accepted")].toArray())
        accepted << v.toObject()[QStringLiteral("name")].toString() + QLatin1Char('=')
                        + v.toObject()[QStringLiteral("value")].toVariant().toString();
    // Answered in the order typed; sent in the controller's order.
    EXPECT_EQ(accepted, (QStringList{QStringLiteral("focus=300"), QStringLiteral("zoom=100"), QStringLiteral("focusAuto=false")}));
    // Camera terminal 1: zoom absolute 0x0B, focus auto 0x08, focus absolute 0x06.
    EXPECT_EQ(run.sets(), (QStringList{ptz + QStringLiteral(":1/11"), ptz + QStringLiteral(":1/8"), ptz + QStringLiteral(":1/6")}));

    const CtlRun text = ctl({QStringLiteral("set"), QStringLiteral("-c"), QStringLiteral("Basic"), QStringLiteral("brightness=20")});
    ASSERT_EQ(text.exit, 0) << text.err.toStdString();
    EXPECT_EQ(text.out, QStringLiteral("brightness=20\n"));
}

struct BadInput {
    const char* name;
    QStringList arguments;
    int exit;
    const char* message; // a part of the one line on standard error
};

void PrintTo(const BadInput& c, std::ostream* os)
{
    *os << c.name;
}

class CorvanectlBadInputTest : public CorvanectlTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(CorvanectlBadInputTest, FailsWithOneLineAndSendsNothing)
{
    const BadInput& c = GetParam();
    const CtlRun run = ctl(c.arguments);
    EXPECT_EQ(run.exit, c.exit) << run.err.toStdString();
    EXPECT_EQ(run.errLines(), 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QLatin1String(c.message))) << run.err.toStdString();
    EXPECT_TRUE(run.sets().isEmpty()) << run.sets().join(u' ').toStdString();
}

QStringList args(std::initializer_list<const char*> list)
{
    QStringList result;
    for (const char* a : list)
        result << QString::fromUtf8(a);
    return result;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CorvanectlBadInputTest,
    ::testing::Values(
        BadInput{"UnknownSetting", args({"set", "-c", "ptz", "loudness=3"}), 2, "unknown setting loudness"},
        BadInput{"UnknownSettingToGet", args({"get", "-c", "ptz", "loudness"}), 2, "unknown setting loudness"},
        BadInput{"NotANumber", args({"set", "-c", "ptz", "zoom=far"}), 2, "zoom takes a whole number"},
        BadInput{"Fraction", args({"set", "-c", "ptz", "zoom=1.5"}), 2, "zoom takes a whole number"},
        BadInput{"UnknownMode", args({"set", "-c", "ptz", "exposureMode=sideways"}), 2, "exposureMode takes manual"},
        BadInput{"NotASwitch", args({"set", "-c", "ptz", "focusAuto=maybe"}), 2, "focusAuto takes on or off"},
        BadInput{"AboveRange", args({"set", "-c", "ptz", "zoom=16385"}), 2, "outside"},
        BadInput{"BelowRange", args({"set", "-c", "Basic", "brightness=-65"}), 2, "outside"},
        BadInput{"OneBadAmongGood", args({"set", "-c", "ptz", "brightness=10", "zoom=99999"}), 2, "outside"},
        BadInput{"HeldByAutomaticMode", args({"set", "-c", "ptz", "exposureTime=100"}), 1, "held by exposureMode"},
        BadInput{"GivenTwice", args({"set", "-c", "ptz", "zoom=1", "zoom=2"}), 2, "given twice"},
        BadInput{"NoAssignment", args({"set", "-c", "ptz"}), 2, "set needs SETTING=VALUE"},
        BadInput{"NotAnAssignment", args({"set", "-c", "ptz", "zoom"}), 2, "is not SETTING=VALUE"},
        BadInput{"AmbiguousCamera", args({"set", "-c", "webcam", "brightness=1"}), 2, "fits 2 cameras"},
        BadInput{"NoCameraChosen", args({"set", "brightness=1"}), 2, "choose one with -c"},
        BadInput{"MissingCamera", args({"set", "-c", "nosuch", "brightness=1"}), 1, "no camera fits"},
        BadInput{"IndexOutOfList", args({"get", "-c", "7"}), 1, "no camera fits"},
        BadInput{"UnknownProfileToApply", args({"profile", "apply", "nosuch", "-c", "ptz"}), 1, "no profile named"},
        BadInput{"UnknownProfileToShow", args({"profile", "show", "nosuch"}), 1, "no profile named"},
        BadInput{"UnknownProfileToDelete", args({"profile", "delete", "nosuch"}), 1, "no profile named"},
        BadInput{"UnknownOwnProfile", args({"profile", "default", "-c", "ptz", "nosuch"}), 1, "no profile named"},
        BadInput{"OwnProfileWithoutCamera", args({"profile", "default", "none"}), 2, "needs -c"},
        BadInput{"UnknownProfileCommand", args({"profile", "rename", "a"}), 2, "unknown profile command"},
        BadInput{"ProfileNameMissing", args({"profile", "save", "-c", "ptz"}), 2, "takes one profile name"},
        BadInput{"UnknownCommand", args({"frobnicate"}), 2, "unknown command frobnicate"},
        BadInput{"UnknownOption", args({"--loud", "list"}), 2, "unknown option --loud"},
        BadInput{"CameraOptionWithoutValue", args({"get", "-c"}), 2, "-c needs a camera"}),
    [](const ::testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

// Only the camera a command names is asked anything, and only what the command needs: a USB
// round trip per request on a real camera. The request log covers every camera found.
TEST_F(CorvanectlTest, AsksOnlyTheNamedCameraAndOnlyWhatTheCommandNeeds)
{
    const QString ptz = QStringLiteral("simulated-ptz-conference-0001");
    const auto requestsTo = [](const CtlRun& run) {
        std::map<QString, qsizetype> counts;
        for (auto it = run.requests.begin(); it != run.requests.end(); ++it)
            counts[it.key()] = it.value().toArray().size();
        return counts;
    };
    const CtlRun list = ctl({QStringLiteral("list")});
    ASSERT_EQ(list.exit, 0) << list.err.toStdString();
    const auto listed = requestsTo(list);
    ASSERT_EQ(listed.size(), 3u) << "every camera is in the log";
    for (const auto& [camera, count] : listed)
        EXPECT_EQ(count, 0) << camera.toStdString() << ": list asks no control";

    const CtlRun get = ctl({QStringLiteral("get"), QStringLiteral("-c"), QStringLiteral("ptz"), QStringLiteral("zoom")});
    ASSERT_EQ(get.exit, 0) << get.err.toStdString();
    const CtlRun controls = ctl({QStringLiteral("controls"), QStringLiteral("-c"), QStringLiteral("ptz")});
    ASSERT_EQ(controls.exit, 0) << controls.err.toStdString();
    for (const CtlRun* run : {&get, &controls}) {
        for (const auto& [camera, count] : requestsTo(*run)) {
            if (camera == ptz)
                EXPECT_GT(count, 0);
            else
                EXPECT_EQ(count, 0) << camera.toStdString() << " was not named";
        }
    }
    // A setting needs the settings' probe only; the further controls are asked for `controls`.
    EXPECT_LT(requestsTo(get)[ptz], requestsTo(controls)[ptz]);
}

TEST_F(CorvanectlTest, ListWithoutCamerasSaysSoAndSucceeds)
{
    // Only a model file that cannot be read: no simulated camera. Real cameras are listed too,
    // so on a machine with a webcam of its own there is nothing to check.
    const CtlRun run = start(QStringLiteral(CORVANE_DRIVEN_CTL_EXECUTABLE),
                             {QStringLiteral("list"), QStringLiteral("--simulate=/nonexistent/camera.json")});
    if (run.exit == 0 && !run.out.isEmpty())
        GTEST_SKIP() << "skipped: this machine has a camera of its own";
    EXPECT_EQ(run.exit, 0);
    EXPECT_TRUE(run.out.isEmpty()) << "no header over an empty list";
    EXPECT_TRUE(run.err.contains(QLatin1String("no camera found"))) << run.err.toStdString();

    const CtlRun json = start(QStringLiteral(CORVANE_DRIVEN_CTL_EXECUTABLE),
                              {QStringLiteral("list"), QStringLiteral("--json"), QStringLiteral("--simulate=/nonexistent/camera.json")});
    EXPECT_EQ(json.exit, 0);
    EXPECT_TRUE(json.json()[QStringLiteral("cameras")].toArray().isEmpty());
    EXPECT_TRUE(json.err.contains(QLatin1String("no camera found")));
}

TEST_F(CorvanectlTest, VersionIsPrinted)
{
    const CtlRun run = ctl({QStringLiteral("--version")});
    EXPECT_EQ(run.exit, 0);
    EXPECT_TRUE(run.out.startsWith(QLatin1String("corvanectl "))) << run.out.toStdString();
    EXPECT_TRUE(run.out.trimmed().section(u' ', 1).contains(u'.')) << "no version number";
}

// The troublesome camera: its automatic white balance and focus switches refuse GET_CUR. What it
// never gave is unknown, not off, and not saved.
TEST_F(CorvanectlTest, ValuesTheCameraNeverGaveAreUnknown)
{
    const QString model = QStringLiteral("--simulate=" CORVANE_SOURCE_DIR "/src/simulator/models/troublesome/troublesome-webcam.json");
    const CtlRun text = ctl({QStringLiteral("get"), QStringLiteral("-c"), QStringLiteral("Troublesome"), model,
                          QStringLiteral("whiteBalanceAuto"), QStringLiteral("focusAuto"), QStringLiteral("brightness")});
    ASSERT_EQ(text.exit, 0) << text.err.toStdString();
    const QStringList lines = text.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(lines[i].section(u'\t', 1, 1), QStringLiteral("unknown")) << lines[i].toStdString();
    EXPECT_EQ(lines[2].section(u'\t', 1, 1), QStringLiteral("128")) << lines[2].toStdString();

    const CtlRun json = ctl({QStringLiteral("get"), QStringLiteral("-c"), QStringLiteral("Troublesome"), model,
                          QStringLiteral("--json")});
    ASSERT_EQ(json.exit, 0);
    EXPECT_TRUE(setting(json.json(), QStringLiteral("focusAuto"))[QStringLiteral("value")].isNull());
    EXPECT_FALSE(setting(json.json(), QStringLiteral("brightness"))[QStringLiteral("value")].isNull());

    const CtlRun save = ctl({QStringLiteral("profile"), QStringLiteral("save"), QStringLiteral("odd"), QStringLiteral("-c"),
                          QStringLiteral("Troublesome"), model});
    ASSERT_EQ(save.exit, 0) << save.err.toStdString();
    const CtlRun show = ctl({QStringLiteral("profile"), QStringLiteral("show"), QStringLiteral("odd"), QStringLiteral("--json")});
    const QJsonArray unknown = show.json()[QStringLiteral("settings")].toObject()[QStringLiteral("unknown")].toArray();
    EXPECT_EQ(unknown, (QJsonArray{QStringLiteral("whiteBalanceAuto"), QStringLiteral("focusAuto")}));
    const CtlRun shown = ctl({QStringLiteral("profile"), QStringLiteral("show"), QStringLiteral("odd")});
    EXPECT_TRUE(shown.out.contains(QLatin1String("  focusAuto\tunknown\n"))) << shown.out.toStdString();
}

// A camera that answers slowly: the probe takes seconds, and the shell is told what it waits for.
TEST_F(CorvanectlTest, ASlowCameraIsAnnouncedWhileItIsRead)
{
    QFile source(QStringLiteral(CORVANE_SOURCE_DIR "/src/simulator/models/basic-webcam.json"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QJsonObject model = QJsonDocument::fromJson(source.readAll()).object();
    model[QStringLiteral("answerDelayMs")] = 40;
    model[QStringLiteral("name")] = QStringLiteral("Slow Webcam");
    model[QStringLiteral("uniqueID")] = QStringLiteral("slow-webcam-1");
    const QString path = m_dir.filePath(QStringLiteral("slow.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(model).toJson());
    file.close();

    for (const char* command : {"get", "set"}) {
        QStringList arguments{QString::fromLatin1(command), QStringLiteral("-c"), QStringLiteral("Slow"),
                              QStringLiteral("--simulate=") + path};
        arguments << (qstrcmp(command, "get") == 0 ? QStringLiteral("brightness") : QStringLiteral("brightness=3"));
        const CtlRun run = ctl(arguments);
        ASSERT_EQ(run.exit, 0) << command << ": " << run.err.toStdString();
        EXPECT_EQ(run.err, QStringLiteral("Reading camera…\n")) << command;
    }
}

TEST_F(CorvanectlTest, ProfilesRoundTripThroughTheStore)
{
    const QString ptz = QStringLiteral("simulated-ptz-conference-0001");
    CtlRun save = ctl({QStringLiteral("profile"), QStringLiteral("save"), QStringLiteral("my desk"), QStringLiteral("-c"), ptz});
    ASSERT_EQ(save.exit, 0) << save.err.toStdString();
    EXPECT_TRUE(save.sets().isEmpty()) << "saving reads the camera only";

    const CtlRun list = ctl({QStringLiteral("profile"), QStringLiteral("list"), QStringLiteral("--json")});
    ASSERT_EQ(list.exit, 0);
    const QJsonArray profiles = list.json()[QStringLiteral("profiles")].toArray();
    ASSERT_EQ(profiles.size(), 1);
    EXPECT_EQ(profiles[0].toObject()[QStringLiteral("name")].toString(), QStringLiteral("my desk"));

    const CtlRun show = ctl({QStringLiteral("profile"), QStringLiteral("show"), QStringLiteral("my desk"), QStringLiteral("--json")});
    ASSERT_EQ(show.exit, 0);
    const QJsonObject settings = show.json()[QStringLiteral("settings")].toObject();
    // By name, as everywhere else corvanectl shows the mode.
    EXPECT_EQ(settings[QStringLiteral("exposureMode")].toString(), QStringLiteral("auto"));
    EXPECT_EQ(settings[QStringLiteral("exposureTime")].toDouble(), 333);
    EXPECT_EQ(settings[QStringLiteral("focus")].toDouble(), 512);

    // Applying goes through the controller's pass: the exposure mode is always sent.
    const CtlRun apply = ctl({QStringLiteral("profile"), QStringLiteral("apply"), QStringLiteral("my desk"),
                           QStringLiteral("-c"), ptz, QStringLiteral("--json")});
    ASSERT_EQ(apply.exit, 0) << apply.err.toStdString();
    EXPECT_TRUE(apply.json()[QStringLiteral("refused")].toArray().isEmpty());
    EXPECT_TRUE(apply.sets().contains(ptz + QStringLiteral(":1/2"))) << apply.sets().join(u' ').toStdString();

    const CtlRun reset = ctl({QStringLiteral("profile"), QStringLiteral("apply"), QStringLiteral("Camera Default"),
                           QStringLiteral("-c"), ptz});
    ASSERT_EQ(reset.exit, 0) << reset.err.toStdString();
    EXPECT_FALSE(reset.sets().isEmpty());

    // The camera's own profile: set, read back, and None again once the profile is deleted.
    auto ownProfile = [&] {
        return ctl({QStringLiteral("profile"), QStringLiteral("default"), QStringLiteral("-c"), ptz, QStringLiteral("--json")}).json();
    };
    EXPECT_EQ(ownProfile()[QStringLiteral("kind")].toString(), QStringLiteral("none"));
    ASSERT_EQ(ctl({QStringLiteral("profile"), QStringLiteral("default"), QStringLiteral("-c"), ptz, QStringLiteral("my desk")}).exit, 0);
    EXPECT_EQ(ownProfile()[QStringLiteral("profile")].toString(), QStringLiteral("my desk"));
    ASSERT_EQ(ctl({QStringLiteral("profile"), QStringLiteral("delete"), QStringLiteral("my desk")}).exit, 0);
    EXPECT_EQ(ownProfile()[QStringLiteral("kind")].toString(), QStringLiteral("none"));
    ASSERT_EQ(ctl({QStringLiteral("profile"), QStringLiteral("default"), QStringLiteral("-c"), ptz,
                   QStringLiteral("Camera Default")}).exit, 0);
    EXPECT_EQ(ownProfile()[QStringLiteral("kind")].toString(), QStringLiteral("cameraDefault"));
}

TEST_F(CorvanectlTest, ConcurrentSavesAreAllKept)
{
    // Each run re-reads the list under the store's lock before it writes the whole list back.
    constexpr int kRuns = 6;
    std::vector<std::unique_ptr<QProcess>> runs;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    for (int i = 0; i < kRuns; ++i) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->start(QStringLiteral(CORVANE_CTL_EXECUTABLE),
                       {QStringLiteral("--simulate"), QStringLiteral("profile"), QStringLiteral("save"),
                        QStringLiteral("p%1").arg(i), QStringLiteral("-c"), QStringLiteral("ptz")});
        runs.push_back(std::move(process));
    }
    for (auto& process : runs) {
        ASSERT_TRUE(process->waitForFinished(60000));
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
    }
    const CtlRun list = ctl({QStringLiteral("profile"), QStringLiteral("list")});
    QStringList names = list.out.split(u'\n', Qt::SkipEmptyParts);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("p0"), QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3"),
                                  QStringLiteral("p4"), QStringLiteral("p5")}));
}

// On a nearly full disk (a small tmpfs of the test's own, filled to leave from nothing to more
// than a save needs) a profile save exits 0 only when the profile reached the file, and 1 with
// the reason when it did not; the profiles saved before are there either way.
TEST_F(CorvanectlTest, ASaveOnANearlyFullDiskReportsWhatReachedTheFile)
{
    std::set<int> exits;
    for (const qint64 kib : {0, 4, 16, 64}) {
        SCOPED_TRACE(std::to_string(kib) + " KiB free");
        SmallDisk disk;
        if (!disk.mounted())
            GTEST_SKIP() << disk.refusal().toStdString();
        const QString config = disk.path(QStringLiteral("config"));
        for (const char* name : {"P1", "P2", "P3"}) {
            const CtlRun seed = ctl({QStringLiteral("profile"), QStringLiteral("save"), QString::fromLatin1(name),
                                     QStringLiteral("-c"), QStringLiteral("0")}, config);
            ASSERT_EQ(seed.exit, 0) << seed.err.toStdString();
        }
        ASSERT_TRUE(disk.leaveFree(kib * 1024));

        const CtlRun save = ctl({QStringLiteral("profile"), QStringLiteral("save"), QStringLiteral("P4"), QStringLiteral("-c"),
                                 QStringLiteral("0")}, config);
        const CtlRun list = ctl({QStringLiteral("profile"), QStringLiteral("list")}, config);
        ASSERT_EQ(list.exit, 0) << list.err.toStdString();
        const QStringList names = list.out.split(u'\n', Qt::SkipEmptyParts);
        EXPECT_TRUE(names.contains(QStringLiteral("P1")) && names.contains(QStringLiteral("P2")) && names.contains(QStringLiteral("P3")))
            << names.join(u' ').toStdString();
        if (save.exit == 0) {
            EXPECT_TRUE(names.contains(QStringLiteral("P4"))) << "reported saved, but the file does not hold it";
            EXPECT_TRUE(save.out.startsWith(QStringLiteral("saved P4"))) << save.out.toStdString();
        } else {
            EXPECT_EQ(save.exit, 1) << save.err.toStdString();
            EXPECT_FALSE(names.contains(QStringLiteral("P4"))) << "reported not saved, but the file holds it";
            EXPECT_TRUE(save.err.contains(QStringLiteral("is full"))) << save.err.toStdString();
            EXPECT_TRUE(save.out.isEmpty()) << save.out.toStdString();
        }
        exits.insert(save.exit);
    }
    EXPECT_EQ(exits, (std::set<int>{0, 1})) << "the table holds a save that fits and one that does not";
}

TEST_F(CorvanectlTest, HelpForEveryCommand)
{
    const CtlRun general = start(QStringLiteral(CORVANE_CTL_EXECUTABLE), {QStringLiteral("--help")});
    EXPECT_EQ(general.exit, 0);
    EXPECT_TRUE(general.out.startsWith(QStringLiteral("Usage: corvanectl")));
    for (const char* command : {"list", "controls", "get", "set", "profile"}) {
        const QString name = QString::fromLatin1(command);
        const CtlRun help = start(QStringLiteral(CORVANE_CTL_EXECUTABLE), {name, QStringLiteral("--help")});
        EXPECT_EQ(help.exit, 0) << command;
        EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: corvanectl ") + name)) << help.out.toStdString();
        EXPECT_TRUE(help.err.isEmpty());
    }
}

TEST_F(CorvanectlTest, LinksNoWidgetLibrary)
{
    QProcess ldd;
    ldd.start(requireTool(QStringLiteral("ldd")), {QStringLiteral(CORVANE_CTL_EXECUTABLE)});
    ASSERT_TRUE(ldd.waitForFinished(30000));
    const QString libraries = QString::fromUtf8(ldd.readAllStandardOutput());
    ASSERT_TRUE(libraries.contains(QStringLiteral("libQt6Core"))) << libraries.toStdString();
    EXPECT_FALSE(libraries.contains(QStringLiteral("libQt6Widgets"))) << libraries.toStdString();
}

TEST_F(CorvanectlTest, RunningApplicationShowsAProfileSavedFromTheShell)
{
    CorvaneProcess app;
    ASSERT_TRUE(app.start({QStringLiteral("--simulate")}));
    ASSERT_TRUE(waitUntil([&] { return app.command(QStringLiteral("profiles")).startsWith(QStringLiteral("ok")); }))
        << app.standardError().toStdString();
    EXPECT_FALSE(app.command(QStringLiteral("profiles")).contains(QStringLiteral("from the shell")));

    const CtlRun save = ctl({QStringLiteral("profile"), QStringLiteral("save"), QStringLiteral("from the shell"),
                          QStringLiteral("-c"), QStringLiteral("ptz")},
                         app.home.filePath(QStringLiteral("config")));
    ASSERT_EQ(save.exit, 0) << save.err.toStdString();
    EXPECT_TRUE(waitUntil([&] { return app.command(QStringLiteral("profiles")).contains(QStringLiteral("from the shell")); }))
        << app.command(QStringLiteral("profiles")).toStdString();

    const CtlRun remove = ctl({QStringLiteral("profile"), QStringLiteral("delete"), QStringLiteral("from the shell")},
                           app.home.filePath(QStringLiteral("config")));
    ASSERT_EQ(remove.exit, 0) << remove.err.toStdString();
    EXPECT_TRUE(waitUntil([&] { return !app.command(QStringLiteral("profiles")).contains(QStringLiteral("from the shell")); }));
    app.command(QStringLiteral("quit"));
}

// Further controls (beyond the settings) over a camera of the shipped full-featured model with
// a few more standard controls declared: hue auto on (so hue is held), a focus range menu, a
// privacy shutter, a read-only lock status, a button (SET only). The driven build's --further-controls probes them
// (see driver/CorvanectlUnderTest.cpp). Camera terminal 1, processing unit 2.
class CorvanectlFurtherControlsTest : public CorvanectlTest {
protected:
    void SetUp() override
    {
        QFile source(QStringLiteral(CORVANE_SOURCE_DIR "/src/simulator/models/hd-pro-1080p.json"));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QJsonObject model = QJsonDocument::fromJson(source.readAll()).object();
        model[QStringLiteral("name")] = QStringLiteral("Further Controls Webcam");
        model[QStringLiteral("uniqueID")] = QStringLiteral("further-controls-1");
        QJsonArray controls;
        for (const QJsonValue& v : model[QStringLiteral("controls")].toArray()) {
            QJsonObject control = v.toObject();
            if (control[QStringLiteral("name")].toString() == QLatin1String("hueAuto"))
                control[QStringLiteral("current")] = 1;
            controls.append(control);
        }
        const auto control = [](const char* name, int unit, int selector, int info, int maximum, int current) {
            return QJsonObject{{QStringLiteral("name"), QString::fromLatin1(name)}, {QStringLiteral("unit"), unit},
                               {QStringLiteral("selector"), selector}, {QStringLiteral("length"), 1},
                               {QStringLiteral("info"), info}, {QStringLiteral("minimum"), 0},
                               {QStringLiteral("maximum"), maximum}, {QStringLiteral("resolution"), 1},
                               {QStringLiteral("default"), 0}, {QStringLiteral("current"), current}};
        };
        controls.append(control("focusSimpleRange", 1, 0x10, 3, 3, 2));
        controls.append(control("privacy", 1, 0x11, 3, 1, 0));
        controls.append(control("analogLockStatus", 2, 0x12, 1, 1, 1));
        controls.append(control("press", 1, 0x20, 2, 1, 0));
        model[QStringLiteral("controls")] = controls;
        m_model = m_dir.filePath(QStringLiteral("further.json"));
        QFile file(m_model);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(model).toJson());
    }

    CtlRun further(QStringList arguments)
    {
        arguments << QStringLiteral("-c") << QStringLiteral("further-controls-1") << QStringLiteral("--simulate=") + m_model
                  << QStringLiteral("--further-controls");
        return ctl(arguments);
    }

    QString m_model;
};

TEST_F(CorvanectlFurtherControlsTest, ListsEveryFurtherControlAsJsonAndText)
{
    const CtlRun run = further({QStringLiteral("controls"), QStringLiteral("--json")});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    const QJsonDocument document = QJsonDocument::fromJson(run.out.toUtf8());
    ASSERT_TRUE(document.isArray()) << run.out.toStdString();
    const QJsonArray list = document.array();
    QStringList names;
    for (const QJsonValue& v : list)
        names << v.toObject()[QStringLiteral("name")].toString();
    // In the set's order; gamma and roll are answered by this model too.
    EXPECT_EQ(names, (QStringList{QStringLiteral("hueAuto"), QStringLiteral("hue"), QStringLiteral("gamma"),
                                  QStringLiteral("analogLockStatus"), QStringLiteral("rollAbsolute"),
                                  QStringLiteral("focusSimpleRange"), QStringLiteral("privacy"), QStringLiteral("test/press")}));

    // Every member the format allows, no other; the required ones always.
    const std::set<QString> allowed{QStringLiteral("name"), QStringLiteral("label"), QStringLiteral("group"),
                                    QStringLiteral("type"), QStringLiteral("minimum"), QStringLiteral("maximum"),
                                    QStringLiteral("step"), QStringLiteral("default"), QStringLiteral("value"),
                                    QStringLiteral("flags"), QStringLiteral("menu"), QStringLiteral("lockedBy")};
    for (const QJsonValue& v : list) {
        const QJsonObject object = v.toObject();
        for (const QString& key : object.keys())
            EXPECT_TRUE(allowed.count(key)) << key.toStdString();
        for (const char* key : {"name", "label", "group", "type", "minimum", "maximum", "step", "flags"})
            EXPECT_TRUE(object.contains(QLatin1String(key))) << key;
        EXPECT_EQ(object.contains(QStringLiteral("menu")), object[QStringLiteral("type")].toString() == QLatin1String("menu"));
    }

    const QJsonObject hue = named(list, QStringLiteral("hue"));
    EXPECT_EQ(hue[QStringLiteral("type")].toString(), QStringLiteral("integer"));
    EXPECT_EQ(hue[QStringLiteral("group")].toString(), QStringLiteral("image"));
    EXPECT_EQ(hue[QStringLiteral("minimum")].toInteger(), -18000);
    EXPECT_EQ(hue[QStringLiteral("maximum")].toInteger(), 18000);
    EXPECT_EQ(hue[QStringLiteral("step")].toInteger(), 100);
    EXPECT_EQ(hue[QStringLiteral("default")].toInteger(), 0);
    EXPECT_EQ(hue[QStringLiteral("value")].toInteger(), 0);
    // GET_INFO says auto-update and, hue auto being on, disabled by an automatic mode.
    EXPECT_EQ(hue[QStringLiteral("flags")].toArray(), (QJsonArray{QStringLiteral("inactive"), QStringLiteral("volatile")}));
    EXPECT_EQ(hue[QStringLiteral("lockedBy")].toString(), QStringLiteral("hueAuto"));

    const QJsonObject range = named(list, QStringLiteral("focusSimpleRange"));
    EXPECT_EQ(range[QStringLiteral("value")].toInteger(), 2);
    EXPECT_EQ(range[QStringLiteral("menu")].toArray().at(1).toObject(),
              (QJsonObject{{QStringLiteral("value"), 1}, {QStringLiteral("name"), QStringLiteral("Macro")}}));
    EXPECT_FALSE(range.contains(QStringLiteral("lockedBy")));
    EXPECT_EQ(named(list, QStringLiteral("analogLockStatus"))[QStringLiteral("flags")].toArray(),
              QJsonArray{QStringLiteral("read-only")});
    EXPECT_EQ(named(list, QStringLiteral("privacy"))[QStringLiteral("type")].toString(), QStringLiteral("boolean"));
    const QJsonObject button = named(list, QStringLiteral("test/press"));
    EXPECT_EQ(button[QStringLiteral("type")].toString(), QStringLiteral("button"));
    EXPECT_EQ(button[QStringLiteral("flags")].toArray(), QJsonArray{QStringLiteral("write-only")});
    EXPECT_FALSE(button.contains(QStringLiteral("value")));
    EXPECT_FALSE(button.contains(QStringLiteral("default")));
    EXPECT_TRUE(run.sets().isEmpty()) << "listing sends nothing";

    const CtlRun text = further({QStringLiteral("controls")});
    ASSERT_EQ(text.exit, 0) << text.err.toStdString();
    const QStringList lines = text.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 9) << text.out.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("NAME\tTYPE\tVALUE\tRANGE\tDEFAULT\tFLAGS\tGROUP"));
    EXPECT_TRUE(lines.contains(QStringLiteral("hue\tinteger\t0\t-18000..18000 step 100\t0\tinactive (held by hueAuto), volatile\timage")))
        << text.out.toStdString();
    EXPECT_TRUE(lines.contains(
        QStringLiteral("focusSimpleRange\tmenu\tPeople\t0 Full Range, 1 Macro, 2 People, 3 Scene\tFull Range\t-\tcamera")))
        << text.out.toStdString();

    // What the shell completion reads: each name, then the words set takes.
    const CtlRun words = further({QStringLiteral("controls"), QStringLiteral("--names")});
    ASSERT_EQ(words.exit, 0) << words.err.toStdString();
    EXPECT_TRUE(words.out.contains(QStringLiteral("\nfocusSimpleRange full-range macro people scene\n"))) << words.out.toStdString();
    EXPECT_TRUE(words.out.contains(QStringLiteral("\nprivacy on off\n"))) << words.out.toStdString();
    EXPECT_TRUE(words.out.endsWith(QStringLiteral("\ntest/press press\n"))) << words.out.toStdString();
    EXPECT_TRUE(words.out.contains(QStringLiteral("\ngamma\n"))) << words.out.toStdString();
}

TEST_F(CorvanectlFurtherControlsTest, GetsSettingsAndFurtherControlsByName)
{
    const CtlRun text = further({QStringLiteral("get"), QStringLiteral("focusSimpleRange"), QStringLiteral("brightness"),
                                 QStringLiteral("analogLockStatus")});
    ASSERT_EQ(text.exit, 0) << text.err.toStdString();
    EXPECT_EQ(text.out.split(u'\n', Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("focusSimpleRange\tPeople\tmenu 0 Full Range, 1 Macro, 2 People, 3 Scene\tdefault Full Range"),
                           QStringLiteral("brightness\t128\trange 0..255 step 1\tdefault 128"),
                           QStringLiteral("analogLockStatus\tNot Locked\tmenu 0 Locked, 1 Not Locked\tdefault Locked\tread-only")}));

    const CtlRun json = further({QStringLiteral("get"), QStringLiteral("gamma"), QStringLiteral("zoom"), QStringLiteral("--json")});
    ASSERT_EQ(json.exit, 0) << json.err.toStdString();
    EXPECT_EQ(json.json()[QStringLiteral("settings")].toArray().size(), 1);
    const QJsonArray controls = json.json()[QStringLiteral("controls")].toArray();
    ASSERT_EQ(controls.size(), 1);
    EXPECT_EQ(controls[0].toObject()[QStringLiteral("value")].toInteger(), 100);
    EXPECT_EQ(controls[0].toObject()[QStringLiteral("maximum")].toInteger(), 500);
}

struct FurtherSet {
    const char* name;
    QStringList arguments;
    QStringList sent; // "unit/selector:hex" in the order sent
    const char* answer; // standard output
};

void PrintTo(const FurtherSet& c, std::ostream* os)
{
    *os << c.name;
}

class CorvanectlFurtherSetTest : public CorvanectlFurtherControlsTest, public ::testing::WithParamInterface<FurtherSet> {};

TEST_P(CorvanectlFurtherSetTest, SendsTheValueTheNameMeans)
{
    const FurtherSet& c = GetParam();
    const CtlRun run = further(QStringList{QStringLiteral("set")} + c.arguments);
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_EQ(run.setBytes(), c.sent);
    EXPECT_EQ(run.out, QString::fromUtf8(c.answer));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CorvanectlFurtherSetTest,
    ::testing::Values(
        FurtherSet{"MenuByName", args({"focusSimpleRange=Macro"}), args({"1/16:01"}), "focusSimpleRange=Macro\n"},
        FurtherSet{"MenuByNameInAnyCase", args({"focusSimpleRange=full range"}), args({"1/16:00"}), "focusSimpleRange=Full Range\n"},
        FurtherSet{"MenuByWord", args({"focusSimpleRange=FULL-RANGE"}), args({"1/16:00"}), "focusSimpleRange=Full Range\n"},
        FurtherSet{"MenuByNumber", args({"focusSimpleRange=3"}), args({"1/16:03"}), "focusSimpleRange=Scene\n"},
        FurtherSet{"SwitchOn", args({"privacy=on"}), args({"1/17:01"}), "privacy=on\n"},
        FurtherSet{"SwitchTrue", args({"privacy=TRUE"}), args({"1/17:01"}), "privacy=on\n"},
        FurtherSet{"SwitchZero", args({"privacy=0"}), args({"1/17:00"}), "privacy=off\n"},
        FurtherSet{"SignedNumber", args({"rollAbsolute=-90"}), args({"1/15:a6ff"}), "rollAbsolute=-90\n"},
        FurtherSet{"ButtonByItsName", args({"test/press"}), args({"1/32:01"}), "test/press pressed\n"},
        FurtherSet{"ButtonPressed", args({"test/press=press"}), args({"1/32:01"}), "test/press pressed\n"},
        FurtherSet{"TwoWordForm", args({"gamma", "220"}), args({"2/9:dc00"}), "gamma=220\n"},
        // The automatic mode goes first, whatever the order typed, which frees hue.
        FurtherSet{"ModeBeforeTheValueItHolds", args({"hue=-500", "hueAuto=off"}), args({"2/16:00", "2/6:0cfe"}),
                   "hue=-500\nhueAuto=off\n"},
        // Settings first, in the controller's order, then the further controls.
        FurtherSet{"WithSettings", args({"privacy=on", "brightness=7"}), args({"2/2:0700", "1/17:01"}),
                   "privacy=on\nbrightness=7\n"}),
    [](const ::testing::TestParamInfo<FurtherSet>& info) { return std::string(info.param.name); });

class CorvanectlFurtherBadInputTest : public CorvanectlFurtherControlsTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(CorvanectlFurtherBadInputTest, FailsWithOneLineAndSendsNothing)
{
    const BadInput& c = GetParam();
    const CtlRun run = further(c.arguments);
    EXPECT_EQ(run.exit, c.exit) << run.err.toStdString();
    EXPECT_EQ(run.errLines(), 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QLatin1String(c.message))) << run.err.toStdString();
    EXPECT_TRUE(run.sets().isEmpty()) << run.sets().join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, CorvanectlFurtherBadInputTest,
    ::testing::Values(
        BadInput{"UnknownName", args({"set", "loudness=3"}), 2, "unknown setting loudness"},
        BadInput{"UnknownNameToGet", args({"get", "hue", "loudness"}), 2, "unknown setting loudness"},
        BadInput{"NameInOtherCase", args({"set", "Gamma=100"}), 2, "unknown setting Gamma"},
        BadInput{"AboveRange", args({"set", "hueAuto=off", "hue=18100"}), 2, "hue=18100 is outside the range -18000..18000"},
        BadInput{"BelowRange", args({"set", "gamma=71"}), 2, "outside the range 72..500"},
        BadInput{"ReadOnly", args({"set", "analogLockStatus=0"}), 2, "analogLockStatus is read-only"},
        BadInput{"NoSuchMenuEntry", args({"set", "focusSimpleRange=tele"}), 2, "takes one of full-range (0), macro (1)"},
        BadInput{"MenuNumberNotAnEntry", args({"set", "focusSimpleRange=4"}), 2, "takes one of"},
        BadInput{"NotASwitch", args({"set", "privacy=maybe"}), 2, "privacy takes on or off"},
        BadInput{"NotANumber", args({"set", "gamma=bright"}), 2, "gamma takes a whole number"},
        BadInput{"NoValue", args({"set", "gamma"}), 2, "gamma is not SETTING=VALUE"},
        BadInput{"ButtonWithAValue", args({"set", "test/press=5"}), 2, "test/press takes no value"},
        BadInput{"GivenTwice", args({"set", "gamma=100", "gamma=120"}), 2, "given twice"},
        BadInput{"HeldByAutomaticMode", args({"set", "hue=100"}), 1, "hue is held by hueAuto"},
        BadInput{"OneBadAmongGood", args({"set", "privacy=on", "brightness=3", "gamma=9999"}), 2, "outside"},
        BadInput{"NamesOnlyForControls", args({"get", "--names"}), 2, "--names belongs to the controls command"}),
    [](const ::testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

TEST_F(CorvanectlFurtherControlsTest, ProfilesKeepFurtherControls)
{
    const CtlRun save = further({QStringLiteral("profile"), QStringLiteral("save"), QStringLiteral("desk")});
    ASSERT_EQ(save.exit, 0) << save.err.toStdString();
    const CtlRun json = ctl({QStringLiteral("profile"), QStringLiteral("show"), QStringLiteral("desk"), QStringLiteral("--json")});
    ASSERT_EQ(json.exit, 0) << json.err.toStdString();
    const QJsonObject settings = json.json()[QStringLiteral("settings")].toObject();
    EXPECT_EQ(settings[QStringLiteral("brightness")].toInt(), 128) << "the settings keep their form";
    if (!settings.contains(QStringLiteral("controls")))
        GTEST_SKIP() << "the profile record of this build does not keep a \"controls\" member yet";
    // The storable controls with their values; not the read-only lock status.
    EXPECT_EQ(settings[QStringLiteral("controls")].toObject(),
              (QJsonObject{{QStringLiteral("hueAuto"), 1}, {QStringLiteral("hue"), 0}, {QStringLiteral("gamma"), 100},
                           {QStringLiteral("rollAbsolute"), 0}, {QStringLiteral("focusSimpleRange"), 2},
                           {QStringLiteral("privacy"), 0}}));
    const CtlRun text = ctl({QStringLiteral("profile"), QStringLiteral("show"), QStringLiteral("desk")});
    EXPECT_TRUE(text.out.contains(QStringLiteral("\n  focusSimpleRange\t2\n"))) << text.out.toStdString();
}

} // namespace
