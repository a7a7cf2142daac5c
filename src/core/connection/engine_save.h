#pragma once

#include "core/download/download_failure.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

// How a download the engine saved itself ended.
enum class EngineSaveEnd { completed, cancelled, failed };

// A download the engine saves itself, as the page decided it when the
// engine reported it: where the engine is to write (a temporary file in the
// target folder, see EngineFile), and the two calls that follow it to its
// end. Both may still be called after the page has gone: the file is then
// still put in place or removed, and the outcome shown.
struct EngineSave
{
    QString folder;
    QString temporaryName;
    // Set by whoever follows the engine's download: cancels it (it then ends
    // as cancelled).
    std::shared_ptr<std::function<void()>> cancel = std::make_shared<std::function<void()>>();
    // Bytes written so far of `total` (-1 while unknown).
    std::function<void(qint64 received, qint64 total)> progress;
    // The engine has finished the download; `failure` says why it failed.
    // Only the first call counts.
    std::function<void(EngineSaveEnd end, const DownloadFailure &failure)> ended;
};
