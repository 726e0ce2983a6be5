#include "platform/capture/LibPipeWireVideoSources.h"
#include "platform/capture/PipeWireVideoSources.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

using Object = PipeWireVideoSources::Object;
using Target = PipeWireVideoSources::Target;
using Properties = QMap<QString, QString>;

// A camera node as PipeWire's V4L2 monitor makes it for a capture node.
Object cameraNode(uint32_t id, const QString& path, const QString& serial, Properties extra = {})
{
    Properties p{{"media.class", "Video/Source"}, {"node.name", "v4l2_input.camera" + QString::number(id)},
                 {"object.serial", serial}, {"device.api", "v4l2"}};
    if (!path.isEmpty())
        p.insert("api.v4l2.path", path);
    for (auto it = extra.cbegin(); it != extra.cend(); ++it) {
        if (it.value().isNull())
            p.remove(it.key());
        else
            p.insert(it.key(), it.value());
    }
    return {id, p};
}

struct SelectionCase {
    const char* name;
    QList<Object> nodes;
    QList<Object> devices;
    std::optional<Target> expected; // for /dev/video0
};

class PipeWireSelectionTest : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(PipeWireSelectionTest, TheCamerasOwnNodeIsChosen)
{
    const SelectionCase& c = GetParam();
    EXPECT_EQ(PipeWireVideoSources::targetFor({c.nodes, c.devices}, QStringLiteral("/dev/video0")), c.expected);
}

const Properties kNoPath{{"api.v4l2.path", QString()}, {"device.id", "40"}};

INSTANTIATE_TEST_SUITE_P(
    Listings, PipeWireSelectionTest,
    ::testing::Values(
        SelectionCase{"NodeNamesTheCaptureNode", {cameraNode(45, "/dev/video0", "57")}, {}, Target{45, "57"}},
        SelectionCase{"NoCameraNodes", {}, {}, std::nullopt},
        SelectionCase{"NodeOfAnotherCamera", {cameraNode(45, "/dev/video2", "57")}, {}, std::nullopt},
        SelectionCase{"SeveralCamerasEachTheirOwnNode",
                      {cameraNode(45, "/dev/video2", "57"), cameraNode(46, "/dev/video0", "58"),
                       cameraNode(47, "/dev/video4", "59")},
                      {},
                      Target{46, "58"}},
        // The node's own properties lack the path: its device names it.
        SelectionCase{"PathOnlyOnTheDevice",
                      {cameraNode(45, {}, "57", kNoPath)},
                      {{40, {{"device.api", "v4l2"}, {"api.v4l2.path", "/dev/video0"}}}},
                      Target{45, "57"}},
        SelectionCase{"DeviceNamesItByObjectPath",
                      {cameraNode(45, {}, "57", kNoPath)},
                      {{40, {{"device.api", "v4l2"}, {"object.path", "v4l2:/dev/video0"}}}},
                      Target{45, "57"}},
        SelectionCase{"DeviceOfAnotherCamera",
                      {cameraNode(45, {}, "57", kNoPath)},
                      {{40, {{"device.api", "v4l2"}, {"api.v4l2.path", "/dev/video2"}}},
                       {41, {{"device.api", "v4l2"}, {"api.v4l2.path", "/dev/video0"}}}},
                      std::nullopt},
        // A libcamera node of the same camera names no V4L2 path; an output node is no source.
        SelectionCase{"LibcameraNode",
                      {cameraNode(45, {}, "57", {{"device.api", "libcamera"}, {"object.path", "libcamera:/dev/video0"}}),
                       cameraNode(46, "/dev/video0", "58", {{"media.class", "Video/Sink"}})},
                      {},
                      std::nullopt},
        SelectionCase{"TwoNodesOfOneCameraThePreferredOne",
                      {cameraNode(45, "/dev/video0", "57", {{"priority.session", "990"}}),
                       cameraNode(46, "/dev/video0", "58", {{"priority.session", "1000"}})},
                      {},
                      Target{46, "58"}},
        SelectionCase{"TwoEqualNodesTheOldest",
                      {cameraNode(47, "/dev/video0", "60"), cameraNode(45, "/dev/video0", "57")},
                      {},
                      Target{45, "57"}},
        SelectionCase{"NoSerialTheNodesName",
                      {cameraNode(45, "/dev/video0", {}, {{"object.serial", QString()}})},
                      {},
                      Target{45, "v4l2_input.camera45"}},
        // Told nothing to connect to, pipewiresrc would take the default camera.
        SelectionCase{"NeitherSerialNorName",
                      {cameraNode(45, "/dev/video0", {}, {{"object.serial", QString()}, {"node.name", QString()}})},
                      {},
                      std::nullopt}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.name); });

TEST(PipeWireSelection, ALinkAndItsNodeAreOneCamera)
{
    QTemporaryDir dir;
    const QString node = dir.path() + QStringLiteral("/video0");
    const QString link = dir.path() + QStringLiteral("/usb-Camera-video-index0");
    QFile(node).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(node, link));
    QFile(dir.path() + QStringLiteral("/video2")).open(QIODevice::WriteOnly);

    EXPECT_EQ(PipeWireVideoSources::targetFor({{cameraNode(45, link, "57")}, {}}, node), (Target{45, "57"}));
    EXPECT_EQ(PipeWireVideoSources::targetFor({{cameraNode(45, node, "57")}, {}}, link), (Target{45, "57"}));
    EXPECT_EQ(PipeWireVideoSources::targetFor({{cameraNode(45, link, "57")}, {}}, dir.path() + QStringLiteral("/video2")),
              std::nullopt);
}

// Where no daemon listens, the real listing says so at once rather than waiting out its limit.
TEST(LibPipeWireVideoSources, NoDaemonIsNoListing)
{
    QTemporaryDir runtime;
    const QByteArray saved = qgetenv("PIPEWIRE_REMOTE");
    qputenv("PIPEWIRE_REMOTE", (runtime.path() + QStringLiteral("/pipewire-0")).toLocal8Bit());
    LibPipeWireVideoSources sources;
    EXPECT_FALSE(sources.mayBeRunning());
    EXPECT_FALSE(sources.list(std::chrono::milliseconds(60000)).has_value());
    if (saved.isNull())
        qunsetenv("PIPEWIRE_REMOTE");
    else
        qputenv("PIPEWIRE_REMOTE", saved);
}

} // namespace
