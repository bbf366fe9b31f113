#pragma once

#include "devcomm/device_connection.h"
#include "devcomm/device_texts.h"

// The result of trying settings before they are taken: whether a device identified itself, and
// a text for the user (the device found, or "No device found!" with its cause).
struct TConnectionTestResult {
    bool Ok = false;
    QString Text;
};

// Opens the port of the given settings and identifies the device at their station once, then
// closes it and puts the connection's own settings back. okPattern: "%s" for the device name,
// its firmware and its station, in that order. User-interface thread only.
TConnectionTestResult TestConnection(TDeviceConnection& connection, const TModbusSetting& setting,
                                     const TDeviceTexts& texts, const QString& okPattern);
