#pragma once

#include <string>

#include "app/model/OnliveDeviceInfo.h"
#include "core/crypto/Wiped.h"
#include "preview/session/SessionRecords.h"

// The session manager's login record of one listed device with the batch credentials: the MAC,
// the device's address, the address it is reached at (its second address for a camera that has
// one, as the batch entries do), its ports, and the credentials as UTF-8. False, with info left
// empty, when a text does not fit the width the device's fixed record gives it (its terminating
// zero included): a cut password would log in with another one. Any thread.
bool makeDeviceLoginInfo(const _DEVICE_ONLIVE_INFO_& device, const std::string& user, const zyr::SecretText& password,
                         MOVANTA::DEVICE_LOGIN_INFO& info);
