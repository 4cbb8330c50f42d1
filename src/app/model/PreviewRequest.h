#pragma once

#include <QString>

#include "app/model/OnliveDeviceInfo.h"
#include "app/model/UpdateInfo.h"
#include "preview/session/SessionRecords.h"

// What a live preview of one device needs: the batch entry form the preview worker is handed,
// and the session manager's login record made from it.

// The preview request for a device with the batch credentials: MAC, both addresses, data port,
// credentials, the old-firmware flag and whether it streams over RTSP; every other field zero.
_update_Info previewRequest(const _DEVICE_ONLIVE_INFO_& device, const QString& user, const QString& password);

// The session manager's record of a preview request: the HTTP port and request body stay empty.
MOVANTA::DEVICE_LOGIN_INFO previewLoginInfo(const _update_Info& request);

// Whether the device's picture can be shown at all: recorders, storage, decoders, keyboards and
// foreign cameras have none.
bool hasPreview(DeviceTypeCode type);

// Whether firmware of this version refuses a preview until the device is activated.
bool previewNeedsActivation(const QString& version, bool activated);
