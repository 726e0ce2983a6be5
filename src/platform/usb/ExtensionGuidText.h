#pragma once

#include "platform/usb/DescriptorReader.h"

#include <QString>

#include <optional>

// An extension unit's GUID as people write it ("63610682-5070-49ab-b8cc-b3855e8d221f", as
// `lsusb -v` prints it) and as its descriptor stores it.
namespace ExtensionGuidText {
// The descriptor's bytes of the text (braces allowed, any case); none for anything else.
std::optional<ExtensionGuid> parse(const QString& text);
// The textual form (lower case, no braces).
QString format(const ExtensionGuid& guid);
} // namespace ExtensionGuidText
