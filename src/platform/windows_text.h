#pragma once

// Conversions between the Qt-facing Windows adapters and the Qt-free Win32
// helpers in win32/. Windows builds only.

#include "platform/win32/system_error.h"

#include <QString>

// The system's description of `error`, trimmed; `fallback` with the error
// code in place of "%1" when the system has no text for it.
inline QString systemErrorText(const win32::SystemError &error, const QString &fallback)
{
    if (error.message.empty())
        return fallback.arg(error.code);
    return QString::fromStdWString(error.message).trimmed();
}
