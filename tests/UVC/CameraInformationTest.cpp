#include "UVC/Extensions/CameraInformation.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct Case {
    QString modelID;
    std::optional<std::pair<int64_t, int64_t>> ids; // vendor, product; nullopt: an error
};

TEST(CameraInformation, TakesDecimalIdsFromTheUvcModelIdentifierOnly)
{
    using Ids = std::pair<int64_t, int64_t>;
    const Case cases[] = {
        {QStringLiteral("UVC Camera VendorID_1234 ProductID_5678"), Ids{1234, 5678}},
        {QStringLiteral("UVC  Camera\tVendorID_1 ProductID_2"), Ids{1, 2}},
        {QStringLiteral("UVC Camera VendorID_0046 ProductID_0002"), Ids{46, 2}},
        {QStringLiteral("UVC Camera VendorID_1133 ProductID_2085"), Ids{1133, 2085}},
        {QStringLiteral("UVC\u00A0Camera VendorID_1 ProductID_2"), Ids{1, 2}}, // a no-break space is white space
        // The largest signed 64-bit numbers still parse exactly; a USB ID check comes later.
        {QStringLiteral("UVC Camera VendorID_9223372036854775807 ProductID_0"), Ids{INT64_MAX, 0}},
        {QStringLiteral("UVC Camera VendorID_9223372036854775808 ProductID_1"), std::nullopt},
        {QStringLiteral("UVC Camera VendorID_1 ProductID_99999999999999999999"), std::nullopt},
        {QStringLiteral("UVC Camera VendorID_1234 ProductID_5678 "), std::nullopt},
        {QStringLiteral(" UVC Camera VendorID_1234 ProductID_5678"), std::nullopt},
        {QStringLiteral("UVC Camera VendorID_1234 ProductID_5678\n"), std::nullopt}, // nothing after the ID, a line break neither
        {QStringLiteral("UVC\u2003Camera\u3000VendorID_7\u2028ProductID_8"), Ids{7, 8}}, // Unicode spaces and line separators
        {QStringLiteral("UVC Camera VendorID_1 ProductID_"), std::nullopt},
        {QStringLiteral("UVC Camera"), std::nullopt},
        {QStringLiteral("uvc camera VendorID_1234 ProductID_5678"), std::nullopt},
        {QStringLiteral("UVC Camera VendorID_0x46D ProductID_0825"), std::nullopt},
        {QStringLiteral("UVC Camera VendorID_-1 ProductID_2"), std::nullopt},
        {QStringLiteral("UVC Camera VendorID_ ProductID_2"), std::nullopt},
        {QStringLiteral("UVCCamera VendorID_1 ProductID_2"), std::nullopt},
        {QStringLiteral("UVC Camera VendorID_1ProductID_2"), std::nullopt},
        {QStringLiteral("UVC Camera VendorID_１２ ProductID_2"), std::nullopt}, // full-width digits
        {QStringLiteral("FaceTime HD Camera (Built-in)"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto result = cameraInformation(c.modelID);
        ASSERT_EQ(result.hasValue(), c.ids.has_value()) << c.modelID.toStdString();
        if (c.ids) {
            EXPECT_EQ(result.value().vendorId, c.ids->first) << c.modelID.toStdString();
            EXPECT_EQ(result.value().productId, c.ids->second) << c.modelID.toStdString();
        } else {
            EXPECT_EQ(result.error().userInfo.value(QStringLiteral("query")).toString(), c.modelID);
        }
    }
}

} // namespace
