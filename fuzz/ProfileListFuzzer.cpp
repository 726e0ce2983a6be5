// libFuzzer target for the stored profile list: the value under "profiles" comes from a file the
// user (or damage) can change, so every byte of it is untrusted. A list that decodes must encode,
// and its encoding must decode to the same list and encode to the same bytes again: a list that
// changed on its way through a save would change the user's profiles at every start.
#include "settings/Profile.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace {

bool sameSettings(const std::optional<DeviceSettings>& a, const std::optional<DeviceSettings>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || a->toJson() == b->toJson();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray stored(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto list = Profile::decodeList(stored);
    if (!list)
        return 0;
    const auto encoded = Profile::encodeList(*list);
    if (!encoded)
        std::abort(); // every decoded value has a JSON form
    const auto again = Profile::decodeList(*encoded);
    if (!again || again->size() != list->size())
        std::abort();
    for (qsizetype i = 0; i < list->size(); ++i) {
        const Profile& a = (*list)[i];
        const Profile& b = (*again)[i];
        if (a.name != b.name || a.isDefault != b.isDefault || !sameSettings(a.settings, b.settings))
            std::abort();
    }
    if (Profile::encodeList(*again) != encoded)
        std::abort();
    return 0;
}
