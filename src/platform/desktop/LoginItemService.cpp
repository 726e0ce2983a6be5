/*
 * Defines the login-item interface's virtual destructor.
 */
#include "platform/desktop/LoginItemService.h"

LoginItemService::~LoginItemService() = default;
