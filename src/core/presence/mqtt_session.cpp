#include "core/presence/mqtt_session.h"

#include "core/presence/mqtt_client_host.h"

#include <exception>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Runs a call into the library; the text of what it threw, or nothing.
template<typename Call>
QString attempted(Call call)
{
    try {
        call();
    } catch (const std::exception &e) {
        const QString text = QString::fromStdString(e.what());
        return text.isEmpty() ? u"MQTT error"_s : text;
    }
    return {};
}

} // namespace

void MqttManager::Session::Listener::on_success(const mqtt::token &token)
{
    if (success)
        success(token);
}

void MqttManager::Session::Listener::on_failure(const mqtt::token &token)
{
    if (failure)
        failure(token);
}

void MqttManager::Session::attach(MqttManager *manager)
{
    std::lock_guard lock(m_mutex);
    m_manager = manager;
}

void MqttManager::Session::startAttempt(int attempt)
{
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_wanted = attempt;
    }
    MqttClientHost::run([self = shared_from_this(), attempt] { self->connectOnHost(attempt); });
}

void MqttManager::Session::leave()
{
    std::lock_guard lock(m_mutex);
    m_open = false;
    m_wanted = 0;
}

void MqttManager::Session::close()
{
    leave();
    MqttClientHost::run([self = shared_from_this()] { self->closeWhenIdle(); });
}

void MqttManager::Session::holdForDeparture()
{
    std::lock_guard lock(m_mutex);
    m_departing = true;
}

void MqttManager::Session::departureHandedOver(bool sent)
{
    const auto finish = [self = shared_from_this()] { self->finishDeparture(); };
    if (sent)
        MqttClientHost::after(std::chrono::milliseconds(exitGraceMs), finish);
    else
        MqttClientHost::run(finish);
}

std::optional<MqttManager::Session::Announcement> MqttManager::Session::takeAnnouncement()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_unreported, std::nullopt);
}

void MqttManager::Session::retire(std::shared_ptr<Session> session)
{
    session->attach(nullptr);
    {
        std::lock_guard lock(session->m_mutex);
        session->m_open = false;
        session->m_wanted = 0;
        session->m_released = true;
    }
    if (!session->client)
        return;
    MqttClientHost::releaseBegun();
    MqttClientHost::run([session] { session->closeWhenIdle(); });
    MqttClientHost::after(releaseDeadline, [session] { session->scheduleDestroy(); });
}

void MqttManager::Session::connected(int attempt)
{
    bool wanted = false;
    {
        std::lock_guard lock(m_mutex);
        m_connecting = false;
        wanted = m_open && m_wanted == attempt;
        if (wanted) {
            // Both calls only queue the packets, in this order: the
            // robot sees SUBSCRIBE, then PUBLISH "CobotClient/Connected".
            Announcement report;
            report.subscribeError = attempted([this] {
                client->subscribe(subscription.toStdString(), 0, nullptr, subscribeListener);
            });
            report.publishError = attempted([this] {
                client->publish(connectedTopic.toStdString(), idPayload.constData(), size_t(idPayload.size()), 0,
                                false);
            });
            m_wanted = 0;
            m_unreported = report;
        }
    }
    if (wanted)
        post([](MqttManager *manager) { manager->reportAnnouncement(); });
    else
        MqttClientHost::run([self = shared_from_this()] { self->closeWhenIdle(); });
}

void MqttManager::Session::connectFailed(int attempt, const QString &error)
{
    bool wanted = false;
    {
        std::lock_guard lock(m_mutex);
        m_connecting = false;
        wanted = m_open && m_wanted == attempt;
        if (wanted)
            m_wanted = 0;
    }
    if (wanted)
        post([attempt, error](MqttManager *manager) { manager->onAttemptFailed(attempt, error); });
    else
        MqttClientHost::run([self = shared_from_this()] { self->closeWhenIdle(); });
}

void MqttManager::Session::connectionLost(const QString &cause)
{
    post([cause](MqttManager *manager) { manager->onConnectionLost(cause); });
    MqttClientHost::run([self = shared_from_this()] { self->closeWhenIdle(); });
}

void MqttManager::Session::departureAnswered()
{
    MqttClientHost::run([self = shared_from_this()] { self->finishDeparture(); });
}

void MqttManager::Session::closeAnswered()
{
    MqttClientHost::run([self = shared_from_this()] {
        {
            std::lock_guard lock(self->m_mutex);
            self->m_closing = false;
        }
        self->closeWhenIdle();
    });
}

void MqttManager::Session::connectOnHost(int attempt)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_open || m_wanted != attempt || m_released)
            return;
        m_connecting = true;
    }
    try {
        // Each attempt opens a new WebSocket; the attempt number comes
        // back with the outcome so that a late one is recognised.
        client->connect(options, reinterpret_cast<void *>(intptr_t(attempt)), connectListener);
    } catch (const std::exception &e) {
        {
            std::lock_guard lock(m_mutex);
            m_connecting = false;
        }
        connectFailed(attempt, QString::fromStdString(e.what()));
    }
}

void MqttManager::Session::finishDeparture()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_departing)
            return;
        m_departing = false;
    }
    closeWhenIdle();
}

void MqttManager::Session::closeWhenIdle()
{
    bool released = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_open || m_connecting || m_departing || m_closing || !client)
            return;
        released = m_released;
    }
    if (client->is_connected()) {
        {
            std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        try {
            client->disconnect(0, nullptr, closeListener);
            return;
        } catch (const std::exception &) {
            std::lock_guard lock(m_mutex);
            m_closing = false;
        }
    }
    if (released)
        scheduleDestroy();
}

void MqttManager::Session::scheduleDestroy()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_destroying || !client)
            return;
        m_destroying = true;
    }
    // The library runs a listener just before it finishes with the
    // operation; give that return path time before the client goes.
    MqttClientHost::after(std::chrono::milliseconds(100), [self = shared_from_this()] {
        self->client.reset();
        MqttClientHost::releaseEnded();
    });
}
