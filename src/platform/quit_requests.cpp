#include "platform/quit_requests.h"

QuitRequests::QuitRequests(QObject *parent)
    : QObject(parent)
    , m_native(makeNative(this))
{
}

QuitRequests::~QuitRequests() = default;

bool QuitRequests::isListening() const
{
    return m_native->isListening();
}
