#include "core/presence/connection_presence.h"

#include "core/logger/logger_manager.h"
#include "core/presence/random_utils.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace ConnectionPresence {

MqttManager *start(const PresenceFactory &factory, const QString &url)
{
    const LoggerManager logger;
    logger.info(u"初始化MQTT客户端"_s);
    const QString clientId = RandomUtils::getRandomString();
    MqttManager *channel = factory(QUrl(url).host(), clientId, nullptr);
    logger.info(u"MQTT 客户端初始化成功，客户端ID: "_s + clientId);
    channel->connect();
    return channel;
}

} // namespace ConnectionPresence
