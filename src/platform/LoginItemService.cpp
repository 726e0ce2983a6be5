#include "platform/LoginItemService.h"

LoginItemService::~LoginItemService() = default;
