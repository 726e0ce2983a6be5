#include "platform/v4l2/V4l2NodeIoctl.h"

#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <vector>

std::unique_ptr<V4l2NodeIoctl> V4l2NodeIoctl::open(const QString& nodePath, int* error)
{
    const QByteArray path = nodePath.toLocal8Bit();
    int fd;
    do {
        fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (error)
            *error = errno;
        return nullptr;
    }
    if (error)
        *error = 0;
    return std::unique_ptr<V4l2NodeIoctl>(new V4l2NodeIoctl(UniqueFd(fd)));
}

V4l2IoctlOpener V4l2NodeIoctl::opener()
{
    return [](const QString& nodePath, int& error) -> std::unique_ptr<V4l2Ioctl> { return open(nodePath, &error); };
}

int V4l2NodeIoctl::call(unsigned long request, void* argument)
{
    int result;
    do {
        result = ::ioctl(m_fd.get(), request, argument);
    } while (result < 0 && errno == EINTR);
    return result < 0 ? errno : 0;
}

int V4l2NodeIoctl::queryCapabilities(v4l2_capability& caps)
{
    return call(VIDIOC_QUERYCAP, &caps);
}

int V4l2NodeIoctl::queryControl(v4l2_query_ext_ctrl& query)
{
    const int result = call(VIDIOC_QUERY_EXT_CTRL, &query);
    if (result != ENOTTY)
        return result;

    // Drivers older than the extended query answer only the classic one, which knows no compound
    // controls (and so no flag to list them).
    v4l2_queryctrl classic{};
    classic.id = query.id & ~uint32_t(V4L2_CTRL_FLAG_NEXT_COMPOUND);
    const int classicResult = call(VIDIOC_QUERYCTRL, &classic);
    if (classicResult != 0)
        return classicResult;
    query.id = classic.id;
    query.type = classic.type;
    std::memcpy(query.name, classic.name, sizeof classic.name);
    query.minimum = classic.minimum;
    query.maximum = classic.maximum;
    query.step = static_cast<uint64_t>(classic.step);
    query.default_value = classic.default_value;
    query.flags = classic.flags;
    query.elem_size = sizeof(int32_t);
    query.elems = 1;
    query.nr_of_dims = 0;
    return 0;
}

int V4l2NodeIoctl::queryMenu(v4l2_querymenu& menu)
{
    return call(VIDIOC_QUERYMENU, &menu);
}

int V4l2NodeIoctl::getControls(std::span<V4l2ControlValue> controls)
{
    std::vector<v4l2_ext_control> list(controls.size());
    for (std::size_t i = 0; i < controls.size(); ++i)
        list[i].id = controls[i].id;
    v4l2_ext_controls request{};
    request.which = V4L2_CTRL_WHICH_CUR_VAL;
    request.count = static_cast<uint32_t>(list.size());
    request.controls = list.data();
    const int result = call(VIDIOC_G_EXT_CTRLS, &request);
    if (result == 0) {
        for (std::size_t i = 0; i < controls.size(); ++i)
            controls[i].value = controls[i].wide ? list[i].value64 : list[i].value;
    }
    return result;
}

int V4l2NodeIoctl::setControls(std::span<const V4l2ControlValue> controls)
{
    std::vector<v4l2_ext_control> list(controls.size());
    for (std::size_t i = 0; i < controls.size(); ++i) {
        list[i].id = controls[i].id;
        if (controls[i].wide)
            list[i].value64 = controls[i].value;
        else
            list[i].value = static_cast<int32_t>(controls[i].value);
    }
    v4l2_ext_controls request{};
    request.which = V4L2_CTRL_WHICH_CUR_VAL;
    request.count = static_cast<uint32_t>(list.size());
    request.controls = list.data();
    return call(VIDIOC_S_EXT_CTRLS, &request);
}

int V4l2NodeIoctl::getStringControl(uint32_t id, uint32_t size, std::string& text)
{
    std::vector<char> buffer(size + 1, '\0');
    v4l2_ext_control control{};
    control.id = id;
    control.size = size;
    control.string = buffer.data();
    v4l2_ext_controls request{};
    request.which = V4L2_CTRL_WHICH_CUR_VAL;
    request.count = 1;
    request.controls = &control;
    const int result = call(VIDIOC_G_EXT_CTRLS, &request);
    if (result == 0)
        text.assign(buffer.data()); // the driver ends the text with a zero; the extra byte keeps it ended
    return result;
}

int V4l2NodeIoctl::setStringControl(uint32_t id, const std::string& text)
{
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    v4l2_ext_control control{};
    control.id = id;
    control.size = static_cast<uint32_t>(buffer.size());
    control.string = buffer.data();
    v4l2_ext_controls request{};
    request.which = V4L2_CTRL_WHICH_CUR_VAL;
    request.count = 1;
    request.controls = &control;
    return call(VIDIOC_S_EXT_CTRLS, &request);
}

int V4l2NodeIoctl::requestBuffers(v4l2_requestbuffers& request)
{
    return call(VIDIOC_REQBUFS, &request);
}

int V4l2NodeIoctl::extensionUnitQuery(uvc_xu_control_query& query)
{
    return call(UVCIOC_CTRL_QUERY, &query);
}

int V4l2NodeIoctl::subscribeEvent(const v4l2_event_subscription& subscription)
{
    v4l2_event_subscription copy = subscription;
    return call(VIDIOC_SUBSCRIBE_EVENT, &copy);
}

int V4l2NodeIoctl::dequeueEvent(v4l2_event& event)
{
    return call(VIDIOC_DQEVENT, &event);
}
