#include "support/download_outcome.h"

#include <QTest>

DownloadOutcome awaitDownload(QFuture<QString> future, int timeoutMs)
{
    DownloadOutcome outcome;
    outcome.finished = QTest::qWaitFor([&] { return future.isFinished(); }, timeoutMs);
    if (!outcome.finished)
        return outcome;
    try {
        outcome.path = future.result();
    } catch (const DownloadException &e) {
        outcome.error = e;
    }
    return outcome;
}
