#include "controls/ControlInfo.h"

bool ControlInfo::isStorable() const
{
    if (has(readOnly) || has(writeOnly) || has(disabled))
        return false;
    switch (type) {
    case ControlType::integer:
    case ControlType::boolean:
    case ControlType::menu:
    case ControlType::integerMenu:
    case ControlType::bitmask:
    case ControlType::integer64:
        return true;
    case ControlType::button:
    case ControlType::string:
    case ControlType::relative:
        return false;
    }
    return false;
}
