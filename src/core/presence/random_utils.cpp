#include "core/presence/random_utils.h"

#include <random>

namespace {

std::mt19937 &generator()
{
    static std::mt19937 engine = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device()};
        return std::mt19937(seed);
    }();
    return engine;
}

} // namespace

QString RandomUtils::getRandomString()
{
    constexpr int alphabetSize = int(std::size(alphabet)) - 1;
    std::uniform_int_distribution<int> pick(0, alphabetSize - 1);
    QString id = QStringLiteral("TovinClient_");
    for (qsizetype i = 0; i < symbolCount; ++i)
        id += QChar(alphabet[pick(generator())]);
    return id;
}
